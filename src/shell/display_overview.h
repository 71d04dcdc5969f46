#pragma once
// The preview of all displays ("Tool Preview All Displays") without a window: each display's
// rectangle in the overview plane from the display overview tables of the settings record
// (position, size code, aspect choice), the uniform scaling of all of them into the window, the
// hit test of a click, and where "Show Display Overview" places the window over the canvas.
//
// Every division guards against 0: no displays, or displays of no extent, give no rectangles.
// Colours are 0xRRGGBB.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "layout/rect.h"
#include "settings/gui_settings.h"

namespace tessaly {

namespace overview_colour {
inline constexpr std::uint32_t kBackground = 0x808080;
inline constexpr std::uint32_t kDisplay = 0x000000;
inline constexpr std::uint32_t kNumber = 0xFFFFFF;
inline constexpr std::uint32_t kNameText = 0xFFFFFF;
inline constexpr std::uint32_t kNameBackground = 0x6E6E6E;
inline constexpr std::uint32_t kSelectedFrame = 0x3232C8;  // colour reference 0xC83232
inline constexpr std::uint32_t kSelectedBody = 0xFFFF00;   // yellow
inline constexpr std::uint32_t kSelectedNumber = 0x000000;
}  // namespace overview_colour

inline constexpr int kOverviewMaxDisplays = 500;
// The usable area is the client area less these margins.
inline constexpr int kOverviewMarginLeft = 5;
inline constexpr int kOverviewMarginTop = 5;
inline constexpr int kOverviewMarginRight = 5;
inline constexpr int kOverviewMarginBottom = 25;
// The selected display's frame is this much wider on every side.
inline constexpr int kOverviewSelectedFrame = 3;
// The bounding box starts from these values (left, top, right, bottom) before the first display.
inline constexpr Rect kOverviewBoundsStart{52800, 29700, 0, 0};

// One display of the overview tables.
struct OverviewEntry {
    int x = 0;  // overview plane pixels
    int y = 0;
    int sizeCode = 0;  // diagonal inches minus 10
    int aspect = 0;    // 0 4:3, 1 16:10, 2 16:9; anything else is taken as 4:3
};

// The entries of the first `displayCount` displays (at most 500).
std::vector<OverviewEntry> OverviewEntries(const GuiSettings& settings, int displayCount);

// The display's rectangle in the overview plane: (x, y, x + base width × s, y + base height × s)
// with s = (size code + 10) / 10 and the base 640 × 480 (4:3), 640 × 400 (16:10) or 640 × 360
// (16:9). A size code below −9 is taken as −9, so every display keeps an extent.
Rect OverviewPlaneRect(const OverviewEntry& entry);

// The rectangles of the displays mapped into the window's client area: the bounding box of all
// plane rectangles scaled uniformly into the usable area, at its top-left corner. Empty (no
// rectangles) without displays or when the usable area or the box has no extent.
struct OverviewLayout {
    Rect usable;
    std::vector<Rect> displays;  // client pixels, by display index
};
OverviewLayout LayoutOverview(std::span<const OverviewEntry> entries, Size client);

// The selected display's frame around its mapped rectangle.
Rect OverviewSelectedFrame(const Rect& display);

// The display whose mapped rectangle holds `p` (client pixels); the selected one first, since it
// is drawn on top, then the later ones before the earlier. None elsewhere.
std::optional<int> OverviewDisplayAt(const OverviewLayout& layout, Point p, int selected);

// "Show Display Overview": the window inside the canvas area, in canvas pixels: left 3 pixels
// right of the palette's right edge (`paletteRight`, canvas pixels: how far the palette reaches
// over the canvas), top 3, the canvas width less that overlap less 12, the canvas height less 12;
// never a negative extent.
Rect OverviewPlacement(Size canvas, int paletteRight);

}  // namespace tessaly
