#include "link/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "link/loopback_peer.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

using testing::acceptReply;
using testing::ByteVec;
using testing::LoopbackPeer;
using testing::pattern;
using testing::PeerConnection;
using testing::statusReply;

LinkTiming fastTiming() { return LinkTiming::fast(); }

// A link whose slot 0 talks to a loopback peer; the peer plays its script on its own thread
// while the test runs the exchange.
class Exchange : public ::testing::Test {
protected:
    explicit Exchange(LinkTiming timing = fastTiming()) : link(LinkOptions{timing, peer.port()}) {}

    void SetUp() override {
        link.setOperator(&op);
        ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
        conn = peer.accept();
        ASSERT_NE(conn, nullptr);
    }
    void TearDown() override { peer.finish(); }

    void script(std::function<void(PeerConnection&)> s) { peer.play(*conn, std::move(s)); }
    ByteVec received;  // written by the peer's script, read after finish()

    LoopbackPeer peer;
    Link link;
    tessaly::testing::ScriptedOperator op;
    std::unique_ptr<PeerConnection> conn;
    ConnectionKey unit2 = ConnectionKey::forUnit(0, 2);
};

TEST_F(Exchange, StoreCommandToControllerIsTheWorkedFrameAndItsReplyIsJudged) {
    script([&](PeerConnection& c) {
        received = c.readFrame();
        c.send(acceptReply(0x1234));
    });
    EXPECT_EQ(link.Send_Command(0x15, unit2, kSelectController).code(), 1);
    peer.finish();
    EXPECT_EQ(received, (ByteVec{0xAA, 0xFF, 0x0E, 0xEA, 0xF1, 0x15, 0x00, 0x00, 0x00, 0x58}));
}

struct ReplyCase {
    const char* name;
    std::vector<ByteVec> segments;  // what the module sends, segment by segment
    int result;
    std::uint16_t value;
};

