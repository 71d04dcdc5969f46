// The liveness check: against a loopback peer with a scripted echo and a fixed clock, so that
// every round is decided by the test; and with the program's own echo against the virtual
// module, with and without ICMP.

#include "link/liveness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/loopback_peer.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackPeer;
using testing::PeerConnection;

class SetClock : public Clock {
public:
    std::chrono::system_clock::time_point t{std::chrono::seconds(1'000'000)};
    std::chrono::system_clock::time_point now() const override { return t; }
};

class Liveness : public ::testing::Test {
protected:
    Liveness() {
        list.appendAddress("127.0.0.1");
        connect();
        state.markOnlineFrom(link.connections(), list.count());
    }

    void connect() {
        ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
        peerSide = peer.accept();
        ASSERT_NE(peerSide, nullptr);
    }
    // One heartbeat, a check interval after the last.
    LivenessResult beat() {
        clock.t += 2s;
        return check();
    }
    LivenessResult check() {
        return CheckLiveness(state, list, link, op, [this](std::string_view address) {
            pinged.emplace_back(address);
            return answering;
        }, clock, [this] { ++repaints; });
    }

    LoopbackPeer peer;
    Link link{LinkOptions{LinkTiming::fast(), peer.port()}};
    std::unique_ptr<PeerConnection> peerSide;
    ModuleAddressList list;
    LivenessState state;
    testing::ScriptedOperator op;
    SetClock clock;
    bool answering = true;
    std::vector<std::string> pinged;
    int repaints = 0;
};

TEST_F(Liveness, ThreeMissedEchoesInARowDisconnectAndReportOnce) {
    EXPECT_TRUE(beat().ran);
    EXPECT_EQ(pinged, (std::vector<std::string>{"127.0.0.1"}));

    answering = false;
    for (int miss = 1; miss <= 2; ++miss) {
        const LivenessResult r = beat();
        EXPECT_TRUE(r.disconnected.empty()) << "miss " << miss;
        EXPECT_TRUE(link.connections().connected(0)) << "miss " << miss;
    }
    EXPECT_TRUE(op.messages.empty());
    EXPECT_FALSE(link.buffer().abortRequested.load());

    const LivenessResult third = beat();
    EXPECT_EQ(third.disconnected, std::vector<int>{0});
    EXPECT_EQ(third.reported, std::vector<int>{0});
    EXPECT_FALSE(link.connections().connected(0));
    EXPECT_TRUE(peerSide->closedByLink());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "IP 1: 127.0.0.1  Disconnect !!!");
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{"IP 1: 127.0.0.1  Disconnect !!!"}));
    EXPECT_TRUE(link.buffer().abortRequested.load());
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(state.online[0]);

    // A connection that is down is not pinged, and is not reported again.
    const std::size_t pings = pinged.size();
    EXPECT_TRUE(beat().reported.empty());
    EXPECT_EQ(pinged.size(), pings);
    EXPECT_EQ(op.messages.size(), 1u);
}

TEST_F(Liveness, AnAnswerClearsTheMisses) {
    answering = false;
    beat();
    beat();
    answering = true;
    beat();
    answering = false;
    beat();
    beat();
    EXPECT_TRUE(link.connections().connected(0));
    EXPECT_EQ(state.misses[0], 2);
    EXPECT_EQ(beat().disconnected, std::vector<int>{0});
}

TEST_F(Liveness, ChecksAtMostOncePerInterval) {
    EXPECT_TRUE(check().ran);  // the first heartbeat checks at once
    clock.t += 1999ms;
    EXPECT_FALSE(check().ran);
    clock.t -= 5s;  // a clock set back still lets the checks go on
    EXPECT_TRUE(check().ran);
    EXPECT_EQ(pinged.size(), 2u);
}

TEST_F(Liveness, AReconnectedModuleIsJudgedAfresh) {
    answering = false;
    beat();
    beat();
    ASSERT_EQ(beat().disconnected, std::vector<int>{0});

    // The operator reconnects; the module fails at once. Three new misses are needed, and three
    // are enough, even without an answer in between.
    connect();
    state.online[0] = true;
    EXPECT_TRUE(beat().disconnected.empty());
    EXPECT_TRUE(beat().disconnected.empty());
    EXPECT_EQ(beat().reported, std::vector<int>{0});
    EXPECT_EQ(op.messages.size(), 2u);
}

TEST_F(Liveness, AConnectionLostOtherwiseIsReportedToo) {
    peerSide->close();
    ASSERT_TRUE(testing::eventually([&] { return !link.connections().connected(0); }));
    const LivenessResult r = beat();
    EXPECT_TRUE(r.disconnected.empty());
    EXPECT_EQ(r.reported, std::vector<int>{0});
    EXPECT_TRUE(pinged.empty());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "IP 1: 127.0.0.1  Disconnect !!!");
}

