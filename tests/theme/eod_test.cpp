// The theme memory map and the EOD files: their format, their assembly from the factory files
// with the operator's messages, and the rebuild of a unit's folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "theme/eod_file.h"
#include "theme/theme_memory.h"
#include "theme_files.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::filler;
using testing::pictureFile;
using testing::skinFile;
using testing::writeBytes;

// Checks the standard map entry by entry. Element entries hold the start of their area: entry 0
// holds 0x410, the first byte after the header. The entries between element kinds, and those past
// the last one (1, 47, 113, 199, 255), must read 0.
TEST(ThemeMemoryMap, FilledEntries) {
    const ThemeMemoryMap& map = StandardThemeMemoryMap();
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, 0x410},      {48, 0x19410},  {66, 0x25C10},  {70, 0x125C10},  {78, 0x157C10},  {79, 0x17D410},
        {82, 0x1FA410},  {83, 0x25E410}, {84, 0x27A460}, {110, 0x552C80}, {111, 0x56ECD0}, {112, 0x5714D0},
        {200, 0x600000}, {1, 0},         {47, 0},        {113, 0},        {199, 0},        {255, 0}};
    // One loop checks all eighteen pairs, so the streamed entry number is what tells a failing
    // pair apart.
    for (const auto& [entry, value] : expected) EXPECT_EQ(map.entry(entry), value) << "entry " << entry;
}

TEST(ThemeMemoryMap, AreasFollowOneAnother) {
    // Each element area ends where the next begins; the header fills what lies before the first.
    EXPECT_EQ(kBorderSkinArea, kAppHeaderSize);
    // Each equality ties one area's end to the next area's start. A size change in any area that
    // does not also move every later start fails here.
    EXPECT_EQ(kBorderSkinArea + kBorderSkinAreaSize, kLabelSkinArea);
    EXPECT_EQ(kLabelSkinArea + kLabelSkinAreaSize, kFontArea);
    EXPECT_EQ(kFontArea + kFontAreaSize, kTallyArea);
    EXPECT_EQ(kTallyArea + kTallyAreaSize, kStartLogoArea);
    EXPECT_EQ(kStartLogoArea + kStartLogoAreaSize, kAnalogClockArea);
    EXPECT_EQ(kAnalogClockArea + kAnalogClockAreaSize, kGlyphTableArea);
    EXPECT_EQ(kGlyphTableArea + kGlyphTableAreaSize, kLiveLabelArea);
    // The last area is reached through EodInfo and EodAreaStart rather than a constant, and it
    // must end exactly at kThemeMemorySize, so nothing lies behind the audio meter area.
    const EodKindInfo& audio = EodInfo(EodKind::AudioMeter);
    EXPECT_EQ(EodAreaStart(EodKind::AudioMeter) + audio.areaSize, kThemeMemorySize);
    // The header's fixed parts: entries 0 to 81, 82 to 254, 112 to 117.
    EXPECT_EQ(appheader::entryOffset(82), appheader::kElementPartLength);
    EXPECT_EQ(appheader::entryOffset(82), appheader::kLabelOffsets);
    // Entry 255's offset is the first byte past the label offsets, so the label block covers
    // exactly the entries from 82 to 254.
    EXPECT_EQ(appheader::entryOffset(255), appheader::kLabelOffsets + appheader::kLabelOffsetsLength);
    // Entry 112 lies inside the 82 to 254 range, so the audio meter entries sit within the label
    // offsets block rather than after it.
    EXPECT_EQ(appheader::entryOffset(112), appheader::kAudioMeterEntries);
}

TEST(ThemeMemoryMap, KindsAndTheirManagerTexts) {
    EXPECT_EQ(EodInfo(EodKind::BorderSkin).moduleFile, "EOD_BorderSkin.dat");
    EXPECT_EQ(EodInfo(EodKind::AnalogClock).fileFilter, "Analog Clock Skin  (*.omp)|*.omp||");
    EXPECT_EQ(EodAreaStart(EodKind::Tally), 0x125C10u);
    // A border skin table of 192 bytes is 48 four-byte entries, eight for each of the six skins.
    EXPECT_EQ(EodTableLength(EodKind::BorderSkin), 192u);
    const std::vector<std::pair<std::string, EodKind>> texts = {
        {"2: Border SKIN - OK", EodKind::BorderSkin},
        {"6: Label SKIN - None", EodKind::LabelSkin},
        {"1: FONT (95 Chars)- OK", EodKind::Font},
        {"3: Analog Clock Skin", EodKind::AnalogClock},
        {"1:    Logo    ", EodKind::Logo}};
    for (const auto& [text, kind] : texts) {
        // found starts as Tally, a kind that none of the texts names. A call that returns true
        // without writing found therefore still fails the comparison.
        EodKind found = EodKind::Tally;
        ASSERT_TRUE(EodKindFromManagerText(text, found)) << text;
        EXPECT_EQ(found, kind) << text;
    }
    EodKind none = EodKind::Tally;
    // No manager text stands for Tally, so the bare word must be refused.
    EXPECT_FALSE(EodKindFromManagerText("Tally", none));
}

