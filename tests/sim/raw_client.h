#pragma once
// A plain loopback TCP client for talking raw bytes to a virtual module, and a request builder
// of its own so that the module is checked against frames it did not build.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaly::sim::testing {

using ByteVec = std::vector<std::uint8_t>;

// A request frame. The checksum is computed the short way: since a byte plus its complement is
// 0xFF, it is the complement of (length low + length high + parameter + 0xA7).
inline ByteVec requestFrame(std::uint8_t device, std::uint8_t command, std::uint8_t parameter = 0,
                            const ByteVec& payload = {}) {
    const auto lo = static_cast<std::uint8_t>(payload.size() & 0xFF);
    const auto hi = static_cast<std::uint8_t>(payload.size() >> 8);
    ByteVec f{0xAA,
              0xFF,
              static_cast<std::uint8_t>(~device),
              static_cast<std::uint8_t>(~command),
              device,
              command,
              lo,
              hi,
              parameter,
              static_cast<std::uint8_t>(~(lo + hi + parameter + 0xA7))};
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// The 9-byte block sub-header: kind (bit 7 write, device id), address, length; little-endian.
inline ByteVec subHeader(std::uint8_t kind, std::uint32_t address, std::uint32_t length) {
    ByteVec s{kind};
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    return s;
}

inline ByteVec concat(ByteVec a, const ByteVec& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RawClient {
public:
    // Generous bound for waits that should end at once; only a broken module reaches it.
    static constexpr std::chrono::milliseconds kPatience{5000};

    RawClient(const std::string& address, std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket");
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127)
            throw std::runtime_error("test client talks to loopback only");
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
            throw std::runtime_error("connect to " + address);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void send(const ByteVec& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) throw std::runtime_error("send");
            sent += static_cast<std::size_t>(n);
        }
    }

    // Whatever one receive brings (empty on end of stream or after `wait` without data).
    ByteVec receiveSome(std::chrono::milliseconds wait = kPatience) {
        if (!readable(wait)) return {};
        ByteVec buf(65536);
        ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        buf.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n == 0) closed_ = true;
        return buf;
    }

    // Exactly n bytes, or fewer when the stream ended or nothing came for `patience`.
    ByteVec receive(std::size_t n, std::chrono::milliseconds patience = kPatience) {
        ByteVec out;
        while (out.size() < n) {
            if (!readable(patience)) break;
            ByteVec buf(n - out.size());
            ssize_t got = ::recv(fd_, buf.data(), buf.size(), 0);
            if (got <= 0) {
                closed_ = got == 0;
                break;
            }
            out.insert(out.end(), buf.begin(), buf.begin() + got);
        }
        return out;
    }

    // Everything up to the end of the stream; closed() tells whether the end was seen.
    ByteVec receiveUntilClosed() {
        ByteVec out;
        while (!closed_) {
            ByteVec piece = receiveSome();
            if (piece.empty() && !closed_) break;
            out.insert(out.end(), piece.begin(), piece.end());
        }
        return out;
    }

    bool closed() const { return closed_; }

private:
    bool readable(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }
    int fd_ = -1;
    bool closed_ = false;
};

}  // namespace tessaly::sim::testing
