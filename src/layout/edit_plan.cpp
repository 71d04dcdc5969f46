/*
 * EditPlan gathers one rectangle per item, each normalized in Set mode against the plan's display
 * before it is stored. Later steps read those planned rectangles through rectOf and has.
 * LockedRatioRect and SnappedRect only compute a rectangle for the caller to set. FollowAnchors
 * and RealignMeterBars add further requests to the plan. commit hands the whole list to
 * SetItemRects at once, so nothing in the display changes until then.
 */
#include "layout/edit_plan.h"

#include <algorithm>

#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "layout/normalize_item.h"

namespace tessaly {

namespace {

// Rounds toward negative infinity to a multiple of kGridCell: 13 gives 8, 8 stays 8, and -3 gives
// -((3+7)/8*8) = -8 rather than the 0 plain division would give.
std::int32_t down(std::int32_t v) {
    return v >= 0 ? v / kGridCell * kGridCell : -((-v + kGridCell - 1) / kGridCell * kGridCell);
}

}  // namespace

// Keeps at most one request per id: a second set for the same item overwrites its rectangle in
// place. A failed normalization leaves the plan untouched and returns false.
bool EditPlan::set(const LayoutItem& item, const Rect& r) {
    const std::optional<Rect> n =
        NormalizedRect(display_, item, NormalizeMode::Set, r.left, r.top, r.width(), r.height());
    if (!n) return false;
    for (ItemRect& q : requests_) {
        if (q.id == item.id) {
            q.moduleRect = *n;
            return true;
        }
    }
    requests_.push_back(ItemRect{item.id, *n});
    return true;
}

// Linear scan; a planned rectangle wins over the item's own, so later rules see earlier rules'
// results.
Rect EditPlan::rectOf(const LayoutItem& item) const {
    for (const ItemRect& q : requests_)
        if (q.id == item.id) return q.moduleRect;
    return item.moduleRect;
}

bool EditPlan::has(ItemId id) const {
    return std::any_of(requests_.begin(), requests_.end(), [&](const ItemRect& q) { return q.id == id; });
}

// An empty plan reports Unchanged without calling SetItemRects at all.
EditResult EditPlan::commit(DisplayLayout& display) const {
    if (requests_.empty()) return EditResult::Unchanged;
    return SetItemRects(display, requests_);
}

// Only the height changes; the width stays as given. The product is taken in 64 bits so a wide
// rectangle cannot overflow before the division. For example, width 320 at ratio 16:9 gives
// 320*9/16 = 180, and a skin 2 thick at top and bottom makes 184. Negative skin thicknesses count
// as 0, and the result is capped at 1<<20.
Rect LockedRatioRect(const LayoutItem& item, const Rect& rect, DragHandle handle,
                     const BorderSkinMetrics& skins) {
    if (item.kind != ItemKind::Window || item.module == nullptr) return rect;
    if (handle == DragHandle::None || handle == DragHandle::Body) return rect;
    const ModuleLayoutImage& image = item.module->image;
    const ModuleLayoutImage::AspectRatio ratio = image.windowAspectRatio(item.inputIndex);
    if (!ratio.locked()) return rect;
    std::int64_t height = static_cast<std::int64_t>(rect.width()) * ratio.height / ratio.width;
    if (image.borderSkinOn(item.inputIndex) && skins) {
        const BorderSkinThickness t = skins(*item.module, image.borderSkinNumber(item.inputIndex));
        height += std::max(t.top, 0) + std::max(t.bottom, 0);
    }
    const auto h = static_cast<std::int32_t>(std::min<std::int64_t>(height, 1 << 20));
    Rect r = rect;
    // Only TopLeft, TopMiddle and TopRight move the top without the bottom, so they keep the
    // bottom edge. Every other handle keeps the top.
    if (EdgesOf(handle).top && !EdgesOf(handle).bottom)
        r.top = r.bottom - h;
    else
        r.bottom = r.top + h;
    return r;
}

// The width and height are read before any snapping, so kinds that keep their size do so after
// their left edge moves. For example, left 13 and width 50 become left 8 and right 58.
Rect SnappedRect(const DisplayLayout& display, const LayoutItem& item, const Rect& rect, DragHandle handle) {
    Rect r = rect;
    const std::int32_t w = rect.width();
    const std::int32_t h = rect.height();
    if (handle == DragHandle::Body || handle == DragHandle::None) {
        r.left = down(r.left);
        r.top = down(r.top);
        switch (item.kind) {
            case ItemKind::Window:
                r.right = down(r.right);
                r.bottom = down(r.bottom);
                break;
            case ItemKind::AudioMeter:
            case ItemKind::AnalogClock:
            case ItemKind::Logo:
                r.right = r.left + w;
                r.bottom = r.top + h;
                break;
            default:
                r.right = down(r.right);
                r.bottom = r.top + h;
                break;
        }
        return r;
    }
    // A resize leaves non-windows as they are and never snaps a window's top or bottom. A right
    // edge equal to the display's resolution width is left unsnapped, so a window flush with the
    // right side stays flush.
    if (item.kind != ItemKind::Window) return r;
    const HandleEdges e = EdgesOf(handle);
    if (e.left) r.left = down(r.left);
    if (e.right && r.right != display.resolutionRect.width()) r.right = down(r.right);
    return r;
}

// Only a planned item that is its own group's anchor drives members. The displacement is its
// planned top-left minus its current top-left: an anchor moved from (100,40) to (116,40) gives d =
// (16,0). Members already planned keep their rectangles, including those planned by an earlier
// anchor in this same loop. Each member is offset in Move mode, then normalized again by set.
void FollowAnchors(const DisplayLayout& display, EditPlan& plan) {
    // Copies: planning members adds requests.
    const std::vector<ItemRect> planned = plan.requests();
    for (const ItemRect& q : planned) {
        const LayoutItem* anchor = display.find(q.id);
        if (anchor == nullptr || anchor->group == nullptr || anchor->group->anchor != anchor) continue;
        const Point d{q.moduleRect.left - anchor->moduleRect.left, q.moduleRect.top - anchor->moduleRect.top};
        if (d == Point{}) continue;
        anchor->group->forEachMember([&](const LayoutItem& member) {
            if (member.id == anchor->id || plan.has(member.id)) return;
            if (const std::optional<Rect> r = NormalizedRect(display, member, NormalizeMode::Move, d.x, d.y))
                plan.set(member, *r);
        });
    }
}

// Acts only when the plan holds at least one meter bar, but then visits every module of the
// display. In each run of kRun bars, the first bar that is flagged grouped or is the selected item
// is the source. Its planned top and height are copied onto the other bars of the run, keeping
// each bar's own left and right. A bar already matching the source is skipped, so it is not added
// to the plan.
void RealignMeterBars(const DisplayLayout& display, EditPlan& plan) {
    const bool anyBar = std::any_of(plan.requests().begin(), plan.requests().end(), [&](const ItemRect& q) {
        const LayoutItem* item = display.find(q.id);
        return item != nullptr && item->kind == ItemKind::AudioMeter;
    });
    if (!anyBar) return;
    constexpr int kRun = 8;
    for (const ModuleRecord* module : display.modules()) {
        for (int first = 0; first < layout_image::kMeterCount; first += kRun) {
            const LayoutItem* source = nullptr;
            for (int bar = first; bar < first + kRun && source == nullptr; ++bar) {
                const LayoutItem* item = module->meterItems[static_cast<std::size_t>(bar)];
                if (item != nullptr && (item->grouped || item->id == display.selectedItem)) source = item;
            }
            if (source == nullptr) continue;
            const Rect s = plan.rectOf(*source);
            for (int bar = first; bar < first + kRun; ++bar) {
                const LayoutItem* item = module->meterItems[static_cast<std::size_t>(bar)];
                if (item == nullptr || item == source) continue;
                const Rect r = plan.rectOf(*item);
                if (r.top == s.top && r.height() == s.height()) continue;
                plan.set(*item, Rect{r.left, s.top, r.right, s.top + s.height()});
            }
        }
    }
}

}  // namespace tessaly
