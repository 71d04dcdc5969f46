#include "layout/normalize_item.h"

#include <algorithm>

#include "layout/item_geometry.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"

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

// Holds [lo, hi) to at most `longest`: the moved end gives way (the high end when both or
// neither moved).
void capSpan(std::int32_t& lo, std::int32_t& hi, std::int32_t longest, bool loMoved, bool hiMoved) {
    if (longest <= 0 || hi - lo <= longest) return;
    if (loMoved && !hiMoved)
        lo = hi - longest;
    else
        hi = lo + longest;
}

// Grows [lo, hi) to at least `shortest` inside [0, limit]: at the moved end (the high end when
// both or neither moved); when that end reaches the display's edge the other end gives way.
void growSpan(std::int32_t& lo, std::int32_t& hi, std::int32_t shortest, bool loMoved, bool hiMoved,
              std::int32_t limit) {
    shortest = std::min(shortest, limit);
    if (hi - lo >= shortest) return;
    if (loMoved && !hiMoved) {
        lo = hi - shortest;
        if (lo < 0) {
            lo = 0;
            hi = shortest;
        }
    } else {
        hi = lo + shortest;
        if (hi > limit) {
            hi = limit;
            lo = limit - shortest;
        }
    }
}

bool inputSwitchedOff(const ModuleRecord& module, int slot) {
    return slot >= module.usedWindowSlots() || module.image.windowSwitchedOff(slot);
}

Rect resized(const Rect& current, const DisplayLayout& display, const LayoutItem& item, Rect r, bool everyEdge,
             const SizeLimits& limits) {
    const std::int32_t width = display.resolutionRect.width();
    const std::int32_t height = display.resolutionRect.height();
    const bool leftMoved = everyEdge || r.left != current.left;
    const bool rightMoved = everyEdge || r.right != current.right;
    const bool topMoved = everyEdge || r.top != current.top;
    const bool bottomMoved = everyEdge || r.bottom != current.bottom;
    clampMovedEnds(r.left, r.right, leftMoved, rightMoved, width);
    clampMovedEnds(r.top, r.bottom, topMoved, bottomMoved, height);
    capSpan(r.left, r.right, limits.maxWidth, leftMoved, rightMoved);
    capSpan(r.top, r.bottom, limits.maxHeight, topMoved, bottomMoved);
    growSpan(r.left, r.right, limits.minWidth, leftMoved, rightMoved, width);
    growSpan(r.top, r.bottom, limits.minHeight, topMoved, bottomMoved, height);
    if (item.kind == ItemKind::Window && r.left > kWindowMaxX) {
        r.left = kWindowMaxX;
        r.right = std::max(r.right, r.left);
    }
    if (item.kind == ItemKind::AudioMeter) capSpan(r.left, r.right, kMeterMaxWidth, leftMoved, rightMoved);
    return r;
}

}  // namespace

SizeLimits SizeLimitsOf(const LayoutItem& item, NormalizeMode mode) {
    SizeLimits l;
    switch (item.kind) {
        case ItemKind::Window: {
            l.minWidth = kWindowMinWidth;
            l.minHeight = kWindowMinHeight;
            if (mode == NormalizeMode::NoSizeLimit || item.fullScreen || item.background || item.sizeLimitExempt)
                break;
            const bool wide = (item.inputIndex == 0 || item.inputIndex == 2) && item.module != nullptr &&
                              inputSwitchedOff(*item.module, 1) && inputSwitchedOff(*item.module, 3);
            l.maxWidth = wide ? kWindowUnlimited : kWindowMaxWidth;
            l.maxHeight = wide ? kWindowUnlimited : kWindowMaxHeight;
            break;
        }
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
            l.minWidth = kLabelMinWidth;
            break;
        case ItemKind::Indicator:
            if (item.isLamp) {
                l.minWidth = l.minHeight = kLampMinSide;
                l.maxWidth = l.maxHeight = kLampMaxSide;
            } else {
                l.minWidth = kLabelMinWidth;
            }
            break;
        case ItemKind::AnalogClock:
        case ItemKind::Logo:
            l.minHeight = kPictureMinHeight;
            break;
        case ItemKind::AudioMeter:
            l.minHeight = kMeterMinHeight;
            break;
        case ItemKind::DigitalClock:
        case ItemKind::Temperature:
            break;
    }
    return l;
}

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
                    : resized(current, display, item, request, false, SizeLimitsOf(item, mode));
            break;
        }
        case NormalizeMode::KeepInside:
            r = moved(display, item, r);
            break;
        case NormalizeMode::Limits:
            r = resized(current, display, item, r, true, SizeLimitsOf(item, mode));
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
