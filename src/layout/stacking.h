#pragma once
// The order in which the canvas draws and hits the items of a display.
//
// The item list is ordered front to back, and a click brings the item it hits to the front of
// it; a window clicked therefore stands before its own tally lamps, status tags, labels and
// meter bars in the list. Those objects are drawn over the video of their window on the
// module, and on the canvas they stay over their window wherever it stands: an item that has a
// carrier is drawn right after it and hit before it. A carrier is
// - the anchor of the item's group, for a member of a group (not the anchor itself);
// - else the item's parent window (lamps, tags, the window's own labels, its meter bars);
// as long as that carrier is shown. An item whose carrier is hidden (a stand-alone meter bar of
// a closed window) stands at its own place in the list. Among the items of one carrier the
// list order holds. The list itself is not reordered by any of this.

#include <vector>

#include "layout/display_layout.h"

namespace tessaly {

// The shown item that `item` is drawn over and hit before; null when it stands on its own.
const LayoutItem* CarrierOf(const DisplayLayout& display, const LayoutItem& item);

// Every item of the list exactly once, back to front (the drawing order): each item is
// followed by the items it carries (and theirs). Hit testing walks it from the end.
std::vector<const LayoutItem*> StackingOrder(const DisplayLayout& display);

}  // namespace tessaly
