/*
 * Checks whether a host answers, by ICMP echo when the process can open an ICMP socket and
 * otherwise by a TCP connect to a fallback port. EchoService picks the path once in its
 * constructor, trying a datagram ICMP socket before a raw one unless the options fix the path. It
 * keeps the socket, identifier and sequence number for its lifetime. Ping parses the address,
 * serialises callers with a mutex and dispatches to pingIcmp or pingTcp. pingIcmp drops stale
 * replies, sends one request and waits until the deadline for a reply to that request.
 */
#include "link/ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <random>

#include "common/ipv4.h"
#include "common/byte_reader.h"
#include "link/debug_log.h"
#include "link/socket_io.h"

namespace tessaly {

namespace {

constexpr Byte kEchoRequest = 8;
constexpr Byte kEchoReply = 0;
// Room for an IP header with options and an ICMP message quoting the request: more than any
// echo reply to a request without data.
constexpr std::size_t kReceiveBuffer = 128;

// The ICMP message of a datagram: on the raw path behind the IP header, whose source address
// must be the pinged one; on the datagram path the kernel gives the ICMP message alone.
std::optional<ConstBytes> icmpMessage(ConstBytes datagram, bool withIpHeader, std::uint32_t target) {
    // On the datagram path the whole buffer is the ICMP message.
    if (!withIpHeader) return datagram;
    ByteReader r(datagram);
    const auto versionAndLength = r.u8();
    if (!versionAndLength || (*versionAndLength >> 4) != 4) return std::nullopt;
    // The low nibble counts 32-bit words: 5 gives the minimum 20-byte header and 15 gives 60.
    const std::size_t headerLength = static_cast<std::size_t>(*versionAndLength & 0x0F) * 4;
    // The source address sits at bytes 12 to 15 of the IPv4 header.
    if (headerLength < 20 || !r.seek(12)) return std::nullopt;
    const auto source = r.bytes(4);
    if (!source || !r.seek(headerLength)) return std::nullopt;
    // The address is assembled most significant byte first, in the host order that target is
    // compared in elsewhere.
    const std::uint32_t from = (std::uint32_t{(*source)[0]} << 24) | (std::uint32_t{(*source)[1]} << 16) |
                               (std::uint32_t{(*source)[2]} << 8) | (*source)[3];
    if (from != target) return std::nullopt;
    return r.bytes(r.remaining());
}

// Big-endian 16-bit field of an ICMP header.
std::uint16_t be16(ConstBytes b, std::size_t off) { return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]); }

}  // namespace

std::string_view EchoPathName(EchoPath path) {
    switch (path) {
    case EchoPath::IcmpDatagram:
        return "ICMP datagram socket";
    case EchoPath::IcmpRaw:
        return "raw ICMP socket";
    case EchoPath::TcpConnect:
        return "TCP connect";
    }
    return "";
}

std::uint16_t InternetChecksum(ConstBytes bytes) {
    std::uint32_t sum = 0;
    // Sums 16-bit big-endian words; an odd last byte is padded with a zero low byte.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += static_cast<std::uint32_t>((bytes[i] << 8) | bytes[i + 1]);
    if (bytes.size() % 2 != 0) sum += static_cast<std::uint32_t>(bytes.back() << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

std::array<Byte, 8> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence) {
    // Type 8, code 0, and a zero checksum field while summing, followed by the identifier and
    // sequence big-endian. There is no payload.
    std::array<Byte, 8> m{kEchoRequest, 0, 0, 0, static_cast<Byte>(identifier >> 8), static_cast<Byte>(identifier),
                          static_cast<Byte>(sequence >> 8), static_cast<Byte>(sequence)};
    const std::uint16_t sum = InternetChecksum(m);
    m[2] = static_cast<Byte>(sum >> 8);
    m[3] = static_cast<Byte>(sum);
    return m;
}

EchoService::EchoService(EchoOptions options, DebugLog* trace) : options_(options), trace_(trace) {
    auto open = [](int type) { return ::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP); };
    const bool anyPath = !options_.path.has_value();
    if (anyPath || options_.path == EchoPath::IcmpDatagram) {
        socket_ = open(SOCK_DGRAM);
        if (socket_ >= 0) path_ = EchoPath::IcmpDatagram;
    }
    if (socket_ < 0 && (anyPath || options_.path == EchoPath::IcmpRaw)) {
        socket_ = open(SOCK_RAW);
        if (socket_ >= 0) path_ = EchoPath::IcmpRaw;
    }
    // When no socket could be opened, pings go over TCP and socket_ stays negative, which the
    // destructor checks before closing.
    if (socket_ < 0) path_ = EchoPath::TcpConnect;
    std::random_device rd;
    // Random starting values make it less likely that the raw path's identifier match accepts
    // another program's echoes.
    identifier_ = static_cast<std::uint16_t>(rd());
    sequence_ = static_cast<std::uint16_t>(rd());
}

