// The virtual module on a loopback socket, seen from the wire: what it answers, what it refuses,
// what it stores, and how each fault switch shows up to a client.

#include "sim/virtual_module.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "sim/layout_items.h"
#include "sim/module_set.h"
#include "sim/raw_client.h"
#include "support/loopback_module.h"

namespace tessaly::sim {
namespace {

using namespace std::chrono_literals;
using testing::ByteVec;
using testing::concat;
using testing::RawClient;
using testing::requestFrame;
using testing::subHeader;

// A request frame written out byte by byte rather than built with requestFrame, so the module is
// also checked against literal bytes. The tests below expect it to be answered by a ten-byte
// accepted reply for device 0xF1, command 0x15.
const ByteVec kCommand15{0xAA, 0xFF, 0x0E, 0xEA, 0xF1, 0x15, 0x00, 0x00, 0x00, 0x58};
// A block read frame and its 9-byte sub-header. The module echoes both, 19 bytes in all, and then
// sends 28 bytes of area 0 from address 0 of kController, as
// AnswersTheWorkedBlockReadWithEchoAndData checks.
const ByteVec kBlockRead28 = concat({0xAA, 0xFF, 0x0E, 0xFE, 0xF1, 0x01, 0x09, 0x00, 0x00, 0x4F},
                                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00});

// Builds the reply the tests expect for an accepted request. Byte 4 is the status slot; the
// refusal tests read their codes from that slot, and here it holds 0xFE. The value goes in
// little-endian, so a chunk of 380 gives bytes 0x7C, 0x01.
ByteVec acceptedReply(Byte device, Byte command, std::uint16_t value = 0, Byte parameter = 0) {
    return {0x5A, 0xA5, device, command, 0xFE, parameter, static_cast<Byte>(value & 0xFF),
            static_cast<Byte>(value >> 8), 0, 0};
}

// Each test gets a fresh module, so memory, logs and fault switches never carry over. With this
// setup, device 2 is refused as a unit the module does not have.
class VirtualModuleTest : public ::testing::Test {
protected:
    // The module is started before the test body runs, so a test can connect at once.
    VirtualModuleTest() : module(ModuleOptions{tessaly::testing::usableLoopbackAddress(), 0, 2}) { module.start(); }
    // Each call opens a new connection. RawClient cannot be copied, so it is handed out through a
    // unique_ptr.
    std::unique_ptr<RawClient> connect() { return std::make_unique<RawClient>(module.address(), module.port()); }

    VirtualModule module;
};

TEST_F(VirtualModuleTest, AcceptsACommandWithATenByteReply) {
    auto client = connect();
    client->send(kCommand15);
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15));
}

// Only the sync bytes and the status of each refusal are checked. The rest of the refusal reply is
// left open.
TEST_F(VirtualModuleTest, RefusesABadHeaderAndStillAnswersTheNextRequest) {
    struct Case {
        const char* what;
        std::size_t offset;
        Byte status;
    };
    const Case cases[] = {{"checksum", 9, kStatusBadChecksum}, {"device complement", 2, kStatusBadHeader},
                          {"command complement", 3, kStatusBadHeader}};
    auto client = connect();
    for (const auto& c : cases) {
        ByteVec bad = kCommand15;
        // Flipping bit 6 makes the checksum, or the complement byte, disagree with the rest of the
        // header.
        bad[c.offset] ^= 0x40;
        // The bad frame and a good one share one send. The good reply proves the module resumed
        // parsing right after the refused frame instead of dropping the rest of the buffer.
        client->send(concat(bad, kCommand15));
        ByteVec refusal = client->receive(10);
        ASSERT_EQ(refusal.size(), 10u) << c.what;
        EXPECT_EQ(refusal[0], 0x5A) << c.what;
        EXPECT_EQ(refusal[1], 0xA5) << c.what;
        EXPECT_EQ(refusal[4], c.status) << c.what;
        EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15)) << c.what;
    }
}

TEST_F(VirtualModuleTest, RefusesAUnitItDoesNotHave) {
    auto client = connect();
    client->send(requestFrame(2, 0x15));
    ByteVec reply = client->receive(10);
    ASSERT_EQ(reply.size(), 10u);
    EXPECT_EQ(reply[4], kStatusNoSuchDevice);
}

