#include "link/quiet_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

using Micros = std::chrono::microseconds;
using namespace std::chrono_literals;

// The production bounds: 20 us up to 2 ms, twice the latency, three times the gap.
const QuietWindow::Bounds kBounds = QuietWindow::boundsOf(LinkTiming{});

struct Reply {
    Micros latency;
    Micros gap{0};
};

// `count` replies alike.
std::vector<Reply> replies(int count, Reply r) { return std::vector<Reply>(static_cast<std::size_t>(count), r); }

std::vector<Reply> operator+(std::vector<Reply> a, const std::vector<Reply>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct EstimatorCase {
    const char* name;
    std::vector<Reply> history;  // the replies of one connection, oldest first
    Micros atLeast;              // the window after them lies in [atLeast, atMost]
    Micros atMost;
};

class QuietWindowEstimator : public ::testing::TestWithParam<EstimatorCase> {};

TEST_P(QuietWindowEstimator, FollowsTheRepliesBetweenFloorAndCeiling) {
    const EstimatorCase& c = GetParam();
    QuietWindow window(kBounds);
    for (const Reply& r : c.history) {
        window.observeReply(r.latency, r.gap);
        // Whatever the replies, the window never leaves its bounds.
        ASSERT_GE(window.current(), kBounds.floor);
        ASSERT_LE(window.current(), kBounds.ceiling);
    }
    EXPECT_GE(window.current(), c.atLeast);
    EXPECT_LE(window.current(), c.atMost);
}

// Replies on loopback: a few microseconds.
const std::vector<Reply> kFastSteady = replies(40, {5us});

INSTANTIATE_TEST_SUITE_P(
    Link, QuietWindowEstimator,
    ::testing::Values(
        // Nothing measured yet: the full window.
        EstimatorCase{"fresh_connection_waits_the_ceiling", {}, 2ms, 2ms},
        EstimatorCase{"fast_steady_replies_settle_at_the_floor", kFastSteady, 20us, 20us},
        // A reply takes 300 us: the window is a small multiple of that, not the ceiling.
        EstimatorCase{"distant_module_gets_a_multiple_of_its_latency", replies(40, {300us}), 300us, 1200us},
        // One slow reply among fast ones raises the window at once to at least its latency ...
        EstimatorCase{"one_slow_reply_raises_it", kFastSteady + replies(1, {700us}), 700us, 2ms},
        // ... and one fast reply after it does not undo that ...
        EstimatorCase{"one_fast_reply_after_a_slow_one_keeps_most_of_it",
                      kFastSteady + replies(1, {700us}) + replies(1, {20us}), 700us, 2ms},
        // ... while a run of fast replies brings it back down.
        EstimatorCase{"fast_replies_after_a_slow_one_bring_it_back", kFastSteady + replies(1, {700us}) + kFastSteady,
                      20us, 20us},
        // Pieces 400 us apart: later pieces must still fall inside the window.
        EstimatorCase{"split_replies_keep_it_above_their_gap", kFastSteady + replies(20, {20us, 400us}), 401us, 2ms},
        EstimatorCase{"split_reply_among_fast_ones_raises_it_above_its_gap",
                      kFastSteady + replies(1, {20us, 400us}), 401us, 2ms},
        // Beyond what the ceiling allows: the ceiling, never more.
        EstimatorCase{"slow_module_gets_the_ceiling", kFastSteady + replies(3, {5ms}), 2ms, 2ms},
        EstimatorCase{"wide_gaps_get_the_ceiling", kFastSteady + replies(3, {20us, 1500us}), 2ms, 2ms},
        EstimatorCase{"reply_after_seconds_gets_the_ceiling", replies(1, {Micros{40'000'000}}), 2ms, 2ms}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(QuietWindow, LateBytesAndANewConnectionGiveTheCeiling) {
    QuietWindow window(kBounds);
    for (const Reply& r : kFastSteady) window.observeReply(r.latency, r.gap);
    ASSERT_EQ(window.current(), kBounds.floor);
    window.lateBytes();  // bytes came after the connection had been taken as quiet
    EXPECT_EQ(window.current(), kBounds.ceiling);

    for (const Reply& r : kFastSteady) window.observeReply(r.latency, r.gap);
    ASSERT_EQ(window.current(), kBounds.floor);
    window.reset();
    EXPECT_EQ(window.current(), kBounds.ceiling);
}

// While a reply is drained, what it has shown raises the window at once but never lowers it;
// its one observation afterwards is what lets the window fall.
TEST(QuietWindow, ReplySeenSoFarOnlyRaisesTheWindow) {
    QuietWindow window(kBounds);
    for (const Reply& r : kFastSteady) window.observeReply(r.latency, r.gap);
    window.raiseFor(20us, 600us);
    EXPECT_GT(window.current(), 600us);
    const Micros raised = window.current();
    window.raiseFor(20us, 0us);
    EXPECT_EQ(window.current(), raised);

    QuietWindow fresh(kBounds);
    fresh.raiseFor(20us, 0us);
    EXPECT_EQ(fresh.current(), kBounds.ceiling);
}

struct BoundsCase {
    const char* name;
    LinkTiming::Duration readQuiet;
    Micros floor;
    Micros expectedFloor;
    Micros expectedCeiling;
};

class QuietWindowBounds : public ::testing::TestWithParam<BoundsCase> {};

// The ceiling is the read's quiet pause of the timing table; a floor above it is lowered to it.
TEST_P(QuietWindowBounds, ComeFromTheTimingTable) {
    const BoundsCase& c = GetParam();
    LinkTiming t;
    t.readQuiet = c.readQuiet;
    t.quietFloor = c.floor;
    const QuietWindow::Bounds b = QuietWindow::boundsOf(t);
    EXPECT_EQ(b.floor, c.expectedFloor);
    EXPECT_EQ(b.ceiling, c.expectedCeiling);
    QuietWindow window(b);
    EXPECT_EQ(window.current(), c.expectedCeiling);  // a fresh connection
    for (int i = 0; i < 40; ++i) window.observeReply(1us, 0us);
    EXPECT_EQ(window.current(), c.expectedFloor);
}

INSTANTIATE_TEST_SUITE_P(Link, QuietWindowBounds,
                         ::testing::Values(BoundsCase{"production", 2ms, 20us, 20us, 2ms},
                                           BoundsCase{"long_ceiling", 200ms, 50us, 50us, 200ms},
                                           BoundsCase{"floor_above_ceiling", 1ms, 5ms, 1ms, 1ms},
                                           BoundsCase{"no_window_at_all", 0ms, 50us, 0us, 0us}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
