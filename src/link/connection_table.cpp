#include "link/connection_table.h"

#include <thread>

namespace tessaly {

ConnectionTable::ConnectionTable(const LinkTiming& timing, std::uint16_t port) : timing_(timing), port_(port) {
    for (auto& s : slots_) s = std::make_unique<ConnectionSlot>();
}

ConnectionTable::~ConnectionTable() { closeAll(); }

int ConnectionTable::Connect_Module(int slotIndex, std::string_view address) {
    if (!validSlot(slotIndex)) return 0;
    if (!slot(slotIndex).connect(address, port_, timing_.connectBound)) return 0;
    if (timing_.connectSettle.count() > 0) std::this_thread::sleep_for(timing_.connectSettle);
    return 1;
}

int ConnectionTable::Read_Input(int slotIndex, Bytes dst) {
    if (!validSlot(slotIndex)) return -1;
    return slot(slotIndex).read(dst, timing_.readQuiet);
}

void ConnectionTable::Flush_Input(const ConnectionKey& key, int maxPieces) {
    if (key.linkType() != ConnectionKey::kLinkTcp || !validSlot(key.slot())) return;
    ConnectionSlot& s = slot(key.slot());
    std::array<Byte, 1000> scratch{};
    // An empty connection is quiet once the ring stayed empty for a read's quiet window; after a
    // piece arrived, late bytes get the flush pause plus that window to follow. Neither wait
    // sleeps while bytes are there.
    for (int piece = 0; maxPieces < 0 || piece < maxPieces; ++piece) {
        const bool tookBytes = s.take(scratch) > 0;
        const auto quiet = tookBytes ? timing_.flushPause + timing_.readQuiet : timing_.readQuiet;
        if (!s.waitFor(1, quiet)) break;
    }
}

void ConnectionTable::closeSlot(int slotIndex) {
    if (validSlot(slotIndex)) slot(slotIndex).close();
}

void ConnectionTable::closeAll() {
    for (auto& s : slots_) s->close();
}

bool ConnectionTable::connected(int slotIndex) const {
    return validSlot(slotIndex) && slots_[static_cast<std::size_t>(slotIndex)]->connected();
}

}  // namespace tessaly
