// Discovery on loopback: the sweep only ever visits the injected network 127.0.0, and every
// socket is bound to a loopback address and port 0, its port read back. The PC's own networks
// are computed from given interface addresses and never swept.

#include "link/discovery.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "link/loopback_peer.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"

namespace tessaly {
namespace {

using testing::eventually;
using ByteVec = std::vector<Byte>;
using namespace std::chrono_literals;

// A UDP socket bound to a loopback address, for playing a module or a listener of the sweep.
// `reusable`: another socket that asks for it may bind the same address and port too.
class UdpSocket {
public:
    explicit UdpSocket(const std::string& address, std::uint16_t port = 0, bool reusable = false) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (reusable) {
            const int one = 1;
            ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        }
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        socklen_t len = sizeof sa;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("udp bind failed on " + address);
        port_ = ntohs(sa.sin_port);
    }
    ~UdpSocket() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    std::uint16_t port() const { return port_; }

    void sendTo(const std::string& address, std::uint16_t port, const ByteVec& bytes) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    // The next datagram, or nothing within a generous bound.
    std::optional<ByteVec> receive() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return std::nullopt;
        ByteVec buf(1024);
        const long got = ::recv(fd_, buf.data(), buf.size(), 0);
        if (got < 0) return std::nullopt;
        buf.resize(static_cast<std::size_t>(got));
        return buf;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Skips the test when a loopback address other than 127.0.0.1 cannot be bound here: what it
// checks tells modules apart by their sender address.
#define SKIP_WITHOUT_LOOPBACK_ADDRESS(address)                                                              \
    if (!testing::loopbackAddressUsable(address))                                                          \
    GTEST_SKIP() << (address) << " cannot be bound here (only 127.0.0.1 is routed): modules must answer " \
                                 "from addresses of their own"

ByteVec reply(std::size_t size, std::uint32_t version, std::array<Byte, 4> address, std::uint32_t boards) {
    ByteVec r(size, 0xA5);
    if (size >= 196) {
        setLe32(r, 4, version);
        std::copy(address.begin(), address.end(), r.begin() + 72);
        setLe32(r, 184, boards);
    }
    return r;
}

const LocalNetwork kLoopbackNet{{127, 0, 0}};

// Loopback sweep to `requestPort`; the receiver on 127.0.0.1 at `replyPort` (0: a port of its
// own, read back with replyPort()).
DiscoveryOptions loopbackOptions(std::uint16_t requestPort, std::uint16_t replyPort = 0) {
    DiscoveryOptions o;
    o.networks = {kLoopbackNet};
    o.requestPort = requestPort;
    o.replyPort = replyPort;
    o.timing = LinkTiming::fast();
    return o;
}

TEST(BrowseRequest, IsTheFourteenCharactersWithoutZero) {
    const ConstBytes r = BrowseRequestBytes();
    EXPECT_EQ(std::string(r.begin(), r.end()), "KORVANE BROWSE");
    EXPECT_EQ(r.size(), 14u);
}

TEST(BrowseReply, FieldsShortAndLongReplies) {
    const BrowseReplyParse good = ParseBrowseReply(reply(196, 0x20100223, {127, 0, 0, 5}, 3));
    ASSERT_EQ(good.status, ReadStatus::Ok);
    EXPECT_EQ(good.reply.version, 0x20100223u);
    EXPECT_EQ(good.reply.address, (std::array<Byte, 4>{127, 0, 0, 5}));
    EXPECT_EQ(good.reply.boardCount, 3u);
    EXPECT_EQ(ParseBrowseReply(reply(195, 1, {}, 1)).status, ReadStatus::Short);
    EXPECT_EQ(ParseBrowseReply(ByteVec{}).status, ReadStatus::Short);
    EXPECT_EQ(ParseBrowseReply(reply(500, 7, {127, 2, 3, 4}, 8)).reply.boardCount, 8u);

    EXPECT_EQ(DiscoveryLine(3, good.reply), "3,IP: 127.0.0.5 (ver.20100223) (TotalQSB:3)");
    EXPECT_EQ(DiscoveryLine(10, BrowseReply{0xABCDEF01, {127, 0, 0, 2}, 1}),
              "10,IP: 127.0.0.2 (ver.abcdef01) (TotalQSB:1)");
}

TEST(DiscoveredList, ListingRules) {
    struct Offer {
        const char* what;
        ByteVec datagram;
        std::string sender;
        bool listed;
    };
    const std::vector<Offer> offers = {
        {"good", reply(196, 0x20100223, {127, 0, 0, 2}, 2), "127.0.0.2", true},
        {"195 bytes", reply(195, 0x20100223, {127, 0, 0, 3}, 2), "127.0.0.3", false},
        {"answers twice", reply(196, 0x20100223, {127, 0, 0, 2}, 2), "127.0.0.2", false},
        {"sender without address", reply(196, 1, {127, 0, 0, 4}, 1), "", false},
        {"sender not dotted", reply(196, 1, {127, 0, 0, 4}, 1), "module-4", false},
        // The list takes the sender; the line shows what the reply names.
        {"names another address", reply(300, 0x1A, {10, 9, 8, 7}, 4), "127.0.0.5", true},
    };
    DiscoveredList list;
    for (const Offer& o : offers) EXPECT_EQ(list.offer(o.datagram, o.sender).has_value(), o.listed) << o.what;
    ASSERT_EQ(list.found().size(), 2u);
    EXPECT_EQ(list.found()[1].address, "127.0.0.5");
    EXPECT_EQ(list.found()[1].line, "2,IP: 10.9.8.7 (ver.1a) (TotalQSB:4)");
}

TEST(DiscoveredList, TenAtMostCountingThoseAlreadyListed) {
    DiscoveredList list({"127.0.0.30", "127.0.0.31"});
    int listed = 0;
    for (int h = 1; h <= 12; ++h) {
        const std::string sender = "127.0.0." + std::to_string(h);
        if (list.offer(reply(196, 1, {127, 0, 0, static_cast<Byte>(h)}, 1), sender)) ++listed;
    }
    EXPECT_EQ(listed, 8);
    EXPECT_TRUE(list.full());
    EXPECT_EQ(list.found().front().line, "3,IP: 127.0.0.1 (ver.1) (TotalQSB:1)");
    EXPECT_FALSE(list.offer(reply(196, 1, {127, 0, 0, 30}, 1), "127.0.0.30"));
}

TEST(LocalNetworks, TextAndStatusLine) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case c : {Case{"127.0.0", true}, Case{"127.0.255", true}, Case{"127.0", false}, Case{"127.0.0.1", false},
                         Case{"127.0.256", false}, Case{"127..0", false}, Case{"a.b.c", false}, Case{"", false},
                         Case{"127.0.0 ", false}, Case{"0127.0.0", false}}) {
        const auto n = ParseLocalNetwork(c.text);
        EXPECT_EQ(n.has_value(), c.ok) << c.text;
        if (n) {
            EXPECT_EQ(FormatLocalNetwork(*n), c.text);
        }
    }
    const std::vector<std::string> expected = {
        "Wait Receive Module Information (127.0.0.x) . ",    "Wait Receive Module Information (127.0.0.x) .. ",
        "Wait Receive Module Information (127.0.0.x) ... ",  "Wait Receive Module Information (127.0.0.x) .... ",
        "Wait Receive Module Information (127.0.0.x) ..... ", "Wait Receive Module Information (127.0.0.x) . "};
    for (int t = 0; t < 6; ++t) EXPECT_EQ(SweepStatusText(kLoopbackNet, t), expected[static_cast<std::size_t>(t)]);
}

