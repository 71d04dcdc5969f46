#pragma once
// The plain socket round trip with nothing around it, the floor any request/reply exchange on
// this machine can reach: a TCP peer on its own thread that answers every message of
// `requestSize` bytes with `replySize` bytes, and a client connected to it over loopback. Both
// sockets set TCP_NODELAY and every message goes out in one send, as the link sends its frames.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"

namespace tessaly::bench {

inline void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

inline bool sendAll(int fd, const Byte* data, std::size_t n) {
    while (n > 0) {
        const long sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

inline bool receiveAll(int fd, Byte* data, std::size_t n) {
    while (n > 0) {
        const long got = ::recv(fd, data, n, 0);
        if (got <= 0) return false;
        data += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

class PingPong {
public:
    // A request frame without payload and its reply frame: 10 bytes each way.
    static constexpr std::size_t kFrameSize = 10;

    // `address` must lie in 127.0.0.0/8.
    explicit PingPong(const std::string& address, std::size_t requestSize = kFrameSize,
                      std::size_t replySize = kFrameSize)
        : out_(requestSize), in_(replySize) {
        // The request starts like a frame (AA FF ...); the bytes behind do not matter here.
        const Byte head[] = {0xAA, 0xFF, 0xFE, 0xEA, 0x01, 0x15, 0x00, 0x00, 0x00, 0x58};
        for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = i < sizeof head ? head[i] : static_cast<Byte>(i);

        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listen_, 1) != 0) {
            ::close(listen_);
            throw std::runtime_error("echo listen failed");
        }
        socklen_t len = sizeof sa;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len);

        echo_ = std::thread([this, requestSize, replySize] {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            noDelay(fd);
            std::vector<Byte> request(requestSize);
            std::vector<Byte> reply(replySize, 0x5A);
            while (receiveAll(fd, request.data(), request.size()) && sendAll(fd, reply.data(), reply.size())) {
            }
            ::close(fd);
        });

        client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::connect(client_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            ::shutdown(listen_, SHUT_RDWR);
            echo_.join();
            ::close(client_);
            ::close(listen_);
            throw std::runtime_error("echo connect failed");
        }
        noDelay(client_);
    }
    ~PingPong() {
        ::shutdown(client_, SHUT_RDWR);
        ::close(client_);
        echo_.join();
        ::close(listen_);
    }
    PingPong(const PingPong&) = delete;
    PingPong& operator=(const PingPong&) = delete;

    void once() {
        if (!sendAll(client_, out_.data(), out_.size()) || !receiveAll(client_, in_.data(), in_.size()))
            throw std::runtime_error("echo round trip failed");
    }
    // Mean round trip over `count` exchanges, in microseconds.
    double meanMicros(int count) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) once();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / count;
    }

private:
    int listen_ = -1;
    int client_ = -1;
    std::thread echo_;
    std::vector<Byte> out_;
    std::vector<Byte> in_;
};

}  // namespace tessaly::bench
