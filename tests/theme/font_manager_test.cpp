// Font files (".vtf") and the theme elements manager's lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include <map>
#include "theme/eod_file.h"
#include "theme/theme_manager.h"
#include "theme/vtf_font.h"
#include "theme_files.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::writeBytes;

// A glyph whose pixels say which code it is: a column ramp starting at the code.
VtfGlyph glyph(int code, int width, int height) {
    // Each pixel is code + 7x + y, cut to a byte. For code 65, x = 1, y = 2 gives 74. A glyph
    // returned under the wrong code therefore fails the pixel comparison.
    VtfGlyph g{code, width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g.pixels.push_back(static_cast<Byte>(code + x * 7 + y));
    return g;
}

ByteVec threeGlyphFont() {
    // Codes 32, 65 and 200 with widths 4, 7 and 3, all nine rows high. Code 200 lies above 126,
    // and most codes are left empty.
    return BuildVtfFont({glyph(32, 4, 9), glyph(65, 7, 9), glyph(200, 3, 9)});
}

TEST(VtfFont, HeaderOffsetsAndGlyphsRoundTrip) {
    const ByteVec font = threeGlyphFont();
    ASSERT_FALSE(font.empty());
    EXPECT_EQ(font[vtffont::kType], 6);
    // The type byte and the 24-bit length share one little-endian word. Shifting out the low byte
    // leaves the length, which must equal the file size.
    EXPECT_EQ(le32(font, vtffont::kType) >> 8, font.size());  // the 24-bit length is the whole table
    EXPECT_EQ(le16(font, vtffont::kHeight), 9);
    EXPECT_EQ(le16(font, vtffont::kEntryCount), 256);
    EXPECT_EQ(font[vtffont::kFlag], 1);
    // Codes below 32 keep entry 0, and the first glyph (code 32) starts right at the header's end.
    EXPECT_EQ(le32(font, vtffont::kEntries + 4 * 31), 0u);
    EXPECT_EQ(le32(font, vtffont::kEntries + 4 * 32), vtffont::kHeaderSize);
    // Every offset from 32 to 255 is even, including those of codes that have no glyph.
    for (int code = 32; code <= 255; ++code) EXPECT_EQ(le32(font, vtffont::kEntries + 4 * code) % 2, 0u) << code;

    const VtfFontInfo info = ParseVtfFont(font);
    EXPECT_EQ(info.status, ReadStatus::Ok);
    EXPECT_EQ(info.characters, 3);
    EXPECT_EQ(info.height, 9);
    for (const VtfGlyph& g : {glyph(32, 4, 9), glyph(65, 7, 9), glyph(200, 3, 9)}) {
        const DecodedBitmap back = DecodeVtfGlyph(font, g.code);
        ASSERT_EQ(back.status, ReadStatus::Ok) << g.code;
        EXPECT_EQ(back.width, g.width);
        EXPECT_EQ(back.pixels, g.pixels) << g.code;
    }
    // A code in range without a glyph decodes as Ok with width 0, whereas code 31, below the
    // range, is Malformed.
    const DecodedBitmap none = DecodeVtfGlyph(font, 66);
    EXPECT_EQ(none.status, ReadStatus::Ok);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(DecodeVtfGlyph(font, 31).status, ReadStatus::Malformed);
}

TEST(VtfFont, PaddingOfAnElementFileIsIgnored) {
    ByteVec font = threeGlyphFont();
    // Rounds the size up to four and then adds four more zero bytes; a size of 1062 would become
    // 1068. The 24-bit length still ends the font there, so three characters remain.
    font.resize((font.size() + 3) / 4 * 4 + 4, 0);
    EXPECT_EQ(ParseVtfFont(font).characters, 3);
}

TEST(VtfFont, DamagedFilesAreToldApart) {
    const ByteVec good = threeGlyphFont();
    struct Case {
        const char* what;
        ByteVec bytes;
        ReadStatus expected;
    };
    std::vector<Case> cases;
    // Cuts and pointers past the end give Short. Impossible values (type, entry count, offsets
    // into the header, codes below 32) give Malformed.
    cases.push_back({"header cut", ByteVec(good.begin(), good.begin() + 100), ReadStatus::Short});
    cases.push_back({"table cut", ByteVec(good.begin(), good.end() - 3), ReadStatus::Short});
    ByteVec type = good;
    type[vtffont::kType] = 5;
    cases.push_back({"wrong type", type, ReadStatus::Malformed});
    ByteVec entries = good;
    setLe16(entries, vtffont::kEntryCount, 16);
    cases.push_back({"wrong entry count", entries, ReadStatus::Malformed});
    ByteVec intoHeader = good;
    setLe32(intoHeader, vtffont::kEntries + 4 * 40, 20);
    cases.push_back({"offset into the header", intoHeader, ReadStatus::Malformed});
    ByteVec beyond = good;
    setLe32(beyond, vtffont::kEntries + 4 * 40, static_cast<std::uint32_t>(good.size() + 2));
    cases.push_back({"offset beyond the table", beyond, ReadStatus::Short});
    ByteVec lowCode = good;
    // Entry 5 points at real glyph data. It is refused only because codes below 32 must stay
    // empty.
    setLe32(lowCode, vtffont::kEntries + 4 * 5, vtffont::kHeaderSize);
    cases.push_back({"entry below code 32", lowCode, ReadStatus::Malformed});
    ByteVec huge = good;  // glyph 65 claims more pixels than its bytes could hold
    const std::uint32_t at = le32(good, vtffont::kEntries + 4 * 65);
    // The two 16-bit fields at the glyph's start are set to 4000 each, promising 16 million pixels
    // that the bytes after them cannot hold.
    setLe16(huge, at, 4000);
    setLe16(huge, at + 2, 4000);
    cases.push_back({"glyph promises too much", huge, ReadStatus::Short});
    for (const Case& c : cases) EXPECT_EQ(ParseVtfFont(c.bytes).status, c.expected) << c.what;
}

TEST(VtfFont, RefusedGlyphSets) {
    // Each of these sets is refused, and refusal means an empty result: code 31, code 256, code 40
    // twice, and a 2 x 2 glyph with only three pixels.
    EXPECT_TRUE(BuildVtfFont({glyph(31, 2, 2)}).empty());
    EXPECT_TRUE(BuildVtfFont({glyph(256, 2, 2)}).empty());
    EXPECT_TRUE(BuildVtfFont({glyph(40, 2, 2), glyph(40, 3, 2)}).empty());
    VtfGlyph wrong = glyph(40, 2, 2);
    wrong.pixels.pop_back();
    EXPECT_TRUE(BuildVtfFont({wrong}).empty());
}

TEST(VtfFont, GlyphSheetHoldsEveryGlyph) {
    const ByteVec font = threeGlyphFont();
    // Every cell takes the widest glyph's width (7) and the height 9, with a 2-pixel gap around
    // the cells.
    const DecodedBitmap sheet = VtfGlyphSheet(font, 2);
    ASSERT_EQ(sheet.status, ReadStatus::Ok);
    // Cells of 7 x 9 plus 2-pixel gaps: two columns, two rows.
    EXPECT_EQ(sheet.width, 2 * (7 + 2) + 2);
    EXPECT_EQ(sheet.height, 2 * (9 + 2) + 2);
    // The third glyph (code 200) opens the second row.
    EXPECT_EQ(sheet.pixels[static_cast<std::size_t>(2 + 9 + 2) * sheet.width + 2], 200);
}

// --- The manager's lines --------------------------------------------------------------------------

ByteVec picture(Byte first) {
    // Sixteen bytes, enough to count as a present picture; the manager never decodes it.
    return testing::filler(16, first);
}

TEST(ThemeManagerLines, EveryElementWithItsState) {
    // Border skin 2 and label skin 5 present, font 3 a real font, font 1 unreadable.
    EodItems borders(48);
    borders[8] = picture(1);
    EodItems labels(18);
    labels[13] = picture(2);
    EodItems fonts(4);
    // Font 1 is forty bytes that do not parse as a font: the item is present, so it reads OK, but
    // with 0 characters.
    fonts[0] = testing::filler(40, 3);
    fonts[2] = threeGlyphFont();
    const std::map<EodKind, ByteVec> files = {{EodKind::BorderSkin, BuildEodFile(EodKind::BorderSkin, borders)},
                                              {EodKind::LabelSkin, BuildEodFile(EodKind::LabelSkin, labels)},
                                              {EodKind::Font, BuildEodFile(EodKind::Font, fonts)}};
    // The callback stands in for reading a kind's EOD file. Kinds missing from the map return
    // nullopt, and the clock and logo lines still appear, carrying no state.
    const auto lines = ThemeManagerLines([&](EodKind kind) -> std::optional<ByteVec> {
        const auto it = files.find(kind);
        if (it == files.end()) return std::nullopt;
        return it->second;
    });
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back(line.text);
    const std::vector<std::string> expected = {
        "1: Border SKIN - None", "2: Border SKIN - OK",   "3: Border SKIN - None", "4: Border SKIN - None",
        "5: Border SKIN - None", "6: Border SKIN - None", "1: Label SKIN - None",  "2: Label SKIN - None",
        "3: Label SKIN - None",  "4: Label SKIN - None",  "5: Label SKIN - OK",    "6: Label SKIN - None",
        "1: FONT (0 Chars)- OK", "2: FONT (0 Chars)- None", "3: FONT (3 Chars)- OK", "4: FONT (0 Chars)- None",
        "1: Analog Clock Skin",  "2: Analog Clock Skin",  "3: Analog Clock Skin",  "1:    Logo    "};
    EXPECT_EQ(texts, expected);
    // Every line leads back to its own kind and item.
    for (const auto& line : lines) {
        EodKind kind{};
        int item = 0;
        ASSERT_TRUE(ParseThemeManagerLine(line.text, kind, item)) << line.text;
        EXPECT_EQ(kind, line.kind) << line.text;
        EXPECT_EQ(item, line.item) << line.text;
    }
}

TEST(ThemeManagerLines, DamagedEodFileListsItsItemsAsAbsent) {
    testing::TempDir dir;
    EodItems borders(48);
    borders[0] = picture(1);
    ByteVec damaged = BuildEodFile(EodKind::BorderSkin, borders);
    // Cut to 100 bytes, the file is shorter than its own 192-byte table. The listing still yields
    // lines and reports skin 1 as None rather than failing.
    damaged.resize(100);  // the table promises a picture the file no longer holds
    writeBytes(dir.path() / "EOD_BorderSkin.dat", damaged);
    const auto lines = ThemeManagerLinesOfFolder(dir.path());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().text, "1: Border SKIN - None");
}

