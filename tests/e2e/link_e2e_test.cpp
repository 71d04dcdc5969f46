// The command set, the block transfers and the debug log channel of the link, end to end against
// a virtual module: what the module received and recorded, and what the link made of its answer.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "e2e/module_fixture.h"
#include "link/command_cases.h"

namespace tessaly::e2e {
namespace {

using tessaly::testing::pattern;

ByteVec le32Bytes(std::uint32_t v) {
    ByteVec b(4);
    setLe32(b, 0, v);
    return b;
}

ByteVec subHeader(bool write, Byte deviceId, std::uint32_t address, std::uint32_t length) {
    ByteVec s{static_cast<Byte>((write ? 0x80 : 0) | deviceId)};
    for (std::uint32_t v : {address, length}) {
        const ByteVec b = le32Bytes(v);
        s.insert(s.end(), b.begin(), b.end());
    }
    return s;
}

// --- Every command operation --------------------------------------------------------------

using tessaly::testing::CommandAnswer;
using tessaly::testing::CommandCase;

class CommandSet : public LinkAgainstModule, public ::testing::WithParamInterface<CommandCase> {};

// The table the link tests run against their scripted peer, here against the module: what it
// recorded, and what the link made of its answer.
TEST_P(CommandSet, ModuleRecordsTheRequestAndTheLinkJudgesItsAnswer) {
    const CommandCase& c = GetParam();
    const LinkResult result = c.call(link, tessaly::testing::commandCaseKey());
    EXPECT_EQ(result.outcome(), tessaly::testing::commandCaseOutcome(c));
    EXPECT_EQ(result.code(), 1);

    const sim::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.device, c.device);
    EXPECT_EQ(r.command, c.code);
    EXPECT_EQ(r.parameter, 0);
    EXPECT_EQ(r.payload, c.payload);
    switch (c.answer) {
    case CommandAnswer::Awaited:
    case CommandAnswer::AwaitedThenData:
        EXPECT_EQ(r.status, std::optional<Byte>(sim::kStatusAccepted));
        // The reply judged is the module's answer to this very request (it echoes device and code).
        EXPECT_EQ(link.lastReply()[2], c.device);
        EXPECT_EQ(link.lastReply()[3], c.code);
        break;
    case CommandAnswer::NotAwaited:
        // The module answered; the reply waits in the ring for the caller.
        EXPECT_EQ(r.status, std::optional<Byte>(sim::kStatusAccepted));
        EXPECT_TRUE(tessaly::testing::eventually(
            [&] { return link.connections().slot(kSlot).waiting() == static_cast<int>(frame::kReplySize); }));
        break;
    case CommandAnswer::Never:
        EXPECT_EQ(r.status, std::nullopt);
        break;
    }
    // Nothing of the exchange is left over for the next one, except what the caller reads.
    if (c.answer == CommandAnswer::Awaited || c.answer == CommandAnswer::Never) {
        EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllOperations, CommandSet, ::testing::ValuesIn(tessaly::testing::commandCases()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkAgainstModule, TextCommandReachesTheControllerAsOneLine) {
    EXPECT_EQ(link.Send_Text_Command(unit1, "route 0102 0304").code(), 1);
    const sim::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.device, kDeviceController);
    EXPECT_EQ(r.command, 0x02);
    EXPECT_EQ(module->textCommands(), std::vector<std::string>{"route 0102 0304"});
}

TEST_F(LinkAgainstModule, RebootIsSentAndNoReplyIsAwaitedOrComes) {
    EXPECT_EQ(link.Send_Reboot(unit1).code(), 1);
    const sim::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.device, 0xFF);
    EXPECT_EQ(r.command, 0xFF);
    EXPECT_TRUE(r.payload.empty());
    EXPECT_EQ(r.status, std::nullopt);

    // The next exchange meets its own reply first, not one of the reboot.
    ASSERT_EQ(link.Send_Command(0x14, unit1, kSelectUnit).code(), 1);
    EXPECT_EQ(link.lastReply()[3], 0x14);
    EXPECT_EQ(module->requests().size(), 2u);
}

TEST_F(LinkAgainstModule, BoardVersionWordFollowsItsReply) {
    module->setBoardVersion(0x20240517);
    EXPECT_EQ(link.Read_Board_Version(kSlot), 0x20240517u);
    const sim::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.device, kDeviceBoardVersion);
    EXPECT_EQ(r.command, 0x6B);
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);

    // Refused: no version.
    module->setRefusal(sim::kStatusNoSuchDevice);
    EXPECT_EQ(link.Read_Board_Version(kSlot), 0u);
}

