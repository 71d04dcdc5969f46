/*
 * Finds modules on the local networks over UDP, with two threads. A receiver thread, bound to the
 * reply port, offers each datagram to a DiscoveredList. That list keeps only complete browse
 * replies from a dotted IPv4 sender not yet listed, and numbers them. A sweeper thread, on each
 * tick, sends a browse request to every host of one configured network, taking the networks in
 * turn. mutex_ guards the list and sweeping_, and stopFlag_ tells the receiver to leave its loop.
 * start() binds and starts the receiver before any request goes out. stop() ends the sweeper
 * first, then wakes the receiver with datagrams and joins it.
 */
#include "link/discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "common/ipv4.h"
#include "common/text_format.h"

namespace tessaly {

namespace {

// Returns nothing when ParseIpv4Address rejects the text; its value() is passed through htonl, so
// it is taken in host order.
std::optional<sockaddr_in> ipv4(const std::string& address, std::uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    const auto parsed = ParseIpv4Address(address);
    if (!parsed) return std::nullopt;
    sa.sin_addr.s_addr = htonl(parsed->value());
    return sa;
}

bool isDottedIPv4(std::string_view text) {
    return ParseIpv4Address(text).has_value();
}

}  // namespace

ConstBytes BrowseRequestBytes() {
    return ConstBytes(reinterpret_cast<const Byte*>(kBrowseRequest.data()), kBrowseRequest.size());
}

// The reply is filled only when the datagram reaches kMinSize and all three fixed-offset reads
// succeed; out.status always carries the reader's status.
BrowseReplyParse ParseBrowseReply(ConstBytes datagram) {
    BrowseReplyParse out;
    ByteReader r(datagram);
    // The whole reply must be there, though only three of its fields are read.
    if (!r.seek(browsereply::kMinSize)) return out;
    r.seek(browsereply::kVersion);
    const auto version = r.u32();
    r.seek(browsereply::kAddress);
    const auto address = r.bytes(4);
    r.seek(browsereply::kBoardCount);
    const auto boards = r.u32();
    out.status = r.status();
    if (!r.ok() || !version || !address || !boards) return out;
    out.reply.version = *version;
    std::copy(address->begin(), address->end(), out.reply.address.begin());
    out.reply.boardCount = *boards;
    return out;
}

// `position` is 1-based (offer passes listedCount() + 1), and the version is printed in hex.
std::string DiscoveryLine(int position, const BrowseReply& reply) {
    return FormatText("%d,IP: %d.%d.%d.%d (ver.%x) (TotalQSB:%d)", position, reply.address[0],
                      reply.address[1], reply.address[2], reply.address[3], reply.version,
                      static_cast<int>(reply.boardCount));
}

std::optional<LocalNetwork> ParseLocalNetwork(std::string_view text) {
    LocalNetwork n;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        unsigned v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || next == p || next - p > 3 || v > 255) return std::nullopt;
        n.octets[i] = static_cast<Byte>(v);
        p = next;
    }
    if (p != end) return std::nullopt;
    return n;
}

std::string FormatLocalNetwork(const LocalNetwork& network) {
    return std::to_string(network.octets[0]) + "." + std::to_string(network.octets[1]) + "." +
           std::to_string(network.octets[2]);
}

std::vector<LocalNetwork> LocalNetworksOf(const std::vector<InterfaceAddress>& interfaces) {
    std::vector<LocalNetwork> out;
    for (const InterfaceAddress& i : interfaces) {
        if (out.size() >= kMaxLocalAddresses) break;
        // A /32 is one host, not a network to sweep, so it is skipped like loopback and down
        // interfaces.
        if (i.loopback || !i.up || i.prefixLength < 0 || i.prefixLength >= 32) continue;
        LocalNetwork n{{i.address[0], i.address[1], i.address[2]}};
        if (i.prefixLength > 24) {
            // The interface's own network inside its /24: network address .. broadcast - 1,
            // as a /24 sweep goes from .0 to .254; a /31 has no broadcast address.
            const int size = 1 << (32 - i.prefixLength);
            const int base = i.address[3] & ~(size - 1);
            n.firstHost = static_cast<Byte>(base);
            n.lastHost = static_cast<Byte>(size == 2 ? base + 1 : base + size - 2);
        }
        // Two interfaces that produce an equal entry, such as two addresses in one /24, are swept
        // once.
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
    }
    return out;
}

