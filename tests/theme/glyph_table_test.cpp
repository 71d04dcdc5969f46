// The glyph table built from a font, read back, and refused when it would not fit; the PC font
// record that names the font.

#include "theme/glyph_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/scripted_operator.h"
#include "theme/bitmap_codec.h"

namespace tessaly {
namespace {

using tessaly::testing::ScriptedOperator;
namespace gt = glyphtable;

// Draws every byte of a text as a cell of `cellWidth` x `height` pixels whose values depend on
// the byte and the position, no two neighbours in a column equal (so the record is all literal
// groups and its length is known from the image's size).
class FakeRenderer final : public TextRenderer {
  public:
    int cellWidth = 3;
    int height = 5;
    // Widths by character, where a test wants them to differ.
    std::function<int(unsigned char)> widthOf;

    // Sums the per-character width, or cellWidth for every byte when widthOf is not set.
    int width(std::string_view text) const {
        int w = 0;
        for (unsigned char c : text) w += widthOf ? widthOf(c) : cellWidth;
        return w;
    }
    // Pixel value = c*13 + x*37 + y*91, cut to a byte. For 'A' (65), rows 0 and 1 of column 0 give
    // 77 and 168. Vertical neighbours always differ by 91 modulo 256, so no run of equal pixels
    // ever forms. The font description is ignored.
    GreyImage render(std::string_view text, const FontDescription&) override {
        GreyImage image;
        image.width = width(text);
        image.height = height;
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        int x0 = 0;
        for (unsigned char c : text) {
            const int w = widthOf ? widthOf(c) : cellWidth;
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < height; ++y)
                    image.pixels[static_cast<std::size_t>(y * image.width + x0 + x)] =
                        static_cast<Byte>(c * 13 + x * 37 + y * 91);
            x0 += w;
        }
        return image;
    }
    // Reports the same extent that render would produce, without drawing.
    Extent measure(std::string_view text, const FontDescription&) override { return {width(text), height}; }
};

// FakeRenderer ignores the description, so these values only need to be accepted by
// BuildGlyphTable.
const FontDescription kFont{"Test Face", 20, 400, false, false};

// Renders the text and encodes it with BuildBitmapRecord: exactly the record the table must hold
// for it.
std::vector<Byte> ExpectedRecord(FakeRenderer& r, std::string_view text) {
    const GreyImage image = r.render(text, kFont);
    return BuildBitmapRecord(image.width, image.height, image.pixels);
}

// Reads entry e from the 4-byte entries that follow the header.
std::uint32_t Entry(const std::vector<Byte>& table, int e) {
    return le32(table, gt::kHeaderSize + 4 * static_cast<std::size_t>(e));
}

// Copies length bytes from offset, so a record can be compared with what the table holds there.
std::vector<Byte> At(const std::vector<Byte>& table, std::size_t offset, std::size_t length) {
    return {table.begin() + static_cast<std::ptrdiff_t>(offset),
            table.begin() + static_cast<std::ptrdiff_t>(offset + length)};
}

TEST(GlyphTable, HeaderEntriesAndRecordsOfEveryCharacter) {
    FakeRenderer r;
    // Odd and even record lengths alternate, so the padding byte is needed half of the time.
    r.widthOf = [](unsigned char c) { return 1 + c % 2; };
    ScriptedOperator op;
    // No names are given, and the operator is passed so the progress texts can be counted.
    const GlyphTable t = BuildGlyphTable(r, kFont, {}, &op);
    ASSERT_EQ(t.error, GlyphTableError::None);
    const std::vector<Byte>& b = t.bytes;

    EXPECT_EQ(b[0], 6);
    // Bytes 1 to 3 are the 24-bit length of the ASCII part, stored low byte first.
    EXPECT_EQ(std::size_t{b[1]} | (std::size_t{b[2]} << 8) | (std::size_t{b[3]} << 16), t.asciiLength);
    EXPECT_EQ(le16(b, 4), 0);
    EXPECT_EQ(le16(b, 6), 5);  // the height of the first glyph
    EXPECT_EQ(t.height, 5);
    EXPECT_EQ(le16(b, 8), 0);
    // 256 entries, one per byte code, whatever the font holds.
    EXPECT_EQ(le16(b, 10), 256);
    EXPECT_EQ(b[12], 1);
    EXPECT_EQ(b[13] | b[14] | b[15], 0);
    EXPECT_EQ(t.nameLength, 0u);
    // Without names, the table ends where the ASCII part ends.
    EXPECT_EQ(b.size(), t.asciiLength);

    std::size_t expectedAt = gt::kRecordsStart;
    // Codes 0 to 31 stay empty, so their entries are 0.
    for (int c = 0; c < 32; ++c) EXPECT_EQ(Entry(b, c), 0u) << c;
    for (int c = 32; c <= 126; ++c) {
        const std::vector<Byte> record = ExpectedRecord(r, std::string(1, static_cast<char>(c)));
        ASSERT_EQ(Entry(b, c), expectedAt) << c;
        EXPECT_EQ(Entry(b, c) % 2, 0u) << c;
        EXPECT_EQ(At(b, expectedAt, record.size()), record) << c;
        // The next record starts after this one, raised to an even length; a 7-byte record takes
        // 8.
        expectedAt += record.size() + record.size() % 2;
    }
    // Codes 127 to 255 are not left at 0. Each gets its own 4-byte record of zeros.
    for (int c = 127; c <= 255; ++c) {
        ASSERT_EQ(Entry(b, c), expectedAt) << c;
        EXPECT_EQ(At(b, expectedAt, 4), (std::vector<Byte>{0, 0, 0, 0})) << c;
        expectedAt += 4;
    }
    EXPECT_EQ(t.asciiLength, expectedAt);

    // One progress text per code from 32 to 126. Index 33 is code 65; the first text ends in a
    // space, the character of code 32.
    ASSERT_EQ(op.progressTexts.size(), 95u);
    EXPECT_EQ(op.progressTexts.front(), "Process ASCII:  ");
    EXPECT_EQ(op.progressTexts[33], "Process ASCII: A");
    EXPECT_EQ(op.progressTexts.back(), "Process ASCII: ~");
    EXPECT_TRUE(op.messages.empty());
}

TEST(GlyphTable, CodesAbove126AreEmptyWhateverTheFont) {
    for (const int height : {1, 17, 40}) {
        FakeRenderer r;
        r.height = height;
        r.cellWidth = height;
        const ParsedGlyphTable p = ParseGlyphTable(BuildGlyphTable(r, kFont, {}, nullptr).bytes);
        ASSERT_EQ(p.status, ReadStatus::Ok) << p.why;
        for (int c = 127; c <= 255; ++c) {
            EXPECT_EQ(p.glyphs[static_cast<std::size_t>(c)].width, 0) << c;
            EXPECT_EQ(p.glyphs[static_cast<std::size_t>(c)].height, 0) << c;
        }
        // 'W' is one cell, and the cell width was set equal to the height.
        EXPECT_EQ(p.glyphs['W'].width, height);
    }
}

TEST(GlyphTable, NamesFollowTheAsciiPartPaddedToFourAndReachedThroughTheirCode) {
    FakeRenderer r;
    ScriptedOperator op;
    // Codes outside 1 to 31 are not status-tag names; a later name of a code takes its entry.
    const std::vector<GlyphTableName> names{
        {5, "HD"}, {0, "zero"}, {31, "Loss"}, {32, "space"}, {7, "x"}, {7, "Frozen"}};
    // Codes 0 and 32 are dropped. Both names of code 7 are still written, but its entry points to
    // the later one, "Frozen".
    const GlyphTable t = BuildGlyphTable(r, kFont, names, &op);
    ASSERT_EQ(t.error, GlyphTableError::None);
    const std::vector<Byte>& b = t.bytes;
    EXPECT_EQ(b.size(), t.asciiLength + t.nameLength);

    std::size_t at = t.asciiLength;
    std::vector<std::pair<int, std::size_t>> where;
    for (const auto& [code, text] : std::vector<std::pair<int, std::string>>{{5, "HD"}, {31, "Loss"}, {7, "x"}, {7, "Frozen"}}) {
        const std::vector<Byte> record = ExpectedRecord(r, text);
        EXPECT_EQ(At(b, at, record.size()), record) << text;
        // Name records start at 4-byte steps counted from the end of the ASCII part.
        EXPECT_EQ((at - t.asciiLength) % 4, 0u) << text;
        where.emplace_back(code, at);
        // Each name record is raised to a multiple of four; a 10-byte record takes 12.
        at += (record.size() + 3) / 4 * 4;
    }
    EXPECT_EQ(t.nameLength, at - t.asciiLength);
    EXPECT_EQ(Entry(b, 5), where[0].second);
    EXPECT_EQ(Entry(b, 31), where[1].second);
    EXPECT_EQ(Entry(b, 7), where[3].second);
    // Codes that have no name keep entry 0.
    for (int n : {1, 2, 3, 4, 6, 8, 30}) EXPECT_EQ(Entry(b, n), 0u) << n;

    // The name texts follow the 95 ASCII ones. Dropped names produce no text, while the shadowed
    // "x" does.
    const std::vector<std::string> nameTexts(op.progressTexts.begin() + 95, op.progressTexts.end());
    EXPECT_EQ(nameTexts, (std::vector<std::string>{"Process Unicode Name: HD", "Process Unicode Name: Loss",
                                                   "Process Unicode Name: x", "Process Unicode Name: Frozen"}));

    const ParsedGlyphTable p = ParseGlyphTable(b);
    ASSERT_EQ(p.status, ReadStatus::Ok) << p.why;
    // Parsing finds one name per entry, in code order 5, 7 and 31. Code 7's name is the
    // six-character "Frozen".
    ASSERT_EQ(p.names.size(), 3u);
    EXPECT_EQ(p.names[0].code, 5);
    EXPECT_EQ(p.names[0].width, 2 * r.cellWidth);
    EXPECT_EQ(p.names[1].code, 7);
    EXPECT_EQ(p.names[1].width, 6 * r.cellWidth);
    EXPECT_EQ(p.names[2].code, 31);
    EXPECT_EQ(p.names[2].offset, where[1].second);
}

TEST(GlyphTable, AtMostThirtyNamesOfTheFirstHundred) {
    FakeRenderer r;
    std::vector<GlyphTableName> names;
    // 95 code-0 names fill indexes 0 to 94. Only indexes 95 to 99 of the first hundred remain, so
    // n0 to n4 are kept.
    for (int i = 0; i < 95; ++i) names.push_back({0, "skipped"});
    for (int i = 0; i < 40; ++i) names.push_back({1 + i % 31, "n" + std::to_string(i)});
    ScriptedOperator op;
    const GlyphTable few = BuildGlyphTable(r, kFont, names, &op);
    ASSERT_EQ(few.error, GlyphTableError::None);
    // Only indexes 95 to 99 are examined.
    EXPECT_EQ(op.progressTexts.size(), 95u + 5u);
    EXPECT_EQ(op.progressTexts.back(), "Process Unicode Name: n4");

    // With the code-0 names gone, the first thirty of the forty names are taken, n0 to n29.
    names.erase(names.begin(), names.begin() + 95);
    ScriptedOperator op2;
    ASSERT_EQ(BuildGlyphTable(r, kFont, names, &op2).error, GlyphTableError::None);
    EXPECT_EQ(op2.progressTexts.size(), 95u + 30u);
    EXPECT_EQ(op2.progressTexts.back(), "Process Unicode Name: n29");
}

// 30 names of 30 characters, each 8 x 30 literal pixels: about 7.3 KB a name, 218 KB in all.
TEST(GlyphTable, NamePartOverTheLimitIsRefusedAndNothingIsLeftToUpload) {
    FakeRenderer r;
    r.cellWidth = 8;
    r.height = 30;
    std::vector<GlyphTableName> names;
    for (int i = 0; i < 30; ++i) names.push_back({1 + i, std::string(30, static_cast<char>('A' + i % 26))});

    std::vector<GlyphTableName> fewer(names.begin(), names.begin() + 28);
    const GlyphTable fits = BuildGlyphTable(r, kFont, fewer, nullptr);
    ASSERT_EQ(fits.error, GlyphTableError::None);
    EXPECT_GT(fits.nameLength, 200000u);
    // 207872 is 7*29*1024, the limit the refusal message names, so 28 names come close to it.
    EXPECT_LE(fits.nameLength, 207872u);

    ScriptedOperator op;
    const GlyphTable t = BuildGlyphTable(r, kFont, names, &op);
    // Refusal leaves nothing behind: no bytes, both lengths 0, and one message with an empty
    // caption.
    EXPECT_EQ(t.error, GlyphTableError::NamePartTooLarge);
    EXPECT_EQ(t.asciiLength, 0u);
    EXPECT_EQ(t.nameLength, 0u);
    EXPECT_TRUE(t.bytes.empty());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Error ! Unicode Name size > (7*29*1024) can't process");
    EXPECT_EQ(op.messages[0].caption, "");
}

// A font whose glyphs alone would reach the PC font record (95 glyphs of 8 x 600 literal
// pixels, about 460 KB) is refused rather than written over the record.
TEST(GlyphTable, AsciiPartReachingThePcFontRecordIsRefused) {
    FakeRenderer r;
    r.cellWidth = 8;
    r.height = 600;
    ScriptedOperator op;
    const GlyphTable t = BuildGlyphTable(r, kFont, {}, &op);
    EXPECT_EQ(t.error, GlyphTableError::TableTooLarge);
    EXPECT_EQ(t.asciiLength, 0u);
    EXPECT_EQ(t.nameLength, 0u);
    EXPECT_TRUE(t.bytes.empty());
    ASSERT_EQ(op.messages.size(), 1u);
    // One message, and no table to upload.
    EXPECT_EQ(op.messages[0].text, kGlyphTableTooLargeText);

    // Glyphs that fit, with names inside their own limit that together would reach the record.
    r.height = 400;  // about 307 KB of glyphs
    r.cellWidth = 8;
    std::vector<GlyphTableName> names;
    for (int i = 0; i < 20; ++i) names.push_back({1 + i, std::string(2, 'N')});
    // Without names, the glyphs fit under kTableLimit.
    const GlyphTable alone = BuildGlyphTable(r, kFont, {}, nullptr);
    ASSERT_EQ(alone.error, GlyphTableError::None);
    ASSERT_LT(alone.asciiLength, gt::kTableLimit);
    const GlyphTable both = BuildGlyphTable(r, kFont, names, nullptr);
    // Twenty short names stay within their own limit, yet push the whole table past kTableLimit,
    // so everything is refused.
    EXPECT_EQ(both.error, GlyphTableError::TableTooLarge);
    EXPECT_EQ(both.asciiLength + both.nameLength, 0u);
}

// The charset and style bytes expected in the 50-byte record for a font description.
struct PcFontCase {
    const char* what;
    FontDescription font;
    Byte charset;
    Byte style;
    // Lets gtest print the case by its description rather than as raw bytes.
    friend void PrintTo(const PcFontCase& c, std::ostream* os) { *os << c.what; }
};

class PcFontRecordTest : public ::testing::TestWithParam<PcFontCase> {};

TEST_P(PcFontRecordTest, Bytes) {
    const PcFontCase& c = GetParam();
    const auto record = BuildPcFontRecord(c.font, c.charset);
    // Expected layout: "PC_FONT:" at 0, the face name from byte 9 (at most 31 bytes), the charset
    // at 41 and the style at 42, with every other byte zero.
    std::vector<Byte> expected(50, 0);
    const std::string marker = "PC_FONT:";
    std::copy(marker.begin(), marker.end(), expected.begin());
    // The test expects "Café Sans" to appear with é as byte 0x82, in its OEM form.
    const std::string oemFace = c.font.faceName == "Café Sans" ? std::string("Caf\x82 Sans") : c.font.faceName;
    std::copy_n(oemFace.begin(), std::min<std::size_t>(oemFace.size(), 31), expected.begin() + 9);
    expected[41] = c.charset;
    expected[42] = c.style;
    EXPECT_EQ(std::vector<Byte>(record.begin(), record.end()), expected);
}

// The expected style holds half the height in its low six bits: 24 and -24 give 12, -25 gives 12,
// -16 gives 8. Heights are capped at 63. Italic adds 64. Weight 700 adds 128, while 800 adds
// nothing. The charset passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    GlyphTable, PcFontRecordTest,
    ::testing::Values(PcFontCase{"character height", {"Arial", -24, 400, false, false}, 0, 12},
                      PcFontCase{"cell height", {"Arial", 24, 400, false, false}, 0, 12},
                      PcFontCase{"odd height truncated", {"Arial", -25, 400, false, false}, 1, 12},
                      PcFontCase{"italic", {"Arial", -24, 400, true, false}, 0, 12 | 64},
                      PcFontCase{"bold", {"Arial", -24, 700, false, false}, 0, 12 | 128},
                      PcFontCase{"heavier is not bold", {"Arial", -24, 800, false, false}, 0, 12},
                      PcFontCase{"bold italic", {"Arial", -30, 700, true, false}, 128, 15 | 64 | 128},
                      PcFontCase{"large height held below the style bits", {"Arial", -200, 400, false, false}, 0, 63},
                      PcFontCase{"large bold italic height", {"Arial", 400, 700, true, false}, 0, 63 | 64 | 128},
                      PcFontCase{"OEM face name", {"Café Sans", -16, 400, false, false}, 0, 8},
                      PcFontCase{"long face cut to 31 bytes",
                                 {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", -16, 400, false, false},
                                 0,
                                 8}),
    tessaly::testing::CaseName<::testing::TestParamInfo<PcFontCase>>);

TEST(GlyphTable, ParseReadsBackWhatWasBuilt) {
    FakeRenderer r;
    // Widths of 1 to 5 by code, so that every glyph's width can be checked.
    r.widthOf = [](unsigned char c) { return 1 + c % 5; };
    const GlyphTable t = BuildGlyphTable(r, kFont, {{3, "Tag"}, {12, "Alarm"}}, nullptr);
    const ParsedGlyphTable p = ParseGlyphTable(t.bytes);
    ASSERT_EQ(p.status, ReadStatus::Ok) << p.why;
    EXPECT_EQ(p.asciiLength, t.asciiLength);
    EXPECT_EQ(p.height, 5);
    for (int c = 32; c <= 126; ++c) {
        EXPECT_EQ(p.glyphs[static_cast<std::size_t>(c)].width, 1 + c % 5) << c;
        EXPECT_EQ(p.glyphs[static_cast<std::size_t>(c)].height, 5) << c;
    }
    ASSERT_EQ(p.names.size(), 2u);
    EXPECT_EQ(p.names[0].code, 3);
    // The width of "Tag" is the sum of its three characters' widths: 2 + 3 + 4 = 9.
    EXPECT_EQ(p.names[0].width, ('T' % 5 + 1) + ('a' % 5 + 1) + ('g' % 5 + 1));
    EXPECT_EQ(p.names[1].code, 12);
    // Without the name part, the entries of the names point past the bytes.
    EXPECT_EQ(ParseGlyphTable(ConstBytes(t.bytes).first(t.asciiLength)).status, ReadStatus::Short);
}

struct MalformedCase {
    const char* what;
    std::function<void(std::vector<Byte>&)> spoil;
    ReadStatus status;
    friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.what; }
};