EchoService::~EchoService() {
    if (socket_ >= 0) ::close(socket_);
}

void EchoService::trace(const std::string& line) {
    if (trace_) trace_->sendText(line);
}

PingFunction EchoService::livenessEcho() {
    if (echoes()) return function();
    // The trace line is written only on the first call, since exchange returns the earlier value.
    if (!toldNoLivenessEcho_.exchange(true)) {
        trace("Liveness: no ICMP socket may be opened; connected modules are watched through their "
              "connections alone (no probe of port " +
              std::to_string(options_.fallbackPort) + ")");
    }
    return {};
}

bool EchoService::Ping(std::string_view address) {
    const auto parsed = ParseIpv4Address(address);
    // Text that does not parse as an address counts as no answer.
    if (!parsed) return false;
    const std::string text = parsed->text();
    // One probe runs at a time, because the socket, the sequence counter and the receive loop are
    // shared.
    std::lock_guard lock(mutex_);
    if (path_ == EchoPath::TcpConnect) return pingTcp(text);
    return pingIcmp(parsed->value(), text);
}

bool EchoService::pingTcp(const std::string& address) {
    // Only the connect attempt counts; the socket is closed at once.
    const int fd = connectTcp(address, options_.fallbackPort, options_.timeout);
    const bool up = fd >= 0;
    if (up) ::close(fd);
    trace("Ping " + address + ": no ICMP socket may be opened, TCP connect to port " +
          std::to_string(options_.fallbackPort) + (up ? " accepted" : " failed"));
    return up;
}

bool EchoService::pingIcmp(std::uint32_t target, const std::string& address) {
    const bool raw = path_ == EchoPath::IcmpRaw;
    // Each probe gets a new sequence number, so a late reply to an earlier probe does not match.
    const std::uint16_t sequence = ++sequence_;
    const auto request = BuildEchoRequest(identifier_, sequence);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(target);
    const auto deadline = std::chrono::steady_clock::now() + options_.timeout;

    // Replies to earlier echoes that came after their time-out are still queued: drop them.
    std::array<Byte, kReceiveBuffer> buffer{};
    while (::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT) > 0) {
    }
    if (::sendto(socket_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        static_cast<long>(request.size())) {
        trace("Ping " + address + ": echo request not sent");
        return false;
    }
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline covers the whole wait, including replies that are read and ignored.
        if (left.count() <= 0) return false;
        pollfd p{socket_, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // A signal that interrupts poll leads to a retry with the time then left.
        if (ready < 0 && errno == EINTR) continue;
        if (ready != 1) return false;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const long got = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&from), &fromLength);
        // A read of 0 or an error keeps the wait going until the deadline.
        if (got <= 0) continue;
        // Datagrams from other hosts are ignored.
        if (ntohl(from.sin_addr.s_addr) != target) continue;
        const auto icmp = icmpMessage(ConstBytes(buffer.data(), static_cast<std::size_t>(got)), raw, target);
        if (!icmp || icmp->size() < 8) continue;
        // A raw socket also sees our own request on loopback and every other program's echoes:
        // only a reply to this very request counts. On the datagram path the kernel has already
        // matched the identifier.
        if ((*icmp)[0] != kEchoReply || (*icmp)[1] != 0) continue;
        if (be16(*icmp, 6) != sequence) continue;
        if (raw && be16(*icmp, 4) != identifier_) continue;
        return true;
    }
}

}  // namespace tessaly