class CheckReturn : public Exchange, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(CheckReturn, JudgesWhatArrived) {
    const ReplyCase& c = GetParam();
    script([&](PeerConnection& p) {
        p.readFrame();
        for (const ByteVec& s : c.segments) {
            p.send(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    ASSERT_GT(link.Build_Packet(0x0F, 2, 0, 1, std::array<Byte, 1>{1}), 0u);
    link.Send_Packet(11, unit2);
    const LinkResult r = link.Check_Return(unit2, false);
    EXPECT_EQ(r.code(), c.result);
    EXPECT_EQ(r.value(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Link, CheckReturn,
    ::testing::Values(
        ReplyCase{"accepted", {acceptReply(7)}, 1, 7},
        ReplyCase{"accepted_in_three_segments", {{0x5A}, {0xA5, 0, 0, 0xFE}, {0, 0x10, 0x00, 0, 0}}, 1, 16},
        ReplyCase{"status_one_counts_as_one", {statusReply(0x01)}, 1, 0},
        ReplyCase{"refused", {statusReply(0xF0)}, -16, 0},
        // The first bytes came, the rest never: judged on those bytes, missing ones as 0.
        ReplyCase{"first_byte_only", {{0x5A}}, 0, 0},
        ReplyCase{"missing_the_status", {{0x5A, 0xA5, 0x00}}, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

class SilentModule : public Exchange {
protected:
    static LinkTiming timing() {
        LinkTiming t = fastTiming();
        t.replyPolls = 60;
        return t;
    }
    SilentModule() : Exchange(timing()) {}
};

TEST_F(SilentModule, NoAnswerGivesZeroWithHeartbeatsOfEveryPoll) {
    EXPECT_EQ(link.Check_Return(unit2, true).code(), 0);
    std::vector<std::pair<int, int>> expected{{0, 0}};
    for (int i = 0; i < 60; ++i) expected.emplace_back(0, i);
    expected.emplace_back(1, 0);  // the wait lasted more than 50 polls
    EXPECT_EQ(op.heartbeats, expected);
}

// Stops the wait from inside the heartbeat, as the progress window's STOP does.
class AbortingOperator : public tessaly::testing::ScriptedOperator {
public:
    LinkBuffer* buffer = nullptr;
    int abortAtPoll = 5;
    void heartbeat(int phase, int poll) override {
        ScriptedOperator::heartbeat(phase, poll);
        if (phase == 0 && poll == abortAtPoll) buffer->requestAbort();
    }
};

TEST_F(SilentModule, AbortEndsTheWaitEarly) {
    AbortingOperator aborting;
    aborting.buffer = &link.buffer();
    link.setOperator(&aborting);
    link.buffer().requestAbort();  // a stale request is cleared when the wait starts
    EXPECT_EQ(link.Check_Return(unit2, false).code(), 0);
    ASSERT_FALSE(aborting.heartbeats.empty());
    EXPECT_EQ(aborting.heartbeats.back(), (std::pair<int, int>{0, 5}));
}

TEST_F(Exchange, DownSlotAnswersAtOnce) {
    const ConnectionKey down = ConnectionKey::forUnit(4, 0);
    EXPECT_EQ(link.Send_Command(0x14, down, kSelectUnit).code(), 0);
    EXPECT_EQ(link.Send_Command(0xFF, down, kSelectNoReply).code(), 1);  // send-only reports 1 even so
    EXPECT_EQ(link.Send_Packet(10, down), -1);
    std::array<Byte, 8> buf{};
    EXPECT_FALSE(link.ReadWrite_MachineIO_A(kSelectUnit, down, 8, buf));
    EXPECT_EQ(link.ReadWrite_Device(false, kSelectUnit, down, 0, 5, 0, 8, buf), 0);
}

TEST_F(Exchange, DrainDiscardsWhatFollowsTheReply) {
    script([&](PeerConnection& c) {
        c.readFrame();
        ByteVec r = acceptReply();
        const ByteVec tail = pattern(300);
        r.insert(r.end(), tail.begin(), tail.end());
        c.send(r);
        c.readFrame();
        c.send(statusReply(0x03));
    });
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 3);  // judged on its own reply, not on the tail
}

// A reply whose rest comes after its bound is judged on what came. Its late bytes are discarded
// before the next exchange, which is judged on its own reply although neither command drains or
// flushes.
TEST_F(Exchange, LateRestOfAReplyIsNotReadAsTheNextReply) {
    std::promise<void> judged;
    std::shared_future<void> partialJudged = judged.get_future().share();
    script([&, partialJudged](PeerConnection& c) {
        c.readFrame();
        const ByteVec r = acceptReply();
        c.send(ByteVec(r.begin(), r.begin() + 4));
        if (partialJudged.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
        c.send(ByteVec(r.begin() + 4, r.end()));
        c.readFrame();
        c.send(statusReply(0x03));
    });
    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 0);  // the status byte never came
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{0x5A, 0xA5, 0, 0, 0, 0, 0, 0, 0, 0}));
    judged.set_value();
    ASSERT_TRUE(testing::eventually([&] { return link.connections().slot(0).waiting() == 6; }));

    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 3);
    EXPECT_EQ(link.connections().slot(0).waiting(), 0);
}

// A module that never falls quiet: the drain after a reply and a flush each end at the drain
// bound, and the debug log says so. The quiet windows are long, so that only a module that
// really keeps sending keeps them from ending.
class EndlessModule : public Exchange {
protected:
    static LinkTiming timing() {
        LinkTiming t = fastTiming();
        // Seconds of quiet against a bound of 300 ms: a module thread that a busy machine leaves
        // waiting for tens of milliseconds does not look quiet.
        t.readQuiet = std::chrono::milliseconds(2000);
        t.flushPause = std::chrono::milliseconds(2000);
        t.drainBound = std::chrono::milliseconds(300);
        return t;
    }
    EndlessModule() : Exchange(timing()) {}

    // Reads the debug log's records until a text line starting with each of `starts` has come
    // (or none comes any more); true when all have.
    static bool logHas(PeerConnection& viewer, std::vector<std::string> starts) {
        while (!starts.empty()) {
            const ByteVec record = viewer.read(logrecord::kSize);
            if (record.size() != logrecord::kSize) return false;
            if (record[logrecord::kType] != logrecord::kText) continue;
            const std::string text(reinterpret_cast<const char*>(record.data() + logrecord::kData));
            std::erase_if(starts, [&](const std::string& s) { return text.starts_with(s); });
        }
        return true;
    }
};

TEST_F(EndlessModule, DrainAndFlushEndAtTheirBoundAndTheLogSaysSo) {
    LoopbackPeer viewerListener;
    ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewerListener.port()));
    auto viewer = viewerListener.accept();
    ASSERT_NE(viewer, nullptr);

    std::atomic<bool> stop{false};
    script([&](PeerConnection& c) {
        c.readFrame();
        const ByteVec piece = pattern(4096);
        if (!c.trySend(acceptReply())) return;
        while (!stop.load() && c.trySend(piece)) {
        }
    });
    // Ends the module's sending (a drain or flush without a bound ends only then).
    auto endModule = [&] {
        stop = true;
        link.closeSlot(0);
        peer.finish();
    };
    using namespace std::chrono_literals;
    auto drain = std::async(std::launch::async, [&] { return link.Send_LayoutStep(unit2); });
    const bool drainEnded = drain.wait_for(10s) == std::future_status::ready;
    bool flushEnded = false;
    if (drainEnded) {
        EXPECT_EQ(drain.get().code(), 1);
        auto flush = std::async(std::launch::async, [&] { link.Flush_Input(unit2); });
        flushEnded = flush.wait_for(10s) == std::future_status::ready;
        endModule();
    }
    endModule();
    EXPECT_TRUE(drainEnded) << "the drain after the reply never ended";
    EXPECT_TRUE(flushEnded) << "the flush never ended";
    EXPECT_TRUE(logHas(*viewer, {"Check Return: slot 0 still sending after ", "Flush_Input: slot 0 still sending after "}));
}

// --- Quiet windows ---------------------------------------------------------------------

// A link whose quiet window may reach 200 ms: a byte that a module sends a millisecond after its
// reply lies far inside that ceiling however busy the machine is. Replies on loopback take well
// under a millisecond, so a run of them brings the window far below the ceiling.
class QuietWindows : public Exchange {
protected:
    static constexpr std::chrono::milliseconds kCeiling{200};
    static constexpr int kSettling = 20;
    static LinkTiming timing() {
        LinkTiming t = fastTiming();
        t.readQuiet = kCeiling;
        return t;
    }
    QuietWindows() : Exchange(timing()) {}

    ConnectionSlot& slot() { return link.connections().slot(0); }
    // Runs of plain commands without a drain: each one's reply teaches the window, none waits
    // for quiet. The peer answers them with answerSettling.
    static void answerSettling(PeerConnection& c) {
        for (int i = 0; i < kSettling; ++i) {
            c.readFrame();
            c.send(acceptReply());
        }
    }
    void settle() {
        script(answerSettling);
        for (int i = 0; i < kSettling; ++i) ASSERT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 1);
        peer.finish();
        ASSERT_LT(slot().quietWindow(), kCeiling / 10);
    }
    static const inline ByteVec kLateByte{0x5A};  // what a reply starts with
};

// A fresh connection waits its ceiling: a byte a millisecond after the reply is drained with it.
TEST_F(QuietWindows, LateByteOnAFreshConnectionIsDrainedNotReadAsTheNextReply) {
    script([&](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.send(kLateByte);
        c.readFrame();
        c.send(statusReply(0x03));
    });
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 3);  // neither flushes nor drains
    EXPECT_EQ(slot().waiting(), 0);
}

// On a connection whose replies were fast, one slow reply already gets the full window for its
// own drain: the late byte after it is discarded, not judged as the next reply.
TEST_F(QuietWindows, LateByteAfterASlowReplyIsDrainedNotReadAsTheNextReply) {
    settle();
    script([&](PeerConnection& c) {
        c.readFrame();
        std::this_thread::sleep_for(kCeiling / 2);  // twice this latency is the ceiling
        c.send(acceptReply());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.send(kLateByte);
        c.readFrame();
        c.send(statusReply(0x03));
    });
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 3);
    EXPECT_EQ(slot().waiting(), 0);
}