TEST_F(VirtualModuleTest, BlockWritesAreStoredAndReadBackAcrossTwoBlocks) {
    // 5120 bytes in block 0 and the 380 after them in block 1, as a region write goes.
    constexpr std::uint32_t kBase = 0x00200000;
    constexpr std::size_t kBlock = 5120;
    ByteVec region(5500);
    // Positions 256 apart differ because of the i/256 term. Without it, i*7 repeats every 256
    // bytes and a misplaced block could go unnoticed. For example, i=300 gives 2100+1=2101, which
    // is stored as 0x35.
    for (std::size_t i = 0; i < region.size(); ++i) region[i] = static_cast<Byte>(i * 7 + i / 256);

    auto client = connect();
    for (Byte block = 0; block < 2; ++block) {
        const std::size_t offset = block * kBlock;
        // For block 0 this is 5120 bytes; for block 1 it is 5500-5120=380.
        const std::size_t chunk = std::min(kBlock, region.size() - offset);
        ByteVec data(region.begin() + static_cast<std::ptrdiff_t>(offset),
                     region.begin() + static_cast<std::ptrdiff_t>(offset + chunk));
        // Bit 7 marks a write. The low value 5 is the same area number that readMemory takes as
        // its second argument below.
        auto sub = subHeader(0x80 | 5, kBase + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(chunk));
        client->send(requestFrame(1, 0x01, block, concat(sub, data)));
        // The reply echoes the block index as its parameter and the chunk length as its value.
        EXPECT_EQ(client->receive(10), acceptedReply(1, 0x01, static_cast<std::uint16_t>(chunk), block));
    }
    // Reading storage directly shows both writes landed in one contiguous range across the block
    // boundary.
    EXPECT_EQ(module.readMemory(1, 5, kBase, region.size()), region);

    ByteVec readBack;
    for (Byte block = 0; block < 2; ++block) {
        const std::size_t offset = block * kBlock;
        const std::size_t chunk = std::min(kBlock, region.size() - offset);
        // The same kind without bit 7 is a read, so the payload is only the sub-header.
        ByteVec request =
            requestFrame(1, 0x01, block, subHeader(5, kBase + static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(chunk)));
        client->send(request);
        // 19 bytes are the 10-byte frame header plus the 9-byte sub-header. The data follows them.
        EXPECT_EQ(client->receive(19), request) << "the block header echoes the request and its sub-header";
        ByteVec data = client->receive(chunk);
        readBack.insert(readBack.end(), data.begin(), data.end());
    }
    EXPECT_EQ(readBack, region);
    // The same addresses of another unit, and of another area of this unit, were never written.
    EXPECT_EQ(module.readMemory(0, 5, kBase, 16), ByteVec(16, 0));
    EXPECT_EQ(module.readMemory(1, 6, kBase, 16), ByteVec(16, 0));
}

TEST_F(VirtualModuleTest, AnswersTheWorkedBlockReadWithEchoAndData) {
    ByteVec stored(28);
    std::iota(stored.begin(), stored.end(), Byte{0x30});
    // The data is placed in area 0 at address 0 of kController, which is where kBlockRead28 reads
    // from.
    module.writeMemory(kController, 0, 0, stored);
    auto client = connect();
    client->send(kBlockRead28);
    EXPECT_EQ(client->receive(19), kBlockRead28);
    EXPECT_EQ(client->receive(28), stored);
}

TEST_F(VirtualModuleTest, StatusBlockReadReturnsTheHeaderThenTheStatusArea) {
    // Unit 1 and the controller hold different status areas; bytes past an area's end read as 0.
    module.setStatusArea(1, {0x23, 0x12, 0x09, 0x20, 0x01});
    module.setStatusArea(kController, ByteVec(2388, 0x11));
    auto client = connect();

    ByteVec unitRead = requestFrame(1, 0x00, 0, subHeader(0, 0, 8));
    client->send(unitRead);
    EXPECT_EQ(client->receive(19), unitRead);
    // Only five bytes were set, so the last three of the eight requested read as zero.
    EXPECT_EQ(client->receive(8), (ByteVec{0x23, 0x12, 0x09, 0x20, 0x01, 0, 0, 0}));

    // A read on device 0xF1 returns the area set for kController.
    ByteVec controllerRead = requestFrame(0xF1, 0x00, 0, subHeader(0, 0, 2388));
    client->send(controllerRead);
    EXPECT_EQ(client->receive(19), controllerRead);
    EXPECT_EQ(client->receive(2388), ByteVec(2388, 0x11));
}

