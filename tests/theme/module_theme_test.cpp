// What the program keeps of a unit's theme elements, read from its EOD files: picture sizes and
// decoded colours, font character counts; absent items, damaged files and the refresh of one
// kind; and the manager's lines of several units.

#include "theme/module_theme.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "test_images.h"
#include "theme/eod_file.h"
#include "theme/picture.h"
#include "theme/theme_manager.h"
#include "theme/vtf_font.h"
#include "theme_files.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::colourImage;
using testing::Pattern;
using testing::writeBytes;

// The red, green and blue bytes of an image's pixels, taken from the pixels themselves.
ByteVec rgbOf(const PixelImage& image) {
    ByteVec rgb;
    for (const std::uint32_t p : image.pixels) {
        rgb.push_back(static_cast<Byte>(p >> 16));
        rgb.push_back(static_cast<Byte>(p >> 8));
        rgb.push_back(static_cast<Byte>(p));
    }
    return rgb;
}

ByteVec record(const PixelImage& image) {
    return EncodePictureRecord(image).bytes;
}

ByteVec fontOf(int glyphs) {
    std::vector<VtfGlyph> set;
    for (int g = 0; g < glyphs; ++g) set.push_back(VtfGlyph{65 + g, 2, 3, ByteVec(6, static_cast<Byte>(40 * g))});
    return BuildVtfFont(set);
}

class ModuleTheme : public ::testing::Test {
  protected:
    testing::TempDir dir;
    // Border skin 1: a striped 5 x 3 top-left corner and a 2 x 4 top edge; skin 3: one picture
    // whose header is whole but whose pixels are cut off.
    const PixelImage corner = colourImage(Pattern::Striped, 5, 3, 1);
    const PixelImage edge = colourImage(Pattern::Random, 2, 4, 2);
    const PixelImage labelLeft = colourImage(Pattern::Photo, 7, 6, 3);
    const PixelImage clock = colourImage(Pattern::Photo, 9, 9, 4);
    const PixelImage logo = colourImage(Pattern::Random, 12, 4, 5);

    void writeFolder() {
        EodItems borders(48);
        borders[0] = record(corner);
        borders[1] = record(edge);
        ByteVec cut = record(colourImage(Pattern::Random, 6, 5, 6));
        setLe32(cut, 0, static_cast<std::uint32_t>(12 - 8) << 8);  // its data length: 4 bytes
        cut.resize(12);
        borders[16] = cut;
        writeBytes(dir.path() / "EOD_BorderSkin.dat", BuildEodFile(EodKind::BorderSkin, borders));
        EodItems labels(18);
        labels[3] = record(labelLeft);
        writeBytes(dir.path() / "EOD_LabelSkin.dat", BuildEodFile(EodKind::LabelSkin, labels));
        writeBytes(dir.path() / "EOD_VerdaTypeFont.dat",
                   BuildEodFile(EodKind::Font, {fontOf(3), std::nullopt, testing::filler(40, 9), fontOf(1)}));
        writeBytes(dir.path() / "EOD_AnalogClockSKIN.dat",
                   BuildEodFile(EodKind::AnalogClock, {std::nullopt, record(clock), std::nullopt}));
        writeBytes(dir.path() / "EOD_StartRunLogo.dat", BuildEodFile(EodKind::Logo, {record(logo)}));
    }
};

TEST_F(ModuleTheme, EveryKindFromTheUnitsFolder) {
    writeFolder();
    const ModuleThemeData data = LoadModuleThemeData(dir.path());

    struct Expected {
        const char* name;
        const ThemePicture& picture;
        const PixelImage& image;
    };
    for (const Expected& e : {Expected{"border 1, corner", data.borderSkins[0], corner},
                              Expected{"border 1, top edge", data.borderSkins[1], edge},
                              Expected{"label 2, left", data.labelSkins[3], labelLeft},
                              Expected{"clock 2", data.analogClocks[1], clock}, Expected{"logo", data.logo, logo}}) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(e.picture.present);
        EXPECT_EQ(e.picture.width, e.image.width);
        EXPECT_EQ(e.picture.height, e.image.height);
        EXPECT_EQ(e.picture.rgb, rgbOf(e.image));
    }
    // A picture whose pixels are cut off: present, its size from the header, no colours.
    EXPECT_TRUE(data.borderSkins[16].present);
    EXPECT_EQ(data.borderSkins[16].width, 6);
    EXPECT_EQ(data.borderSkins[16].height, 5);
    EXPECT_TRUE(data.borderSkins[16].rgb.empty());
    // Absent items.
    for (const ThemePicture* absent : {&data.borderSkins[2], &data.borderSkins[47], &data.labelSkins[0],
                                       &data.analogClocks[0], &data.analogClocks[2]}) {
        EXPECT_FALSE(absent->present);
        EXPECT_EQ(absent->width, 0);
        EXPECT_TRUE(absent->rgb.empty());
    }
    // Fonts: three glyphs, absent, not a font, one glyph.
    EXPECT_EQ(data.fonts[0].characters, 3);
    EXPECT_TRUE(data.fonts[0].present);
    EXPECT_FALSE(data.fonts[1].present);
    EXPECT_TRUE(data.fonts[2].present);
    EXPECT_EQ(data.fonts[2].characters, 0);
    EXPECT_EQ(data.fonts[3].characters, 1);
}

