#include "layout/normalize_item.h"

#include <algorithm>

namespace tessaly {

Rect ClampToBounds(const Rect& rect, const Rect& bounds) {
    const std::int32_t maxRight = std::max(bounds.width() - 1, 0);
    const std::int32_t maxBottom = std::max(bounds.height() - 1, 0);
    Rect r;
    r.left = std::clamp(rect.left, 0, maxRight);
    r.top = std::clamp(rect.top, 0, maxBottom);
    r.right = std::clamp(rect.right, 0, maxRight);
    r.bottom = std::clamp(rect.bottom, 0, maxBottom);
    // An item lying beyond the right or bottom edge keeps a rectangle, not an inverted one.
    r.left = std::min(r.left, r.right);
    r.top = std::min(r.top, r.bottom);
    return r;
}

namespace {

std::int32_t toModule(std::int32_t canvas, float scale) {
    return static_cast<std::int32_t>(static_cast<float>(canvas) / scale);
}

}  // namespace

void NormalizeItem(LayoutItem& item, NormalizeMode mode, int x, int y, int w, int h) {
    Rect& r = item.canvasRect;
    switch (mode) {
        case NormalizeMode::Move:
            r = Rect{r.left + x, r.top + y, r.right + x, r.bottom + y};
            break;
        case NormalizeMode::Set:
            r = Rect{x, y, x + w, y + h};
            break;
        case NormalizeMode::TakeSaved:
            r = item.savedRect;
            break;
        case NormalizeMode::KeepInside:
        case NormalizeMode::NoSizeLimit:
        case NormalizeMode::Refit:
        case NormalizeMode::Limits:
            break;
    }
    if (item.bounds != nullptr) r = ClampToBounds(r, *item.bounds);
    if (mode == NormalizeMode::Refit || !(item.scale > 0.0f)) return;
    item.moduleRect = Rect{toModule(r.left, item.scale), toModule(r.top, item.scale), toModule(r.right, item.scale),
                           toModule(r.bottom, item.scale)};
}

}  // namespace tessaly
