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
//
// The slot also keeps the connection's quiet window (quiet_window.h) and what it is learnt from:
// when the last request went out, when the first piece after it arrived and the longest pause
// between the pieces since. The worker notes each piece's arrival before it publishes the bytes,
// and a send starts a new measurement before its bytes go out, both under waitMutex_; so a
// reader that has seen a reply's bytes also sees their arrival. The window itself is read and
// changed by the exchanges (one thread at a time), also under that mutex.

#include <algorithm>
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
#include "link/quiet_window.h"

namespace tessaly {

class ConnectionSlot {
public:
    static constexpr int kRingSize = 10240;
    static constexpr int kMaxWaiting = kRingSize - 1;
    static constexpr int kReceivePiece = 500;  // largest piece the worker takes per receive
    // The name every receive worker thread carries (at most 15 characters).
    static constexpr const char* kWorkerThreadName = "qx-receive";

    explicit ConnectionSlot(QuietWindow::Bounds quietBounds = QuietWindow::boundsOf(LinkTiming{}),
                            std::chrono::microseconds quietSpin = LinkTiming{}.quietSpin)
        : quietSpin_(std::max(std::chrono::microseconds{0}, quietSpin)), quiet_(quietBounds) {}
    ~ConnectionSlot();
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;

    // How the system watches an idle connection (whole seconds); nothing: not at all.
    struct KeepAlive {
        std::chrono::milliseconds idle;
        std::chrono::milliseconds interval;
        int probes;
    };

    // Closes whatever the slot holds, clears the ring, both positions and the quiet window
    // (back to its ceiling), and connects to
    // address:port within `bound` (one handshake, which a request on `stop` breaks off). On
    // success the slot is up and its receive worker runs. Returns true when up. Called only by
    // the thread that reads the slot.
    bool connect(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound,
                 std::optional<KeepAlive> keepAlive = std::nullopt, std::stop_token stop = {});

    // The same as connect() for a stream socket that is already connected (one end of a
    // socketpair: the reply stream fuzzer feeds the ring through it without a network). The slot
    // owns the socket from here on. False, with the slot down, for a negative socket.
    bool adopt(int socket);

    // Marks the slot down, shuts the socket down so the worker's receive fails, joins the worker
    // and closes the socket. Input still waiting is no longer offered to readers. Safe on a slot
    // that is down, and from any thread.
    void close();

    bool connected() const { return connected_.load(std::memory_order_acquire); }
    // Bytes offered to readers: 0 once a caller closed the slot.
    int waiting() const;
    // Bytes the system has received on the connection that the worker has not yet put into the
    // ring (0 when down). A quiet ring with bytes here is not a quiet connection.
    int unreadInSocket() const;
    // Bytes of a received piece that the worker holds back because the ring has no room.
    int held() const { return held_.load(std::memory_order_acquire); }
    int readPos() const { return readPos_.load(std::memory_order_acquire); }
    int writePos() const { return writePos_.load(std::memory_order_acquire); }

    // Takes what is waiting, up to dst.size(), without waiting. Returns the bytes taken, or -1
    // when the slot is down and nothing is left in the ring.
    int take(Bytes dst);
    // Takes bytes until dst is full or the connection is quiet for `quiet` (awaitQuiet). Returns
    // the bytes taken, or -1 when the slot is down and nothing is left in the ring.
    int read(Bytes dst, std::chrono::microseconds quiet);
    // Blocks until at least `count` bytes wait (count is limited to kMaxWaiting), the slot goes
    // down, or `bound` passes. True when the bytes are there.
    bool waitFor(int count, std::chrono::microseconds bound);
    // waitFor(1, bound) for the short waits of quiet windows: the last quietSpin of the bound is
    // watched without sleeping, so that the wait ends when it should rather than when a sleeping
    // thread happens to wake.
    bool watchFor(std::chrono::microseconds bound);
    // Waits until the connection is quiet for `window`: no byte came within the window after its
    // last byte or its last request, whichever came later, and none waits in the ring, held back
    // or unread in the socket. So a reply's drain starts its window at the reply, not when its
    // reader got round to it, and a connection idle for longer than its window is quiet at once;
    // with neither a byte nor a request since connect, the window runs from this call. True when
    // quiet, or down with nothing waiting; false as soon as a byte waits (or the socket holds
    // bytes for the ring).
    bool awaitQuiet(std::chrono::microseconds window);