// Each test gets its own temporary folder with the factory folder beneath it. The scripted
// operator records messages instead of showing them, and messages() keeps only their texts so they
// compare against plain strings.
class EodAssembly : public ::testing::Test {
  protected:
    testing::TempDir dir;
    testing::ScriptedOperator op;
    std::filesystem::path defaults() const { return DefaultElementFolder(dir.path()); }
    void put(const std::string& name, const ByteVec& bytes) { writeBytes(defaults() / name, bytes); }
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& s : op.messages) m.push_back(s.text);
        return m;
    }
};

TEST_F(EodAssembly, OddLengthPictureIsPaddedToFour) {
    // Skin 1: pictures of 13 and 8 bytes, then only those two (a skin file holds up to eight).
    // Skin 3: one picture. Skins 2, 4, 5, 6 missing: their entries stay 0, silently.
    put("border_skin_1.osd", skinFile({filler(13, 0x10), filler(8, 0x40)}));
    put("border_skin_3.osd", skinFile({filler(5, 0x70)}));
    // The operator must receive nothing: skins 2, 4, 5 and 6 are missing, and a missing skin file
    // is not reported.
    const ByteVec eod = AssembleEodFile(EodKind::BorderSkin, defaults(), op);
    EXPECT_TRUE(op.messages.empty());

    // The table holds eight entries per skin. Entry 0 holds 0x410, which is kBorderSkinArea, so
    // the first picture starts at the area's start.
    const std::vector<std::uint32_t> entries = EodEntries(EodKind::BorderSkin, eod);
    EXPECT_EQ(entries[0], 0x410u);
    EXPECT_EQ(entries[1], 0x410u + 16);  // 13 raised to 16
    EXPECT_EQ(entries[2], 0u);
    EXPECT_EQ(entries[8], 0u);                // skin 2
    // Skin 2 added no bytes, so skin 3's first picture follows directly after skin 1's 16 + 8
    // bytes.
    EXPECT_EQ(entries[16], 0x410u + 16 + 8);  // skin 3, picture 1
    // 192 table bytes, 13 raised to 16, 8 unchanged, and 5 raised to 8: 224 bytes in all.
    ASSERT_EQ(eod.size(), 192u + 16 + 8 + 8);
    EXPECT_EQ(ByteVec(eod.begin() + 192, eod.begin() + 205), filler(13, 0x10));
    // The three bytes that raise the 13-byte picture to 16 are zeros.
    EXPECT_EQ(ByteVec(eod.begin() + 205, eod.begin() + 208), ByteVec(3, 0));
    EXPECT_EQ(ByteVec(eod.begin() + 208, eod.begin() + 216), filler(8, 0x40));
    EXPECT_EQ(ByteVec(eod.begin() + 216, eod.begin() + 221), filler(5, 0x70));

    // Parsing and then rebuilding must give identical bytes. Item 0 therefore comes back with its
    // padding included, 16 bytes rather than 13.
    const ParsedEod parsed = ParseEodFile(EodKind::BorderSkin, eod);
    ASSERT_EQ(parsed.status, ReadStatus::Ok);
    ASSERT_TRUE(parsed.items[0]);
    EXPECT_EQ(parsed.items[0]->size(), 16u);
    // Entry 2 is 0, so item 2 parses as absent rather than as an empty picture.
    EXPECT_FALSE(parsed.items[2]);
    EXPECT_EQ(BuildEodFile(EodKind::BorderSkin, parsed.items), eod);
}

// A fault case: the factory files to write, the messages expected in order, and the item indexes
// whose entries end up nonzero.
struct AssemblyFault {
    std::string name;
    EodKind kind;
    std::vector<std::pair<std::string, ByteVec>> files;
    std::vector<std::string> messages;
    std::vector<int> presentItems;  // items the file holds afterwards
};

// Joins the folder fixture with the case parameter, so each case starts from an empty folder.
class EodAssemblyFaults : public EodAssembly, public ::testing::WithParamInterface<AssemblyFault> {};

TEST_P(EodAssemblyFaults, MessageAndWhatWasBuilt) {
    const AssemblyFault& c = GetParam();
    for (const auto& [name, bytes] : c.files) put(name, bytes);
    const ByteVec eod = AssembleEodFile(c.kind, defaults(), op);
    EXPECT_EQ(messages(), c.messages);
    const std::vector<std::uint32_t> entries = EodEntries(c.kind, eod);
    std::vector<int> present;
    // Present items are found by scanning the table for nonzero entries, so a skipped item and a
    // missing item look the same here.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k] != 0) present.push_back(static_cast<int>(k));
    }
    EXPECT_EQ(present, c.presentItems);
    // Whatever stopped or skipped the assembly, the file that was written must still parse as Ok.
    EXPECT_EQ(ParseEodFile(c.kind, eod).status, ReadStatus::Ok);
}

