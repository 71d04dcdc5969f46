// The liveness check against a loopback peer; the echo is a scripted function and the clock a
// fixed one, so every round is decided by the test.

#include "link/liveness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/loopback_peer.h"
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

}  // namespace
}  // namespace tessaly
