/*
 * Reads font cell heights from a module's font element file and turns them into the preview font
 * and text that digital clocks and temperature readouts are drawn with. MeasurePreviewExtents
 * joins these: for each such item it asks PreviewText and PreviewFont, measures through the
 * TextRenderer and stores the extent. BorderSkinThicknessOf reads the module's theme pictures
 * directly and shares nothing with the preview path.
 */
#include "gfx/canvas_metrics.h"

#include <algorithm>
#include <cmath>

#include "layout/item_geometry.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "theme/clock_preview.h"
#include "theme/eod_file.h"
#include "theme/skin_parts.h"
#include "theme/vtf_font.h"

namespace tessaly {

namespace {

constexpr int kBuiltInFonts = 4;

bool showsPreview(const LayoutItem& item) {
    return item.kind == ItemKind::DigitalClock || item.kind == ItemKind::Temperature;
}

}  // namespace

std::optional<int> BuiltInFontHeight(const ModuleRecord& module, int fontIndex) {
    // Returns nothing for an index outside 0..3, an empty font image, an unreadable element file,
    // a missing slot or a non-positive height. The element file is parsed again on every call.
    if (fontIndex < 0 || fontIndex >= kBuiltInFonts || module.fontImage.empty()) return std::nullopt;
    const ParsedEod eod = ParseEodFile(EodKind::Font, module.fontImage);
    if (eod.status != ReadStatus::Ok || static_cast<std::size_t>(fontIndex) >= eod.items.size())
        return std::nullopt;
    const auto& item = eod.items[static_cast<std::size_t>(fontIndex)];
    if (!item) return std::nullopt;
    const VtfFontInfo info = ParseVtfFont(*item);
    if (info.status != ReadStatus::Ok || info.height <= 0) return std::nullopt;
    return info.height;
}

int FontIndexOfLetter(std::uint8_t letter) {
    // 'B' gives 0 and 'E' gives 3; 'A', 'F' or any other byte falls back to font 0.
    return letter >= 'B' && letter <= 'E' ? letter - 'B' : 0;
}

FontDescription PreviewFont(const LayoutItem& item, float scale) {
    int moduleHeight = kFallbackFontHeight;
    if (item.module != nullptr) {
        const std::uint8_t letter =
            item.module->image.bytes.at(item.recordOffset + layout_image::kRecordFontLetter);
        moduleHeight =
            BuiltInFontHeight(*item.module, FontIndexOfLetter(letter)).value_or(kFallbackFontHeight);
    }
    FontDescription font;
    font.faceName = kPreviewFace;
    font.weight = kPreviewWeight;
    // Example: height 32 at scale 0.25 gives 8; at scale 0.1, 3.2 rounds to 3 and is raised to
    // kMinPreviewCell, 6.
    font.height =
        std::max(kMinPreviewCell, static_cast<int>(std::lround(static_cast<float>(moduleHeight) * scale)));
    return font;
}

std::string PreviewText(const LayoutItem& item, const Clock& clock) {
    // The module check comes first, so a temperature readout without a module also gets empty
    // text.
    if (item.module == nullptr) return {};
    if (item.kind == ItemKind::Temperature) return std::string(kTemperaturePreviewText);
    if (item.kind != ItemKind::DigitalClock) return {};
    const ModuleLayoutImage& image = item.module->image;
    return AnsiPreviewToUtf8(DigitalClockPreviewText(image.clockTextBytes(), image.clockFormatFlags(),
                                                     image.clockTimeOffset(), clock));
}

void MeasurePreviewExtents(DisplayLayout& display, TextRenderer& renderer, const Clock& clock) {
    for (int i = 0; i < display.itemCount(); ++i) {
        LayoutItem& item = display.item(i);
        // Items without a module are skipped, so their extent is not set here.
        if (!showsPreview(item) || item.module == nullptr) continue;
        const TextRenderer::Extent e =
            renderer.measure(PreviewText(item, clock), PreviewFont(item, display.scale));
        // Negative renderer extents are clamped to 0.
        SetPreviewExtent(display, item, Size{std::max(e.width, 0), std::max(e.height, 0)});
    }
}

BorderSkinThickness BorderSkinThicknessOf(const ModuleRecord& module, int skinNumber) {
    const auto part = [&](BorderSkinPart p) -> const ThemePicture* {
        // Each skin owns kBorderSkinParts consecutive pictures, so the part's slot is skin number
        // times that count plus the part's position.
        const int index = skinNumber * kBorderSkinParts + static_cast<int>(p);
        // A negative skin, or a slot past the theme's picture array, counts as no picture.
        if (skinNumber < 0 || index >= ModuleThemeData::kBorderSkinPictures) return nullptr;
        const ThemePicture& picture = module.theme.borderSkins[static_cast<std::size_t>(index)];
        return picture.present ? &picture : nullptr;
    };
    BorderSkinThickness t;
    // A missing top or bottom picture leaves that field at its default.
    if (const ThemePicture* top = part(BorderSkinPart::Top)) t.top = top->height;
    if (const ThemePicture* bottom = part(BorderSkinPart::Bottom)) t.bottom = bottom->height;
    return t;
}

}  // namespace tessaly
