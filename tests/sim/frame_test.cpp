// Cutting requests out of the byte stream and the answers of the module model, without sockets.

#include "sim/frame.h"

#include <gtest/gtest.h>

#include "sim/module_model.h"
#include "sim/raw_client.h"

namespace tessaly::sim {
namespace {

using testing::ByteVec;
using testing::concat;
using testing::requestFrame;
using testing::subHeader;

// The three frames every implementation of the protocol must agree on.
const ByteVec kCommand15{0xAA, 0xFF, 0x0E, 0xEA, 0xF1, 0x15, 0x00, 0x00, 0x00, 0x58};
// The byte after the command, 0x09, matches the nine payload bytes. They read as a sub-header of
// area 0, address 0 and a little-endian length of 0x1C, which is 28.
const ByteVec kBlockRead28 = concat({0xAA, 0xFF, 0x0E, 0xFE, 0xF1, 0x01, 0x09, 0x00, 0x00, 0x4F},
                                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00});
// A 0x11 request to device 0 that names the system file. Its 17 characters plus the terminating
// zero give the 18 payload bytes that the length byte 0x12 announces.
ByteVec fileRead() {
    const std::string name = "_G_L_O_B_A_L_.sys";
    ByteVec f{0xAA, 0xFF, 0xFF, 0xEE, 0x00, 0x11, 0x12, 0x00, 0x00, 0x46};
    f.insert(f.end(), name.begin(), name.end());
    f.push_back(0);
    return f;
}

// Takes frames until next() returns empty. A frame that is still incomplete stays inside the
// parser until a later feed completes it.
std::vector<ParsedFrame> parseAll(RequestParser& parser) {
    std::vector<ParsedFrame> frames;
    while (auto f = parser.next()) frames.push_back(*f);
    return frames;
}

// Holds what the parser must report for one frame: its device, its command and its payload size.
struct WorkedFrame {
    ByteVec bytes;
    Byte device, command;
    std::size_t payload;
};

TEST(RequestParser, TakesTheWorkedFramesAndTheTestBuilderAgrees) {
    // Each frame goes to a fresh parser, so one case cannot leave bytes behind for the next.
    const WorkedFrame cases[] = {{kCommand15, 0xF1, 0x15, 0}, {kBlockRead28, 0xF1, 0x01, 9}, {fileRead(), 0x00, 0x11, 18}};
    for (const auto& c : cases) {
        RequestParser parser;
        parser.feed(c.bytes);
        auto frames = parseAll(parser);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(frames[0].ok());
        EXPECT_EQ(frames[0].request.device(), c.device);
        EXPECT_EQ(frames[0].request.command(), c.command);
        EXPECT_EQ(frames[0].request.payload.size(), c.payload);
        EXPECT_EQ(requestChecksum(c.bytes), c.bytes[kReqChecksum]);
        ByteVec payload(c.bytes.begin() + kRequestHeaderSize, c.bytes.end());
        // The test builder with parameter 0 must rebuild each frame byte for byte, checksum
        // included, so builder and parser agree on the layout.
        EXPECT_EQ(requestFrame(c.device, c.command, 0, payload), c.bytes);
        EXPECT_EQ(parser.skippedBytes(), 0u);
    }
}

// The file read is 10 + 18 = 28 bytes and the whole stream is 38. A frame must appear exactly
// after byte 27 and after byte 37, and no earlier.
TEST(RequestParser, WaitsForTheWholeFrameWhenFedByteByByte) {
    const ByteVec stream = concat(fileRead(), kCommand15);
    RequestParser parser;
    std::vector<ParsedFrame> frames;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        parser.feed(ConstBytes(&stream[i], 1));
        auto got = parseAll(parser);
        if (i + 1 == fileRead().size() || i + 1 == stream.size()) {
            EXPECT_EQ(got.size(), 1u) << "after byte " << i;
        } else {
            EXPECT_TRUE(got.empty()) << "after byte " << i;
        }
        frames.insert(frames.end(), got.begin(), got.end());
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].request.command(), 0x11);
    EXPECT_EQ(frames[1].request.command(), 0x15);
}

TEST(RequestParser, SkipsGarbageToTheNextSyncPair) {
    // A lone 0xAA at the end of a piece may begin a frame and must be kept.
    RequestParser parser;
    // The bytes 00 13 FF are garbage. The trailing 0xAA is kept, and the next feed supplies
    // kCommand15 without its first byte.
    parser.feed(ByteVec{0x00, 0x13, 0xFF, 0xAA});
    EXPECT_FALSE(parser.next());
    parser.feed(ConstBytes(kCommand15).subspan(1));
    auto frames = parseAll(parser);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].ok());
    // Only the three leading garbage bytes count as skipped. The kept 0xAA is not counted.
    EXPECT_EQ(parser.skippedBytes(), 3u);
}

TEST(RequestParser, ReportsABadHeaderOnceAndFindsTheNextFrame) {
    struct Case {
        const char* what;
        std::size_t offset;
        Byte status;
    };
    const Case cases[] = {{"device complement", kReqNotDevice, kStatusBadHeader},
                          {"command complement", kReqNotCommand, kStatusBadHeader},
                          {"checksum", kReqChecksum, kStatusBadChecksum},
                          {"length", kReqLength, kStatusBadChecksum},
                          {"parameter", kReqParameter, kStatusBadChecksum}};
    for (const auto& c : cases) {
        ByteVec bad = kBlockRead28;
        // Flipping the lowest bit changes exactly one field by one, so each case breaks one check
        // only.
        bad[c.offset] ^= 0x01;
        RequestParser parser;
        parser.feed(concat(bad, kCommand15));
        auto frames = parseAll(parser);
        ASSERT_EQ(frames.size(), 2u) << c.what;
        EXPECT_EQ(frames[0].status, c.status) << c.what;
        EXPECT_TRUE(frames[1].ok()) << c.what;
        EXPECT_EQ(frames[1].request.command(), 0x15) << c.what;
        // All but two of the corrupted frame's 19 bytes count as skipped, and the next frame is
        // still found whole.
        EXPECT_EQ(parser.skippedBytes(), bad.size() - 2) << c.what;
    }
}