// Writes the 24-bit ASCII part length into bytes 1 to 3.
void SetU24(std::vector<Byte>& b, std::size_t v) {
    b[1] = static_cast<Byte>(v);
    b[2] = static_cast<Byte>(v >> 8);
    b[3] = static_cast<Byte>(v >> 16);
}
// Entry e lies 16 + 4e bytes in, after the 16-byte header.
void SetEntry(std::vector<Byte>& b, int e, std::uint32_t v) { setLe32(b, 16 + 4 * static_cast<std::size_t>(e), v); }

class MalformedGlyphTableTest : public ::testing::TestWithParam<MalformedCase> {};

// A table with a name at code 4, each case spoiling one thing.
TEST_P(MalformedGlyphTableTest, IsRefused) {
    FakeRenderer r;
    std::vector<Byte> b = BuildGlyphTable(r, kFont, {{4, "Name"}}, nullptr).bytes;
    // The untouched table must parse, so any refusal is caused by the spoiling alone.
    ASSERT_EQ(ParseGlyphTable(b).status, ReadStatus::Ok);
    GetParam().spoil(b);
    const ParsedGlyphTable p = ParseGlyphTable(b);
    EXPECT_EQ(p.status, GetParam().status) << p.why;
    // Every refusal must carry a reason.
    EXPECT_FALSE(p.why.empty());
}

