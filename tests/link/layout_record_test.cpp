#include "link/layout_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "link/loopback_peer.h"
#include "support/layout_record_builder.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace lr = layout_record;
using testing::ByteVec;
using testing::pattern;

// The checksum word holds what the tests' own computation gives for the record's bytes.
void expectIndependentChecksum(ConstBytes record) {
    EXPECT_EQ(le32(record, lr::kChecksum), testing::RecordChecksumOf(ByteVec(record.begin(), record.end())));
}

// --- checksum ------------------------------------------------------------------------------

struct ChecksumCase {
    const char* name;
    ByteVec record;
    std::uint32_t expected;
};

class Checksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(Checksum, IsTheComplementOfTheWordSumFromOffsetEight) {
    EXPECT_EQ(LayoutRecordChecksum(GetParam().record), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    LayoutRecord, Checksum,
    ::testing::Values(
        // Bytes 0 to 7 (length, mark, checksum) are not summed.
        ChecksumCase{"words", {9, 9, 9, 9, 9, 9, 9, 9, 1, 0, 0, 0, 2, 0, 0, 0}, ~std::uint32_t{3}},
        ChecksumCase{"little_endian", {0, 0, 0, 0, 0, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, ~std::uint32_t{0x12345678}},
        // A last partial word counts its missing bytes as zero.
        ChecksumCase{"partial_word", {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x10, 0x20}, ~std::uint32_t{0x2011}},
        ChecksumCase{"sum_wraps", {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}, ~std::uint32_t{1}},
        ChecksumCase{"header_only", {1, 2, 3, 4, 5, 6, 7, 8}, 0xFFFFFFFFu},
        ChecksumCase{"shorter_than_header", {1, 2, 3}, 0xFFFFFFFFu}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LayoutRecordChecksum, SealedRecordPassesAndAnyChangedByteFromOffsetEightFails) {
    LayoutRecord r = DefaultLayoutRecord(pattern(kModuleLayoutImageSize));
    SealLayoutRecord(r);
    expectIndependentChecksum(r);
    EXPECT_TRUE(LayoutRecordChecksumMatches(r));
    for (std::size_t off : {std::size_t{8}, std::size_t{4000}, lr::kSize - 1}) {
        LayoutRecord changed = r;
        changed[off] ^= 0x01;
        EXPECT_FALSE(LayoutRecordChecksumMatches(changed)) << off;
    }
    // The length word and the format mark are not covered.
    LayoutRecord marked = r;
    marked[lr::kFormatMark] ^= 0xFF;
    EXPECT_TRUE(LayoutRecordChecksumMatches(marked));
}

// --- conversion ----------------------------------------------------------------------------

// A record as a module holds it, written with the given block lengths (module block bytes from
// one pattern, each window block from its own), with the three tested colour words non-zero.
// Built and sealed by the tests' own builder, not by the code under test.
ByteVec sourceRecord(std::size_t moduleLength, std::size_t windowLength, const char* name = "_L_A_T_E_S_T_") {
    testing::LayoutRecordParts parts;
    parts.name = name;
    parts.moduleLength = moduleLength;
    parts.windowLength = windowLength;
    parts.module = pattern(moduleLength, 11);
    for (std::size_t k = 0; k < 4; ++k) parts.windows[k] = pattern(windowLength, 100 + k);
    ByteVec s = testing::BuildLayoutRecord(parts);
    setLe32(s, 76, 0x01020304);
    for (std::size_t off : {lr::kColourRed, lr::kColourYellow, lr::kColourGreen, lr::kColourTail})
        if (off + 4 <= lr::kModuleBlock + moduleLength) setLe32(s, off, 0x80123456);
    testing::SealRecord(s);
    return s;
}

// The module's current image: what a shorter record lacks comes from here.
const ByteVec kCurrentImage = pattern(kModuleLayoutImageSize, 77);

ConstBytes range(ConstBytes b, std::size_t off, std::size_t n) { return b.subspan(off, n); }
bool same(ConstBytes a, ConstBytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

void expectCurrentHeaderWords(const LayoutRecord& t) {
    EXPECT_EQ(le16(t, lr::kLength), 7812);
    EXPECT_EQ(le16(t, lr::kFormatMark), 0xE17B);
    EXPECT_EQ(le16(t, lr::kModuleBlockLength), 5816);
    EXPECT_EQ(le16(t, lr::kWindowBlockLength), 476);
    EXPECT_TRUE(LayoutRecordChecksumMatches(t));
    expectIndependentChecksum(t);
}

TEST(RecordConversion, CompleteRecordIsTakenOverWhole) {
    const ByteVec s = sourceRecord(5816, 476);
    LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
    EXPECT_EQ(ConvertLayoutRecord(s, t), RecordForm::Complete);
    EXPECT_TRUE(same(t, s));  // the source was already in the current form and sealed
    expectCurrentHeaderWords(t);
}

TEST(RecordConversion, ShorterBlocksAreWidenedWithTheCurrentImagesTail) {
    const ByteVec s = sourceRecord(5000, 400);
    LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
    EXPECT_EQ(ConvertLayoutRecord(s, t), RecordForm::Widened);
    expectCurrentHeaderWords(t);
    EXPECT_EQ(fixedText(t, lr::kName, lr::kNameSize), "_L_A_T_E_S_T_");
    EXPECT_EQ(le32(t, 76), 0x01020304u);
    EXPECT_TRUE(same(range(t, 92, 5000), range(s, 92, 5000)));
    EXPECT_TRUE(same(range(t, 92 + 5000, 816), range(kCurrentImage, 5000, 816)));
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = lr::kWindowBlocks + k * 476;
        EXPECT_TRUE(same(range(t, at, 400), range(s, 92 + 5000 + k * 400, 400))) << k;
        EXPECT_TRUE(same(range(t, at + 400, 76), range(kCurrentImage, 5816 + k * 476 + 400, 76))) << k;
    }
}

TEST(RecordConversion, NewerLongerBlocksAreSkippedByTheSourcesStatedLengths) {
    const ByteVec s = sourceRecord(6000, 500);
    LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
    EXPECT_EQ(ConvertLayoutRecord(s, t), RecordForm::Complete);
    expectCurrentHeaderWords(t);
    EXPECT_TRUE(same(range(t, 92, 5816), range(s, 92, 5816)));
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(same(range(t, lr::kWindowBlocks + k * 476, 476), range(s, 92 + 6000 + k * 500, 476))) << k;
}

TEST(RecordConversion, OneShortLengthIsEnoughToWiden) {
    LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
    EXPECT_EQ(ConvertLayoutRecord(sourceRecord(5816, 470), t), RecordForm::Widened);
    t = DefaultLayoutRecord(kCurrentImage);
    EXPECT_EQ(ConvertLayoutRecord(sourceRecord(5810, 476), t), RecordForm::Widened);
}

struct ColourCase {
    const char* name;
    std::size_t zeroWord;  // record offset set to 0, or 0 for none
    bool defaults;
};

class ColourDefaults : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourDefaults, AnyZeroTestedWordGivesAllThreeDefaults) {
    ByteVec s = sourceRecord(5816, 476);
    if (GetParam().zeroWord != 0) setLe32(s, GetParam().zeroWord, 0);
    LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
    ConvertLayoutRecord(s, t);
    if (GetParam().defaults) {
        EXPECT_EQ(le32(t, lr::kColourRed), 0x800000FFu);
        EXPECT_EQ(le32(t, lr::kColourYellow), 0x8000FFFFu);
        EXPECT_EQ(le32(t, lr::kColourGreen), 0x8000FF00u);
        EXPECT_EQ(le32(t, lr::kColourTail), GetParam().zeroWord == lr::kColourTail ? 0u : 0x80123456u);
    } else {
        for (std::size_t off : {lr::kColourRed, lr::kColourYellow, lr::kColourGreen, lr::kColourTail})
            EXPECT_EQ(le32(t, off), off == GetParam().zeroWord ? 0u : 0x80123456u) << off;
    }
    EXPECT_TRUE(LayoutRecordChecksumMatches(t));
    expectIndependentChecksum(t);
}

INSTANTIATE_TEST_SUITE_P(LayoutRecord, ColourDefaults,
                         ::testing::Values(ColourCase{"all_set", 0, false}, ColourCase{"red_zero", 2792, true},
                                           ColourCase{"yellow_zero", 2796, true}, ColourCase{"tail_zero", 5668, true},
                                           // The green word is set by the rule but not tested.
                                           ColourCase{"green_zero_only", 2800, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// A record that states the full lengths but was cut short: what is there is copied, the rest
// keeps the default record, and nothing past the end is read (the source is exactly the bytes
// read, so a read past it is caught by the address sanitizer).
TEST(RecordConversion, TruncatedSourceIsNeverReadPastItsEnd) {
    const ByteVec full = sourceRecord(5816, 476);
    for (std::size_t cut : {std::size_t{3000}, std::size_t{6000}, std::size_t{91}, std::size_t{89}, std::size_t{9}}) {
        const ByteVec s(full.begin(), full.begin() + static_cast<long>(cut));
        LayoutRecord t = DefaultLayoutRecord(kCurrentImage);
        const RecordForm form = ConvertLayoutRecord(s, t);
        // Without both length words the source states no blocks.
        EXPECT_EQ(form, cut >= 92 ? RecordForm::Complete : RecordForm::Widened) << cut;
        expectCurrentHeaderWords(t);
        const std::size_t moduleBytes = cut > 92 ? std::min<std::size_t>(cut - 92, 5816) : 0;
        EXPECT_TRUE(same(range(t, 92, moduleBytes), range(s, 92, moduleBytes))) << cut;
        if (cut == 3000) {
            EXPECT_TRUE(same(range(t, 3000, 2908), range(kCurrentImage, 2908, 2908)));
        }
        // Window blocks lie past every cut here except 6000, where block 0 is partly present.
        const std::size_t w0 = cut > lr::kWindowBlocks ? cut - lr::kWindowBlocks : 0;
        EXPECT_TRUE(same(range(t, lr::kWindowBlocks, w0), range(s, lr::kWindowBlocks, w0))) << cut;
        EXPECT_TRUE(same(range(t, lr::kWindowBlocks + w0, 4 * 476 - w0), range(kCurrentImage, 5816 + w0, 4 * 476 - w0)))
            << cut;
    }
}

TEST(LocalLayoutRecord, OnlyAWholeRecordGivesItsImage) {
    testing::TempDir dir;
    std::vector<Byte> record(layout_record::kSize);
    setLe16(record, layout_record::kLength, static_cast<std::uint16_t>(layout_record::kSize));
    for (std::size_t i = layout_record::kModuleBlock; i < record.size(); ++i) record[i] = static_cast<Byte>(i * 13);
    const auto write = [&](const char* name, ConstBytes bytes) {
        const auto path = dir.path() / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    };

    const auto image = LoadLocalLayoutImage(write("LAST_LAYOUT.pt", record));
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(std::equal(image->begin(), image->end(), record.begin() + layout_record::kModuleBlock));

    std::vector<Byte> wrongLength = record;
    setLe16(wrongLength, layout_record::kLength, 7720);
    std::vector<Byte> longer = record;
    longer.push_back(0);
    const struct {
        const char* name;
        ConstBytes bytes;
    } damaged[] = {
        {"cut.pt", ConstBytes(record).first(record.size() - 1)},
        {"empty.pt", {}},
        {"length.pt", wrongLength},
        {"longer.pt", longer},
    };
    for (const auto& d : damaged) EXPECT_FALSE(LoadLocalLayoutImage(write(d.name, d.bytes)).has_value()) << d.name;
    EXPECT_FALSE(LoadLocalLayoutImage(dir.path() / "absent.pt").has_value());
}

}  // namespace
}  // namespace tessaly