// A file holding only the length field that appendLength writes for 2 MiB plus one byte, with no
// picture data behind it.
ByteVec hugeLength() {
    ByteVec v;
    testing::appendLength(v, 2 * 1024 * 1024 + 1);
    return v;
}

// The cases, read from their expectations: a gap at Font_type_2 ends the fonts, so font 3 is never
// used. TallyG_2, with its bad length, is reported and skipped, and the later files still fill
// items 2 to 4. An over-long label skin keeps skin 1's three pictures and never reaches skin 3. A
// skin announcing 40 bytes but holding 2 reports a read error. A 153600-byte picture becomes
// 153604 bytes with its length prefix, one word too big for the logo area.
INSTANTIATE_TEST_SUITE_P(
    Cases, EodAssemblyFaults,
    ::testing::Values(
        AssemblyFault{"FontMissingEndsTheKind",
                      EodKind::Font,
                      {{"Font_type_1.vtf", filler(10, 1)}, {"Font_type_3.vtf", filler(10, 1)}},
                      {"Open Font_type.vtf false !"},
                      {0}},
        AssemblyFault{"TallyWrongLengthIsSkipped",
                      EodKind::Tally,
                      {{"TallyG_1.omp", pictureFile(filler(9, 1))},
                       {"TallyG_2.omp", ByteVec{50, 0, 0, 0, 1, 2}},
                       {"TallyG_3.omp", pictureFile(filler(9, 1))},
                       {"TallyG_4.omp", pictureFile(filler(9, 1))},
                       {"TallyR_1.omp", pictureFile(filler(9, 1))}},
                      {"TallyG_2.omp file error !", "Open Tally...omp false !"},
                      {0, 2, 3, 4}},
        AssemblyFault{"AnalogClockMissing",
                      EodKind::AnalogClock,
                      {{"AnalogClock_skin_1.omp", pictureFile(filler(9, 1))}},
                      {"AnalogClock_skin_...omp false !"},
                      {0}},
        AssemblyFault{"AudioMeterMissing", EodKind::AudioMeter, {}, {"AudioMeter_Skin_...omp false !"}, {}},
        AssemblyFault{"StartLogoMissingIsSilent", EodKind::Logo, {}, {}, {}},
        AssemblyFault{"SkinLengthAbove2MB",
                      EodKind::LabelSkin,
                      {{"label_skin_1.osd", skinFile({filler(8, 1), filler(8, 2), filler(8, 3)})},
                       {"label_skin_2.osd", hugeLength()},
                       {"label_skin_3.osd", skinFile({filler(8, 1)})}},
                      {"Skin Data Error > 2MB"},
                      {0, 1, 2}},
        AssemblyFault{"SkinShortRead",
                      EodKind::LabelSkin,
                      {{"label_skin_1.osd", skinFile({filler(8, 1)})},
                       {"label_skin_2.osd", ByteVec{40, 0, 0, 0, 1, 2, 3}}},
                      {"Skin Data Error - Read error"},
                      {0}},
        AssemblyFault{"ElementBeyondTheAreaEndsTheKind",
                      EodKind::Logo,
                      {{"start_logo.omp", pictureFile(ByteVec(153600, 0))}},
                      {"Error file too big ! Size 153604 > 153600"},
                      {}}),
    [](const auto& p) { return p.param.name; });

