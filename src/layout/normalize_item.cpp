#include "layout/normalize_item.h"

#include <algorithm>

#include "layout/item_geometry.h"
#include "layout/layout_image.h"

namespace tessaly {

namespace {

constexpr std::int32_t kWindowMaxX = layout_image::kWindowSwitchedOffBit - 1;
constexpr std::int32_t kMeterMaxWidth = 255;
// Requests are held to this reach so that no sum overflows; module geometry is 16-bit, so no
// request that means anything is beyond it.
constexpr int kReach = 1 << 20;

// Shifts [lo, hi) into [0, limit] without changing its length; a span longer than the limit
// starts at 0 and is cut at the limit.
void shiftInside(std::int32_t& lo, std::int32_t& hi, std::int32_t limit) {
    if (hi > limit) {
        lo -= hi - limit;
        hi = limit;
    }
    if (lo < 0) {
        hi = std::min(hi - lo, limit);
        lo = 0;
    }
}

// Clamps the moved ends of [lo, hi) into [0, limit]; an end is never left past the other one
// (the moved end gives way, or the high end when both moved).
void clampMovedEnds(std::int32_t& lo, std::int32_t& hi, bool loMoved, bool hiMoved, std::int32_t limit) {
    if (loMoved) lo = std::clamp(lo, 0, limit);
    if (hiMoved) hi = std::clamp(hi, 0, limit);
    if (lo > hi) {
        if (loMoved && !hiMoved)
            lo = hi;
        else
            hi = lo;
    }
}

Rect moved(const DisplayLayout& display, const LayoutItem& item, Rect r) {
    const std::int32_t width = display.resolutionRect.width();
    const std::int32_t height = display.resolutionRect.height();
    shiftInside(r.left, r.right, width);
    shiftInside(r.top, r.bottom, height);
    if (item.kind == ItemKind::Window && r.left > kWindowMaxX) {
        r.right -= r.left - kWindowMaxX;
        r.left = kWindowMaxX;
    }
    return r;
}

Rect resized(const Rect& current, const DisplayLayout& display, const LayoutItem& item, Rect r,
             bool everyEdge) {
    const bool leftMoved = everyEdge || r.left != current.left;
    const bool rightMoved = everyEdge || r.right != current.right;
    clampMovedEnds(r.left, r.right, leftMoved, rightMoved, display.resolutionRect.width());
    clampMovedEnds(r.top, r.bottom, everyEdge || r.top != current.top,
                   everyEdge || r.bottom != current.bottom, display.resolutionRect.height());
    if (item.kind == ItemKind::Window && r.left > kWindowMaxX) {
        r.left = kWindowMaxX;
        r.right = std::max(r.right, r.left);
    }
    if (item.kind == ItemKind::AudioMeter && r.width() > kMeterMaxWidth) {
        if (leftMoved && !rightMoved)
            r.left = r.right - kMeterMaxWidth;
        else
            r.right = r.left + kMeterMaxWidth;
    }
    return r;
}

}  // namespace

std::optional<Rect> NormalizedRect(const DisplayLayout& display, const LayoutItem& item, NormalizeMode mode,
                                   int x, int y, int w, int h) {
    if (!HasImageGeometry(item)) return std::nullopt;
    for (int* v : {&x, &y, &w, &h}) *v = std::clamp(*v, -kReach, kReach);
    const Rect& current = item.moduleRect;
    Rect r = current;
    switch (mode) {
        case NormalizeMode::Move:
            r = moved(display, item, Rect{r.left + x, r.top + y, r.right + x, r.bottom + y});
            break;
        case NormalizeMode::Set:
        case NormalizeMode::NoSizeLimit: {
            const Rect request{x, y, x + w, y + h};
            r = request.width() == current.width() && request.height() == current.height()
                    ? moved(display, item, request)
                    : resized(current, display, item, request, false);
            break;
        }
        case NormalizeMode::KeepInside:
            r = moved(display, item, r);
            break;
        case NormalizeMode::Limits:
            r = resized(current, display, item, r, true);
            break;
        case NormalizeMode::Refit:
            break;
    }
    if (!FitsImageFields(item, r)) return std::nullopt;
    return r;
}

bool NormalizeItem(DisplayLayout& display, LayoutItem& item, NormalizeMode mode, int x, int y, int w, int h) {
    if (mode == NormalizeMode::Refit) {
        RefitCanvasRect(display, item);
        return true;
    }
    const std::optional<Rect> r = NormalizedRect(display, item, mode, x, y, w, h);
    if (!r) return false;
    ApplyItemState(display, item, ItemState{*r, item.shown});
    return true;
}

}  // namespace tessaly