// --- The program's echo against the virtual module ---------------------------------------

// Slot 0 connected to a virtual module (which serves one connection: a second one replaces the
// first), entry 1 of the address list naming it, and a debug viewer on the link's log channel.
class LivenessAgainstModule : public ::testing::Test {
protected:
    LivenessAgainstModule()
        : module(testing::startLoopbackModule(1)),
          link(LinkOptions{testing::loopbackModuleTiming(), module ? module->port() : std::uint16_t{1}}) {}

    void SetUp() override {
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewerListener.port()));
        viewer = viewerListener.accept();
        ASSERT_NE(viewer, nullptr);
        list.appendAddress(module->address());
        ASSERT_EQ(link.Connect_Module(0, module->address()), 1);
        ASSERT_TRUE(testing::eventually([&] { return module->acceptedConnections() == 1; }));
        state.markOnlineFrom(link.connections(), list.count());
    }

    // Heartbeats two seconds apart, each with the echo the program's frame gives the check.
    void beats(EchoService& echo, int count) {
        for (int i = 0; i < count; ++i) {
            clock.t += 2s;
            EXPECT_TRUE(CheckLiveness(state, list, link, op, echo.livenessEcho(), clock).ran);
        }
    }
    // The trace lines up to a marker line logged now.
    std::vector<std::string> traceSoFar() {
        link.logf("-- end of test trace --");
        std::vector<std::string> lines;
        for (;;) {
            const testing::ByteVec record = viewer->read(logrecord::kSize);
            if (record.size() != logrecord::kSize) break;
            const std::string text(reinterpret_cast<const char*>(record.data() + logrecord::kData));
            if (text == "-- end of test trace --") break;
            lines.push_back(text);
        }
        return lines;
    }
    void expectModuleStillServed() {
        EXPECT_TRUE(link.connections().connected(0));
        EXPECT_EQ(module->acceptedConnections(), 1u);
        EXPECT_TRUE(op.messages.empty());
        EXPECT_EQ(link.Send_Command(0x14, ConnectionKey::forUnit(0, 0), kSelectUnit).code(), 1);
    }

    std::unique_ptr<sim::VirtualModule> module;
    Link link;
    LoopbackPeer viewerListener;
    std::unique_ptr<PeerConnection> viewer;
    ModuleAddressList list;
    LivenessState state;
    testing::ScriptedOperator op;
    SetClock clock;
};

// Where no ICMP socket may be opened (an ordinary user's default on many systems, forced here),
// the check never opens the module port beside the program's connection: the module keeps the
// program's connection, and the trace says once how modules are watched.
TEST_F(LivenessAgainstModule, WithoutIcmpTheModulePortIsNotProbedAndTheTraceSaysSoOnce) {
    EchoService echo(EchoOptions{500ms, module->port(), EchoPath::TcpConnect}, &link.debugLog());
    ASSERT_FALSE(echo.echoes());
    beats(echo, 4);
    expectModuleStillServed();

    const std::vector<std::string> trace = traceSoFar();
    const auto told = std::count_if(trace.begin(), trace.end(), [](const std::string& line) {
        return line.starts_with("Liveness: no ICMP socket may be opened; connected modules are watched through their "
                                "connections alone");
    });
    EXPECT_EQ(told, 1) << ::testing::PrintToString(trace);
    EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const std::string& line) {
        return line.starts_with("Ping ");
    })) << ::testing::PrintToString(trace);

    // A module that ends the connection is still reported, from the connection's own state.
    module->stop();
    ASSERT_TRUE(testing::eventually([&] { return !link.connections().connected(0); }));
    clock.t += 2s;
    const LivenessResult r = CheckLiveness(state, list, link, op, echo.livenessEcho(), clock);
    EXPECT_EQ(r.reported, std::vector<int>{0});
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "IP 1: " + module->address() + "  Disconnect !!!");
}

// With the ICMP echo this system permits, a connected module answers every round and keeps its
// one connection.
TEST_F(LivenessAgainstModule, TheIcmpEchoKeepsAnAnsweringModuleOnline) {
    EchoService echo(EchoOptions::forLink(link.timing(), module->port()), &link.debugLog());
    if (!echo.echoes()) {
        GTEST_SKIP() << "no ICMP socket may be opened by this user (the system's ping group range does not "
                        "include it and raw sockets are not permitted); the check without ICMP is tested above";
    }
    beats(echo, 3);
    EXPECT_EQ(state.misses[0], 0);
    expectModuleStillServed();
}

}  // namespace
}  // namespace tessaly