TEST_F(VirtualModuleTest, InputBoardSettingIsAcceptedNotReadAsAStatusBlock) {
    auto client = connect();
    ByteVec setting{0, 1, 0, 0, 0, 2, 0, 0, 0};
    // The payload is nine bytes, the size of a sub-header. On device 0x43 it must still get a
    // plain ten-byte reply and no block data.
    client->send(requestFrame(0x43, 0x00, 0, setting));
    EXPECT_EQ(client->receive(10), acceptedReply(0x43, 0x00));
    auto log = module.requests();
    // Exactly one log entry: the setting was not split or re-read as a block request.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].payload, setting);
}

TEST_F(VirtualModuleTest, BoardVersionIsValueFourThenTheWord) {
    module.setBoardVersion(0x20120731);
    auto client = connect();
    client->send(requestFrame(0x88, 0x6B));
    // 14 bytes are the 10-byte reply carrying value 4, followed by the word in little-endian
    // order.
    EXPECT_EQ(client->receive(14), concat(acceptedReply(0x88, 0x6B, 4), {0x31, 0x07, 0x12, 0x20}));
}

TEST_F(VirtualModuleTest, RequestsOnDeviceFFGetNoReply) {
    // The first bytes after the three send-only requests must be the reply to the fourth.
    auto client = connect();
    // Devices 0xFF get no reply. Any byte answering them would arrive before the kCommand15 reply
    // and break the comparison.
    client->send(concat(concat(requestFrame(0xFF, 0x22), requestFrame(0xFF, 0x23, 0, {0xFF, 0xFF, 0xFF, 0xFF})),
                        concat(requestFrame(0xFF, 0xFF), kCommand15)));
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15));
    auto log = module.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2].command, 0xFF);
    // Requests that get no reply are logged without a status.
    EXPECT_FALSE(log[2].status.has_value());
    EXPECT_EQ(log[3].status, kStatusAccepted);
}

