#pragma once
// What the program keeps of one unit's theme elements for the canvas and the theme elements
// manager, read from the unit's EOD files in its folder of the local mirror: for every border
// skin and label skin picture its size (from the picture record's header) and a decoded colour
// copy, for every font its character count, and the analog clock skins and the start logo as
// decoded pictures for the canvas preview.
//
// Filled by the unit's data load at start-up and refreshed, kind by kind, when the theme
// elements manager replaces an element.

#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/bytes.h"
#include "theme/theme_memory.h"

namespace tessaly {

// One picture of an EOD file.
struct ThemePicture {
    bool present = false;  // the EOD file holds the item
    // Module pixels, from the picture record's header; 0 when absent or the header is unreadable.
    int width = 0;
    int height = 0;
    // Red, green, blue per pixel, row by row from the top-left corner; empty when absent or when
    // the pixels do not decode.
    std::vector<Byte> rgb;

    friend bool operator==(const ThemePicture&, const ThemePicture&) = default;
};

// One font of the font EOD file.
struct ThemeFont {
    bool present = false;
    int characters = 0;  // codes with a glyph; 0 for an absent or unreadable font

    friend bool operator==(const ThemeFont&, const ThemeFont&) = default;
};

struct ModuleThemeData {
    static constexpr int kBorderSkinPictures = 48;  // 6 skins x 8 pictures
    static constexpr int kLabelSkinPictures = 18;   // 6 skins x 3 pictures
    static constexpr int kFonts = 4;
    static constexpr int kAnalogClocks = 3;

    std::array<ThemePicture, kBorderSkinPictures> borderSkins;
    std::array<ThemePicture, kLabelSkinPictures> labelSkins;
    std::array<ThemeFont, kFonts> fonts;
    std::array<ThemePicture, kAnalogClocks> analogClocks;
    ThemePicture logo;
};

// Replaces the data of one kind (border skins, label skins, fonts, analog clocks or the logo)
// with what its EOD file holds; a missing or damaged file leaves every item of the kind absent.
// The tally and audio meter kinds are kept elsewhere; for them nothing changes.
void RefreshModuleThemeData(ModuleThemeData& data, EodKind kind, const std::optional<std::vector<Byte>>& eodFile);

// The same from the unit's folder of the local mirror.
void RefreshModuleThemeData(ModuleThemeData& data, EodKind kind, const std::filesystem::path& unitFolder);

// Every kind of the data from the unit's folder.
ModuleThemeData LoadModuleThemeData(const std::filesystem::path& unitFolder);

}  // namespace tessaly