// A byte that comes after a short window has ended, but before the next request goes out, is
// discarded as that request is sent, and the connection gets its full window back.
TEST_F(QuietWindows, LateByteAfterTheWindowIsDiscardedBeforeTheNextRequest) {
    settle();
    std::promise<void> drained;
    std::shared_future<void> drainEnded = drained.get_future().share();
    script([&, drainEnded](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
        if (drainEnded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
        c.send(kLateByte);
        c.readFrame();
        c.send(statusReply(0x03));
    });
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    drained.set_value();
    ASSERT_TRUE(testing::eventually([&] { return slot().waiting() == 1; }));
    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 3);
    EXPECT_EQ(slot().waiting(), 0);
}

// The debug log follows the window: it says when it narrowed, and when late bytes gave the
// connection its full window again.
TEST_F(QuietWindows, DebugLogSaysWhichWindowTheConnectionUses) {
    LoopbackPeer viewerListener;
    ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewerListener.port()));
    auto viewer = viewerListener.accept();
    ASSERT_NE(viewer, nullptr);

    settle();
    std::promise<void> drained;
    std::shared_future<void> drainEnded = drained.get_future().share();
    script([&, drainEnded](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
        if (drainEnded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
        c.send(kLateByte);
        c.readFrame();
        c.send(acceptReply());
    });
    EXPECT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    drained.set_value();
    ASSERT_TRUE(testing::eventually([&] { return slot().waiting() == 1; }));
    EXPECT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 1);
    peer.finish();
    link.debugLog().close();  // its closing record ends what the viewer reads

    std::vector<std::string> windows;  // the "Quiet window" lines, and the late bytes line
    for (;;) {
        const ByteVec record = viewer->read(logrecord::kSize);
        if (record.size() != logrecord::kSize || record[logrecord::kType] == 0xFF) break;
        if (record[logrecord::kType] != logrecord::kText) continue;
        const std::string text(reinterpret_cast<const char*>(record.data() + logrecord::kData));
        if (text.starts_with("Quiet window: ") || text.starts_with("Send_Packet: ")) windows.push_back(text);
    }
    const std::string full = "Quiet window: slot 0 waits 200000 us for quiet";
    const auto late = std::find(windows.begin(), windows.end(), "Send_Packet: slot 0 has 1 late bytes waiting, flushed first");
    ASSERT_NE(late, windows.end());
    ASSERT_NE(late, windows.begin()) << "the narrowing was not logged";
    // Before the late byte: a narrower window than the ceiling; after it: the ceiling.
    const std::string narrowed = *(late - 1);
    ASSERT_TRUE(narrowed.starts_with("Quiet window: slot 0 waits "));
    EXPECT_LT(std::stol(narrowed.substr(std::string("Quiet window: slot 0 waits ").size())), 200000);
    EXPECT_NE(std::find(late, windows.end(), full), windows.end());
}

