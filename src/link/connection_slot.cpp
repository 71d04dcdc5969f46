#include "link/connection_slot.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "link/socket_io.h"

namespace tessaly {

ConnectionSlot::~ConnectionSlot() { close(); }

int ConnectionSlot::occupied() const {
    const int w = writePos_.load(std::memory_order_acquire);
    const int r = readPos_.load(std::memory_order_acquire);
    return w >= r ? w - r : w - r + kRingSize;
}

int ConnectionSlot::waiting() const {
    if (discarded_.load(std::memory_order_acquire)) return 0;
    return occupied();
}

void ConnectionSlot::notifyAll() {
    { std::lock_guard lock(waitMutex_); }
    changed_.notify_all();
}

bool ConnectionSlot::connect(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound,
                             std::optional<KeepAlive> keepAlive, std::stop_token stop) {
    std::lock_guard lock(lifecycle_);
    resetLocked();
    const int fd = connectTcp(address, port, bound, std::move(stop));
    if (fd < 0) return false;
    if (keepAlive) watchIdleConnection(fd, keepAlive->idle, keepAlive->interval, keepAlive->probes);
    startLocked(fd);
    return true;
}

bool ConnectionSlot::adopt(int socket) {
    std::lock_guard lock(lifecycle_);
    resetLocked();
    if (socket < 0) return false;
    startLocked(socket);
    return true;
}

void ConnectionSlot::startLocked(int fd) {
    socket_.store(fd, std::memory_order_release);
    connected_.store(true, std::memory_order_release);
    worker_ = std::thread(&ConnectionSlot::Receive_Thread, this, fd);
    // Named here, before the slot is reported up, so that a debugger, ps -L and the tests tell the
    // receive workers from other threads as soon as they run.
    ::pthread_setname_np(worker_.native_handle(), kWorkerThreadName);
}

void ConnectionSlot::resetLocked() {
    closeLocked();
    // No worker runs now, and the reader is this thread: the ring and both positions belong to
    // it. This is the one place where readPos is set other than by taking bytes.
    ring_.fill(0);
    readPos_.store(0, std::memory_order_release);
    writePos_.store(0, std::memory_order_release);
    held_.store(0, std::memory_order_release);
    lateReplyBytes_.store(0, std::memory_order_release);
    quietAfterDrain_.store(false, std::memory_order_release);
    discarded_.store(false, std::memory_order_release);
    lastArrival_.store(0, std::memory_order_release);
    lastSend_.store(0, std::memory_order_release);
    {
        std::lock_guard waitLock(waitMutex_);
        sentAt_.reset();
        firstPieceAt_.reset();
        lastPieceAt_.reset();
        longestGap_ = {};
        quiet_.reset();
    }
}

void ConnectionSlot::close() {
    std::lock_guard lock(lifecycle_);
    closeLocked();
}

void ConnectionSlot::closeLocked() {
    // Readers stop taking before the slot reads as down, so none takes a byte of the ended
    // connection as part of an answer. readPos is left to the reader.
    discarded_.store(true, std::memory_order_release);
    connected_.store(false, std::memory_order_release);
    const int fd = socket_.load(std::memory_order_acquire);
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    notifyAll();  // a worker holding a piece, or a reader waiting, sees the slot down
    if (worker_.joinable()) worker_.join();
    if (fd >= 0) {
        std::lock_guard sendLock(sendMutex_);
        ::close(fd);
        socket_.store(-1, std::memory_order_release);
    }
    held_.store(0, std::memory_order_release);
}

void ConnectionSlot::Receive_Thread(int socket) {
    std::array<Byte, kReceivePiece> piece{};
    for (;;) {
        const long got = ::recv(socket, piece.data(), piece.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const int n = static_cast<int>(got);
        const Clock::time_point arrived = Clock::now();

        // Back-pressure: hold the piece until the reader has made room for all of it.
        if (occupied() + n > kMaxWaiting) {
            std::unique_lock lock(waitMutex_);
            held_.store(n, std::memory_order_release);
            changed_.wait(lock, [&] { return !connected() || occupied() + n <= kMaxWaiting; });
            held_.store(0, std::memory_order_release);
        }
        if (!connected()) break;

        {
            // Noted before the bytes are published: whoever sees them sees when they came.
            std::lock_guard lock(waitMutex_);
            if (sentAt_) {
                if (!firstPieceAt_) {
                    firstPieceAt_ = arrived;
                } else if (lastPieceAt_) {
                    longestGap_ = std::max(longestGap_, arrived - *lastPieceAt_);
                }
                lastPieceAt_ = arrived;
            }
        }
        lastArrival_.store(arrived.time_since_epoch().count(), std::memory_order_release);
        const int w = writePos_.load(std::memory_order_relaxed);
        const int first = std::min(n, kRingSize - w);
        std::copy_n(piece.begin(), first, ring_.begin() + w);
        std::copy_n(piece.begin() + first, n - first, ring_.begin());
        writePos_.store((w + n) % kRingSize, std::memory_order_release);
        notifyAll();
    }
    connected_.store(false, std::memory_order_release);
    notifyAll();
}

int ConnectionSlot::unreadInSocket() const {
    // Under the send lock, which close() takes before it closes the socket: the descriptor
    // asked about is this connection's.
    std::lock_guard lock(sendMutex_);
    const int fd = socket_.load(std::memory_order_acquire);
    if (fd < 0 || !connected()) return 0;
    int unread = 0;
    return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : 0;
}

int ConnectionSlot::take(Bytes dst) {
    if (discarded_.load(std::memory_order_acquire)) return -1;
    const int w = writePos_.load(std::memory_order_acquire);
    const int r = readPos_.load(std::memory_order_relaxed);
    const int avail = w >= r ? w - r : w - r + kRingSize;
    if (avail == 0) {
        if (connected()) return 0;
        // Down: the worker may have stored its last bytes after writePos was loaded above and
        // before it marked the slot down; they are taken, not lost.
        if (waiting() == 0) return -1;
        return take(dst);
    }
    const int n = std::min(avail, static_cast<int>(dst.size()));
    const int first = std::min(n, kRingSize - r);
    std::copy_n(ring_.begin() + r, first, dst.begin());
    std::copy_n(ring_.begin(), n - first, dst.begin() + first);
    readPos_.store((r + n) % kRingSize, std::memory_order_release);
    if (n > 0) notifyAll();  // a worker may be holding a piece for this room
    return n;
}

int ConnectionSlot::read(Bytes dst, std::chrono::microseconds quiet) {
    std::size_t copied = 0;
    while (copied < dst.size()) {
        const int n = take(dst.subspan(copied));
        if (n < 0) return copied > 0 ? static_cast<int>(copied) : -1;
        copied += static_cast<std::size_t>(n);
        if (copied >= dst.size()) break;
        // Quiet for the whole window (or down): what we have is the answer.
        if (n == 0 && awaitQuiet(quiet)) break;
    }
    if (copied == 0 && !connected() && waiting() == 0) return -1;
    return static_cast<int>(copied);
}

bool ConnectionSlot::waitFor(int count, std::chrono::microseconds bound) {
    count = std::clamp(count, 0, kMaxWaiting);
    std::unique_lock lock(waitMutex_);
    changed_.wait_for(lock, bound, [&] { return waiting() >= count || !connected(); });
    return waiting() >= count;
}

bool ConnectionSlot::watchUntil(Clock::time_point until) {
    const auto arrivedOrDown = [this] { return waiting() > 0 || !connected(); };
    const Clock::time_point sleepUntil = until - quietSpin_;
    if (Clock::now() < sleepUntil) {
        std::unique_lock lock(waitMutex_);
        changed_.wait_until(lock, sleepUntil, arrivedOrDown);
    }
    // The rest, never more than quietSpin, without yielding either: on a busy machine a yield
    // hands the core to another process for a whole time slice, milliseconds.
    while (!arrivedOrDown() && Clock::now() < until) {
    }
    return waiting() > 0;
}

bool ConnectionSlot::watchFor(std::chrono::microseconds bound) { return watchUntil(Clock::now() + bound); }

bool ConnectionSlot::awaitQuiet(std::chrono::microseconds window) {
    const Clock::time_point called = Clock::now();
    for (;;) {
        const Clock::rep last = std::max(lastArrival_.load(std::memory_order_acquire),
                                         lastSend_.load(std::memory_order_acquire));
        const Clock::time_point from = last != 0 ? Clock::time_point(Clock::duration(last)) : called;
        if (watchUntil(from + window)) return false;
        if (!connected()) return true;
        // Bytes the system holds for the worker are not quiet: they are awaited like any other.
        if (held() == 0 && unreadInSocket() == 0) return true;
        if (waitFor(1, window)) return false;
    }
}

std::optional<ConnectionSlot::KeepAlive> ConnectionSlot::keepAlive() const {
    const int fd = socket_.load(std::memory_order_acquire);
    if (fd < 0) return std::nullopt;
    auto option = [fd](int level, int name) {
        int value = 0;
        socklen_t length = sizeof value;
        return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : 0;
    };
    if (option(SOL_SOCKET, SO_KEEPALIVE) == 0) return std::nullopt;
    return KeepAlive{std::chrono::seconds(option(IPPROTO_TCP, TCP_KEEPIDLE)),
                     std::chrono::seconds(option(IPPROTO_TCP, TCP_KEEPINTVL)),
                     option(IPPROTO_TCP, TCP_KEEPCNT)};
}

long ConnectionSlot::send(ConstBytes frame) {
    if (!connected()) return -1;
    std::lock_guard lock(sendMutex_);
    const int fd = socket_.load(std::memory_order_acquire);
    if (fd < 0) return -1;
    quietAfterDrain_.store(false, std::memory_order_release);
    {
        // Before the bytes go out: a reply can come no sooner than they do.
        std::lock_guard waitLock(waitMutex_);
        sentAt_ = Clock::now();
        lastSend_.store(sentAt_->time_since_epoch().count(), std::memory_order_release);
        firstPieceAt_.reset();
        lastPieceAt_.reset();
        longestGap_ = {};
    }
    const long sent = sendOnce(fd, frame);
    return sent < 0 ? -1 : sent;
}

ConnectionSlot::ReplyTiming ConnectionSlot::replyTiming() const {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    std::lock_guard lock(waitMutex_);
    ReplyTiming t;
    if (sentAt_ && firstPieceAt_) t.latency = duration_cast<microseconds>(*firstPieceAt_ - *sentAt_);
    t.longestGap = duration_cast<microseconds>(longestGap_);
    return t;
}

std::chrono::microseconds ConnectionSlot::quietWindow() const {
    std::lock_guard lock(waitMutex_);
    return quiet_.current();
}

std::chrono::microseconds ConnectionSlot::learnFromReply() {
    const ReplyTiming t = replyTiming();
    std::lock_guard lock(waitMutex_);
    if (t.latency) quiet_.observeReply(*t.latency, t.longestGap);
    return quiet_.current();
}

void ConnectionSlot::raiseForReply() {
    const ReplyTiming t = replyTiming();
    std::lock_guard lock(waitMutex_);
    if (t.latency) quiet_.raiseFor(*t.latency, t.longestGap);
}

void ConnectionSlot::lateBytesSeen() {
    std::lock_guard lock(waitMutex_);
    quiet_.lateBytes();
}

}  // namespace tessaly
