// The link against a module that misbehaves: silent, refusing, slow, splitting its answers,
// dropping the connection halfway, or sending bytes before its reply. Every wait ends within
// its (short, injected) bound and the link stays usable for the next exchange.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "e2e/module_fixture.h"

namespace tessaly::e2e {
namespace {

using tessaly::testing::eventually;
using tessaly::testing::pattern;

constexpr Byte kDeviceId = 5;
constexpr int kBlock = frame::kBlockSize;
constexpr Byte kPlainCommand = 0x19;

class ModuleFaults : public LinkAgainstModule {
protected:
    using LinkAgainstModule::LinkAgainstModule;

    void SetUp() override {
        LinkAgainstModule::SetUp();
        stored = pattern(kBlock, 41);
        module->writeMemory(1, kDeviceId, 0, stored);
        status = pattern(2388, 43);
        module->setStatusArea(1, status);
    }

    int readBlock(ByteVec& into) {
        into.assign(kBlock, 0);
        return link.ReadWrite_Device(false, kSelectUnit, unit1, 0, kDeviceId, 0, kBlock, into);
    }
    // A command without side effects on the module (0x19 without data: apply the settings as
    // they are), sent without a drain.
    int command() { return link.Send_Command(kPlainCommand, unit1, kSelectUnit).code(); }
    // The exchange after a fault, with the switches off: a plain command is accepted.
    void expectUsableAgain() {
        module->clearFaults();
        link.Flush_Input(unit1);
        EXPECT_EQ(command(), 1);
        EXPECT_EQ(link.lastReply()[3], kPlainCommand);
    }
    int phaseZeroHeartbeats() const {
        int n = 0;
        for (const auto& [phase, poll] : op.heartbeats) n += phase == 0 ? 1 : 0;
        return n;
    }

    ByteVec stored;
    ByteVec status;
};

// --- Silence ------------------------------------------------------------------------------

TEST_F(ModuleFaults, SilentModuleIsNoAnswerOnceTheReplyBoundIsSpent) {
    module->setSilent(true);
    op.heartbeats.clear();
    EXPECT_EQ(command(), 0);

    // One heartbeat as the wait starts, one per poll of the whole bound, and the end of a long wait.
    const int polls = link.timing().replyPolls;
    std::vector<std::pair<int, int>> expected{{0, 0}};
    for (int i = 0; i < polls; ++i) expected.emplace_back(0, i);
    expected.emplace_back(1, 0);
    EXPECT_EQ(op.heartbeats, expected);
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{}));

    // The request did arrive; the module just did not answer. The connection stays up.
    EXPECT_EQ(onlyRequest().command, kPlainCommand);
    EXPECT_TRUE(slotUp());

    ByteVec block;
    EXPECT_EQ(readBlock(block), 0);  // not even a header byte
    ByteVec info(status.size());
    EXPECT_FALSE(link.ReadWrite_MachineIO_A(kSelectUnit, unit1, static_cast<int>(info.size()), info));

    expectUsableAgain();
}

// --- Refusal ------------------------------------------------------------------------------

class Refusal : public ModuleFaults, public ::testing::WithParamInterface<Byte> {};

TEST_P(Refusal, CommandYieldsTheSignedStatus) {
    const Byte code = GetParam();
    module->setRefusal(code);
    EXPECT_EQ(command(), static_cast<std::int8_t>(code));
    EXPECT_EQ(link.lastReply()[4], code);
    EXPECT_EQ(onlyRequest().status, std::optional<Byte>(code));
    EXPECT_TRUE(slotUp());
}

INSTANTIATE_TEST_SUITE_P(ModuleStatusCodes, Refusal,
                         ::testing::Values(sim::kStatusBadHeader, sim::kStatusBadChecksum, sim::kStatusBadPayload,
                                           sim::kStatusNoSuchDevice, sim::kStatusUnknownCommand));