// A flush that directly follows a drain which found the connection quiet takes no window of its
// own; bytes that came after that drain void it, and the flush discards them with the full
// window.
TEST_F(QuietWindows, FlushRightAfterADrainWaitsForNoWindow) {
    script([&](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
    });
    ASSERT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    peer.finish();
    const ConnectionTable::FlushResult first = link.connections().flush(unit2);
    EXPECT_EQ(first.window, std::chrono::microseconds{0});
    EXPECT_EQ(first.bytes, 0);
    EXPECT_FALSE(first.bounded);
    // Nothing was sent since: the next flush needs no window either.
    EXPECT_EQ(link.connections().flush(unit2).window, std::chrono::microseconds{0});
}

TEST_F(QuietWindows, BytesAfterADrainAreFlushedWithTheFullWindow) {
    settle();
    std::promise<void> drained;
    std::shared_future<void> drainEnded = drained.get_future().share();
    const ByteVec late = pattern(5);
    script([&, drainEnded](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
        if (drainEnded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return;
        c.send(late);
    });
    ASSERT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    drained.set_value();
    ASSERT_TRUE(testing::eventually([&] { return slot().waiting() == 5; }));
    const ConnectionTable::FlushResult r = link.connections().flush(unit2);
    peer.finish();  // the script's bytes outlive it
    EXPECT_EQ(r.bytes, 5);
    EXPECT_EQ(r.window, std::chrono::microseconds{kCeiling});
    EXPECT_EQ(slot().waiting(), 0);
}

// Only a drain shows the connection quiet, and only until the next request: a flush after a
// reply without a drain, or after a request sent since the drain, waits its window.
TEST_F(QuietWindows, FlushAfterAnythingButADrainWaitsItsWindow) {
    settle();
    script([&](PeerConnection& c) {
        c.readFrame();
        c.send(acceptReply());
        c.readFrame();
        c.send(acceptReply());
        c.readFrame();  // the closing command, answered by nothing
    });
    ASSERT_EQ(link.Send_Command(0x19, unit2, kSelectUnit).code(), 1);
    EXPECT_GT(link.connections().flush(unit2).window, std::chrono::microseconds{0});

    ASSERT_EQ(link.Send_LayoutStep(unit2).code(), 1);
    EXPECT_EQ(link.Send_CloseWriteOut(unit2).code(), 1);  // sent only
    EXPECT_GT(link.connections().flush(unit2).window, std::chrono::microseconds{0});
}

TEST_F(Exchange, DeviceWriteOfExactlyOneBlockEndsWithAnEmptyBlock) {
    const ByteVec region = pattern(5120);
    std::vector<ByteVec> frames;
    script([&](PeerConnection& c) {
        for (int i = 0; i < 3; ++i) {
            frames.push_back(c.readFrame());
            if (i < 2) c.send(acceptReply());
        }
    });
    ByteVec data = region;
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit2, 0, 5, 0x100, 5120, data), 1);
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit2, 1, 5, 0x100, 5120, data), 2);
    // Past the end: nothing is sent (the next frame the module sees is the marker).
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit2, 2, 5, 0x100, 5120, data), 0);
    EXPECT_EQ(link.Send_Reboot(unit2).code(), 1);
    peer.finish();

    ASSERT_EQ(frames.size(), 3u);
    const ByteVec& b0 = frames[0];
    ASSERT_EQ(b0.size(), 19u + 5120u);
    EXPECT_EQ(ByteVec(b0.begin(), b0.begin() + 19),
              (ByteVec{0xAA, 0xFF, 0xFD, 0xFE, 0x02, 0x01, 0x09, 0x14, 0x00, static_cast<Byte>(~(0x09 + 0x14 + 0xA7)),
                       0x85, 0x00, 0x01, 0x00, 0x00, 0x00, 0x14, 0x00, 0x00}));
    EXPECT_EQ(ByteVec(b0.begin() + 19, b0.end()), region);
    const ByteVec& b1 = frames[1];
    ASSERT_EQ(b1.size(), 19u);
    EXPECT_EQ(b1[8], 1);                                                    // block number
    EXPECT_EQ(ByteVec(b1.begin() + 10, b1.end()), (ByteVec{0x85, 0x00, 0x15, 0x00, 0x00, 0, 0, 0, 0}));
    EXPECT_EQ(frames[2][5], 0xFF);  // the reboot marker
}