// The PC's networks come from its interface addresses, each with its own prefix, never wider
// than a /24 sweep. Computed from given addresses: nothing is sent to any of them.
TEST(LocalNetworks, FromTheInterfaceAddresses) {
    struct Case {
        const char* what;
        std::vector<InterfaceAddress> interfaces;
        std::vector<LocalNetwork> networks;
    };
    const auto net = [](Byte a, Byte b, Byte c, Byte first = 0, Byte last = 254) {
        return LocalNetwork{{a, b, c}, first, last};
    };
    const InterfaceAddress lo{"lo", {127, 0, 0, 1}, 8, true, true};
    const std::vector<Case> cases = {
        {"loopback only", {lo}, {}},
        {"a /24 beside loopback", {lo, {"eth0", {192, 168, 7, 21}, 24, false, true}}, {net(192, 168, 7)}},
        {"wider than /24: the address's own /24", {{"eth0", {10, 20, 30, 40}, 16, false, true}}, {net(10, 20, 30)}},
        {"/26: network address to the host before broadcast",
         {{"eth0", {192, 168, 7, 100}, 26, false, true}},
         {net(192, 168, 7, 64, 126)}},
        {"/30", {{"tun0", {172, 16, 0, 6}, 30, false, true}}, {net(172, 16, 0, 4, 6)}},
        {"/31: both hosts", {{"p2p0", {172, 16, 0, 9}, 31, false, true}}, {net(172, 16, 0, 8, 9)}},
        {"/32: nothing to sweep", {{"wg0", {10, 9, 8, 7}, 32, false, true}}, {}},
        {"interface down", {{"eth1", {10, 1, 1, 1}, 24, false, false}}, {}},
        {"two addresses of one network: once",
         {{"eth0", {192, 168, 7, 21}, 24, false, true}, {"eth0", {192, 168, 7, 22}, 24, false, true}},
         {net(192, 168, 7)}},
        {"several interfaces in their order",
         {{"eth0", {192, 168, 7, 21}, 24, false, true}, lo, {"wlan0", {10, 0, 5, 3}, 23, false, true}},
         {net(192, 168, 7), net(10, 0, 5)}},
    };
    for (const Case& c : cases) EXPECT_EQ(LocalNetworksOf(c.interfaces), c.networks) << c.what;

    std::vector<InterfaceAddress> many;
    for (int i = 0; i < 150; ++i)
        many.push_back({"eth0", {10, static_cast<Byte>(i), 0, 1}, 24, false, true});
    EXPECT_EQ(LocalNetworksOf(many).size(), kMaxLocalAddresses);
}