TEST_F(ModuleFaults, RefusedBlockTransfersReportTheRefusal) {
    module->setRefusal(sim::kStatusBadPayload);

    ByteVec region = pattern(6000, 47);
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit1, 0, kDeviceId, 0x4000, 6000, region),
              static_cast<std::int8_t>(sim::kStatusBadPayload));
    EXPECT_EQ(module->readMemory(1, kDeviceId, 0x4000, 6000), ByteVec(6000));  // nothing stored

    // A read meets a 10-byte refusal where a 19-byte header belongs: it yields the header bytes
    // that came, fewer than a block, so the caller stops.
    ByteVec block;
    EXPECT_EQ(readBlock(block), 10);
    EXPECT_EQ(block, ByteVec(kBlock));

    ByteVec info(status.size());
    EXPECT_FALSE(link.ReadWrite_MachineIO_A(kSelectUnit, unit1, static_cast<int>(info.size()), info));

    expectUsableAgain();
}

// --- Slow and split answers -----------------------------------------------------------------

// A link whose bounds (about five seconds each) lie far beyond the module's delay (200 ms),
// which in turn lies far beyond the link's polls (2 ms): a busy machine changes neither.
class SlowModule : public ModuleFaults {
protected:
    static LinkTiming patientTiming() {
        LinkTiming t = testing::loopbackModuleTiming();
        t.replyPolls = 2500;
        t.headerPolls = 2500;
        t.machineIoIdlePolls = 500;
        t.deviceIdlePolls = 500;
        return t;
    }
    SlowModule() : ModuleFaults(patientTiming()) {}
};

TEST_F(SlowModule, SlowReplyInsideTheBoundIsAccepted) {
    module->setReplyDelay(200ms);
    op.heartbeats.clear();
    EXPECT_EQ(command(), 1);
    EXPECT_GE(phaseZeroHeartbeats(), 2);  // the wait polled (and beat) before the reply came

    ByteVec block;
    EXPECT_EQ(readBlock(block), kBlock);
    EXPECT_EQ(block, stored);
    ByteVec info(status.size());
    EXPECT_TRUE(link.ReadWrite_MachineIO_A(kSelectUnit, unit1, static_cast<int>(info.size()), info));
    EXPECT_EQ(info, status);
}

TEST_F(ModuleFaults, SplitAnswersAreAssembled) {
    module->setSplitReply(3, 1ms);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{0x5A, 0xA5, 0x01, kPlainCommand, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00}));

    module->setSplitReply(700, 1ms);
    ByteVec block;
    EXPECT_EQ(readBlock(block), kBlock);
    EXPECT_EQ(block, stored);
    ByteVec info(status.size());
    EXPECT_TRUE(link.ReadWrite_MachineIO_A(kSelectUnit, unit1, static_cast<int>(info.size()), info));
    EXPECT_EQ(info, status);

    ByteVec region = pattern(6000, 53);
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit1, 1, kDeviceId, 0x8000, 6000, region), 2);
    EXPECT_EQ(module->readMemory(1, kDeviceId, 0x8000 + kBlock, 6000 - kBlock),
              ByteVec(region.begin() + kBlock, region.end()));
}

TEST_F(ModuleFaults, ReplyWhoseRestComesTooLateIsJudgedOnWhatArrivedAndNotReadAsTheNextReply) {
    // The first four bytes, then the rest held back until the link has judged the reply: the
    // status byte is missing and counts as 0, no answer.
    module->setHeldReply(4);
    EXPECT_EQ(command(), 0);
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{0x5A, 0xA5, 0x01, kPlainCommand, 0, 0, 0, 0, 0, 0}));

    // The rest comes late and waits in the ring. The next command neither flushes nor drains,
    // yet it is judged on its own reply.
    module->clearFaults();
    module->releaseHeldReply();
    ASSERT_TRUE(eventually([&] { return link.connections().slot(kSlot).waiting() == 6; }));
    module->clearRequests();
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{0x5A, 0xA5, 0x01, kPlainCommand, 0xFE, 0, 0, 0, 0, 0}));
    EXPECT_EQ(onlyRequest().command, kPlainCommand);
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
}

// A bound of 60 polls, so that the wait for a held reply runs out without a long test.
class LateReply : public ModuleFaults {
protected:
    static LinkTiming shortReplyBound() {
        LinkTiming t = testing::loopbackModuleTiming();
        t.replyPolls = 60;
        return t;
    }
    LateReply() : ModuleFaults(shortReplyBound()) {}
};