TEST_F(Exchange, DeviceWriteRefusalReturnsTheStatus) {
    script([&](PeerConnection& c) {
        c.readFrame();
        c.send(statusReply(0x07));
    });
    ByteVec data(100);
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectController, unit2, 0, 19, 0, 100, data), 7);
}

TEST_F(Exchange, DeviceReadPlacesTheBlockAtItsOffset) {
    const ByteVec block = pattern(2000, 9);
    ByteVec request;
    script([&](PeerConnection& c) {
        request = c.readFrame();
        ByteVec header = request;  // the module echoes 19 bytes the program does not examine
        c.send(ByteVec(header.begin(), header.begin() + 7));
        c.send(ByteVec(header.begin() + 7, header.end()));
        c.send(ByteVec(block.begin(), block.begin() + 1000));
        c.send(ByteVec(block.begin() + 1000, block.end()));
    });
    ByteVec region(5120 + 2000);
    EXPECT_EQ(link.ReadWrite_Device(false, kSelectUnit, unit2, 1, 5, 0x40, static_cast<int>(region.size()), region), 2000);
    peer.finish();
    ASSERT_EQ(request.size(), 19u);
    EXPECT_EQ(request[8], 1);
    EXPECT_EQ(ByteVec(request.begin() + 10, request.end()),
              (ByteVec{0x05, 0x40, 0x14, 0x00, 0x00, 0xD0, 0x07, 0x00, 0x00}));  // address 0x40 + 5120, 2000
    EXPECT_EQ(ByteVec(region.begin() + 5120, region.end()), block);
    EXPECT_EQ(ByteVec(region.begin(), region.begin() + 5120), ByteVec(5120));
}

