/*
 * Tests how a layout image becomes a fixed-size record and how a record is read back. A record has
 * a 92-byte header holding the size, a mark, a checksum, a 60-byte name, the save time and date,
 * and two block lengths. The image follows as one 5816-byte header block and four 476-byte window
 * blocks. Records are built with a FixedClock so the time fields are known, and the checksum is
 * recomputed here independently. They are then damaged, verified, summarised, or merged over
 * another image. Pattern images have no zero bytes, so zeros written by the builder stand out.
 */
#include "transfer/layout_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "support/case_name.h"

namespace tessaly {
namespace {

using tessaly::testing::CaseName;

using namespace std::chrono;

// Always returns the instant it was constructed with, so every record built in a test carries a
// known save time.
class FixedClock : public Clock {
  public:
    explicit FixedClock(system_clock::time_point t) : t_(t) {}
    system_clock::time_point now() const override { return t_; }

  private:
    system_clock::time_point t_;
};

// Builds a UTC instant from calendar fields to whole seconds; sub-second parts are added by
// callers where needed.
system_clock::time_point utc(int y, unsigned m, unsigned d, int hh, int mm, int ss) {
    return sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm} + seconds{ss};
}

// The checksum written out longhand: the 32-bit little-endian words from offset 8, summed
// modulo 2^32 and inverted; a last partial word is completed with zeros.
std::uint32_t expectedChecksum(const std::vector<Byte>& b) {
    // The sum is kept in 64 bits and cut to 32 at the end, which equals modulo-2^32 addition.
    // Starting at offset 8 leaves out the size, mark and checksum fields.
    std::uint64_t sum = 0;
    for (std::size_t off = 8; off < b.size(); off += 4) {
        std::uint32_t w = 0;
        // A full 7812-byte record has (7812 − 8) / 4 = 1951 whole words. Only a cut length, such
        // as 7811, leaves a partial word, whose missing high bytes count as zero.
        for (std::size_t i = 0; i < 4 && off + i < b.size(); ++i) w |= std::uint32_t{b[off + i]} << (8 * i);
        sum += w;
    }
    return ~static_cast<std::uint32_t>(sum);
}

// Reads the little-endian 32-bit value at off.
std::uint32_t u32At(const std::vector<Byte>& b, std::size_t off) {
    return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 | std::uint32_t{b[off + 2]} << 16 |
           std::uint32_t{b[off + 3]} << 24;
}

void putU32(std::vector<Byte>& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<Byte>(v >> (8 * i));
}
void putU16(std::vector<Byte>& b, std::size_t off, std::uint16_t v) {
    b[off] = static_cast<Byte>(v);
    b[off + 1] = static_cast<Byte>(v >> 8);
}
// Recomputes and stores the checksum, so a record edited on purpose verifies again.
void seal(std::vector<Byte>& b) {
    putU32(b, 4, expectedChecksum(b));
}

// An image in which every byte tells where it is (never zero), so misplaced copies show.
LayoutImageBytes patternImage(Byte salt) {
    // Each byte is 1 + (i × 7 + salt) % 251, which lies in 1..251. A zero in a built or merged
    // image can therefore only come from the code under test.
    LayoutImageBytes image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<Byte>(1 + (i * 7 + salt) % 251);
    return image;
}

RecordName nameOf(const char* text) {
    // Dereferences without checking, so only names that CheckRecordName accepts may be passed.
    return *CheckRecordName(text).name;
}

std::vector<Byte> build(const LayoutImageBytes& image, int windows, const char* name = "News.pt1",
                        system_clock::time_point t = utc(2026, 12, 12, 20, 44, 13)) {
    // Copies the record into a vector so tests can index, resize and damage it.
    const LayoutRecord r = BuildLayoutRecord(image, windows, nameOf(name), FixedClock(t));
    return {r.begin(), r.end()};
}

// ---- Building ----

TEST(BuildLayoutRecord, WritesTheHeaderBytes) {
    const std::vector<Byte> r = build(patternImage(3), 4, "News.pt1");
    // 92 header bytes + 5816 + 4 × 476 = 7812.
    ASSERT_EQ(r.size(), 7812u);
    const std::vector<Byte> head(r.begin(), r.begin() + 4);
    // Bytes 0..1 hold the length 7812 (0x1E84, little-endian) and bytes 2..3 hold the mark 0xE17B.
    EXPECT_EQ(head, (std::vector<Byte>{0x84, 0x1E, 0x7B, 0xE1}));
    // The name field runs from offset 8 for 60 bytes and is zero after the text.
    const std::vector<Byte> name(r.begin() + 8, r.begin() + 68);
    std::vector<Byte> expectedName(60, 0);
    const char* text = "News.pt1";
    for (std::size_t i = 0; text[i] != 0; ++i) expectedName[i] = static_cast<Byte>(text[i]);
    EXPECT_EQ(name, expectedName);
    // Zero fields at 68..75 and 84..87; block lengths 5816 (0x16B8) and 476 (0x01DC).
    EXPECT_EQ(std::vector<Byte>(r.begin() + 68, r.begin() + 76), std::vector<Byte>(8, 0));
    EXPECT_EQ(std::vector<Byte>(r.begin() + 84, r.begin() + 92),
              (std::vector<Byte>{0, 0, 0, 0, 0xB8, 0x16, 0xDC, 0x01}));
    // 20:44:13 = 74653 s; 2026 × 365 + 12 × 30 + 12 = 739862.
    EXPECT_EQ(u32At(r, 76), 74653u);
    EXPECT_EQ(u32At(r, 80), 739862u);
    EXPECT_EQ(u32At(r, 4), expectedChecksum(r));
}

struct SaveTimeCase {
    system_clock::time_point when;
    std::uint32_t timeOfDay;
    std::uint32_t date;
};

class BuildLayoutRecordTime : public ::testing::TestWithParam<SaveTimeCase> {};

// The time field counts seconds since UTC midnight. As each row's sums show, the date field is
// year × 365 + month × 30 + day, so a day past the end of one month can equal an early day of the
// next.
TEST_P(BuildLayoutRecordTime, StoresUtcSecondAndDateRule) {
    const std::vector<Byte> r = build(patternImage(0), 1, "x", GetParam().when);
    EXPECT_EQ(u32At(r, 76), GetParam().timeOfDay);
    EXPECT_EQ(u32At(r, 80), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, BuildLayoutRecordTime,
    ::testing::Values(SaveTimeCase{utc(2026, 1, 31, 0, 0, 0), 0, 2026 * 365 + 30 + 31},
                      // 1 February gives the same date value as 31 January.
                      SaveTimeCase{utc(2026, 2, 1, 23, 59, 59), 86399, 2026 * 365 + 60 + 1},
                      SaveTimeCase{utc(2000, 12, 31, 12, 0, 1), 43201, 2000 * 365 + 360 + 31},
                      // Fractions of a second are dropped, not rounded.
                      SaveTimeCase{utc(2024, 2, 29, 1, 2, 3) + milliseconds{999}, 3723,
                                   2024 * 365 + 60 + 29}),
    [](const auto& c) { return std::to_string(c.index); });

TEST(BuildLayoutRecord, FillsOnlyTheUsedWindowBlocks) {
    const LayoutImageBytes image = patternImage(9);
    // Zero to four used windows: the header block is always copied, window block k only when k <
    // windows, and the other blocks are zero.
    for (int windows = 0; windows <= 4; ++windows) {
        SCOPED_TRACE(windows);
        const std::vector<Byte> r = build(image, windows);
        // The image's first 5816 bytes follow directly after the 92-byte header.
        EXPECT_TRUE(std::equal(image.begin(), image.begin() + 5816, r.begin() + 92));
        for (std::size_t k = 0; k < 4; ++k) {
            // Window block k sits at 92 + 5816 + 476k = 5908 + 476k in the record and at 5816 +
            // 476k in the image.
            const auto block = r.begin() + static_cast<std::ptrdiff_t>(5908 + 476 * k);
            const auto source = image.begin() + static_cast<std::ptrdiff_t>(5816 + 476 * k);
            if (static_cast<int>(k) < windows)
                EXPECT_TRUE(std::equal(source, source + 476, block)) << "slot " << k;
            else
                EXPECT_TRUE(std::all_of(block, block + 476, [](Byte b) { return b == 0; })) << "slot " << k;
        }
        // The checksum matches for every window count, zero blocks included.
        EXPECT_EQ(u32At(r, 4), expectedChecksum(r));
    }
}

TEST(BuildLayoutRecord, NameFillsItsFieldUpToTheLastByte) {
    // 59 characters fill bytes 8..66, and the field's last byte, 67, stays zero. Byte 68, the
    // first zero field, is left alone.
    const std::string name(59, 'N');
    const std::vector<Byte> r = build(patternImage(1), 2, name.c_str());
    EXPECT_TRUE(std::all_of(r.begin() + 8, r.begin() + 67, [](Byte b) { return b == 'N'; }));
    EXPECT_EQ(r[67], 0);
    EXPECT_EQ(r[68], 0);
}

// ---- Verification ----

struct DamageCase {
    const char* what;
    // Takes the built record by value and returns the damaged copy.
    std::vector<Byte> (*damage)(std::vector<Byte>);
    RecordVerdict verdict;
};

// Two windows, so window blocks 2 and 3 of this record are all zeros.
std::vector<Byte> twoWindowRecord() {
    return build(patternImage(5), 2);
}

class VerifyLayoutRecordDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(VerifyLayoutRecordDamage, JudgesTheBytesRead) {
    EXPECT_EQ(VerifyLayoutRecord(GetParam().damage(twoWindowRecord())), GetParam().verdict)
        << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Records, VerifyLayoutRecordDamage,
    ::testing::Values(DamageCase{"as built", [](std::vector<Byte> r) { return r; }, RecordVerdict::Valid},
                      DamageCase{"wrong mark",
                                 [](std::vector<Byte> r) {
                                     // Bytes 2..3 lie before offset 8, outside the summed words,
                                     // so the checksum still matches.
                                     putU16(r, 2, 0x1234);
                                     return r;
                                 },
                                 RecordVerdict::Valid},
                      DamageCase{"wrong size field",
                                 [](std::vector<Byte> r) {
                                     // The size field is also outside the sum. These rows show the
                                     // verdict does not depend on either field.
                                     putU16(r, 0, 100);
                                     return r;
                                 },
                                 RecordVerdict::Valid},
                      DamageCase{"one byte changed in a window block",
                                 [](std::vector<Byte> r) {
                                     // Offset 6000 falls in window block 0 (5908..6383), which the
                                     // checksum covers.
                                     r[6000] ^= 0x10;
                                     return r;
                                 },
                                 RecordVerdict::BadChecksum},
                      DamageCase{"checksum changed",
                                 [](std::vector<Byte> r) {
                                     r[4] ^= 1;
                                     return r;
                                 },
                                 RecordVerdict::BadChecksum},
                      DamageCase{"last byte missing",
                                 [](std::vector<Byte> r) {
                                     // 7811 bytes while the header promises four full blocks: the
                                     // record is Cut, which is judged ahead of the checksum.
                                     r.pop_back();
                                     return r;
                                 },
                                 RecordVerdict::Cut},
                      // The unused window blocks are zeros: cutting them off keeps the checksum, but not
                      // the blocks the header promises.
                      DamageCase{"zero window blocks cut off",
                                 [](std::vector<Byte> r) {
                                     // Keeps the header block and the two used window blocks,
                                     // dropping only zero bytes.
                                     r.resize(92 + 5816 + 2 * 476);
                                     return r;
                                 },
                                 RecordVerdict::Cut},
                      DamageCase{"header only",
                                 [](std::vector<Byte> r) {
                                     // Exactly the 92-byte header: complete, but promising blocks
                                     // that are absent.
                                     r.resize(92);
                                     return r;
                                 },
                                 RecordVerdict::Cut},
                      DamageCase{"header cut",
                                 [](std::vector<Byte> r) {
                                     // One byte short of a header, so the record is TooShort
                                     // rather than Cut.
                                     r.resize(91);
                                     return r;
                                 },
                                 RecordVerdict::TooShort},
                      DamageCase{"nothing read", [](std::vector<Byte>) { return std::vector<Byte>{}; },
                                 RecordVerdict::TooShort}),
    [](const auto& c) { return CaseName(c); });

TEST(VerifyLayoutRecord, ResealedMarkAndSizeChangesStayValid) {
    // The rows above change the mark or size without resealing: a changed word at offset 0..3
    // lies before the summed words, so the stored checksum still matches.
    std::vector<Byte> r = twoWindowRecord();
    // Clears the mark, then reseals; the record still verifies as Valid.
    putU16(r, 2, 0);
    seal(r);
    EXPECT_EQ(VerifyLayoutRecord(r), RecordVerdict::Valid);
}

TEST(VerifyLayoutRecord, CutRecordOfZeroTailStillSumsRight) {
    // The fixture behind the "zero window blocks cut off" row: the checksum alone would pass it.
    std::vector<Byte> r = twoWindowRecord();
    // 92 + 5816 + 2 × 476 = 6860 bytes, whose summed words equal those of the full record.
    r.resize(92 + 5816 + 2 * 476);
    EXPECT_EQ(u32At(r, 4), expectedChecksum(r));
}

// ---- Merging ----

// A record written with other block lengths: the header block and each window block of
// `image` cut (or padded with 0xA5) to the stated lengths, placed one after the other.
std::vector<Byte> recordWithLengths(const LayoutImageBytes& image, std::uint16_t headerLength,
                                    std::uint16_t windowLength) {
    // Filled with 0xA5 so that bytes not copied from the image can be told apart from image bytes
    // and from zeros.
    std::vector<Byte> r(92 + headerLength + 4u * windowLength, 0xA5);
    // Only the size, the mark and the two lengths are set in the header; merging needs no name or
    // time.
    std::fill(r.begin(), r.begin() + 92, Byte{0});
    putU16(r, 0, static_cast<std::uint16_t>(r.size()));
    putU16(r, 2, 0xE17B);
    putU16(r, 88, headerLength);
    putU16(r, 90, windowLength);
    // At most 5816 image bytes exist for the header block, so a longer stated block keeps 0xA5 in
    // its tail.
    std::copy_n(image.begin(), std::min<std::size_t>(headerLength, 5816), r.begin() + 92);
    // Block k starts at 92 + headerLength + windowLength × k, and only the first 476 bytes of a
    // longer block come from the image.
    for (std::size_t k = 0; k < 4; ++k)
        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(5816 + 476 * k),
                    std::min<std::size_t>(windowLength, 476),
                    r.begin() + static_cast<std::ptrdiff_t>(92 + headerLength + windowLength * k));
    // Resealed so that the odd lengths, not the checksum, are what the merge is tested on.
    seal(r);
    return r;
}

struct MergeCase {
    std::uint16_t headerLength;
    std::uint16_t windowLength;
};

class MergeRecordLengths : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRecordLengths, TakesWhatTheRecordHoldsAndKeepsTheRest) {
    const auto [headerLength, windowLength] = GetParam();
    const LayoutImageBytes stored = patternImage(17);
    const LayoutImageBytes current = patternImage(101);
    const MergeResult merged = MergeRecord(recordWithLengths(stored, headerLength, windowLength), current);
    ASSERT_EQ(merged.verdict, RecordVerdict::Valid);
    ASSERT_TRUE(merged.image.has_value());
    const LayoutImageBytes& image = *merged.image;
    // For each block the merge takes min(stated length, image block size) bytes from the record
    // and keeps the current image's bytes after that. With 5000 and 400, header bytes 5000..5815
    // and window bytes 400..475 stay current.
    const std::size_t headerTaken = std::min<std::size_t>(headerLength, 5816);
    const std::size_t windowTaken = std::min<std::size_t>(windowLength, 476);
    for (std::size_t i = 0; i < 5816; ++i)
        ASSERT_EQ(image[i], i < headerTaken ? stored[i] : current[i]) << "header byte " << i;
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 476; ++i) {
            const std::size_t at = 5816 + 476 * k + i;
            ASSERT_EQ(image[at], i < windowTaken ? stored[at] : current[at]) << "slot " << k << " byte " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(Records, MergeRecordLengths,
                         ::testing::Values(MergeCase{5816, 476},  // the current form
                                           MergeCase{5000, 400},  // an older, shorter layout
                                           MergeCase{5816, 300},  // shorter window blocks only
                                           MergeCase{0, 0},       // only a header
                                           MergeCase{6000, 476},  // a newer module block: its tail is ignored
                                           MergeCase{5816, 500}),
                         [](const auto& c) { return std::to_string(c.index); });

// Blocks 2 and 3 of a two-window record are zeros, and merging copies them as zeros over the
// current image's bytes. That is image bytes 5816 + 2 × 476 = 6768 up to 7720, the image's end.
TEST(MergeRecord, UnusedWindowBlocksComeBackZero) {
    const LayoutImageBytes current = patternImage(50);
    const MergeResult merged = MergeRecord(build(patternImage(60), 2), current);
    ASSERT_TRUE(merged.image.has_value());
    for (std::size_t at = 5816 + 2 * 476; at < 7720; ++at) ASSERT_EQ((*merged.image)[at], 0) << at;
}

TEST(MergeRecord, RefusesDamagedRecordsWithTheirVerdict) {
    const LayoutImageBytes current = patternImage(1);
    std::vector<Byte> damaged = build(patternImage(2), 4);
    // Byte 100 lies in the header block, so only the checksum can reveal the change.
    damaged[100] ^= 1;
    const MergeResult bad = MergeRecord(damaged, current);
    EXPECT_EQ(bad.verdict, RecordVerdict::BadChecksum);
    EXPECT_FALSE(bad.image.has_value());

    // An older record cut short: its stated blocks reach past the bytes read.
    std::vector<Byte> cut = recordWithLengths(patternImage(2), 5000, 400);
    // One byte short of 92 + 5000 + 4 × 400 = 6692. A damaged record gives a verdict and no image.
    cut.resize(cut.size() - 1);
    const MergeResult shortRead = MergeRecord(cut, current);
    EXPECT_EQ(shortRead.verdict, RecordVerdict::Cut);
    EXPECT_FALSE(shortRead.image.has_value());
}

TEST(MergeRecord, ReadsBackWhatWasBuilt) {
    const LayoutImageBytes image = patternImage(77);
    // A full four-window record replaces every byte of the current image.
    const MergeResult merged = MergeRecord(build(image, 4), patternImage(3));
    ASSERT_TRUE(merged.image.has_value());
    EXPECT_EQ(*merged.image, image);
}

TEST(SummariseLayoutRecord, ReportsTheStoredFields) {
    // The name is passed as UTF-8. The summary reports the name's bytes as stored, where the é
    // became the single byte 0x82.
    const std::vector<Byte> r = build(patternImage(4), 3, "Caf\xC3\xA9.pt2");
    const RecordSummary s = SummariseLayoutRecord(r);
    EXPECT_EQ(s.bytesRead, 7812u);
    EXPECT_EQ(s.sizeField, 7812);
    EXPECT_EQ(s.mark, 0xE17B);
    EXPECT_EQ(s.storedChecksum, expectedChecksum(r));
    EXPECT_EQ(s.computedChecksum, expectedChecksum(r));
    EXPECT_EQ(s.oemName, "Caf\x82.pt2");
    EXPECT_EQ(s.saveTime, 74653u);
    EXPECT_EQ(s.saveDate, 739862u);
    EXPECT_EQ(s.headerBlockLength, 5816);
    EXPECT_EQ(s.windowBlockLength, 476);
    EXPECT_EQ(s.verdict, RecordVerdict::Valid);

    // 70 bytes do not reach the time field at 76, so it reads as 0, and a partial header is
    // TooShort.
    const RecordSummary cut = SummariseLayoutRecord(std::vector<Byte>(r.begin(), r.begin() + 70));
    EXPECT_EQ(cut.saveTime, 0u);
    EXPECT_EQ(cut.verdict, RecordVerdict::TooShort);
}

}  // namespace
}  // namespace tessaly