// This PC's interface list is read (nothing is sent): its loopback interface is recognised, and
// no loopback network is among the networks the product would sweep.
TEST(LocalNetworks, ThisPcsInterfacesWithoutLoopback) {
    const std::vector<InterfaceAddress> interfaces = ReadInterfaceAddresses();
    const auto lo = std::find_if(interfaces.begin(), interfaces.end(),
                                 [](const InterfaceAddress& i) { return i.address == std::array<Byte, 4>{127, 0, 0, 1}; });
    if (lo == interfaces.end()) GTEST_SKIP() << "this system lists no interface with 127.0.0.1";
    EXPECT_TRUE(lo->loopback);
    EXPECT_EQ(lo->prefixLength, 8);
    for (const LocalNetwork& n : LocalNetworksFromInterfaces()) EXPECT_NE(n.octets[0], 127) << FormatLocalNetwork(n);
}

// The receiver binds loopback when only loopback networks are swept, every address otherwise.
TEST(LocalNetworks, ReceiverAddressFollowsTheNetworks) {
    DiscoveryOptions o;
    EXPECT_EQ(DiscoveryReplyAddress(o), "0.0.0.0");
    o.networks = {kLoopbackNet, LocalNetwork{{127, 1, 2}}};
    EXPECT_EQ(DiscoveryReplyAddress(o), "127.0.0.1");
    o.networks.push_back(LocalNetwork{{192, 168, 7}});
    EXPECT_EQ(DiscoveryReplyAddress(o), "0.0.0.0");
    o.replyAddress = "127.0.0.1";
    EXPECT_EQ(DiscoveryReplyAddress(o), "127.0.0.1");
}

TEST(DiscoverySweep, OneTickSendsTheRequestToEveryHostOfTheNetwork) {
    SKIP_WITHOUT_LOOPBACK_ADDRESS("127.0.0.254");
    // Two hosts of the swept network listen on the request port.
    UdpSocket first("127.0.0.1");
    UdpSocket last("127.0.0.254", first.port());
    Discovery discovery(loopbackOptions(first.port()));
    std::vector<std::string> status;
    discovery.setStatusHandler([&](const std::string& s) { status.push_back(s); });

    discovery.sweepTick();
    for (UdpSocket* s : {&first, &last}) {
        const auto got = s->receive();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(std::string(got->begin(), got->end()), "KORVANE BROWSE");
    }
    EXPECT_EQ(status, (std::vector<std::string>{"Wait Receive Module Information (127.0.0.x) . "}));
    EXPECT_EQ(discovery.ticks(), 1);

    // With no network to sweep a tick sends nothing and shows nothing.
    DiscoveryOptions none = loopbackOptions(first.port());
    none.networks.clear();
    Discovery idle(none);
    idle.setStatusHandler([&](const std::string& s) { status.push_back(s); });
    idle.sweepTick();
    EXPECT_EQ(idle.ticks(), 0);
    EXPECT_EQ(status.size(), 1u);
}

// A network narrower than a /24 is swept only inside its own range.
TEST(DiscoverySweep, ANarrowNetworkIsSweptWithinItsHosts) {
    SKIP_WITHOUT_LOOPBACK_ADDRESS("127.0.0.18");
    UdpSocket first("127.0.0.16");
    UdpSocket last("127.0.0.18", first.port());
    DiscoveryOptions options = loopbackOptions(first.port());
    options.networks = {LocalNetwork{{127, 0, 0}, 16, 18}};
    Discovery discovery(options);
    std::vector<std::string> status;
    discovery.setStatusHandler([&](const std::string& s) { status.push_back(s); });
    discovery.sweepTick();
    for (UdpSocket* s : {&first, &last}) {
        const auto got = s->receive();
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(std::string(got->begin(), got->end()), "KORVANE BROWSE");
    }
    EXPECT_EQ(status, (std::vector<std::string>{"Wait Receive Module Information (127.0.0.x) . "}));
}