TEST_F(VirtualModuleTest, LayoutCommandsOnTheWireReachTheImageAndTheLog) {
    // Unit 1 holds a record "Show.pt1" whose image is all 0x5C; unit 0 holds none.
    std::vector<Byte> record(7812, 0x5C);
    std::fill(record.begin(), record.begin() + 92, Byte{0});
    const std::string name = "Show.pt1";
    std::copy(name.begin(), name.end(), record.begin() + 8);
    module.putFile(1, name, record);

    auto client = connect();
    // Item 100 (stacking order) to unit 1, a refused item list, full screen slot 2, the table
    // apply, the step command; then the load by name and the closing pair on 0xFF, and a last
    // command whose reply shows that everything before it was taken.
    client->send(concat(requestFrame(1, 0x0A, 0, {1, 0, 100, 0, 4, 0, 3, 2, 1, 0}),
                        requestFrame(1, 0x0A, 0, {1, 0, 100, 0, 5, 0, 3, 2, 1, 0, 9})));
    EXPECT_EQ(client->receive(10), acceptedReply(1, 0x0A));
    // The second list differs only by declaring 5 and carrying a fifth data byte. Only its status
    // is checked.
    EXPECT_EQ(client->receive(10)[4], kStatusItemMismatch);
    client->send(concat(concat(requestFrame(1, 0x0C, 0, {2}), requestFrame(1, 0x19)), requestFrame(1, 0x0F, 0, {1})));
    // 30 bytes are three ten-byte replies, in the order the frames were sent.
    EXPECT_EQ(client->receive(30), concat(concat(acceptedReply(1, 0x0C), acceptedReply(1, 0x19)), acceptedReply(1, 0x0F)));
    const std::vector<Byte> image = module.layoutImage(1);
    // The four data bytes of item 100 appear at image offsets 1344 to 1347.
    EXPECT_EQ(ByteVec(image.begin() + 1344, image.begin() + 1348), (ByteVec{3, 2, 1, 0}));
    // The 0x0C payload of 2 shows up in image byte 1.
    EXPECT_EQ(image[1], 2);
    // The single 0x19 request counts as one setting apply.
    EXPECT_EQ(module.settingApplies(1), 1);

    ByteVec namePayload(name.begin(), name.end());
    // The name goes on the wire terminated by a zero byte.
    namePayload.push_back(0);
    client->send(concat(concat(requestFrame(0xFF, 0x0B, 0, namePayload), requestFrame(0xFF, 0x23, 0, {0xFF, 0xFF, 0xFF, 0xFF})),
                        concat(requestFrame(0xFF, 0x22), kCommand15)));
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15));
    // The load replaces the whole image with the record minus its 92-byte head. This overwrites
    // the item and slot bytes set above.
    EXPECT_EQ(module.layoutImage(1), std::vector<Byte>(7720, 0x5C));
    // Loading by name on 0xFF touches only units that hold the record.
    EXPECT_EQ(module.layoutImage(0), std::vector<Byte>(7720, 0)) << "unit 0 holds no such record";
    EXPECT_EQ(module.recordLoads(1), 1);

    std::vector<Byte> commands;
    for (const RecordedRequest& r : module.requests()) commands.push_back(r.command);
    // The log keeps all nine requests in send order. It includes the refused item list and the
    // unanswered 0xFF requests.
    EXPECT_EQ(commands, (std::vector<Byte>{0x0A, 0x0A, 0x0C, 0x19, 0x0F, 0x0B, 0x23, 0x22, 0x15}));
    // Entry 6 is the 0x23 request, and its payload is logged as sent.
    EXPECT_EQ(module.requests()[6].payload, (std::vector<Byte>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(VirtualModuleTest, RequestsSplitByteByByteOrSharingASendAreAllAnswered) {
    module.putFile(0, "a.sys", {0x61, 0x62});
    auto client = connect();
    ByteVec fileRead = requestFrame(0x00, 0x11, 0, ByteVec{'a', '.', 's', 'y', 's', 0});
    // One byte per send makes the module reassemble a frame from many reads.
    for (Byte b : fileRead) client->send(ByteVec{b});
    // The value 2 is the file's length, and the reply is followed by the file's two bytes:
    // 10+2=12.
    EXPECT_EQ(client->receive(12), concat(acceptedReply(0x00, 0x11, 2), {0x61, 0x62}));

    // Three frames in one send must each be answered, in order.
    client->send(concat(concat(kCommand15, requestFrame(0, 0x14)), requestFrame(1, 0x1B, 0, {3})));
    EXPECT_EQ(client->receive(30),
              concat(concat(acceptedReply(0xF1, 0x15), acceptedReply(0, 0x14)), acceptedReply(1, 0x1B)));
}

TEST_F(VirtualModuleTest, RecordsEveryRequestAndTheTextCommands) {
    const std::string route = "route 0102 0304";
    ByteVec text(route.begin(), route.end());
    text.push_back(0);
    auto client = connect();
    client->send(concat(requestFrame(0xF1, 0x02, 0, text), requestFrame(1, 0x0C, 0, {0xFE})));
    // Device 5 is refused. The two stray bytes after it form no frame, so they appear only in
    // skippedBytes and not in the log.
    client->send(concat(requestFrame(0x05, 0x15), ByteVec{0x01, 0x02}));  // a refusal, then stray bytes
    client->send(kCommand15);
    // 40 bytes are four ten-byte replies, including the refusal.
    ASSERT_EQ(client->receive(40).size(), 40u);

    auto log = module.requests();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].device, 0xF1);
    EXPECT_EQ(log[0].command, 0x02);
    EXPECT_EQ(log[0].payload, text);
    EXPECT_EQ(log[1].device, 1);
    EXPECT_EQ(log[1].command, 0x0C);
    EXPECT_EQ(log[1].payload, ByteVec{0xFE});
    EXPECT_EQ(log[2].status, kStatusNoSuchDevice);
    // The text command is recorded without its terminating zero byte.
    EXPECT_EQ(module.textCommands(), std::vector<std::string>{route});
    EXPECT_EQ(module.skippedBytes(), 2u);

    module.clearRequests();
    EXPECT_TRUE(module.requests().empty());
}

TEST_F(VirtualModuleTest, ANewConnectionReplacesTheOldOne) {
    auto first = connect();
    first->send(kCommand15);
    ASSERT_EQ(first->receive(10).size(), 10u);
    auto second = connect();
    second->send(kCommand15);
    EXPECT_EQ(second->receive(10), acceptedReply(0xF1, 0x15));
    // The first client reads until end of stream, showing that the module closed it when the
    // second connected.
    first->receiveUntilClosed();
    EXPECT_TRUE(first->closed());
    EXPECT_EQ(module.acceptedConnections(), 2u);
}

// --- Fault switches ---------------------------------------------------------------------

TEST_F(VirtualModuleTest, SilenceAnswersNothingButStillActs) {
    auto client = connect();
    module.setSilent(true);
    client->send(requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0x40, 2), {0xAB, 0xCD})));
    // No reply will come, so the test waits on the module's log. This makes sure the write is
    // processed before silence is switched off.
    ASSERT_TRUE(module.waitForRequests(1, RawClient::kPatience));
    module.setSilent(false);
    client->send(kCommand15);
    // If the silenced write had been answered late, its reply would come before this one and fail
    // the comparison.
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15)) << "no reply to the silenced write came first";
    EXPECT_EQ(module.readMemory(0, 5, 0x40, 2), (ByteVec{0xAB, 0xCD}));
}

