#pragma once
// NormalizeItem: the one operation through which an item's canvas geometry changes.
//
// It applies the mode's rectangle and clamps the item into its bounding rectangle (the
// display's canvas rectangle): left and top at least 0, right at most bounds width − 1,
// bottom at most bounds height − 1, and never an inverted rectangle. For every mode except
// Refit the module rectangle then follows the canvas rectangle (canvas ÷ scale, truncated).
//
// Refit is what a change of scale uses: it re-clamps the canvas rectangle only. The module
// rectangle and the image keep their module-pixel values, so that fitting a display to the
// canvas never changes what the modules draw (a round trip through a scale below 1.0 would
// lose the low bits of every position and size).
//
// The size limits, the handle points and the write-back into the image are added with the
// editing operations.

#include <cstdint>

#include "layout/layout_item.h"

namespace tessaly {

enum class NormalizeMode : std::uint8_t {
    Move = 0,  // move by (x, y)
    Set = 1,  // rectangle (x, y, x + w, y + h)
    TakeSaved = 2,  // take the saved rectangle
    KeepInside = 3,  // keep inside the display without moving
    NoSizeLimit = 100,  // like the others, without the maximum-size limit
    Refit = 254,  // after a change of scale: clamp the canvas rectangle only
    Limits = 255,  // only re-apply the limits
};

// All values in canvas pixels.
void NormalizeItem(LayoutItem& item, NormalizeMode mode, int x = 0, int y = 0, int w = 0, int h = 0);

// The clamp into `bounds` (canvas pixels) that every mode applies.
Rect ClampToBounds(const Rect& rect, const Rect& bounds);

}  // namespace tessaly