    // How the system watches this connection while it is idle, as the socket reports it;
    // nothing when the slot holds no socket or the connection is not watched.
    std::optional<KeepAlive> keepAlive() const;

    // Sends one frame with one send call. Returns the bytes sent, or -1 when down or on error.
    // Starts a new reply measurement and ends the quiet a drain showed.
    long send(ConstBytes frame);

    // How the reply to the last request came: from the send to the first piece received after
    // it (nothing when none came), and the longest pause between two pieces since (zero: one).
    struct ReplyTiming {
        std::optional<std::chrono::microseconds> latency;
        std::chrono::microseconds longestGap{0};
    };
    ReplyTiming replyTiming() const;

    // The connection's quiet window now.
    std::chrono::microseconds quietWindow() const;
    const QuietWindow::Bounds& quietBounds() const { return quiet_.bounds(); }
    // Feeds the timing of the reply just judged (replyTiming) to the window, once per reply;
    // returns the window. A request without a reply teaches nothing.
    std::chrono::microseconds learnFromReply();
    // While the reply is still drained: raises the window to what the reply has shown so far.
    void raiseForReply();
    // Bytes came after the connection had been taken as quiet: the window goes to its ceiling.
    void lateBytesSeen();

    // Set by the drain after a reply when the ring then stayed empty for the whole window; any
    // send, and connect(), clear it. A flush while it is set need not wait for quiet again.
    bool quietAfterDrain() const { return quietAfterDrain_.load(std::memory_order_acquire); }
    void setQuietAfterDrain(bool quiet) { quietAfterDrain_.store(quiet, std::memory_order_release); }

    // Bytes of the last reply that had not arrived when it was judged; they may still come and
    // must not be taken for the next reply. Kept by the exchanges (one thread at a time), cleared
    // by connect().
    int lateReplyBytes() const { return lateReplyBytes_.load(std::memory_order_acquire); }
    void setLateReplyBytes(int bytes) { lateReplyBytes_.store(bytes, std::memory_order_release); }

private:
    using Clock = std::chrono::steady_clock;
    void Receive_Thread(int socket);
    // Closes the slot and clears the ring, both positions and the reply measurement (lifecycle_
    // held); then startLocked() makes `fd` the slot's connection and starts its worker.
    void resetLocked();
    void startLocked(int fd);
    // Blocks until a byte waits, the slot goes down, or `until`; the last quietSpin before
    // `until` is watched without sleeping. True when a byte waits.
    bool watchUntil(Clock::time_point until);
    // Bytes between readPos and writePos, whether or not they are still offered to readers:
    // the room the worker must leave.
    int occupied() const;
    void notifyAll();
    void closeLocked();

    std::atomic<bool> connected_{false};
    // Set by close(): what the ring still holds belongs to a connection a caller ended.
    std::atomic<bool> discarded_{false};
    std::atomic<int> lateReplyBytes_{0};
    std::atomic<bool> quietAfterDrain_{false};
    std::atomic<int> socket_{-1};
    std::atomic<int> readPos_{0};
    std::atomic<int> writePos_{0};
    std::atomic<int> held_{0};
    std::array<Byte, kRingSize> ring_{};
    // Arrival of the last piece and the last send, as steady clock ticks (0: none since connect).
    // The worker stores an arrival before it publishes the piece's bytes.
    std::atomic<Clock::rep> lastArrival_{0};
    std::atomic<Clock::rep> lastSend_{0};
    const std::chrono::microseconds quietSpin_;

    // For the condition variable, the reply measurement and the quiet window; positions are
    // atomic.
    mutable std::mutex waitMutex_;
    std::optional<Clock::time_point> sentAt_;
    std::optional<Clock::time_point> firstPieceAt_;
    std::optional<Clock::time_point> lastPieceAt_;
    Clock::duration longestGap_{};
    QuietWindow quiet_;
    std::condition_variable changed_;
    std::mutex lifecycle_;  // connect and close
    mutable std::mutex sendMutex_;
    std::thread worker_;
};

}  // namespace tessaly
