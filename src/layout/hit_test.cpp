/*
 * Finds what lies under a canvas point by walking the stacking order from front to back. It turns
 * a hit into a selection change, bringing the item or its group's anchor to the front. It also
 * collects the items strictly inside a rubber band.
 */
#include "layout/hit_test.h"

#include <algorithm>

#include "layout/stacking.h"

namespace tessaly {

namespace {

// Background windows are skipped themselves, yet items drawn over them can still be hit.
bool hittable(const LayoutItem& item) {
    if (!item.shown) return false;
    return !(item.kind == ItemKind::Window && item.background);
}

// An item with a group number but no group pointer also counts as a member.
bool isGroupMember(const LayoutItem& item) {
    return item.groupNumber != 0 && (item.group == nullptr || item.group->anchor != &item);
}

// Strict on all four sides: an item touching the band's edge is not taken.
bool strictlyInside(const Rect& r, const Rect& band) {
    return band.left < r.left && r.right < band.right && band.top < r.top && r.bottom < band.bottom;
}

}  // namespace

bool Holds(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HitResult ItemAt(const DisplayLayout& display, Point p) {
    // Front to back in the drawing order: what the operator sees on top is what is hit.
    const std::vector<const LayoutItem*> order = StackingOrder(display);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const LayoutItem& item = **it;
        if (!hittable(item) || !Holds(item.canvasRect, p)) continue;
        // A member of a group is hit through its anchor, which the selection brings forward.
        const LayoutItem* carrier = CarrierOf(display, item);
        // Group numbers are 1-based; 0 gives -1 and fails the range check, leaving the anchor id
        // empty.
        const int group = item.groupNumber - 1;
        const bool member = carrier != nullptr && group >= 0 && group < DisplayLayout::kMaxGroups &&
                            display.groups[static_cast<std::size_t>(group)].anchor == carrier;
        return HitResult{item.id, member ? carrier->id : ItemId{}};
    }
    return HitResult{};
}

HitResult SelectAt(DisplayLayout& display, Point p, bool keepMultiSelection) {
    const HitResult hit = ItemAt(display, p);
    SelectHit(display, hit, keepMultiSelection);
    return hit;
}

// An id the display no longer knows is treated as no hit, which clears the selected item. The
// multi-selection survives only with Ctrl held or when the hit item is already in it.
void SelectHit(DisplayLayout& display, const HitResult& known, bool keepMultiSelection) {
    const HitResult hit = display.find(known.item) != nullptr ? known : HitResult{};
    display.selectedItem = hit.item;
    if (hit.item) display.bringToFront(hit.anchor ? hit.anchor : hit.item);
    if (!keepMultiSelection) {
        const auto& multi = display.multiSelection();
        if (!hit.item || std::find(multi.begin(), multi.end(), hit.item) == multi.end())
            display.clearMultiSelection();
    }
}

Rect NormalizedBand(const Rect& band) {
    return Rect{std::min(band.left, band.right), std::min(band.top, band.bottom),
                std::max(band.left, band.right), std::max(band.top, band.bottom)};
}

bool BandEmpty(const Rect& band) {
    return band.left == band.right || band.top == band.bottom;
}

std::vector<ItemId> ItemsInsideBand(const DisplayLayout& display, const Rect& rawBand) {
    std::vector<ItemId> inside;
    // The empty test runs on the raw band; equal coordinates are empty in either order.
    if (BandEmpty(rawBand) || display.itemCount() == 0 || display.item(0).fullScreen) return inside;
    const Rect band = NormalizedBand(rawBand);
    // First pass takes non-members and anchors; members are searched only if that pass found
    // nothing. Results follow the item list index order.
    for (bool members : {false, true}) {
        for (int i = 0; i < display.itemCount(); ++i) {
            const LayoutItem& item = display.item(i);
            if (!item.shown || isGroupMember(item) != members) continue;
            if (strictlyInside(item.canvasRect, band)) inside.push_back(item.id);
        }
        if (!inside.empty()) break;
    }
    return inside;
}

}  // namespace tessaly
