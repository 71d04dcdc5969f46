#pragma once
// A tiny scripted TCP peer on 127.0.0.1 for the link tests: it listens on an ephemeral port,
// accepts the link's connection and plays a script on a thread of its own (read a request,
// answer with bytes, close). Every read is bounded so a broken test fails instead of hanging.

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tessaly::testing {

using ByteVec = std::vector<std::uint8_t>;

// One accepted connection of the peer.
class PeerConnection {
public:
    explicit PeerConnection(int fd) : fd_(fd) {
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~PeerConnection() { close(); }
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    void send(const ByteVec& bytes) {
        if (!trySend(bytes)) throw std::runtime_error("peer send failed");
    }
    // The same without throwing, for scripts that send until the link goes away: false when
    // the connection is gone.
    bool trySend(const ByteVec& bytes) {
        std::size_t off = 0;
        while (off < bytes.size()) {
            const long n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Exactly n bytes, or fewer when the link closed or nothing came within the bound.
    ByteVec read(std::size_t n, std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
        ByteVec out;
        out.reserve(n);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (out.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) != 1) break;
            std::uint8_t buf[4096];
            const std::size_t want = std::min(sizeof buf, n - out.size());
            const long got = ::recv(fd_, buf, want, 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // One request frame: the 10-byte header and the payload its length field states.
    ByteVec readFrame() {
        ByteVec f = read(10);
        if (f.size() < 10) return f;
        const std::size_t len = f[6] | (f[7] << 8);
        ByteVec payload = read(len);
        f.insert(f.end(), payload.begin(), payload.end());
        return f;
    }
    // True when the link closed its side (a read meets the end of the stream).
    bool closedByLink(std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(bound.count())) != 1) return false;
        std::uint8_t b;
        return ::recv(fd_, &b, 1, MSG_PEEK) == 0;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

class LoopbackPeer {
public:
    LoopbackPeer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 8) != 0)
            throw std::runtime_error("peer listen failed");
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~LoopbackPeer() {
        finish();
        ::close(listen_);
    }
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

    std::uint16_t port() const { return port_; }

    // Accepts the next connection (bounded).
    std::unique_ptr<PeerConnection> accept(std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(bound.count())) != 1) return nullptr;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::make_unique<PeerConnection>(fd);
    }

    // Plays `script` on the peer's own thread against `connection`.
    void play(PeerConnection& connection, std::function<void(PeerConnection&)> script) {
        finish();
        thread_ = std::thread([&connection, s = std::move(script)] { s(connection); });
    }
    // Waits for the script to end.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

private:
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// A loopback port on which nothing listens, held for the object's life: a socket bound to it
// that never listens, so a connect to it is refused and no other test can take the port.
class RefusingLoopbackPort {
public:
    RefusingLoopbackPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        port_ = ntohs(sa.sin_port);
    }
    ~RefusingLoopbackPort() { ::close(fd_); }
    RefusingLoopbackPort(const RefusingLoopbackPort&) = delete;
    RefusingLoopbackPort& operator=(const RefusingLoopbackPort&) = delete;
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Threads of this process right now that carry `name` (the name a thread gave itself with
// pthread_setname_np). Counting by name leaves out threads the program did not start, such as a
// sanitizer runtime's own background thread.
inline int threadCount(std::string_view name) {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string threadName;
            if (std::getline(comm, threadName) && threadName == name) ++n;
        }
        ::closedir(d);
    }
    return n;
}

// Polls `condition` until it holds or a generous bound passes (a synchronisation, not a timing check).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds bound = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// An accepted reply frame with a reply value.
inline ByteVec acceptReply(std::uint16_t value = 0) {
    return {0x5A, 0xA5, 0, 0, 0xFE, 0, static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8), 0, 0};
}
inline ByteVec statusReply(std::uint8_t status) { return {0x5A, 0xA5, 0, 0, status, 0, 0, 0, 0, 0}; }

// A recognisable byte pattern.
inline ByteVec pattern(std::size_t n, std::size_t seed = 0) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i + seed) * 7 + (i + seed) / 251);
    return v;
}

}  // namespace tessaly::testing
