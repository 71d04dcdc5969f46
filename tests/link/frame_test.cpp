/*
 * Checks the frame builder and the reply judge against fixed byte sequences. Build_Packet writes a
 * 10-byte header (0xAA 0xFF, two bytes that differ between the worked frames, device, code, the
 * 16-bit little-endian length, the parameter and a checksum), then copies the payload and returns
 * the byte count, or 0 when the frame cannot be built. buildSubHeader fills a 9-byte block header
 * that can serve as that payload. judgeReply turns a 10-byte reply into a result, an accepted flag
 * and a 16-bit value.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace tessaly {
namespace {

using ByteVec = std::vector<Byte>;

// One expected frame: payloadLength goes into the length field and feeds the checksum, while
// payload is what gets copied after the header.
struct WorkedFrame {
    const char* name;
    Byte code;
    Byte device;
    Byte parameter;
    std::size_t payloadLength;
    ByteVec payload;  // what the builder copies (may be a prefix)
    ByteVec expected;
};

class WorkedFrames : public ::testing::TestWithParam<WorkedFrame> {};

TEST_P(WorkedFrames, AreBuiltByteForByte) {
    const WorkedFrame& w = GetParam();
    std::array<Byte, 64> out{};
    // Only the n bytes the builder reports are compared; the rest of the 64-byte buffer is
    // ignored.
    const std::size_t n = Build_Packet(out, w.code, w.device, w.parameter, w.payloadLength, w.payload);
    EXPECT_EQ(ByteVec(out.begin(), out.begin() + static_cast<long>(n)), w.expected);
}

// The file name is sent with its terminating zero, so the 17 characters of "_G_L_O_B_A_L_.sys"
// give the length 18 (0x12).
ByteVec nameWithZero(const std::string& s) {
    ByteVec v(s.begin(), s.end());
    v.push_back(0);
    return v;
}

ByteVec concat(ByteVec a, const ByteVec& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The checksums follow the step rule: length 0 gives ~0xA7 = 0x58, length 9 gives ~(0x09 + 0xA7) =
// ~0xB0 = 0x4F, and length 0x12 gives ~(0x12 + 0xA7) = ~0xB9 = 0x46.
INSTANTIATE_TEST_SUITE_P(
    Link, WorkedFrames,
    ::testing::Values(
        WorkedFrame{"store_to_controller", 0x15, 0xF1, 0, 0, {}, {0xAA, 0xFF, 0x0E, 0xEA, 0xF1, 0x15, 0x00, 0x00, 0x00, 0x58}},
        WorkedFrame{"block_read_28_bytes",
                    0x01,
                    0xF1,
                    0,
                    9,
                    {0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00, 0x00, 0x00},
                    {0xAA, 0xFF, 0x0E, 0xFE, 0xF1, 0x01, 0x09, 0x00, 0x00, 0x4F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x00,
                     0x00, 0x00}},
        WorkedFrame{"file_read_system_file",
                    0x11,
                    0x00,
                    0,
                    18,
                    nameWithZero("_G_L_O_B_A_L_.sys"),
                    concat({0xAA, 0xFF, 0xFF, 0xEE, 0x00, 0x11, 0x12, 0x00, 0x00, 0x46}, nameWithZero("_G_L_O_B_A_L_.sys"))}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(FrameChecksum, DependsOnlyOnLengthAndParameter) {
    for (int code : {0x00, 0x0B, 0x15, 0xFF}) {
        for (int device : {0x00, 0x07, 0x88, 0xF1, 0xFF}) {
            std::array<Byte, 10> out{};
            ASSERT_EQ(Build_Packet(out, static_cast<Byte>(code), static_cast<Byte>(device), 0, 0, {}), 10u);
            EXPECT_EQ(out[9], 0x58) << "code " << code << " device " << device;
        }
    }
    // Step rule: complement of (length low + length high + parameter + 0xA7).
    std::array<Byte, 10> out{};
    // A length of 0x1409 with no payload still fits the 10-byte buffer, because only the copied
    // bytes need room.
    Build_Packet(out, 0x01, 0x03, 2, 0x1409, {});
    EXPECT_EQ(out[9], static_cast<Byte>(~(0x09 + 0x14 + 2 + 0xA7)));
}

TEST(FrameBuild, LengthFieldStatesFullPayloadWhileOnlyThePrefixIsCopied) {
    std::array<Byte, 32> out{};
    std::array<Byte, 9> sub{};
    // Here the first byte is 0x85, that is 5 with the top bit set, followed by the address
    // 0x00010200 and the length 5120 = 0x1400, each written little-endian.
    buildSubHeader(sub, true, 5, 0x00010200, 5120);
    EXPECT_EQ(ByteVec(sub.begin(), sub.end()), (ByteVec{0x85, 0x00, 0x02, 0x01, 0x00, 0x00, 0x14, 0x00, 0x00}));
    // The length field claims 9 + 5120 bytes, but only the 9 sub-header bytes are copied, so 10 +
    // 9 = 19 bytes are written.
    EXPECT_EQ(Build_Packet(out, 0x01, 0, 1, 9 + 5120, sub), 19u);
    EXPECT_EQ(le16(out, 6), 9 + 5120);
    EXPECT_EQ(out[8], 1);
}

TEST(FrameBuild, RefusesWhatDoesNotFit) {
    std::array<Byte, 12> small{};
    const std::array<Byte, 3> payload{1, 2, 3};
    // The header plus three payload bytes needs 13 bytes, one more than this buffer holds.
    EXPECT_EQ(Build_Packet(small, 0x0A, 0, 0, 3, payload), 0u);
    std::array<Byte, 16> out{};
    EXPECT_EQ(Build_Packet(out, 0x0A, 0, 0, 0x10000, {}), 0u);  // more than the length field states
    EXPECT_EQ(Build_Packet(out, 0x0A, 0, 0, 2, payload), 0u);    // payload longer than the length
}

struct JudgeCase {
    const char* name;
    std::array<Byte, 10> reply;
    int result;
    bool accepted;
    std::uint16_t value;
};

class ReplyJudging : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(ReplyJudging, FollowsTheAcceptanceRule) {
    const JudgeCase& c = GetParam();
    const ReplyJudgement j = judgeReply(c.reply);
    EXPECT_EQ(j.result, c.result);
    EXPECT_EQ(j.accepted, c.accepted);
    EXPECT_EQ(j.value, c.value);
}

// A reply is accepted when it starts with 0x5A 0xA5 and byte 4 is 0xFE; the result is then 1 and
// the value is bytes 6 and 7 little-endian. Otherwise the value stays 0 and the result is the
// status byte read as signed (0x85 gives -123), -2 for the marks 0x5A 0xA4, and 0 for an all-zero
// reply.
INSTANTIATE_TEST_SUITE_P(
    Link, ReplyJudging,
    ::testing::Values(
        JudgeCase{"accepted_with_value", {0x5A, 0xA5, 1, 2, 0xFE, 3, 0x34, 0x12, 9, 9}, 1, true, 0x1234},
        JudgeCase{"ignored_bytes_do_not_matter", {0x5A, 0xA5, 0xFF, 0xFF, 0xFE, 0xFF, 4, 0, 0xFF, 0xFF}, 1, true, 4},
        // Status 0x01 is no acceptance, yet its signed status equals the acceptance result.
        JudgeCase{"status_one_looks_like_success", {0x5A, 0xA5, 0, 0, 0x01, 0, 0x34, 0x12, 0, 0}, 1, false, 0},
        JudgeCase{"refused_negative_status", {0x5A, 0xA5, 0, 0, 0x85, 0, 0, 0, 0, 0}, -123, false, 0},
        JudgeCase{"wrong_marks", {0x5A, 0xA4, 0, 0, 0xFE, 0, 0, 0, 0, 0}, -2, false, 0},
        JudgeCase{"nothing_arrived", {}, 0, false, 0},
        // Only three bytes arrived: the rest stays 0 and the reply is judged on that.
        JudgeCase{"short_reply", {0x5A, 0xA5, 0x11, 0, 0, 0, 0, 0, 0, 0}, 0, false, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