TEST(Discovery, FindsTheVirtualModulesOnLoopbackAndStopsCleanly) {
    SKIP_WITHOUT_LOOPBACK_ADDRESS("127.0.0.3");
    // The receiver's port is held from the start: a socket that lets the receiver bind it too
    // keeps it until the receiver has it, so no other program can take it in between.
    UdpSocket replyPortHolder("127.0.0.1", 0, true);
    // The modules answer browse requests on one port (the first picks it, the second shares it)
    // and send their replies to the receiver's port.
    std::vector<std::unique_ptr<sim::VirtualModule>> modules;
    std::uint16_t requestPort = 0;
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        auto& m = modules.emplace_back(std::make_unique<sim::VirtualModule>(sim::ModuleOptions{address, 0, 2}));
        m->setBrowse(sim::BrowseOptions{requestPort, replyPortHolder.port(), 0x20100301});
        m->start();
        requestPort = m->browsePort();
    }
    DiscoveryOptions options = loopbackOptions(requestPort, replyPortHolder.port());
    // A receiver that would wait an hour between looks at its stop flag: only the wake-up
    // datagram can end it.
    options.timing.discoveryReceivePoll = std::chrono::hours(1);
    Discovery discovery(options);

    std::vector<std::string> seenOnReceiver;
    std::mutex seenMutex;
    discovery.setFoundHandler([&](const DiscoveredModule& m) {
        std::lock_guard lock(seenMutex);
        seenOnReceiver.push_back(m.line);
    });

    ASSERT_TRUE(discovery.start());
    EXPECT_EQ(discovery.replyPort(), replyPortHolder.port());
    replyPortHolder.close();  // the receiver alone gets the replies from now on
    // Several ticks: each module answers every sweep and is still listed once.
    ASSERT_TRUE(eventually([&] {
        return discovery.ticks() >= 3 && modules[0]->browseRequestsAnswered() >= 3 &&
               modules[1]->browseRequestsAnswered() >= 3 && discovery.found().size() >= 2;
    }));
    discovery.stop();
    EXPECT_FALSE(discovery.receiving());

    std::set<std::string> addresses, lines;
    for (const DiscoveredModule& m : discovery.found()) {
        addresses.insert(m.address);
        lines.insert(m.line.substr(m.line.find(',')));
    }
    EXPECT_EQ(addresses, (std::set<std::string>{"127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(lines, (std::set<std::string>{",IP: 127.0.0.2 (ver.20100301) (TotalQSB:2)",
                                            ",IP: 127.0.0.3 (ver.20100301) (TotalQSB:2)"}));
    EXPECT_EQ(discovery.found().size(), 2u);
    EXPECT_EQ(seenOnReceiver.size(), 2u);

    // Started again, it finds them again: nothing of the last run is left over.
    ASSERT_TRUE(discovery.start());
    ASSERT_TRUE(eventually([&] { return discovery.found().size() == 2; }));
    discovery.stop();
}

TEST(Discovery, ReceiverEndsByItselfAtTheTenthModule) {
    SKIP_WITHOUT_LOOPBACK_ADDRESS("127.0.0.20");
    UdpSocket nobodyAsks("127.0.0.1");
    Discovery discovery(loopbackOptions(nobodyAsks.port()));
    ASSERT_TRUE(discovery.startReceiver());
    EXPECT_TRUE(discovery.receiving());
    const std::uint16_t replyPort = discovery.replyPort();
    ASSERT_NE(replyPort, 0);

    std::vector<std::unique_ptr<UdpSocket>> modules;
    UdpSocket(std::string("127.0.0.9")).sendTo("127.0.0.1", replyPort, reply(195, 1, {127, 0, 0, 9}, 1));  // ignored
    for (int h = 10; h <= 20; ++h) {
        auto& m = modules.emplace_back(std::make_unique<UdpSocket>("127.0.0." + std::to_string(h)));
        m->sendTo("127.0.0.1", replyPort, reply(196, 0x20100301, {127, 0, 0, static_cast<Byte>(h)}, 1));
        if (h == 10) m->sendTo("127.0.0.1", replyPort, reply(196, 0x20100301, {127, 0, 0, 10}, 1));  // twice
    }
    ASSERT_TRUE(eventually([&] { return !discovery.receiving(); }));
    const auto found = discovery.found();
    ASSERT_EQ(found.size(), 10u);
    EXPECT_EQ(found.front().line, "1,IP: 127.0.0.10 (ver.20100301) (TotalQSB:1)");
    EXPECT_EQ(found.back().address, "127.0.0.19");
    discovery.stop();
}

TEST(Discovery, BusyReplyPortIsReported) {
    UdpSocket taken("127.0.0.1");
    Discovery discovery(loopbackOptions(taken.port(), taken.port()));
    EXPECT_FALSE(discovery.start());
    EXPECT_FALSE(discovery.receiving());
}

}  // namespace
}  // namespace tessaly
