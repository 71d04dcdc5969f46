#pragma once
// Where an item's geometry and shown flag live in its module's image, and how the canvas
// rectangle follows from the module rectangle.
//
// These are the only functions that read or write an item's geometry in an image. The write
// keeps every byte it does not own: the switched-off bit (0x1000) of a window's x, the other
// bytes of a meter bar entry, the other bits of a record's flag word.

#include <optional>

#include "layout/display_layout.h"
#include "layout/layout_item.h"
#include "layout/rect.h"
#include "layout/undo_stack.h"

namespace tessaly {

// Whether the item's geometry lives in a module image (only such items can be edited).
bool HasImageGeometry(const LayoutItem& item);

// The module rectangle as the image holds it (module pixels; windows without the switched-off
// bit); the item's own module rectangle when it has no geometry in an image.
Rect ReadModuleRect(const LayoutItem& item);

// The item's editable state, from the item (which always agrees with its image).
inline ItemState StateOf(const LayoutItem& item) {
    return ItemState{item.moduleRect, item.shown};
}

// Whether `rect` (module pixels) can be stored in the item's geometry fields: x, y, width and
// height unsigned 16-bit, a window's x below its switched-off bit, a meter bar's width 8-bit.
bool FitsImageFields(const LayoutItem& item, const Rect& rect);

// Writes `state` into the item and its image (geometry, then shown flag where it differs) and
// derives the canvas rectangle again. The item must have image geometry and the rectangle must
// fit the image fields; NormalizeItem and the edit operations check both before they call it.
// A meter bar shown again is marked in use with 1.
void ApplyItemState(const DisplayLayout& display, LayoutItem& item, const ItemState& state);

// The clamp into `bounds` (canvas pixels) of a derived canvas rectangle: left and top at least
// 0, right at most bounds width − 1, bottom at most bounds height − 1, never inverted.
Rect ClampToBounds(const Rect& rect, const Rect& bounds);

// Canvas rectangle of a module rectangle on the display: each value × scale, truncated, then
// clamped into the display's canvas rectangle.
Rect CanvasRectFor(const DisplayLayout& display, const Rect& moduleRect);

// The canvas rectangle the item shows for `moduleRect`: CanvasRectFor, except that a digital
// clock or temperature readout with a measured preview extent takes that extent as its size
// (from its scaled top-left corner, clamped into the canvas the same way).
Rect CanvasRectOf(const DisplayLayout& display, const LayoutItem& item, const Rect& moduleRect);

// item.canvasRect = CanvasRectOf(display, item, item.moduleRect).
void RefitCanvasRect(const DisplayLayout& display, LayoutItem& item);

// Sets (or with none clears) a clock's or temperature readout's measured preview extent in
// canvas pixels and derives its canvas rectangle again. The module rectangle and the image
// stay as they are. False, and nothing changes, for other kinds or a negative extent.
bool SetPreviewExtent(const DisplayLayout& display, LayoutItem& item, std::optional<Size> extent);

}  // namespace tessaly