// Factory files exist only for border skin 1, label skin 1 and fonts 1 to 4. The other kinds are
// still built, from nothing.
TEST_F(EodAssembly, UnitFolderGetsOnlyTheMissingFiles) {
    put("border_skin_1.osd", skinFile({filler(12, 1)}));
    put("label_skin_1.osd", skinFile({filler(12, 1)}));
    for (int i = 1; i <= 4; ++i) put("Font_type_" + std::to_string(i) + ".vtf", filler(20, 3));
    const std::filesystem::path unit = dir.path() / "eModuleSave" / "a_online" / "SM_01_0";
    std::filesystem::create_directories(unit);
    const ByteVec keptLabel{1, 2, 3, 4};
    // The unit already holds a 4-byte label skin file, which must survive the first pass
    // untouched.
    writeBytes(unit / "EOD_LabelSkin.dat", keptLabel);
    writeBytes(unit / "EOD_BorderSkin.dat", ByteVec(99, 0));  // under 100 bytes: rebuilt

    const EodBuildReport report = BuildMissingEodFiles(defaults(), unit, op);
    // LabelSkin is absent from the built list, and the kept file is unchanged. The kinds with no
    // factory files at all still appear, built as bare tables.
    EXPECT_EQ(report.built, (std::vector<EodKind>{EodKind::BorderSkin, EodKind::Font, EodKind::Tally,
                                                  EodKind::Logo, EodKind::AnalogClock, EodKind::AudioMeter}));
    EXPECT_TRUE(report.writeFailed.empty());
    EXPECT_EQ(testing::readBytes(unit / "EOD_LabelSkin.dat"), keptLabel);
    // A 192-byte table plus one 12-byte picture, which is already a multiple of four.
    EXPECT_EQ(testing::readBytes(unit / "EOD_BorderSkin.dat").size(), 192u + 12);
    // Four 4-byte entries, then four 20-byte fonts with no padding needed: 96 bytes.
    EXPECT_EQ(testing::readBytes(unit / "EOD_VerdaTypeFont.dat").size(), 16u + 4 * 20);
    // start_logo.omp is missing, so the logo file is its single table entry, all zeros.
    EXPECT_EQ(testing::readBytes(unit / "EOD_StartRunLogo.dat"), ByteVec(4, 0));  // table only

    // A second pass finds every file present, so it must neither build anything nor say anything.
    op.messages.clear();
    EXPECT_TRUE(BuildMissingEodFiles(defaults(), unit, op).built.empty());  // all present now
    EXPECT_TRUE(op.messages.empty());

    // Everything anew: the kept label skins give way to the factory ones, whose table the
    // unit's header takes.
    EXPECT_EQ(BuildEodFiles(defaults(), unit, op, EodBuildMode::All).built.size(), 7u);
    const ByteVec labels = testing::readBytes(unit / "EOD_LabelSkin.dat");
    // 18 label entries of 4 bytes (72) plus label skin 1's single 12-byte picture.
    EXPECT_EQ(labels.size(), 72u + 12);
    AppMemoryHeader header;
    header.setEntry(49, 0xDEAD);
    // SetHeaderEntries rewrites the whole label range from 48 to 65. The stale 0xDEAD at 49
    // becomes 0, while entries 47 and 66, outside the range, stay 0.
    SetHeaderEntries(header, EodKind::LabelSkin, labels);
    EXPECT_EQ(header.entry(48), kLabelSkinArea);
    EXPECT_EQ(header.entry(49), 0u);
    EXPECT_EQ(header.entry(47), 0u);
    EXPECT_EQ(header.entry(66), 0u);
}

TEST(EodFile, DamagedFilesAreToldApart) {
    // A font table of four entries (16 bytes), with items 0 and 2 present at 8 and 4 bytes.
    const ByteVec good =
        BuildEodFile(EodKind::Font, {filler(8, 1), std::nullopt, filler(4, 9), std::nullopt});
    ASSERT_EQ(ParseEodFile(EodKind::Font, good).status, ReadStatus::Ok);

    // Cut to 10 bytes, inside the 16-byte table, the file counts as truncated.
    ByteVec shortTable(good.begin(), good.begin() + 10);
    EXPECT_EQ(ParseEodFile(EodKind::Font, shortTable).status, ReadStatus::Short);

    ByteVec pastEnd = good;
    // Entry 2 (at byte 8) points 4000 bytes into the area, past the end of the file. A pointer
    // beyond the bytes also counts as Short, not Malformed.
    setLe32(pastEnd, 8, EodAreaStart(EodKind::Font) + 4000);
    EXPECT_EQ(ParseEodFile(EodKind::Font, pastEnd).status, ReadStatus::Short);

    ByteVec belowArea = good;
    // An address below the font area's start can never be valid, so this is Malformed.
    setLe32(belowArea, 0, 0x400);
    EXPECT_EQ(ParseEodFile(EodKind::Font, belowArea).status, ReadStatus::Malformed);

    ByteVec outOfOrder = good;
    setLe32(outOfOrder, 8, EodAreaStart(EodKind::Font));  // item 2 before item 0's end? before item 0 itself
    // Item 0 now starts after item 2, so the addresses no longer rise with the item index, and the
    // file is refused.
    setLe32(outOfOrder, 0, EodAreaStart(EodKind::Font) + 8);
    EXPECT_EQ(ParseEodFile(EodKind::Font, outOfOrder).status, ReadStatus::Malformed);

    ByteVec unaligned = good;
    // An address 6 bytes into the area is not on a 4-byte step, so the file is refused.
    setLe32(unaligned, 8, EodAreaStart(EodKind::Font) + 6);
    EXPECT_EQ(ParseEodFile(EodKind::Font, unaligned).status, ReadStatus::Malformed);
}

}  // namespace
}  // namespace tessaly