// Four header polls, each long enough for bytes already on their way to arrive.
class ShortHeader : public Exchange {
protected:
    static LinkTiming timing() {
        LinkTiming t = fastTiming();
        t.headerPoll = std::chrono::milliseconds(100);
        t.headerPolls = 4;
        return t;
    }
    ShortHeader() : Exchange(timing()) {}
};

TEST_F(ShortHeader, DeviceReadWithIncompleteHeaderReturnsTheHeaderBytes) {
    script([&](PeerConnection& c) {
        c.readFrame();
        c.send(pattern(7));
    });
    ByteVec region(64);
    EXPECT_EQ(link.ReadWrite_Device(false, kSelectUnit, unit2, 0, 0, 0, 64, region), 7);
}

TEST_F(Exchange, MachineIoReadsTheStatusBlock) {
    const ByteVec status = pattern(50, 5);
    ByteVec request;
    script([&](PeerConnection& c) {
        request = c.readFrame();
        c.send(ByteVec(19, 0xEE));
        c.send(status);
        c.readFrame();
        c.send(ByteVec(19, 0xEE));
        c.send(ByteVec(status.begin(), status.begin() + 30));  // then silence
    });
    ByteVec dest(50);
    EXPECT_TRUE(link.ReadWrite_MachineIO_A(kSelectController, unit2, 50, dest));
    EXPECT_EQ(dest, status);
    EXPECT_EQ(request, (ByteVec{0xAA, 0xFF, 0x0E, 0xFF, 0xF1, 0x00, 0x09, 0x00, 0x00, 0x4F, 0, 0, 0, 0, 0, 50, 0, 0, 0}));

    op.heartbeats.clear();
    EXPECT_FALSE(link.ReadWrite_MachineIO_A(kSelectUnit, unit2, 50, dest));
    EXPECT_EQ(op.heartbeats.back(), (std::pair<int, int>{0, link.timing().machineIoIdlePolls}));
}

TEST_F(Exchange, BoardVersionFollowsItsReply) {
    ByteVec request;
    script([&](PeerConnection& c) {
        request = c.readFrame();
        ByteVec r = acceptReply(4);
        r.insert(r.end(), {0x21, 0x43, 0x65, 0x07});
        c.send(r);
    });
    EXPECT_EQ(link.Read_Board_Version(0), 0x07654321u);
    peer.finish();
    EXPECT_EQ(request, (ByteVec{0xAA, 0xFF, 0x77, 0x94, 0x88, 0x6B, 0, 0, 0, 0x58}));
}

}  // namespace
}  // namespace tessaly
