/*
 * Checks ByteReader on fixed byte arrays: multi-byte integers are read little-endian, reading past
 * the end sets Short, and fail() sets Malformed. After either failure every later read returns
 * nullopt.
 */
#include <gtest/gtest.h>

#include <array>

#include "common/byte_reader.h"

namespace tessaly {
namespace {

TEST(ByteReader, ReadsLittleEndianAndTellsShortFromMalformed) {
    const std::array<Byte, 7> in{0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 'A'};
    ByteReader r(in);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0x12345678u);
    EXPECT_EQ(r.u16(), std::nullopt);  // only one byte left
    EXPECT_EQ(r.status(), ReadStatus::Short);
    EXPECT_EQ(r.u8(), std::nullopt);   // sticky: nothing more is read after a failure

    ByteReader m(in);
    m.fail();
    EXPECT_EQ(m.status(), ReadStatus::Malformed);
    EXPECT_EQ(m.u8(), std::nullopt);
}

TEST(ByteReader, TextStopsAtNulOrFieldEndAndNeverPastInput) {
    const std::array<Byte, 6> in{'a', 'b', 0, 'z', 'c', 'd'};
    ByteReader r(in);
    // The whole four-byte field is consumed even though the text stops at the NUL, so the next
    // read begins at 'c'.
    EXPECT_EQ(r.text(4), "ab");
    EXPECT_EQ(r.text(2), "cd");
    EXPECT_EQ(r.text(1), std::nullopt);
    EXPECT_EQ(r.status(), ReadStatus::Short);
}

}  // namespace
}  // namespace tessaly
