#pragma once
// The table of module connections: 50 slots, indexed by byte 5 of a connection key.
//
// Every slot's receive worker is joined when the slot is closed, reconnected, or when the table
// is destroyed: no thread outlives the table.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string_view>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/record_sizes.h"
#include "link/connection_slot.h"
#include "link/timing.h"

namespace tessaly {

inline constexpr std::uint16_t kModulePort = 2009;

class ConnectionTable {
public:
    static constexpr int kSlots = kConnectionSlots;

    explicit ConnectionTable(const LinkTiming& timing = {}, std::uint16_t port = kModulePort);
    ~ConnectionTable();
    ConnectionTable(const ConnectionTable&) = delete;
    ConnectionTable& operator=(const ConnectionTable&) = delete;

    std::uint16_t port() const { return port_; }
    const LinkTiming& timing() const { return timing_; }

    // Closes the slot, then connects it to the dotted IPv4 address on the table's port. A dead
    // address gives up within the connect bound. When up, the receive worker runs and the
    // module is given the settle pause to send its first bytes. Returns 1 when up, else 0.
    int Connect_Module(int slot, std::string_view address);
    // The same connect, which a request on `stop` breaks off: one non-blocking handshake that
    // gives 0 at once when the stop comes first; a stop during the settle pause ends the pause
    // (the slot is up: 1).
    int Connect_Module(int slot, std::string_view address, std::stop_token stop);

    // Copies waiting bytes into dst until it is full or the connection is quiet for the slot's
    // quiet window (ConnectionSlot::awaitQuiet: no byte for the window since the last byte or
    // request). Returns the bytes copied, or -1 when the slot is down (or out of range) and
    // nothing waits.
    int Read_Input(int slot, Bytes dst);

    // What a flush took, and whether it ended because the module kept sending.
    struct FlushResult {
        long bytes = 0;
        int pieces = 0;
        bool bounded = false;  // ended by `maxPieces` or the drain bound, not by a quiet ring
        std::chrono::milliseconds took{0};
        // The quiet window the flush waited for; zero when it waited for none (it followed a
        // drain that had found the connection quiet, and nothing was waiting).
        std::chrono::microseconds window{0};
    };

    // Discards everything waiting for the key's connection, until no byte came within the
    // connection's quiet window since its last byte or request (after a piece: until none comes
    // within the flush pause plus the window). Right after a drain that ended quiet, with
    // nothing sent since, it takes what waits without a window and ends there when nothing did. It takes at most `maxPieces` pieces of 1000 bytes (negative:
    // no count) and ends after the drain bound even while bytes keep coming.
    void Flush_Input(const ConnectionKey& key, int maxPieces = -1) { flush(key, maxPieces); }
    FlushResult flush(const ConnectionKey& key, int maxPieces = -1);

    // Marks the slot down, closes its socket and joins its worker.
    void closeSlot(int slot);
    void closeAll();

    bool connected(int slot) const;
    bool validSlot(int slot) const { return slot >= 0 && slot < kSlots; }
    // The slot itself, for waits and sends of the exchanges; slot must be valid.
    ConnectionSlot& slot(int slot) { return *slots_[static_cast<std::size_t>(slot)]; }

private:
    LinkTiming timing_;
    std::uint16_t port_;
    std::array<std::unique_ptr<ConnectionSlot>, kSlots> slots_;
};

}  // namespace tessaly