// --- Block transfers ----------------------------------------------------------------------

struct RegionCase {
    const char* name;
    int length;
    std::vector<int> writeResults;  // block 0, 1, ...: 1 full block accepted, 2 the last one
    std::vector<int> readResults;   // bytes read per block until one is short
};

class DeviceRegion : public LinkAgainstModule, public ::testing::WithParamInterface<RegionCase> {};

// A region of several blocks moved with ReadWrite_Device, as callers move the layout image and
// the router tables: written block by block until the last, shorter block, then read back.
TEST_P(DeviceRegion, WrittenBlockByBlockAndReadBack) {
    const RegionCase& c = GetParam();
    constexpr Byte kDeviceId = 5;
    constexpr std::uint32_t kBase = 0x100;
    ByteVec region = pattern(static_cast<std::size_t>(c.length), 17);

    std::vector<int> written;
    for (int block = 0;; ++block) {
        const int r = link.ReadWrite_Device(true, kSelectUnit, unit1, block, kDeviceId, kBase, c.length, region);
        written.push_back(r);
        if (r != 1) break;
    }
    EXPECT_EQ(written, c.writeResults);
    EXPECT_EQ(module->readMemory(1, kDeviceId, kBase, region.size()), region);
    EXPECT_EQ(module->readMemory(0, kDeviceId, kBase, region.size()), ByteVec(region.size()));  // the other unit

    // Each block went as its own request: block number in the parameter byte, the sub-header
    // naming its part of the region, then the part itself.
    const auto writes = module->requests();
    ASSERT_EQ(writes.size(), c.writeResults.size());
    for (std::size_t b = 0; b < writes.size(); ++b) {
        const std::uint32_t offset = static_cast<std::uint32_t>(b) * frame::kBlockSize;
        const auto chunk = std::min<std::uint32_t>(static_cast<std::uint32_t>(c.length) - offset, frame::kBlockSize);
        EXPECT_EQ(writes[b].device, 1);
        EXPECT_EQ(writes[b].command, 0x01);
        EXPECT_EQ(writes[b].parameter, static_cast<Byte>(b));
        ByteVec expected = subHeader(true, kDeviceId, kBase + offset, chunk);
        expected.insert(expected.end(), region.begin() + offset, region.begin() + offset + chunk);
        EXPECT_EQ(writes[b].payload, expected) << "block " << b;
    }

    module->clearRequests();
    ByteVec back(region.size(), 0xEE);
    std::vector<int> read;
    for (int block = 0;; ++block) {
        const int r = link.ReadWrite_Device(false, kSelectUnit, unit1, block, kDeviceId, kBase, c.length, back);
        read.push_back(r);
        if (r < frame::kBlockSize) break;
    }
    EXPECT_EQ(read, c.readResults);
    EXPECT_EQ(back, region);
    const auto reads = module->requests();
    ASSERT_EQ(reads.size(), c.readResults.size());
    EXPECT_EQ(reads.back().payload,
              subHeader(false, kDeviceId, kBase + static_cast<std::uint32_t>(reads.size() - 1) * frame::kBlockSize,
                        static_cast<std::uint32_t>(c.readResults.back())));
}

INSTANTIATE_TEST_SUITE_P(Regions, DeviceRegion,
                         ::testing::Values(RegionCase{"FourBlocksLastShort", 3 * 5120 + 1000, {1, 1, 1, 2},
                                                      {5120, 5120, 5120, 1000}},
                                           // An exact block: the next block is empty, still sent and accepted.
                                           RegionCase{"ExactlyOneBlock", 5120, {1, 2}, {5120, 0}},
                                           RegionCase{"ShortRegion", 28, {2}, {28}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinkAgainstModule, DeviceBlockBeyondTheEndIsNeverSent) {
    ByteVec region(6000);
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectUnit, unit1, 2, 5, 0, 6000, region), 0);
    EXPECT_EQ(link.ReadWrite_Device(false, kSelectUnit, unit1, 2, 5, 0, 6000, region), 0);
    // A request the module would log arrives before the next one; there is none before this.
    ASSERT_EQ(link.Send_Command(0x14, unit1, kSelectUnit).code(), 1);
    ASSERT_EQ(module->requests().size(), 1u);
    EXPECT_EQ(module->requests().front().command, 0x14);
}

