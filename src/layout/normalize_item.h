#pragma once
// NormalizeItem: the one operation through which an item's geometry changes.
//
// Everything is in module pixels: the request, the limits and the result. The module rectangle
// is the truth; NormalizeItem writes it into the module's image (keeping the switched-off bit
// of a window's x) and derives the canvas rectangle from it, so image, module rectangle and
// canvas agree after every call. Nothing is ever taken back from canvas pixels: at a scale
// below 1.0 that would lose the low bits of every position and size.
//
// Only the edges a request moves are limited; the others stay exactly where they were:
// - a request of the item's own width and height is a move: it is kept inside the display by
//   shifting, so a move never changes a size (only an item larger than the display is cut to
//   it, from the left and top);
// - any other request is a resize: each moved edge is clamped into the display (0 .. output
//   width, 0 .. output height) and never past the opposite edge.
// Then the fields of the image must hold the result: a window's x stays below its
// switched-off bit (at most 0x0FFF) and a meter bar is at most 255 wide (its entry stores the
// width in 8 bits).
//
// A resize (and Limits) then applies the kinds' own size limits, again only to moved edges
// (module pixels; SizeLimitsOf gives them):
// - windows at most 1280 × 720, unless full-screen, in the background state, exempt from the
//   limit (the "Disable window size limit" switch) or asked with NoSizeLimit; the windows of
//   inputs 0 and 2 are unlimited while the windows of inputs 1 and 3 of their module are both
//   switched off (a window the module does not have counts as switched off);
// - windows at least 88 wide and 64 high; labels and status tags at least 30 wide; analog
//   clocks and logos at least 64 high; meter bars at least 30 high;
// - tally lamps 12 to 150 on each side.
// A side that is too long gives way at its moved edge; a side that is too short grows at its
// moved edge (at the other one when only that one moved), and never past the display.
// A move never meets these limits: it keeps the size it has.

#include <cstdint>
#include <optional>

#include "layout/display_layout.h"
#include "layout/layout_item.h"

namespace tessaly {

enum class NormalizeMode : std::uint8_t {
    Move = 0,  // move by (x, y)
    Set = 1,   // rectangle (x, y, x + w, y + h)
    // 2 (take the saved rectangle) is gone from the model: the tentative rectangle of a drag is
    // the canvas session's, and its release commits it with Set.
    KeepInside = 3,     // keep inside the display, shifting as little as needed
    NoSizeLimit = 100,  // like Set, without the maximum-size limit
    Refit = 254,        // after a change of scale: derive the canvas rectangle only
    Limits = 255,       // only re-apply the limits, to every edge
};

// The size limits of an item under `mode`, in module pixels.
struct SizeLimits {
    std::int32_t minWidth = 0;
    std::int32_t minHeight = 0;
    std::int32_t maxWidth = 0;  // 0 = no maximum
    std::int32_t maxHeight = 0;
};
inline constexpr std::int32_t kWindowMaxWidth = 1280;
inline constexpr std::int32_t kWindowMaxHeight = 720;
inline constexpr std::int32_t kWindowUnlimited = 20280;
inline constexpr std::int32_t kWindowMinWidth = 88;
inline constexpr std::int32_t kWindowMinHeight = 64;
inline constexpr std::int32_t kLabelMinWidth = 30;  // labels and status tags
inline constexpr std::int32_t kPictureMinHeight = 64;  // analog clocks and logos
inline constexpr std::int32_t kMeterMinHeight = 30;
inline constexpr std::int32_t kLampMinSide = 12;
inline constexpr std::int32_t kLampMaxSide = 150;
SizeLimits SizeLimitsOf(const LayoutItem& item, NormalizeMode mode);

// The module rectangle NormalizeItem would give the item, without changing anything; none when
// the item has no geometry in a module image (or the result would not fit its fields).
// All values in module pixels.
std::optional<Rect> NormalizedRect(const DisplayLayout& display, const LayoutItem& item, NormalizeMode mode,
                                   int x = 0, int y = 0, int w = 0, int h = 0);

// Applies NormalizedRect: module rectangle, image and canvas rectangle. Refit derives the
// canvas rectangle of any item and changes nothing else. False, and nothing changes, when
// NormalizedRect gives none. All values in module pixels. Records no undo step: the edit
// operations (layout/edit_operations.h) are what the editor calls.
bool NormalizeItem(DisplayLayout& display, LayoutItem& item, NormalizeMode mode, int x = 0, int y = 0,
                   int w = 0, int h = 0);

}  // namespace tessaly
