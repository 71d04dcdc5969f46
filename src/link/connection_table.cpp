#include "link/connection_table.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessaly {

ConnectionTable::ConnectionTable(const LinkTiming& timing, std::uint16_t port) : timing_(timing), port_(port) {
    for (auto& s : slots_) s = std::make_unique<ConnectionSlot>(QuietWindow::boundsOf(timing_), timing_.quietSpin);
}

ConnectionTable::~ConnectionTable() { closeAll(); }

int ConnectionTable::Connect_Module(int slotIndex, std::string_view address) {
    return Connect_Module(slotIndex, address, std::stop_token{});
}

int ConnectionTable::Connect_Module(int slotIndex, std::string_view address, std::stop_token stop) {
    if (!validSlot(slotIndex)) return 0;
    const ConnectionSlot::KeepAlive keepAlive{timing_.keepAliveIdle, timing_.keepAliveInterval,
                                              timing_.keepAliveProbes};
    if (!slot(slotIndex).connect(address, port_, timing_.connectBound, keepAlive, stop)) return 0;
    if (timing_.connectSettle.count() > 0) {
        if (!stop.stop_possible()) {
            std::this_thread::sleep_for(timing_.connectSettle);
        } else {
            std::mutex m;
            std::condition_variable_any settle;
            std::unique_lock lock(m);
            settle.wait_for(lock, stop, timing_.connectSettle, [] { return false; });
        }
    }
    return 1;
}

int ConnectionTable::Read_Input(int slotIndex, Bytes dst) {
    if (!validSlot(slotIndex)) return -1;
    ConnectionSlot& s = slot(slotIndex);
    return s.read(dst, s.quietWindow());
}

ConnectionTable::FlushResult ConnectionTable::flush(const ConnectionKey& key, int maxPieces) {
    FlushResult result;
    if (key.linkType() != ConnectionKey::kLinkTcp || !validSlot(key.slot())) return result;
    ConnectionSlot& s = slot(key.slot());
    std::array<Byte, 1000> scratch{};
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + timing_.drainBound;
    const auto finish = [&] {
        result.took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return result;
    };
    if (s.quietAfterDrain()) {
        // The drain after the last reply saw the connection stay quiet for its whole window,
        // and nothing was sent since: with nothing waiting now the flush is done without waiting
        // again. Bytes found here came after the window: the module sends later than its window
        // allows, so it gets the full window and this flush goes on as any other.
        if (s.waiting() == 0 && s.held() == 0 && s.unreadInSocket() == 0) return finish();
        s.setQuietAfterDrain(false);
        s.lateBytesSeen();
    }
    // An empty connection is quiet once no byte came for its quiet window since its last byte
    // or request (a connection idle for longer is flushed without waiting); after a piece
    // arrived, late bytes get the flush pause plus that window to follow. Neither wait sleeps
    // while bytes are there.
    result.window = s.quietWindow();
    for (;;) {
        if ((maxPieces >= 0 && result.pieces >= maxPieces) || std::chrono::steady_clock::now() >= deadline) {
            result.bounded = true;
            break;
        }
        const int n = s.take(scratch);
        ++result.pieces;
        if (n > 0) {
            result.bytes += n;
            if (!s.watchFor(std::chrono::microseconds(timing_.flushPause) + result.window) && s.unreadInSocket() == 0)
                break;
        } else if (s.awaitQuiet(result.window)) {
            break;
        }
    }
    return finish();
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
