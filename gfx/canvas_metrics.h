#pragma once
// What the canvas measures from a module's theme elements: the preview text and font of digital
// clocks and the temperature readout (and the extent that text gives the item), the height of
// the built-in fonts, and the thickness of the border skins that a locked aspect ratio adds.
//
// Free of Qt: the text is measured through the TextRenderer port (gfx/qt_text_renderer.h draws it
// with Qt), so the view and the command-line tool measure exactly what the painter draws.

#include <optional>
#include <string>

#include "common/ports.h"
#include "layout/display_layout.h"
#include "layout/edit_plan.h"
#include "layout/layout_item.h"

namespace tessaly {

class ModuleRecord;

// The face the canvas draws clock and readout previews in: the family the built-in fonts were
// drawn from.
inline constexpr const char* kPreviewFace = "DejaVu Sans";
inline constexpr int kPreviewWeight = 700;
// Cell heights (module pixels) of a built-in font the module does not hold, and the smallest
// cell (canvas pixels) a preview is drawn with.
inline constexpr int kFallbackFontHeight = 32;
inline constexpr int kMinPreviewCell = 6;

// The cell height (module pixels) of built-in font `fontIndex` (0..3, "B".."E") of the module,
// from its font element file; none when the module holds no such font or the file is damaged.
std::optional<int> BuiltInFontHeight(const ModuleRecord& module, int fontIndex);

// The built-in font an object record names with its font letter (record byte 5): "B".."E" are
// fonts 0..3; any other letter draws with the first.
int FontIndexOfLetter(std::uint8_t letter);

// The font of a digital clock's or temperature readout's preview at `scale`: the preview face
// with the cell height of the record's built-in font (kFallbackFontHeight without one) times the
// scale, at least kMinPreviewCell.
FontDescription PreviewFont(const LayoutItem& item, float scale);

// The preview text of a digital clock (its format, the weekday and AM/PM mark of the clock's
// time from `clock`) or of a temperature readout ("Temperature"), as UTF-8; empty for other
// kinds and for an item without a module.
std::string PreviewText(const LayoutItem& item, const Clock& clock);

// Measures every digital clock and temperature readout of the display with its preview font at
// the display's scale and sets that extent as its canvas size (SetPreviewExtent). Run after every
// fit: the extent belongs to the scale it was measured at. The module geometry stays untouched.
void MeasurePreviewExtents(DisplayLayout& display, TextRenderer& renderer, const Clock& clock);

// Top and bottom edge thickness (module pixels) of the module's border skin `skinNumber` (0..5):
// the heights of its top and bottom edge pictures; 0 where the module holds none.
BorderSkinThickness BorderSkinThicknessOf(const ModuleRecord& module, int skinNumber);

}  // namespace tessaly
