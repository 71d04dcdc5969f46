#pragma once
// Hit testing and selecting on the canvas. Points are canvas pixels of the display; an item
// holds a point when left <= x < right and top <= y < bottom of its canvas rectangle.

#include <vector>

#include "layout/display_layout.h"
#include "layout/item_id.h"
#include "layout/rect.h"

namespace tessaly {

bool Holds(const Rect& canvasRect, Point p);

struct HitResult {
    ItemId item;    // the item hit; none when the point hits nothing
    ItemId anchor;  // when a group member was hit through its anchor: the anchor
};

// The front-most item at `p` in the drawing order (StackingOrder): a window's own objects and
// a group's members are hit before the item that carries them, wherever that stands in the
// list. Hidden items and windows in the background state are not hit (what they carry still
// is). A member of a group hit this way names the group's anchor as well.
HitResult ItemAt(const DisplayLayout& display, Point p);

// Select at point: the hit test of a button press, as a change of the display's selection
// and list order (no geometry, no undo step).
// - the selected item becomes the item hit (none when nothing is hit); the item hit is
//   brought to the front, or, for a group member, its anchor is;
// - the multi-selection stays when `keepMultiSelection` (Ctrl held) or when the item hit is
//   in it; otherwise it is cleared.
// Returns the hit.
HitResult SelectAt(DisplayLayout& display, Point p, bool keepMultiSelection);
// The same for a hit already known (a script naming its item); an id of no item of the display
// selects nothing.
void SelectHit(DisplayLayout& display, const HitResult& hit, bool keepMultiSelection);

// Rubber band selection: the shown items whose canvas rectangle lies strictly inside `band`
// (either corner may be the smaller), front to back. Items that are members of a group
// (not anchors) are only taken when no other item lies inside. None when the front item of
// the list is full-screen.
std::vector<ItemId> ItemsInsideBand(const DisplayLayout& display, const Rect& band);

// The band with left <= right and top <= bottom; empty when it has no width or no height.
Rect NormalizedBand(const Rect& band);
bool BandEmpty(const Rect& band);

}  // namespace tessaly
