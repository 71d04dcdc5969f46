#include "layout/hit_test.h"

#include <algorithm>

namespace tessaly {

namespace {

bool hittable(const LayoutItem& item) {
    if (!item.shown) return false;
    return !(item.kind == ItemKind::Window && item.background);
}

const LayoutItem* memberAt(const ItemGroup& group, Point p) {
    const auto hits = [&](const LayoutItem* m) {
        return m != nullptr && hittable(*m) && Holds(m->canvasRect, p);
    };
    for (const LayoutItem* lamp : group.lamps)
        if (hits(lamp)) return lamp;
    for (const LayoutItem* m : group.members)
        if (hits(m)) return m;
    for (const LayoutItem* bar : group.meterBars)
        if (hits(bar)) return bar;
    if (hits(group.label)) return group.label;
    return nullptr;
}

bool isGroupMember(const LayoutItem& item) {
    return item.groupNumber != 0 && (item.group == nullptr || item.group->anchor != &item);
}

bool strictlyInside(const Rect& r, const Rect& band) {
    return band.left < r.left && r.right < band.right && band.top < r.top && r.bottom < band.bottom;
}

}  // namespace

bool Holds(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

HitResult ItemAt(const DisplayLayout& display, Point p) {
    for (int i = 0; i < display.itemCount(); ++i) {
        const LayoutItem& item = display.item(i);
        if (!hittable(item)) continue;
        if (item.group != nullptr && item.group->anchor == &item) {
            if (const LayoutItem* member = memberAt(*item.group, p)) return HitResult{member->id, item.id};
        }
        if (Holds(item.canvasRect, p)) return HitResult{item.id, ItemId{}};
    }
    return HitResult{};
}

HitResult SelectAt(DisplayLayout& display, Point p, bool keepMultiSelection) {
    const HitResult hit = ItemAt(display, p);
    SelectHit(display, hit, keepMultiSelection);
    return hit;
}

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
    if (BandEmpty(rawBand) || display.itemCount() == 0 || display.item(0).fullScreen) return inside;
    const Rect band = NormalizedBand(rawBand);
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
