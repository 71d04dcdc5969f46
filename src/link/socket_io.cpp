/*
 * Connects IPv4 TCP sockets within a time bound, sets keepalive probing on them, and sends with
 * one call. connectTcp starts a non-blocking connect and polls the socket for writability together
 * with the read end of a StopPipe. A stop callback writes one byte into that pipe, so a stop
 * request wakes the poll at once instead of after the whole bound. Once the handshake completes,
 * the socket is switched back to blocking and has TCP_NODELAY set.
 */
#include "link/socket_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "common/ipv4.h"

namespace tessaly {

namespace {

// A pipe whose read end becomes readable when the stop token is requested, so that a poll can
// wait for a socket and a stop request at once.
class StopPipe {
  public:
    explicit StopPipe(const std::stop_token& token) {
        // A failed pipe leaves both ends at -1. The poll then watches the socket only, and a stop
        // request is noticed only when the poll returns.
        if (::pipe2(fds_.data(), O_CLOEXEC | O_NONBLOCK) != 0) fds_ = {-1, -1};
        // Runs at once, on this thread, when the stop was requested before.
        callback_.emplace(token, [this] {
            if (fds_[1] >= 0) {
                const char b = 1;
                [[maybe_unused]] const auto n = ::write(fds_[1], &b, 1);
            }
        });
    }
    ~StopPipe() {
        callback_.reset();  // waits for a callback that is running on the requesting thread
        // The callback is removed before the closes, so it can never write to a closed or reused
        // descriptor.
        for (const int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    StopPipe(const StopPipe&) = delete;
    StopPipe& operator=(const StopPipe&) = delete;
    int readEnd() const { return fds_[0]; }

  private:
    std::array<int, 2> fds_{-1, -1};
    std::optional<std::stop_callback<std::function<void()>>> callback_;
};

}  // namespace

int connectTcp(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound,
               std::stop_token stop) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    const auto parsed = ParseIpv4Address(address);
    if (!parsed) return -1;
    sa.sin_addr.s_addr = htonl(parsed->value());

    // A stop that was already requested opens no socket.
    if (stop.stop_requested()) return -1;
    std::optional<StopPipe> stopPipe;
    if (stop.stop_possible()) stopPipe.emplace(stop);

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    // A connect that completes at once (rc 0) skips the wait. Any errno other than EINPROGRESS
    // fails.
    if (rc != 0 && errno == EINPROGRESS) {
        // poll passes over an entry whose descriptor is negative: without a stop pipe only the
        // socket is watched.
        std::array<pollfd, 2> p{{{fd, POLLOUT, 0}, {stopPipe ? stopPipe->readEnd() : -1, POLLIN, 0}}};
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            // rc is cleared so that a break on a stop or a passed deadline is not taken as
            // readiness: rc stays at 0 and the result below becomes -1.
            rc = 0;
            if (stop.stop_requested()) break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The remainder is truncated to whole milliseconds. With 0.4 ms left, the poll gets 0
            // and returns at once.
            if (left.count() < 0) break;
            rc = ::poll(p.data(), p.size(), static_cast<int>(left.count()));
            if (rc < 0 && errno == EINTR) continue;
            break;
        }
        // POLLERR and POLLHUP are let through so that SO_ERROR decides. A refused connection gives
        // a nonzero err and so -1. A stop arriving together with readiness still fails.
        if (rc > 0 && (p[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && !stop.stop_requested()) {
            int err = 0;
            socklen_t len = sizeof err;
            rc = (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ? 0 : -1;
        } else {
            rc = -1;
        }
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    // Callers get a blocking socket. TCP_NODELAY sends short requests without waiting to coalesce
    // them.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool watchIdleConnection(int socket, std::chrono::milliseconds idle, std::chrono::milliseconds interval,
                         int probes) {
    auto seconds = [](std::chrono::milliseconds d) {
        // Truncates to whole seconds, with a minimum of one: 2500 ms gives 2, and 500 ms gives 0,
        // which is raised to 1.
        return std::max(1, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(d).count()));
    };
    const int on = 1;
    const int idleSeconds = seconds(idle);
    const int intervalSeconds = seconds(interval);
    const int count = std::max(1, probes);
    // The chain stops at the first refused option. Options set before it stay set.
    return ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds) == 0 &&
           ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0;
}

long sendOnce(int socket, ConstBytes data) {
    // MSG_NOSIGNAL makes a send to a closed peer return -1 (EPIPE) instead of raising SIGPIPE.
    return static_cast<long>(::send(socket, data.data(), data.size(), MSG_NOSIGNAL));
}

}  // namespace tessaly
