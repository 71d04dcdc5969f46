// Discovery on loopback: the sweep only ever visits the injected network 127.0.0; every port is
// a free one picked for the test.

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

namespace tessaly {
namespace {

using testing::eventually;
using ByteVec = std::vector<Byte>;
using namespace std::chrono_literals;

// A UDP socket bound to a loopback address, for playing a module or a listener of the sweep.
class UdpSocket {
public:
    explicit UdpSocket(const std::string& address, std::uint16_t port = 0) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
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
    ~UdpSocket() { ::close(fd_); }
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

// A UDP port that is free on `address` right now.
std::uint16_t freeUdpPort(const std::string& address = "0.0.0.0") { return UdpSocket(address).port(); }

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

DiscoveryOptions loopbackOptions(std::uint16_t requestPort, std::uint16_t replyPort) {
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

TEST(DiscoverySweep, OneTickSendsTheRequestToEveryHostOfTheNetwork) {
    // Two hosts of the swept network listen on the request port.
    UdpSocket first("127.0.0.1");
    UdpSocket last("127.0.0.254", first.port());
    Discovery discovery(loopbackOptions(first.port(), freeUdpPort()));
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
    Discovery idle(DiscoveryOptions{{}, first.port(), freeUdpPort(), LinkTiming::fast()});
    idle.setStatusHandler([&](const std::string& s) { status.push_back(s); });
    idle.sweepTick();
    EXPECT_EQ(idle.ticks(), 0);
    EXPECT_EQ(status.size(), 1u);
}

TEST(Discovery, FindsTheVirtualModulesOnLoopbackAndStopsCleanly) {
    const std::uint16_t requestPort = freeUdpPort("127.0.0.2");
    DiscoveryOptions options = loopbackOptions(requestPort, freeUdpPort());
    // A receiver that would wait an hour between looks at its stop flag: only the wake-up
    // datagram can end it.
    options.timing.discoveryReceivePoll = std::chrono::hours(1);
    Discovery discovery(options);

    std::vector<std::unique_ptr<sim::VirtualModule>> modules;
    for (const char* address : {"127.0.0.2", "127.0.0.3"}) {
        auto& m = modules.emplace_back(std::make_unique<sim::VirtualModule>(sim::ModuleOptions{address, 0, 2}));
        m->setBrowse(sim::BrowseOptions{requestPort, options.replyPort, 0x20100301});
        m->start();
    }
    std::vector<std::string> seenOnReceiver;
    std::mutex seenMutex;
    discovery.setFoundHandler([&](const DiscoveredModule& m) {
        std::lock_guard lock(seenMutex);
        seenOnReceiver.push_back(m.line);
    });

    ASSERT_TRUE(discovery.start());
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
    const std::uint16_t replyPort = freeUdpPort();
    Discovery discovery(loopbackOptions(freeUdpPort(), replyPort));
    ASSERT_TRUE(discovery.startReceiver());
    EXPECT_TRUE(discovery.receiving());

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
    UdpSocket taken("0.0.0.0");
    Discovery discovery(loopbackOptions(freeUdpPort(), taken.port()));
    EXPECT_FALSE(discovery.start());
    EXPECT_FALSE(discovery.receiving());
}

}  // namespace
}  // namespace tessaly