TEST_F(LateReply, ReplyAfterTheBoundIsNoAnswerAndTheNextDataCommandFlushesIt) {
    // The whole reply is held back until the link has given up on it.
    module->setHeldReply(0);
    EXPECT_EQ(command(), 0);
    module->clearFaults();
    module->releaseHeldReply();

    // The late reply lands in the ring; the next command that expects data discards it first.
    ASSERT_TRUE(eventually([&] { return link.connections().slot(kSlot).waiting() >= 10; }));
    ByteVec block;
    EXPECT_EQ(readBlock(block), kBlock);
    EXPECT_EQ(block, stored);
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
}

// --- Connection dropped halfway -------------------------------------------------------------

enum class Operation { Command, DeviceRead, DeviceWrite, MachineIo };

struct DropCase {
    const char* name;
    std::size_t dropAfter;  // bytes of the answer that reach the wire before the module closes
    Operation operation;
    int result;
};

class Drop : public ModuleFaults, public ::testing::WithParamInterface<DropCase> {
protected:
    int run(Operation operation) {
        switch (operation) {
        case Operation::Command:
            return command();
        case Operation::DeviceRead: {
            ByteVec block;
            return readBlock(block);
        }
        case Operation::DeviceWrite: {
            ByteVec region = pattern(3000, 59);
            return link.ReadWrite_Device(true, kSelectUnit, unit1, 0, kDeviceId, 0, 3000, region);
        }
        case Operation::MachineIo: {
            ByteVec info(status.size());
            return link.ReadWrite_MachineIO_A(kSelectUnit, unit1, static_cast<int>(info.size()), info) ? 1 : 0;
        }
        }
        return -1;
    }
};

