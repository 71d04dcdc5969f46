#pragma once
// The display selector ("Sel Group") without a window: the tiles of the displays, the vertical
// scrolling, which tile a click hits, what each tile shows (label, thumbnail rectangles of the
// display's shown objects, the connection-down icon) and the frame's title for a display.
//
// Coordinates: a tile is in selector pixels before scrolling; the widget's viewport shows them
// shifted up by the scroll position. Every scaling here divides by a display's width or height
// and guards against 0: a display of no size gets a tile of the label band alone and no
// thumbnail.
//
// Colours are 0xRRGGBB.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/display_layout.h"
#include "layout/layout_model.h"
#include "layout/rect.h"

namespace tessaly {

namespace selector_colour {
inline constexpr std::uint32_t kCurrentFill = 0x006400;  // dark green band of the current display
inline constexpr std::uint32_t kCurrentText = 0xFFFF00;  // its label, yellow on dark green
inline constexpr std::uint32_t kText = 0x000000;         // other labels, black on white
inline constexpr std::uint32_t kBackground = 0xFFFFFF;
inline constexpr std::uint32_t kPicture = 0xFFFFFF;
inline constexpr std::uint32_t kFrame = 0x000064;  // the picture area's and the objects' frames (navy)
}  // namespace selector_colour

// Windows colour references (red in the lowest byte) as 0xRRGGBB.
constexpr std::uint32_t RgbOfColorRef(std::uint32_t colorRef) {
    return ((colorRef & 0xFFu) << 16) | (colorRef & 0xFF00u) | ((colorRef >> 16) & 0xFFu);
}

// The frame's title once a display is chosen: display number, unit number + 1 of the last
// module of the display's list, display width and height.
inline constexpr const char* kSelectDisplayTitleFormat = "QX Tessaly - (Display: %d) (Output: %d) ( %d x %d )";
std::string SelectDisplayTitle(const DisplayLayout& display, int index);

// "Display %d:\n  %s": number index + 1 and the display's name.
std::u16string SelectorLabel(int index, std::u16string_view name);

// Tile geometry, selector pixels.
inline constexpr int kSelectorTileLeft = 3;
inline constexpr int kSelectorFirstTileTop = 10;
inline constexpr int kSelectorWidthAllowance = 22;  // the tile ends this far left of the selector's right edge
inline constexpr int kSelectorLabelBand = 50;       // the label band at the bottom of each tile
// The connection-down icon stands this far left of and above the tile's centre; drawn at twice
// this size it is centred on the tile.
inline constexpr int kConnectionDownIconOffset = 32;
inline constexpr int kConnectionDownIcon = 213;

// The tiles of displays of these unscaled sizes (module pixels) in a selector `width` pixels
// wide: tile i is (3, y, width − 22, y + h) with h = display height × (width − 22) / display
// width + 50, y from 10, each tile starting where the one before ends. A display of width 0
// (or a selector narrower than the allowance) gets the label band alone.
std::vector<Rect> LayoutSelectorTiles(int width, std::span<const Size> displaySizes);
// The largest scroll position: the bottom of the last tile minus its height plus 10; 0 without
// tiles.
int SelectorScrollMaximum(std::span<const Rect> tiles);

// The vertical scroll position, in pixels, always within 0 .. maximum.
class SelectorScroll {
  public:
    static constexpr int kLine = 1;
    static constexpr int kPage = 20;
    static constexpr int kWheelStep = 20;    // pixels per wheel notch
    static constexpr int kWheelNotch = 120;  // wheel delta of one notch

    int position() const { return position_; }
    int maximum() const { return maximum_; }
    void setMaximum(int maximum);  // keeps the position within the new range
    void lineUp() { moveTo(position_ - kLine); }
    void lineDown() { moveTo(position_ + kLine); }
    void pageUp() { moveTo(position_ - kPage); }
    void pageDown() { moveTo(position_ + kPage); }
    // Thumb tracking, or any position asked for: clamped to the range.
    void moveTo(int position);
    // A wheel turn of `delta` (positive away from the operator): delta × 20 / 120 pixels against
    // the wheel's direction.
    void wheel(int delta);

  private:
    int position_ = 0;
    int maximum_ = 0;
};

// The tile under `viewportPos` (viewport pixels, the scroll position added); none between, beside
// and below the tiles. Left and top edges are inside, right and bottom edges outside.
std::optional<int> SelectorTileAt(std::span<const Rect> tiles, int scroll, Point viewportPos);

// The tile's picture area in viewport pixels: the tile less its label band, shifted by the
// scroll position.
Rect SelectorPictureArea(const Rect& tile, int scroll);
// The label band in viewport pixels.
Rect SelectorLabelArea(const Rect& tile, int scroll);

// The thumbnail: every object of the display's list that is shown, its module rectangle scaled
// from the display's resolution into `picture`. None for a display of no size.
std::vector<Rect> SelectorThumbnail(const DisplayLayout& display, const Rect& picture);

// The display's main module's connection is down: its tile shows the connection-down icon. A
// display without modules has no connection to show.
bool MainConnectionDown(const DisplayLayout& display, const SlotConnected& isSlotConnected);

// Everything one tile shows, in viewport pixels.
struct SelectorTileView {
    int index = 0;
    bool current = false;
    Rect tile;       // the tile, scrolled
    Rect band;       // the current display's green band: the tile widened by 2 left, right and up, 3 shorter
    Rect picture;    // white, framed navy
    Rect label;      // the label band
    std::u16string labelText;
    std::vector<Rect> objects;           // framed navy
    std::optional<Point> connectionDown;  // top-left corner of icon 213
};

// The selector's state: the tiles of the last layout and the scroll position.
class DisplaySelector {
  public:
    // LayoutTiles: the tiles of the table's displays for a selector `width` pixels wide and the
    // scroll range.
    void layoutTiles(int width, const DisplayTable& displays);
    std::span<const Rect> tiles() const { return tiles_; }
    SelectorScroll& scroll() { return scroll_; }
    const SelectorScroll& scroll() const { return scroll_; }

    // A left click: the display to make current, or none for a click outside every tile or
    // while a long operation runs (`busy`: a click must never switch the display under a
    // running write-out).
    std::optional<int> clickAt(Point viewportPos, bool busy) const;
    // SelectDisplay's scrolling: the tile's top at the top of the viewport (as far as the range
    // allows). Unknown indices change nothing.
    void scrollToTile(int index);

    // What the tiles show now. Sets every display's unreachable flag on the way (online and
    // the main module's connection down), which the canvas and the palette read.
    std::vector<SelectorTileView> describe(DisplayTable& displays, std::span<const std::u16string> names,
                                           const SlotConnected& isSlotConnected, bool offlineMode) const;

  private:
    std::vector<Rect> tiles_;
    SelectorScroll scroll_;
};

}  // namespace tessaly