std::vector<InterfaceAddress> ReadInterfaceAddresses() {
    std::vector<InterfaceAddress> out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        InterfaceAddress i;
        i.name = a->ifa_name != nullptr ? a->ifa_name : "";
        sockaddr_in sa{};
        // The bytes are copied rather than the pointer being cast; a missing netmask leaves the
        // prefix at 32, so LocalNetworksOf skips that address.
        std::copy_n(reinterpret_cast<const Byte*>(a->ifa_addr), sizeof sa, reinterpret_cast<Byte*>(&sa));
        const std::uint32_t host = ntohl(sa.sin_addr.s_addr);
        i.address = {static_cast<Byte>(host >> 24), static_cast<Byte>(host >> 16),
                     static_cast<Byte>(host >> 8), static_cast<Byte>(host)};
        i.prefixLength = 32;
        if (a->ifa_netmask != nullptr && a->ifa_netmask->sa_family == AF_INET) {
            sockaddr_in mask{};
            std::copy_n(reinterpret_cast<const Byte*>(a->ifa_netmask), sizeof mask,
                        reinterpret_cast<Byte*>(&mask));
            i.prefixLength = std::popcount(ntohl(mask.sin_addr.s_addr));
        }
        i.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        i.up = (a->ifa_flags & IFF_UP) != 0;
        out.push_back(std::move(i));
    }
    ::freeifaddrs(list);
    return out;
}

std::vector<LocalNetwork> LocalNetworksFromInterfaces() { return LocalNetworksOf(ReadInterfaceAddresses()); }

// An explicit reply address wins. Otherwise loopback is used only when every network starts with
// 127, and an empty network list binds to any address.
std::string DiscoveryReplyAddress(const DiscoveryOptions& options) {
    if (!options.replyAddress.empty()) return options.replyAddress;
    const bool loopbackOnly =
        !options.networks.empty() && std::all_of(options.networks.begin(), options.networks.end(),
                                                 [](const LocalNetwork& n) { return n.octets[0] == 127; });
    return loopbackOnly ? "127.0.0.1" : "0.0.0.0";
}

std::string SweepStatusText(const LocalNetwork& network, int tick) {
    static constexpr std::array<const char*, 5> kDots{".", "..", "...", "....", "....."};
    return FormatText("Wait Receive Module Information (%d.%d.%d.x) %s ", network.octets[0],
                      network.octets[1], network.octets[2], kDots[static_cast<std::size_t>(tick % 5)]);
}

// --- listing rules ---------------------------------------------------------------------------

DiscoveredList::DiscoveredList(std::vector<std::string> alreadyListed) : listed_(std::move(alreadyListed)) {}

// Checks run from cheapest to the one that changes state, so a full list, a malformed reply, a bad
// sender or a duplicate never takes a position.
std::optional<DiscoveredModule> DiscoveredList::offer(ConstBytes datagram, std::string_view sender) {
    if (full()) return std::nullopt;
    const BrowseReplyParse parsed = ParseBrowseReply(datagram);
    if (parsed.status != ReadStatus::Ok) return std::nullopt;
    if (!isDottedIPv4(sender)) return std::nullopt;
    if (std::find(listed_.begin(), listed_.end(), sender) != listed_.end()) return std::nullopt;
    DiscoveredModule m{std::string(sender), DiscoveryLine(listedCount() + 1, parsed.reply), parsed.reply};
    listed_.push_back(m.address);
    found_.push_back(m);
    return m;
}

// --- the discovery ---------------------------------------------------------------------------

Discovery::Discovery(DiscoveryOptions options) : options_(std::move(options)) {}

// stop() joins the sweeper before the sender socket it uses is closed.
Discovery::~Discovery() {
    stop();
    if (senderSocket_ >= 0) ::close(senderSocket_);
}

std::vector<DiscoveredModule> Discovery::found() const {
    std::lock_guard lock(mutex_);
    return list_.found();
}

// Any earlier run is stopped and joined first, so list_ and the flags can be reset without racing
// an old receiver. getsockname reads back the bound port, which the system picks when replyPort is
// 0; stop() aims its wake datagrams at it. The receiver thread owns fd and closes it.
bool Discovery::startReceiver(std::vector<std::string> alreadyListed) {
    stop();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(options_.replyPort);
    socklen_t length = sizeof sa;
    boundReplyAddress_ = DiscoveryReplyAddress(options_);
    const auto replyAddress = ParseIpv4Address(boundReplyAddress_);
    if (replyAddress) sa.sin_addr.s_addr = htonl(replyAddress->value());
    if (!replyAddress ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &length) != 0) {
        ::close(fd);
        return false;
    }
    boundReplyPort_ = ntohs(sa.sin_port);
    {
        std::lock_guard lock(mutex_);
        list_ = DiscoveredList(std::move(alreadyListed));
    }
    tick_ = 0;
    // The receiver runs only while the flag is exactly 1; stop() stores another value.
    stopFlag_.store(1, std::memory_order_release);
    receiving_.store(true, std::memory_order_release);
    receiver_ = std::thread([this, fd] { receive(fd); });
    return true;
}