TEST_F(ModuleTheme, MissingOrDamagedFilesLeaveTheirKindAbsentAndARefreshTouchesOneKind) {
    writeFolder();
    ModuleThemeData data = LoadModuleThemeData(dir.path());
    // The label skin file is cut inside its table.
    ByteVec labels = testing::readBytes(dir.path() / "EOD_LabelSkin.dat");
    labels.resize(50);
    writeBytes(dir.path() / "EOD_LabelSkin.dat", labels);
    std::filesystem::remove(dir.path() / "EOD_StartRunLogo.dat");

    RefreshModuleThemeData(data, EodKind::LabelSkin, dir.path());
    EXPECT_FALSE(data.labelSkins[3].present);
    EXPECT_TRUE(data.logo.present) << "only the label skins were refreshed";
    EXPECT_EQ(data.borderSkins[0].rgb, rgbOf(corner));

    RefreshModuleThemeData(data, EodKind::Logo, dir.path());
    EXPECT_FALSE(data.logo.present);
    EXPECT_TRUE(data.logo.rgb.empty());

    const ModuleThemeData empty = LoadModuleThemeData(dir.path() / "no-such-folder");
    for (const ThemePicture& p : empty.borderSkins) EXPECT_FALSE(p.present);
    for (const ThemeFont& f : empty.fonts) EXPECT_FALSE(f.present);
}

// The manager lists every unit: a heading naming its connection and unit number, then its
// lines from its own theme data. A heading names no element.
TEST(ThemeManagerUnits, EveryUnitBehindItsHeading) {
    ModuleThemeData first;
    first.labelSkins[4] = ThemePicture{true, 3, 2, {}};
    first.fonts[1] = ThemeFont{true, 95};
    ModuleThemeData second;
    second.borderSkins[47] = ThemePicture{true, 1, 1, {}};
    const std::vector<ThemeManagerUnit> units = {{ConnectionKey::forUnit(0, 0), &first},
                                                 {ConnectionKey::forUnit(2, 3), &second},
                                                 {ConnectionKey::forUnit(4, 1), nullptr}};

    const std::vector<ThemeManagerLine> lines = ThemeManagerLinesOfUnits(units);

    ASSERT_EQ(lines.size(), 3u * 21u);
    EXPECT_EQ(lines[0].text, "Module 1  ( NET:1 - 0)");
    EXPECT_EQ(lines[21].text, "Module 2  ( NET:3 - 3)");
    EXPECT_EQ(lines[42].text, "Module 3  ( NET:5 - 1)");
    for (int u = 0; u < 3; ++u) {
        const std::size_t at = static_cast<std::size_t>(21 * u);
        EXPECT_TRUE(lines[at].heading);
        EodKind kind{};
        int item = 0;
        EXPECT_FALSE(ParseThemeManagerLine(lines[at].text, kind, item));
        for (std::size_t k = at; k < at + 21; ++k) EXPECT_EQ(lines[k].unit, u);
        for (std::size_t k = at + 1; k < at + 21; ++k) EXPECT_FALSE(lines[k].heading);
    }
    EXPECT_EQ(lines[1 + 7].text, "2: Label SKIN - OK");
    EXPECT_EQ(lines[1 + 13].text, "2: FONT (95 Chars)- OK");
    EXPECT_EQ(lines[1 + 12].text, "1: FONT (0 Chars)- None");
    EXPECT_EQ(lines[21 + 1 + 5].text, "6: Border SKIN - OK");
    EXPECT_EQ(lines[21 + 1 + 7].text, "2: Label SKIN - None");
    EXPECT_EQ(lines[42 + 1].text, "1: Border SKIN - None");
    EXPECT_EQ(lines[42 + 20].text, "1:    Logo    ");
}

}  // namespace
}  // namespace tessaly