TEST(ThemeManagerLines, TextsThatNameNoElement) {
    // Refused texts: an empty text, a missing number, numbers 0 and 7 outside skins 1 to 6, font 5
    // beyond the four fonts, a second logo, and Tally, which has no line.
    for (const char* text : {"", "Border SKIN - OK", "0: Border SKIN - OK", "7: Border SKIN - OK",
                             "5: FONT (1 Chars)- OK", "2:    Logo    ", "3: Tally"}) {
        EodKind kind{};
        int item = 0;
        EXPECT_FALSE(ParseThemeManagerLine(text, kind, item)) << '"' << text << '"';
    }
}

TEST(ThemeManagerLines, FileDialogFilters) {
    // Filters are description|pattern pairs ended by ||. A description without its pattern gets
    // the pattern appended in brackets. An empty filter, or a description with no pattern, yields
    // nothing.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"Skin OSD Database (*.OSD)|*.OSD||", {"Skin OSD Database (*.OSD)"}},
        {"Analog Clock Skin  (*.omp)|*.omp||", {"Analog Clock Skin  (*.omp)"}},
        {"Module OSD (*.omp)|*.omp|Picture File (*.bmp)|*.bmp||", {"Module OSD (*.omp)", "Picture File (*.bmp)"}},
        {"Pictures|*.png||", {"Pictures (*.png)"}},
        {"", {}},
        {"Dangling|", {}},
    };
    for (const auto& [filter, expected] : cases) EXPECT_EQ(FileDialogNameFilters(filter), expected) << filter;
}

}  // namespace
}  // namespace tessaly