bool Discovery::start(std::vector<std::string> alreadyListed) {
    if (!startReceiver(std::move(alreadyListed))) return false;
    std::this_thread::sleep_for(options_.timing.discoveryStartPause);
    {
        std::lock_guard lock(mutex_);
        sweeping_ = true;
    }
    sweeper_ = std::thread([this] { sweep(); });
    return true;
}

// poll with a timeout lets the loop recheck the list and the flag even when no datagram comes.
// MSG_DONTWAIT keeps recvfrom from blocking if the datagram is gone after poll.
void Discovery::receive(int socket) {
    std::array<Byte, browsereply::kReceiveSize> buffer{};
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (list_.full()) break;
        }
        if (stopFlag_.load(std::memory_order_acquire) != 1) break;
        pollfd p{socket, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(options_.timing.discoveryReceivePoll.count()));
        if (ready != 1) continue;  // nothing yet (or interrupted): look at the flag again
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const long got = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) continue;  // receive errors are skipped
        char sender[INET_ADDRSTRLEN] = {};
        // A sender that is not IPv4 or cannot be printed is offered as an empty text.
        if (from.sin_family != AF_INET || !inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender)) sender[0] = 0;
        std::optional<DiscoveredModule> listed;
        {
            std::lock_guard lock(mutex_);
            listed = list_.offer(ConstBytes(buffer.data(), static_cast<std::size_t>(got)), sender);
        }
        // The callback runs outside mutex_, so it may call found(), which locks that same
        // non-recursive mutex.
        if (listed && onFound_) onFound_(*listed);
    }
    ::close(socket);
    // Cleared only after the socket is closed; stop() sends wake datagrams only while this is set.
    receiving_.store(false, std::memory_order_release);
}

bool Discovery::sendRequest(const std::string& address) {
    const auto to = ipv4(address, options_.requestPort);
    if (!to) return false;
    const ConstBytes request = BrowseRequestBytes();
    // True only when the whole request went out as one datagram.
    return ::sendto(senderSocket_, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&*to),
                    sizeof *to) == static_cast<long>(request.size());
}

void Discovery::sweepTick() {
    if (options_.networks.empty()) return;
    const int t = tick_.load();
    // The tick picks the network, so with two networks the ticks alternate between them and the
    // status text names the one being swept.
    const LocalNetwork& n = options_.networks[static_cast<std::size_t>(t) % options_.networks.size()];
    if (onStatus_) onStatus_(SweepStatusText(n, t));
    if (senderSocket_ < 0) senderSocket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (senderSocket_ >= 0) {
        // h is an int, so a lastHost of 255 ends the loop instead of wrapping a byte.
        for (int h = n.firstHost; h <= n.lastHost; ++h) {
            char address[INET_ADDRSTRLEN];
            std::snprintf(address, sizeof address, "%d.%d.%d.%d", n.octets[0], n.octets[1], n.octets[2], h);
            sendRequest(address);  // a host that cannot be sent to is passed over
        }
    }
    tick_ = t + 1;
}

void Discovery::sweep() {
    std::unique_lock lock(mutex_);
    // The mutex is released during the tick so stop() can clear sweeping_. The predicate wait ends
    // the pause early once that happens.
    while (sweeping_) {
        lock.unlock();
        sweepTick();
        lock.lock();
        sweepWake_.wait_for(lock, options_.timing.discoveryTick, [this] { return !sweeping_; });
    }
}

void Discovery::stop() {
    // Returns at once when neither thread runs, so the destructor and startReceiver may call it
    // freely.
    if (!receiver_.joinable() && !sweeper_.joinable()) return;
    stopFlag_.store(0xFF, std::memory_order_release);
    {
        std::lock_guard lock(mutex_);
        sweeping_ = false;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    // The sweeper is joined before the pause, so no request goes out while the receiver is being
    // woken.
    std::this_thread::sleep_for(options_.timing.discoveryStopPause);
    // Wake a receiver blocked in its receive: the short datagram is ignored and the loop sees
    // the flag. Sent to loopback only, twice in case one is lost.
    if (receiving()) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            // The receiver's own address when it is bound to one, else loopback.
            const std::string wake =
                boundReplyAddress_ == "0.0.0.0" ? std::string(kDiscoveryWakeAddress) : boundReplyAddress_;
            if (const auto to = ipv4(wake, boundReplyPort_)) {
                for (int i = 0; i < 2; ++i)
                    ::sendto(fd, kDiscoveryWakeUp.data(), kDiscoveryWakeUp.size(), 0,
                             reinterpret_cast<const sockaddr*>(&*to), sizeof *to);
            }
            ::close(fd);
        }
    }
    // The receiver exits on its own poll timeout even if both wake datagrams are lost.
    if (receiver_.joinable()) receiver_.join();
}

}  // namespace tessaly