TEST_F(VirtualModuleTest, RefusalAnswersEveryRequestWithTheStatusAndStoresNothing) {
    module.setRefusal(Byte{0x07});
    auto client = connect();
    client->send(requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0x40, 2), {0xAB, 0xCD})));
    client->send(kBlockRead28);
    // A refusal carries the request's device and command, the set status, and zeros elsewhere.
    ByteVec expected = {0x5A, 0xA5, 0, 0x01, 0x07, 0, 0, 0, 0, 0};
    EXPECT_EQ(client->receive(10), expected);
    // Only the device byte differs for the block read's refusal.
    expected[2] = 0xF1;
    EXPECT_EQ(client->receive(10), expected) << "a refused block read gets no block header";
    EXPECT_EQ(module.readMemory(0, 5, 0x40, 2), (ByteVec{0, 0}));
    EXPECT_EQ(module.requests().at(0).status, 0x07);
}

TEST_F(VirtualModuleTest, SlowReplyHoldsTheAnswerBack) {
    module.setReplyDelay(250ms);
    auto client = connect();
    const auto sent = std::chrono::steady_clock::now();
    client->send(kCommand15);
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15));
    // Elapsed time is only bounded from below, since a busy machine can add delay but never remove
    // it.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 250ms);  // never sooner, however busy the machine
}

TEST_F(VirtualModuleTest, SplitReplyArrivesInPiecesThatMakeTheWholeAnswer) {
    // Two pieces half a second apart: the first arrives alone.
    module.setSplitReply(7, 500ms);
    auto client = connect();
    client->send(requestFrame(0x88, 0x6B));
    // One receive returns what has arrived so far, at most the first seven-byte piece.
    ByteVec first = client->receiveSome();
    EXPECT_GE(first.size(), 1u);
    EXPECT_LE(first.size(), 7u);
    // 14 bytes in all are the ten-byte reply with value 4 plus four version bytes.
    ByteVec rest = client->receive(14 - first.size());
    EXPECT_EQ(concat(first, rest), concat(acceptedReply(0x88, 0x6B, 4), {0x01, 0x03, 0x10, 0x20}));
}

