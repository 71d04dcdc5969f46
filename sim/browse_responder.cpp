/*
 * Answers UDP browse requests on a loopback address with a reply built once per serving thread.
 * start checks the address, binds the socket, opens a non-blocking wake pipe and launches serve.
 * serve polls the socket and the pipe until stop writes a byte into the pipe; stop then joins the
 * thread and closes all three descriptors. The bound port outlives stop, so a later start binds it
 * again, even when it was first chosen by the kernel.
 */
#include "sim/browse_responder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tessaly::sim {

namespace {

constexpr std::size_t kReceiveSize = 512;

// Leaves the descriptor at -1, so the same number is never closed twice.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void putLe32(std::vector<Byte>& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<Byte>(v >> (8 * i));
}

}  // namespace

std::vector<Byte> BuildBrowseReply(const std::array<Byte, 4>& address, std::uint32_t version, std::uint32_t boards) {
    std::vector<Byte> reply(browse::kReplySize, 0);
    putLe32(reply, browse::kVersion, version);
    std::copy(address.begin(), address.end(), reply.begin() + browse::kAddress);
    putLe32(reply, browse::kBoardCount, boards);
    return reply;
}

BrowseResponder::BrowseResponder(std::string address, std::uint32_t boards, BrowseOptions options)
    : address_(std::move(address)), boards_(boards), options_(options) {}

BrowseResponder::~BrowseResponder() { stop(); }

void BrowseResponder::start() {
    if (thread_.joinable()) return;
    in_addr a{};
    // The top octet must be 127; inet_pton fails on anything that is not dotted IPv4.
    if (inet_pton(AF_INET, address_.c_str(), &a) != 1 || (ntohl(a.s_addr) >> 24) != 127)
        throw std::invalid_argument("browse responder address " + address_ + " is not in 127.0.0.0/8");
    // After a first start the bound port is used, so with requestPort 0 a restart binds the same
    // ephemeral port rather than a new one.
    const std::uint16_t port = boundPort_.load() != 0 ? boundPort_.load() : options_.requestPort;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = a;
    sa.sin_port = htons(port);
    socklen_t length = sizeof sa;
    // getsockname reads back the port the kernel chose when the requested port is 0.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(),
                                "cannot bind browse port " + address_ + ":" + std::to_string(port));
    }
    std::array<int, 2> pipeFds{};
    if (::pipe2(pipeFds.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd);
        throw std::system_error(err, std::generic_category(), "pipe2");
    }
    // The descriptors are stored only after every step has succeeded, so a throw leaves the
    // members as they were and no thread exists for stop to join.
    socket_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    boundPort_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { serve(); });
}

void BrowseResponder::stop() {
    if (!thread_.joinable()) return;
    const Byte wake = 1;
    // Retries only on EINTR. One byte in the pipe is enough for serve to see POLLIN.
    while (::write(wakeWrite_, &wake, 1) < 0 && errno == EINTR) {
    }
    // The descriptors close only after the join, so serve never polls or reads a closed
    // descriptor.
    thread_.join();
    closeFd(socket_);
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
}

void BrowseResponder::serve() {
    in_addr own{};
    inet_pton(AF_INET, address_.c_str(), &own);
    const std::uint32_t ip = ntohl(own.s_addr);
    const std::vector<Byte> reply = BuildBrowseReply(
        {static_cast<Byte>(ip >> 24), static_cast<Byte>(ip >> 16), static_cast<Byte>(ip >> 8), static_cast<Byte>(ip)},
        options_.version, boards_);
    std::array<Byte, kReceiveSize> buffer{};
    for (;;) {
        // Waits without a timeout; the wake pipe or a poll error other than EINTR are the only
        // ways out.
        std::array<pollfd, 2> p{{{socket_, POLLIN, 0}, {wakeRead_, POLLIN, 0}}};
        if (::poll(p.data(), p.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the socket, so a stop ends the thread even while requests are pending.
        if (p[1].revents != 0) return;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT keeps the thread from blocking if the datagram is gone between poll and
        // receive; a failed receive just polls again. A datagram longer than 512 bytes is cut
        // short and then fails the comparison.
        const long got = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) continue;
        // The whole datagram must equal the request text exactly, with no trailing NUL or newline.
        const std::string_view request(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
        // Only loopback asks a virtual module; anything else is never answered.
        if (request != kBrowseRequestText || from.sin_family != AF_INET || (ntohl(from.sin_addr.s_addr) >> 24) != 127) {
            ++ignored_;
            continue;
        }
        // The answer goes to the asking host's fixed discovery port, not to the request's
        // source port: the program sends from one socket and receives on another.
        // Counted before sending, so an asker that has the reply sees the count.
        from.sin_port = htons(options_.replyPort);
        ++answered_;
        ::sendto(socket_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
    }
}

}  // namespace tessaly::sim