// Reads back the 24-bit ASCII part length.
std::size_t AsciiOf(const std::vector<Byte>& b) {
    return std::size_t{b[1]} | (std::size_t{b[2]} << 8) | (std::size_t{b[3]} << 16);
}

INSTANTIATE_TEST_SUITE_P(
    GlyphTable, MalformedGlyphTableTest,
    ::testing::Values(
        MalformedCase{"empty", [](auto& b) { b.clear(); }, ReadStatus::Short},
        MalformedCase{"header cut", [](auto& b) { b.resize(1039); }, ReadStatus::Short},
        MalformedCase{"type", [](auto& b) { b[0] = 5; }, ReadStatus::Malformed},
        MalformedCase{"entry count", [](auto& b) { b[10] = 16; }, ReadStatus::Malformed},
        MalformedCase{"flag", [](auto& b) { b[12] = 0; }, ReadStatus::Malformed},
        MalformedCase{"reserved byte", [](auto& b) { b[8] = 1; }, ReadStatus::Malformed},
        MalformedCase{"ASCII part cut", [](auto& b) { b.resize(AsciiOf(b) - 1); }, ReadStatus::Short},
        MalformedCase{"ASCII length past the bytes", [](auto& b) { SetU24(b, b.size() + 2); }, ReadStatus::Short},
        MalformedCase{"ASCII length too small", [](auto& b) { SetU24(b, 1040); }, ReadStatus::Malformed},
        MalformedCase{"ASCII length over the PC font record",
                      [](auto& b) {
                          // The bytes are grown first, so the length is not past the end and the
                          // refusal is about the limit rather than about truncation.
                          b.resize(0x62402);
                          SetU24(b, 0x62402);
                      },
                      ReadStatus::Malformed},
        MalformedCase{"ASCII length cuts the last glyphs", [](auto& b) { SetU24(b, AsciiOf(b) - 4); },
                      ReadStatus::Short},
        MalformedCase{"entry 0 set", [](auto& b) { SetEntry(b, 0, 1040); }, ReadStatus::Malformed},
        MalformedCase{"odd glyph offset", [](auto& b) { SetEntry(b, 'A', le32(b, 16 + 4 * 'A') + 1); },
                      ReadStatus::Malformed},
        MalformedCase{"glyph offset into the header", [](auto& b) { SetEntry(b, 'A', 16); }, ReadStatus::Malformed},
        MalformedCase{"glyph offset past the ASCII part",
                      [](auto& b) { SetEntry(b, 'A', static_cast<std::uint32_t>(AsciiOf(b))); }, ReadStatus::Short},
        MalformedCase{"glyph offset far away", [](auto& b) { SetEntry(b, 200, 0xFFFFFFFE); }, ReadStatus::Short},
        MalformedCase{"glyph sizes promise more than its bytes",
                      [](auto& b) { setLe16(b, le32(b, 16 + 4 * 'A'), 60000); }, ReadStatus::Short},
        MalformedCase{"glyph group count 0", [](auto& b) { b[le32(b, 16 + 4 * 'A') + 4] = 0; }, ReadStatus::Malformed},
        MalformedCase{"code above 126 not empty",
                      [](auto& b) {
                          const std::uint32_t a = le32(b, 16 + 4 * 'A');
                          // Code 130 is pointed at the record of 'A'. Codes above 126 must stay
                          // empty, so the table is refused.
                          SetEntry(b, 130, a);
                      },
                      ReadStatus::Malformed},
        MalformedCase{"height not the first glyph's", [](auto& b) { setLe16(b, 6, 9); }, ReadStatus::Malformed},
        MalformedCase{"name entry inside the ASCII part", [](auto& b) { SetEntry(b, 4, 1040); },
                      ReadStatus::Malformed},
        MalformedCase{"name entry off its 4-byte step",
                      [](auto& b) { SetEntry(b, 9, static_cast<std::uint32_t>(AsciiOf(b) + 2)); },
                      ReadStatus::Malformed},
        MalformedCase{"name entry past the bytes",
                      [](auto& b) { SetEntry(b, 9, static_cast<std::uint32_t>(b.size() + 4)); }, ReadStatus::Short},
        MalformedCase{"name record cut", [](auto& b) { b.resize(AsciiOf(b) + 6); }, ReadStatus::Short}),
    tessaly::testing::CaseName<::testing::TestParamInfo<MalformedCase>>);

}  // namespace
}  // namespace tessaly