// --- The model's answers ---------------------------------------------------------------------

Request requestOf(const ByteVec& frame) {
    // On a parse failure the test is marked failed, and a default Request comes back so the
    // calling test can go on.
    RequestParser parser;
    parser.feed(frame);
    auto f = parser.next();
    EXPECT_TRUE(f && f->ok());
    return f ? f->request : Request{};
}

TEST(ModuleModel, RefusesWhatNoBoardOfItCanDo) {
    struct Case {
        const char* what;
        ByteVec frame;
        Byte status;
    };
    // The model has two units, so unit 2 is out of range. The sub-header 0x85 writes area 5 with
    // data after the sub-header, while 5 reads area 5. The address 0xFFFFFFF0 plus 0x20 bytes runs
    // past 2^32.
    const Case cases[] = {
        {"unit beyond the unit count", requestFrame(2, 0x15), kStatusNoSuchDevice},
        {"unit position 15 absent", requestFrame(15, 0x01, 0, subHeader(5, 0, 4)), kStatusNoSuchDevice},
        {"unassigned device byte", requestFrame(0x30, 0x15), kStatusNoSuchDevice},
        {"block read from the version board", requestFrame(0x88, 0x01, 0, subHeader(0, 0, 4)), kStatusNoSuchDevice},
        {"command outside the command set", requestFrame(0xF1, 0x33), kStatusUnknownCommand},
        {"sub-header cut short", requestFrame(0, 0x01, 0, ByteVec{0x85, 0, 0}), kStatusBadPayload},
        {"write shorter than it announces", requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0, 4), {1, 2, 3})),
         kStatusBadPayload},
        {"write longer than it announces", requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0, 1), {1, 2})),
         kStatusBadPayload},
        {"read past the address space", requestFrame(0, 0x01, 0, subHeader(5, 0xFFFFFFF0u, 0x20)), kStatusBadPayload},
        {"read longer than any block", requestFrame(0, 0x01, 0, subHeader(5, 0, 0x7FFFFFFF)), kStatusBadPayload},
        {"status block write", requestFrame(0xF1, 0x00, 0, subHeader(0x80, 0, 4)), kStatusBadPayload},
    };
    for (const auto& c : cases) {
        // A fresh model for each case means no refusal depends on state left by an earlier case.
        ModuleModel model(2);
        Answer a = model.answer(requestOf(c.frame));
        EXPECT_TRUE(a.replies) << c.what;
        EXPECT_EQ(a.status, c.status) << c.what;
        ASSERT_EQ(a.bytes.size(), kReplyFrameSize) << c.what;
        EXPECT_EQ(a.bytes[kReplyStatus], c.status) << c.what;
    }
}

TEST(ModuleModel, RefusedWriteLeavesMemoryUntouched) {
    ModuleModel model(1);
    // The write announces 4 bytes but carries only 3. The whole write is refused, so not even the
    // first three bytes land.
    model.answer(requestOf(requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0x10, 4), {1, 2, 3}))));
    EXPECT_EQ(model.board(0).memory.read(5, 0x10, 4), (ByteVec{0, 0, 0, 0}));
}

TEST(ModuleModel, KeepsMemoryAreasApartByBoardAndDeviceId) {
    ModuleModel model(2);
    // Bytes 7 and 8 written to area 5 of unit 0 must show only there. Another area, another unit
    // and the controller all still read zeros.
    model.answer(requestOf(requestFrame(0, 0x01, 0, concat(subHeader(0x85, 0x100, 2), {7, 8}))));
    EXPECT_EQ(model.board(0).memory.read(5, 0x100, 2), (ByteVec{7, 8}));
    EXPECT_EQ(model.board(0).memory.read(16, 0x100, 2), (ByteVec{0, 0}));
    EXPECT_EQ(model.board(1).memory.read(5, 0x100, 2), (ByteVec{0, 0}));
    EXPECT_EQ(model.board(kController).memory.read(5, 0x100, 2), (ByteVec{0, 0}));
}

TEST(SparseMemory, ReadsAcrossPagesWithUnwrittenBytesAsZero) {
    SparseMemory memory;
    // The five bytes run from two below 0x09100954 to two above it. The seven-byte read adds one
    // unwritten byte at each end.
    const std::uint32_t address = 0x09100954 - 2;
    ByteVec data{1, 2, 3, 4, 5};
    memory.write(0, address, data);
    // This writes the very last address, so a two-byte read from 0xFFFFFFFE ends exactly at
    // 0xFFFFFFFF.
    memory.write(0, 0xFFFFFFFFu, ByteVec{9});
    EXPECT_EQ(memory.read(0, address - 1, 7), (ByteVec{0, 1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(memory.read(0, 0xFFFFFFFEu, 2), (ByteVec{0, 9}));
    // Two bytes from 0xFFFFFFFF would pass 2^32, so the range does not fit.
    EXPECT_FALSE(SparseMemory::fits(0xFFFFFFFFu, 2));
}

}  // namespace
}  // namespace tessaly::sim