TEST_F(VirtualModuleTest, HeldReplySendsItsFirstBytesAndTheRestOnRelease) {
    module.setHeldReply(4);
    auto client = connect();
    client->send(kCommand15);
    const ByteVec whole = acceptedReply(0xF1, 0x15);
    EXPECT_EQ(client->receive(4), ByteVec(whole.begin(), whole.begin() + 4));
    const auto deadline = std::chrono::steady_clock::now() + RawClient::kPatience;
    while (!module.holdingReply() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(module.holdingReply());
    // A zero wait polls once and returns at once, so an empty result means nothing more was ready.
    EXPECT_TRUE(client->receiveSome(0ms).empty());  // held: nothing more is on its way

    module.releaseHeldReply();
    EXPECT_EQ(client->receive(6), ByteVec(whole.begin() + 4, whole.end()));
    EXPECT_FALSE(module.holdingReply());

    // Held from the first byte, and let go before the module reached the hold: it goes at once.
    module.setHeldReply(0);
    module.releaseHeldReply();
    client->send(kCommand15);
    EXPECT_EQ(client->receive(10), whole);
}

TEST_F(VirtualModuleTest, DropClosesTheConnectionAfterTheGivenBytesOnce) {
    module.setDropAfterBytes(12);
    auto client = connect();
    client->send(kBlockRead28);
    // Exactly 12 bytes of the echoed header arrive before the connection ends.
    EXPECT_EQ(client->receiveUntilClosed(), ByteVec(kBlockRead28.begin(), kBlockRead28.begin() + 12));
    EXPECT_TRUE(client->closed());

    auto again = connect();
    again->send(kCommand15);
    EXPECT_EQ(again->receive(10), acceptedReply(0xF1, 0x15)) << "the switch fired once";
}

TEST_F(VirtualModuleTest, GarbageComesBeforeEveryAnswer) {
    module.setGarbageBeforeReply({0x00, 0x5A, 0x13});
    auto client = connect();
    client->send(kCommand15);
    // 13 bytes are the three garbage bytes plus the ten-byte reply.
    EXPECT_EQ(client->receive(13), concat({0x00, 0x5A, 0x13}, acceptedReply(0xF1, 0x15)));
    // After clearFaults, replies come without garbage.
    module.clearFaults();
    client->send(kCommand15);
    EXPECT_EQ(client->receive(10), acceptedReply(0xF1, 0x15));
}

// --- Lifecycle and several modules ------------------------------------------------------

TEST(VirtualModuleLifecycle, StopsWhileAReplyIsHeldBackAndRefusesNonLoopback) {
    VirtualModule held(ModuleOptions{tessaly::testing::usableLoopbackAddress(), 0, 1});
    held.start();
    // A 60 s delay is far beyond kPatience, so stop() runs while the reply is still held back.
    held.setReplyDelay(60s);
    RawClient client(held.address(), held.port());
    client.send(kCommand15);
    // Waiting on the log makes sure the request was read before stopping.
    ASSERT_TRUE(held.waitForRequests(1, RawClient::kPatience));
    held.stop();
    EXPECT_FALSE(held.running());
    client.receiveUntilClosed();
    EXPECT_TRUE(client.closed());

    VirtualModule outside(ModuleOptions{"192.168.1.21", 0, 1});
    // A non-loopback address is refused at start, not at construction.
    EXPECT_THROW(outside.start(), std::invalid_argument);
    // This one is refused as soon as it is constructed.
    EXPECT_THROW(VirtualModule(ModuleOptions{"127.0.0.2", 0, 9}), std::invalid_argument);
}

TEST(VirtualModuleLifecycle, RestartListensOnTheSamePortAndKeepsItsMemory) {
    VirtualModule module(ModuleOptions{tessaly::testing::usableLoopbackAddress(), 0, 1});
    module.start();
    const std::uint16_t port = module.port();
    module.writeMemory(0, 5, 0x10, ByteVec{0x42});
    module.stop();
    module.start();
    // The port of a restarted module is the same as before the stop.
    EXPECT_EQ(module.port(), port);
    RawClient client(module.address(), port);
    ByteVec read = requestFrame(0, 0x01, 0, subHeader(5, 0x10, 1));
    client.send(read);
    // 20 bytes are the 19-byte echo plus the one byte written before the restart.
    EXPECT_EQ(client.receive(20), concat(read, {0x42}));
}

TEST(VirtualModuleSet, RunsModulesOnConsecutiveLoopbackAddresses) {
    // A set needs consecutive loopback addresses, and some hosts route only 127.0.0.1.
    if (!tessaly::testing::loopbackAddressUsable("127.0.0.3"))
        GTEST_SKIP() << "127.0.0.3 cannot be bound here (only 127.0.0.1 is routed): the set needs consecutive addresses";
    VirtualModuleSet set(ModuleSetOptions{2, 3, "127.0.0.2", 0});
    set.start();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].address(), "127.0.0.2");
    EXPECT_EQ(set[1].address(), "127.0.0.3");
    for (std::size_t i = 0; i < set.size(); ++i) {
        EXPECT_EQ(set[i].unitCount(), 3);
        RawClient client(set[i].address(), set[i].port());
        client.send(requestFrame(2, 0x15));
        // With three units per module, device 2 is accepted here, unlike in the fixture.
        EXPECT_EQ(client.receive(10), acceptedReply(2, 0x15));
    }
    // Each module keeps its own log, so set[0] records only its own request.
    EXPECT_EQ(set[0].requests().size(), 1u);
}

TEST(LoopbackAddresses, StepsWithinLoopbackOnly) {
    EXPECT_EQ(loopbackAddressAfter("127.0.0.2", 0), "127.0.0.2");
    // Stepping carries into the next octet.
    EXPECT_EQ(loopbackAddressAfter("127.0.0.255", 1), "127.0.1.0");
    EXPECT_EQ(loopbackAddressAfter("127.255.255.254", 1), "127.255.255.255");
    EXPECT_EQ(loopbackAddressAfter("127.255.255.255", 1), std::nullopt);
    EXPECT_EQ(loopbackAddressAfter("192.168.1.21", 0), std::nullopt);
    EXPECT_EQ(loopbackAddressAfter("not an address", 0), std::nullopt);
    // Three modules from .254 would need an address past .255, so the set refuses at construction.
    EXPECT_THROW(VirtualModuleSet(ModuleSetOptions{3, 1, "127.255.255.254", 0}), std::invalid_argument);
}

}  // namespace
}  // namespace tessaly::sim