TEST_F(LinkAgainstModule, ControllerAreaIsAddressedWithTheConnectionFlag) {
    const ByteVec table = pattern(700, 23);
    ByteVec data = table;
    EXPECT_EQ(link.ReadWrite_Device(true, kSelectController, unit1, 0, 16, 0, 700, data), 2);
    EXPECT_EQ(module->readMemory(sim::kController, 16, 0, 700), table);
    EXPECT_EQ(module->requests().front().device, kDeviceController);
}

TEST_F(LinkAgainstModule, MachineIoReadsAUnitsStatusBlock) {
    const ByteVec information = pattern(2388, 29);
    module->setStatusArea(1, information);
    const ByteVec progress = pattern(50, 31);
    module->setStatusArea(sim::kController, progress);

    ByteVec got(2388);
    EXPECT_TRUE(link.ReadWrite_MachineIO_A(kSelectUnit, unit1, 2388, got));
    EXPECT_EQ(got, information);
    const sim::RecordedRequest r = onlyRequest();
    EXPECT_EQ(r.device, 1);
    EXPECT_EQ(r.command, 0x00);
    EXPECT_EQ(r.payload, subHeader(false, 0, 0, 2388));

    ByteVec got50(50);
    EXPECT_TRUE(link.ReadWrite_MachineIO_A(kSelectController, unit1, 50, got50));
    EXPECT_EQ(got50, progress);
    EXPECT_EQ(module->requests().back().device, kDeviceController);
    EXPECT_EQ(link.connections().slot(kSlot).waiting(), 0);
}

// --- Debug log channel --------------------------------------------------------------------

// A debug viewer on loopback that reads whole 505-byte records.
class TestViewer {
public:
    std::uint16_t port() const { return listener_.port(); }
    bool accept() {
        connection_ = listener_.accept();
        return connection_ != nullptr;
    }
    ByteVec next() { return connection_->read(logrecord::kSize); }

private:
    tessaly::testing::LoopbackPeer listener_;
    std::unique_ptr<tessaly::testing::PeerConnection> connection_;
};

std::string textOf(const ByteVec& record) {
    if (record.size() != logrecord::kSize) return {};
    return std::string(reinterpret_cast<const char*>(record.data() + logrecord::kData));
}

TEST_F(LinkAgainstModule, OneExchangeReachesTheViewerAsLineFrameAndJudgement) {
    TestViewer viewer;
    ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewer.port()));
    ASSERT_TRUE(viewer.accept());

    ASSERT_EQ(link.Send_Command(0x14, unit1, kSelectUnit).code(), 1);

    const ByteVec line = viewer.next();
    ASSERT_EQ(line.size(), logrecord::kSize);
    EXPECT_EQ(line[logrecord::kType], logrecord::kText);
    EXPECT_EQ(le32(line, logrecord::kLength), 500u);
    EXPECT_EQ(textOf(line), "===> 1 - Command: 0x14 <=========");

    const ByteVec raw = viewer.next();
    ASSERT_EQ(raw.size(), logrecord::kSize);
    EXPECT_EQ(raw[logrecord::kType], logrecord::kRaw);
    EXPECT_EQ(le32(raw, logrecord::kLength), 10u);
    EXPECT_EQ(ByteVec(raw.begin() + 5, raw.begin() + 15),
              (ByteVec{0xAA, 0xFF, 0xFE, 0xEB, 0x01, 0x14, 0x00, 0x00, 0x00, 0x58}));

    // The module's reply as judged: its marks, the echoed device and code, the status.
    const ByteVec judgement = viewer.next();
    EXPECT_EQ(judgement[logrecord::kType], logrecord::kText);
    EXPECT_EQ(textOf(judgement), "Check Return: (5a) (a5) (1) (14) (fe) (0)  - len(0)");
}

}  // namespace
}  // namespace tessaly::e2e
