/*
 * Tests of the GuiSettings record: what a fresh record holds, that save writes exactly kSize bytes
 * at fixed offsets, that load copies a short, long or missing file onto the record, and how
 * display names are cut. readAll and writeAll go straight to the disk, so each test checks raw
 * offsets apart from GuiSettings' own accessors. The byte offsets asserted here pin the file
 * layout, so a change to GuiSettings' offsets fails these tests.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "settings/gui_settings.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

std::vector<Byte> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Opening with std::ofstream truncates any earlier file, so the file ends up holding exactly these
// bytes.
void writeAll(const std::filesystem::path& p, const std::vector<Byte>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(GuiSettings, FreshRecordHoldsTheDefaults) {
    GuiSettings s;
    EXPECT_FALSE(s.snapToGrid());
    EXPECT_EQ(s.gridStep(), 8u);
    EXPECT_EQ(s.guiSize(), 0);
    EXPECT_EQ(s.retrieveOptions(), GuiSettings::kRetrieveConfig);
    EXPECT_TRUE(s.showSourceNumbers());
    // Displays side by side 1280 overview pixels apart, 4:3, 10 inches, unnamed.
    EXPECT_EQ(s.overviewPosition(0).x, 0);
    EXPECT_EQ(s.overviewPosition(1).x, 1280);
    EXPECT_EQ(s.overviewPosition(51).x, 51 * 1280);
    // The x value is kept to 16 bits: 52 × 1280 = 66560 wraps to 1024.
    EXPECT_EQ(s.overviewPosition(52).x, 1024);
    // Same 16-bit wrap: 499 × 1280 = 638720, which keeps 638720 − 9 × 65536 = 48896.
    EXPECT_EQ(s.overviewPosition(499).x, static_cast<std::uint16_t>(499 * 1280));
    EXPECT_EQ(s.overviewPosition(7).y, 0);
    EXPECT_EQ(s.displaySize(3), 0);
    EXPECT_EQ(s.displayAspect(3), 0);
    EXPECT_TRUE(s.displayName(3).empty());

    // Everything not listed is zero.
    GuiSettings copy;
    auto b = copy.bytes();
    std::size_t nonZero = 0;
    // Scans every byte from kDisplaySizes to the end of the record, so any default added there
    // breaks this count.
    for (std::size_t i = GuiSettings::kDisplaySizes; i < GuiSettings::kSize; ++i) nonZero += b[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    EXPECT_EQ(b[GuiSettings::kOfflineMode], 0);
    EXPECT_EQ(b[GuiSettings::kSaveConfigOnQuit], 0);
}

TEST(GuiSettings, SaveWritesTheExactImageAndLoadReadsItBack) {
    testing::TempDir dir;
    auto file = dir.path() / kGuiSettingsFileName;
    GuiSettings s;
    s.setGuiSize(2);
    s.setSaveThemeOnQuit(true);
    s.setDisplayName(4, u"Studio A");
    s.setDynamicNameMode(49, 3);
    ASSERT_TRUE(s.save(file));
    auto bytes = readAll(file);
    ASSERT_EQ(bytes.size(), GuiSettings::kSize);
    // Layout checks: GUI size at 0x8, the theme-on-quit flag stored as 1 at 0xC, display 4's name
    // 4 × 20 bytes past 0x0BE2 in UTF-16 little-endian (so 'S' is followed by a 0), and index 49's
    // dynamic name mode at 0x32F5 + 49.
    EXPECT_EQ(bytes[0x8], 2);
    EXPECT_EQ(bytes[0xC], 1);
    EXPECT_EQ(bytes[0x0BE2 + 4 * 20], 'S');
    EXPECT_EQ(bytes[0x0BE2 + 4 * 20 + 1], 0);
    EXPECT_EQ(bytes[0x32F5 + 49], 3);

    GuiSettings back;
    ASSERT_TRUE(back.load(file));
    // Compares the whole image and not just the fields set, so load must also restore every
    // default byte.
    EXPECT_TRUE(std::equal(back.bytes().begin(), back.bytes().end(), s.bytes().begin()));
    EXPECT_EQ(back.displayName(4), u"Studio A");
}

TEST(GuiSettings, ShortAndLongFilesAndMissingFile) {
    testing::TempDir dir;
    auto file = dir.path() / kGuiSettingsFileName;

    // A short file overwrites only its own length; the defaults stay behind it.
    writeAll(file, {1, 0, 0, 0, 16, 0});
    GuiSettings s;
    ASSERT_TRUE(s.load(file));
    EXPECT_TRUE(s.snapToGrid());
    EXPECT_EQ(le16(s.bytes(), GuiSettings::kGridStep), 16);
    EXPECT_EQ(le16(s.bytes(), GuiSettings::kGridStep + 2), 0);
    EXPECT_TRUE(s.showSourceNumbers());
    EXPECT_EQ(s.overviewPosition(1).x, 1280);

    // A longer file gives only its first 13145 bytes.
    std::vector<Byte> longer(GuiSettings::kSize + 100, 0x07);
    writeAll(file, longer);
    ASSERT_TRUE(s.load(file));
    EXPECT_EQ(s.guiSize(), 7);
    // The 0x07 in the last byte shows the image is filled right up to kSize, while the 100 extra
    // bytes are dropped.
    EXPECT_EQ(s.bytes()[GuiSettings::kSize - 1], 0x07);

    // A missing file leaves the defaults, even over a record that held other values.
    EXPECT_FALSE(s.load(dir.path() / "absent.set"));
    // Before this load guiSize was 7 from the long file, so 0 here proves the record was reset and
    // not just left alone.
    EXPECT_EQ(s.guiSize(), 0);
    EXPECT_EQ(s.gridStep(), 8u);
}

TEST(GuiSettings, DisplayNameKeepsNineUnitsAndATerminator) {
    GuiSettings s;
    // Twelve units in: nine are kept and the tenth unit, bytes 18–19 of the 20-byte slot, is the
    // terminator; display 1 staying empty shows nothing spilled into the next slot.
    s.setDisplayName(0, u"ABCDEFGHIJKL");
    EXPECT_EQ(s.displayName(0), u"ABCDEFGHI");
    EXPECT_EQ(le16(s.bytes(), GuiSettings::kDisplayNames + 18), 0);
    EXPECT_EQ(s.displayName(1), u"");
}

}  // namespace
}  // namespace tessaly
