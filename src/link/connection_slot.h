#pragma once
// One TCP connection to a module (or to the debug viewer) with its receive worker and ring.
//
// The worker is the only writer of writePos and of the ring bytes from writePos on; the reader
// (one exchange at a time) is the only writer of readPos. Each position is published with a
// release store after the bytes it covers are copied and read with an acquire load. The ring is
// never completely full: at most kRingSize - 1 bytes wait, and a received piece that would not
// fit is held by the worker until the reader makes room; no byte is ever dropped.
//
// Waits block on a condition variable and wake as soon as bytes arrive (or the slot goes down);
// their bounds only apply when nothing comes.
//
// A slot closed by a caller (close()) offers nothing more to read: what its connection left in
// the ring stays there, unread, until connect() clears it. Closing never moves readPos, which a
// reader on another thread may be advancing at that moment. A connection that the module ended
// leaves its last bytes readable: a reply sent just before a close is still judged.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

#include "common/bytes.h"

namespace tessaly {

class ConnectionSlot {
public:
    static constexpr int kRingSize = 10240;
    static constexpr int kMaxWaiting = kRingSize - 1;
    static constexpr int kReceivePiece = 500;  // largest piece the worker takes per receive

    ConnectionSlot() = default;
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // How the system watches an idle connection (whole seconds); nothing: not at all.
    struct KeepAlive {
        std::chrono::milliseconds idle;
        std::chrono::milliseconds interval;
        int probes;
    };

    // Closes whatever the slot holds, clears the ring and both positions, and connects to
    // address:port within `bound` (one handshake, which a request on `stop` breaks off). On
    // success the slot is up and its receive worker runs. Returns true when up. Called only by
    // the thread that reads the slot.
    bool connect(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound,
                 std::optional<KeepAlive> keepAlive = std::nullopt, std::stop_token stop = {});

    // Marks the slot down, shuts the socket down so the worker's receive fails, joins the worker
    // and closes the socket. Input still waiting is no longer offered to readers. Safe on a slot
    // that is down, and from any thread.
    void close();

    bool connected() const { return connected_.load(std::memory_order_acquire); }
    // Bytes offered to readers: 0 once a caller closed the slot.
    int waiting() const;
    // Bytes of a received piece that the worker holds back because the ring has no room.
    int held() const { return held_.load(std::memory_order_acquire); }
    int readPos() const { return readPos_.load(std::memory_order_acquire); }
    int writePos() const { return writePos_.load(std::memory_order_acquire); }

    // Takes what is waiting, up to dst.size(), without waiting. Returns the bytes taken, or -1
    // when the slot is down and nothing is left in the ring.
    int take(Bytes dst);
    // Takes bytes until dst is full or the ring has stayed empty for `quiet`. Returns the bytes
    // taken, or -1 when the slot is down and nothing is left in the ring.
    int read(Bytes dst, std::chrono::milliseconds quiet);
    // Blocks until at least `count` bytes wait (count is limited to kMaxWaiting), the slot goes
    // down, or `bound` passes. True when the bytes are there.
    bool waitFor(int count, std::chrono::milliseconds bound);

    // How the system watches this connection while it is idle, as the socket reports it;
    // nothing when the slot holds no socket or the connection is not watched.
    std::optional<KeepAlive> keepAlive() const;

    // Sends one frame with one send call. Returns the bytes sent, or -1 when down or on error.
    long send(ConstBytes frame);

    // Bytes of the last reply that had not arrived when it was judged; they may still come and
    // must not be taken for the next reply. Kept by the exchanges (one thread at a time), cleared
    // by connect().
    int lateReplyBytes() const { return lateReplyBytes_.load(std::memory_order_acquire); }
    void setLateReplyBytes(int bytes) { lateReplyBytes_.store(bytes, std::memory_order_release); }

private:
    void Receive_Thread(int socket);
    // Bytes between readPos and writePos, whether or not they are still offered to readers:
    // the room the worker must leave.
    int occupied() const;
    void notifyAll();
    void closeLocked();

    std::atomic<bool> connected_{false};
    // Set by close(): what the ring still holds belongs to a connection a caller ended.
    std::atomic<bool> discarded_{false};
    std::atomic<int> lateReplyBytes_{0};
    std::atomic<int> socket_{-1};
    std::atomic<int> readPos_{0};
    std::atomic<int> writePos_{0};
    std::atomic<int> held_{0};
    std::array<Byte, kRingSize> ring_{};

    std::mutex waitMutex_;  // only for the condition variable; positions are atomic
    std::condition_variable changed_;
    std::mutex lifecycle_;  // connect and close
    std::mutex sendMutex_;
    std::thread worker_;
};

}  // namespace tessaly
