#include "layout/canvas_session.h"

#include <algorithm>

#include "layout/normalize_item.h"

namespace tessaly {

namespace {

// Which of the eight handles (TopLeft .. BottomRight) an item offers, as a bit per handle.
constexpr unsigned kAllHandles = 0xFF;
constexpr unsigned kSideMiddles = (1u << 3) | (1u << 4);       // LeftMiddle, RightMiddle
constexpr unsigned kTopBottomMiddles = (1u << 1) | (1u << 6);  // TopMiddle, BottomMiddle

unsigned offeredHandles(const LayoutItem& item) {
    if (item.kind == ItemKind::Window && (item.fullScreen || item.background)) return 0;
    if (item.noHandles) return 0;
    switch (item.kind) {
        case ItemKind::Window:
            return kAllHandles;
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
        case ItemKind::DigitalClock:
        case ItemKind::Temperature:
            return kSideMiddles;
        case ItemKind::Indicator:
            return item.isLamp ? 0 : kSideMiddles;
        case ItemKind::AudioMeter:
            return kTopBottomMiddles;
        case ItemKind::AnalogClock:
        case ItemKind::Logo:
            return 0;
    }
    return 0;
}

struct HandleEdges {
    bool left, top, right, bottom;
};

HandleEdges edgesOf(DragHandle handle) {
    switch (handle) {
        case DragHandle::None:
            return {false, false, false, false};
        case DragHandle::Body:
            return {true, true, true, true};
        case DragHandle::TopLeft:
            return {true, true, false, false};
        case DragHandle::TopMiddle:
            return {false, true, false, false};
        case DragHandle::TopRight:
            return {false, true, true, false};
        case DragHandle::LeftMiddle:
            return {true, false, false, false};
        case DragHandle::RightMiddle:
            return {false, false, true, false};
        case DragHandle::BottomLeft:
            return {true, false, false, true};
        case DragHandle::BottomMiddle:
            return {false, false, false, true};
        case DragHandle::BottomRight:
            return {false, false, true, true};
    }
    return {false, false, false, false};
}

}  // namespace

std::array<Point, kHandleCount> HandlePoints(const LayoutItem& item) {
    const std::int32_t w = item.canvasRect.width();
    const std::int32_t h = item.canvasRect.height();
    const std::int32_t far = kHandleSize;
    const std::array<Point, kHandleCount> at = {
        Point{0, 0},
        Point{w / 2 - 3, 0},
        Point{w - far, 0},
        Point{0, h / 2 - 3},
        Point{w - far, h / 2 - 3},
        Point{0, h - far},
        Point{w / 2 - 3, h - far},
        Point{w - far, h - far},
    };
    const unsigned offered = offeredHandles(item);
    std::array<Point, kHandleCount> points{};
    for (int i = 0; i < kHandleCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        points[k] = (offered & (1u << i)) != 0 ? at[k] : Point{kHandleHidden, kHandleHidden};
    }
    return points;
}

Point ModuleDelta(Point canvasTravel, float scale) {
    if (!(scale > 0.0f)) return Point{};
    return Point{static_cast<std::int32_t>(static_cast<float>(canvasTravel.x) / scale),
                 static_cast<std::int32_t>(static_cast<float>(canvasTravel.y) / scale)};
}

Rect DraggedRect(const Rect& r, DragHandle handle, Point d) {
    const HandleEdges e = edgesOf(handle);
    return Rect{e.left ? r.left + d.x : r.left, e.top ? r.top + d.y : r.top,
                e.right ? r.right + d.x : r.right, e.bottom ? r.bottom + d.y : r.bottom};
}

void CanvasSession::reset() {
    handleItem = ItemId{};
    dragHandle = DragHandle::None;
    handlePoints.fill(Point{kHandleHidden, kHandleHidden});
    groupDrag = false;
    buttonDown = false;
    pressPos = Point{};
    lastMousePos = Point{};
    savedRects.clear();
}

void CanvasSession::refreshHandles(const DisplayLayout& display) {
    handleItem = display.selectedItem;
    const LayoutItem* item = display.find(handleItem);
    if (item == nullptr) {
        handleItem = ItemId{};
        handlePoints.fill(Point{kHandleHidden, kHandleHidden});
        return;
    }
    handlePoints = HandlePoints(*item);
}

std::optional<Rect> CanvasSession::savedRect(ItemId id) const {
    const auto it =
        std::find_if(savedRects.begin(), savedRects.end(), [&](const ItemRect& s) { return s.id == id; });
    if (it == savedRects.end()) return std::nullopt;
    return it->moduleRect;
}

void CanvasSession::setSavedRect(ItemId id, const Rect& moduleRect) {
    const auto it =
        std::find_if(savedRects.begin(), savedRects.end(), [&](const ItemRect& s) { return s.id == id; });
    if (it != savedRects.end())
        it->moduleRect = moduleRect;
    else
        savedRects.push_back(ItemRect{id, moduleRect});
}

void CanvasSession::press(const DisplayLayout& display, Point pos) {
    buttonDown = true;
    pressPos = pos;
    lastMousePos = pos;
    savedRects.clear();
    if (groupDrag) {
        for (ItemId id : display.multiSelection())
            if (const LayoutItem* item = display.find(id)) setSavedRect(id, item->moduleRect);
    } else if (const LayoutItem* item = display.find(handleItem)) {
        setSavedRect(handleItem, item->moduleRect);
    }
}

bool CanvasSession::drag(const DisplayLayout& display, Point pos) {
    if (!buttonDown) return false;
    lastMousePos = pos;
    const Point delta = ModuleDelta(Point{pos.x - pressPos.x, pos.y - pressPos.y}, display.scale);
    if (groupDrag) {
        std::optional<std::vector<ItemRect>> moved = MovedRects(display, display.multiSelection(), delta);
        if (!moved) return false;
        savedRects = std::move(*moved);
        return true;
    }
    const LayoutItem* item = display.find(handleItem);
    if (item == nullptr || dragHandle == DragHandle::None) return false;
    const Rect r = DraggedRect(item->moduleRect, dragHandle, delta);
    const std::optional<Rect> n =
        NormalizedRect(display, *item, NormalizeMode::Set, r.left, r.top, r.width(), r.height());
    if (!n) return false;
    setSavedRect(handleItem, *n);
    return true;
}

EditResult CanvasSession::release(DisplayLayout& display) {
    if (!buttonDown) return EditResult::Unchanged;
    buttonDown = false;
    const std::vector<ItemRect> commit = std::move(savedRects);
    savedRects.clear();
    const EditResult r = commit.empty() ? EditResult::Unchanged : SetItemRects(display, commit);
    refreshHandles(display);
    return r;
}

}  // namespace tessaly