TEST_P(Drop, OperationReturnsWhatArrivedAndTheSlotGoesDown) {
    const DropCase& c = GetParam();
    module->setDropAfterBytes(c.dropAfter);
    EXPECT_EQ(run(c.operation), c.result);
    EXPECT_TRUE(eventually([&] { return !slotUp(); }));
    EXPECT_EQ(command(), 0);  // a down slot answers nothing, at once

    // No automatic reconnection; a new connect brings the module back.
    ASSERT_EQ(link.Connect_Module(kSlot, module->address()), 1);
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(module->acceptedConnections(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Drop,
    ::testing::Values(DropCase{"CommandBeforeAnyByte", 0, Operation::Command, 0},
                      // Judged on the four bytes that came: no status byte, no answer.
                      DropCase{"CommandBeforeStatus", 4, Operation::Command, 0},
                      // The whole reply came before the close: it is judged as it is.
                      DropCase{"CommandAfterFullReply", 10, Operation::Command, 1},
                      DropCase{"WriteBeforeReply", 0, Operation::DeviceWrite, 0},
                      // The header was incomplete: the read yields the header bytes that came.
                      DropCase{"ReadInsideHeader", 7, Operation::DeviceRead, 7},
                      // The slot went down during the data: the read yields 0.
                      DropCase{"ReadInsideData", 19 + 100, Operation::DeviceRead, 0},
                      DropCase{"ReadAfterFullBlock", 19 + kBlock, Operation::DeviceRead, kBlock},
                      DropCase{"MachineIoInsideData", 19 + 500, Operation::MachineIo, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Bytes before the reply -----------------------------------------------------------------

struct GarbageCase {
    const char* name;
    ByteVec garbage;
    bool drain;  // the command drains what follows its reply
    int result;
};

class Garbage : public ModuleFaults, public ::testing::WithParamInterface<GarbageCase> {};

// The link judges the first ten bytes that come, whatever they are: there is no looking for the
// reply marks. What it returns is the fifth of those bytes, signed.
TEST_P(Garbage, ReplyIsJudgedOnTheFirstBytesAndTheNextCommandAfterAFlushWorks) {
    const GarbageCase& c = GetParam();
    module->setGarbageBeforeReply(c.garbage);
    const int result = c.drain ? link.Send_ApplySetting(unit1, kSelectUnit).code() : command();
    EXPECT_EQ(result, c.result);
    ByteVec expectedReply(c.garbage);
    const std::array<Byte, 10> real{0x5A, 0xA5, 0x01, kPlainCommand, 0xFE, 0, 0, 0, 0, 0};
    expectedReply.insert(expectedReply.end(), real.begin(), real.end());
    expectedReply.resize(10);
    EXPECT_EQ(ByteVec(link.lastReply().begin(), link.lastReply().end()), expectedReply);
    EXPECT_TRUE(slotUp());

    expectUsableAgain();
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Garbage,
    ::testing::Values(
        // The reply's second mark lands on the status position.
        GarbageCase{"ThreeBytes", {0x00, 0x11, 0x22}, false, static_cast<std::int8_t>(0xA5)},
        GarbageCase{"TenZeros", ByteVec(10, 0x00), true, 0},
        GarbageCase{"LongerThanAFrame", ByteVec(16, 0x33), false, 0x33}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Quiet windows -------------------------------------------------------------------------

// The quiet window follows the module: a delayed module widens it, a prompt one narrows it again,
// and the pieces of a split answer are drained whole however short the window had become. The
// ceiling (2 s) and the margin on gaps (ten times) lie far above the module's delays and pauses,
// so that a busy machine changes nothing; plain commands without a drain settle the window
// without waiting for it.
class QuietWindowFaults : public ModuleFaults {
protected:
    static constexpr std::chrono::milliseconds kCeiling{2000};
    static LinkTiming wideTiming() {
        LinkTiming t = testing::loopbackModuleTiming();
        t.readQuiet = kCeiling;
        t.quietGapFactor = 10;
        return t;
    }
    QuietWindowFaults() : ModuleFaults(wideTiming()) {}

    std::chrono::microseconds window() { return link.connections().slot(kSlot).quietWindow(); }
    void settle() {
        for (int i = 0; i < 20; ++i) ASSERT_EQ(command(), 1);
    }
};

class DelayedModule : public QuietWindowFaults, public ::testing::WithParamInterface<std::chrono::milliseconds> {
protected:
    // Plain commands until the window lies below `bound`: a reply that a busy machine held up
    // for milliseconds raises the window too, and the prompt ones after it bring it down.
    void settleBelow(std::chrono::microseconds bound) {
        for (int i = 0; i < 200 && window() >= bound; ++i) ASSERT_EQ(command(), 1);
    }
};

// A module 5 ms slow to answer (a distant one), and one 50 ms slow.
TEST_P(DelayedModule, WidensTheWindowAndAPromptOneNarrowsItAgain) {
    const auto delay = GetParam();
    const auto widened = delay * link.timing().quietLatencyFactor;
    settle();
    settleBelow(widened);
    EXPECT_LT(window(), widened);

    module->setReplyDelay(delay);
    EXPECT_EQ(command(), 1);
    EXPECT_GE(window(), widened);
    EXPECT_LE(window(), kCeiling);
    // A second slow reply keeps it there.
    EXPECT_EQ(link.Send_ApplySetting(unit1, kSelectUnit).code(), 1);
    EXPECT_GE(window(), widened);

    module->clearFaults();
    settle();
    settleBelow(widened);
    EXPECT_LT(window(), widened);
}

INSTANTIATE_TEST_SUITE_P(QuietWindowFaults, DelayedModule, ::testing::Values(5ms, 50ms),
                         [](const auto& p) { return std::to_string(p.param.count()) + "ms"; });

TEST_F(QuietWindowFaults, SplitAnswerAfterBytesBeforeItIsDrainedWholeOnASettledConnection) {
    settle();
    ASSERT_LT(window(), 10ms);  // far below the pauses of the answer to come

    // Sixteen bytes, then the reply, in pieces of three 10 ms apart: the first ten bytes are
    // judged, the drain must take the other sixteen as they trickle in.
    module->setGarbageBeforeReply(ByteVec(16, 0x33));
    module->setSplitReply(3, 10ms);
    EXPECT_EQ(link.Send_ApplySetting(unit1, kSelectUnit).code(), 0x33);
    EXPECT_EQ(link.lastReply(), (std::array<Byte, 10>{0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}));

    // The next command neither flushes nor drains, yet it is judged on its own reply.
    module->clearFaults();
    module->clearRequests();
    EXPECT_EQ(command(), 1);
    EXPECT_EQ(link.lastReply()[3], kPlainCommand);
    EXPECT_EQ(onlyRequest().command, kPlainCommand);
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
}

}  // namespace
}  // namespace tessaly::e2e
