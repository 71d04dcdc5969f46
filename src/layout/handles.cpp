/*
 * Decides which of eight handle squares an item shows and places them relative to its canvas
 * rectangle. HandleAt tests a pointer against those squares and then the body. EdgesOf translates
 * the handle found into the edges DraggedRect moves. ModuleDelta converts the canvas travel those
 * edges move by, and CursorFor picks the pointer shape for the handle.
 */
#include "layout/handles.h"

namespace tessaly {

namespace {

// Half-open on both axes, so a square spans exactly kHandleSize pixels from its corner.
bool inSquare(Point p, Point corner) {
    return p.x >= corner.x && p.x < corner.x + kHandleSize && p.y >= corner.y && p.y < corner.y + kHandleSize;
}

}  // namespace

// Full-screen or background windows, and items flagged noHandles or grouped, get no handles before
// their kind is considered.
HandleMask OfferedHandles(const LayoutItem& item) {
    if (item.kind == ItemKind::Window && (item.fullScreen || item.background)) return 0;
    if (item.noHandles || item.grouped) return 0;
    switch (item.kind) {
        case ItemKind::Window:
            return kAllHandles;
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
        case ItemKind::DigitalClock:
        case ItemKind::Temperature:
            return kSideMiddleHandles;
        case ItemKind::Indicator:
            // A lamp offers handles only once "Adjust SIZE" has cleared its no-handles flag.
            return item.isLamp ? kAllHandles : kSideMiddleHandles;
        case ItemKind::AudioMeter:
            return kTopBottomMiddleHandles;
        case ItemKind::AnalogClock:
        case ItemKind::Logo:
            return 0;
    }
    return 0;
}

// The middle handles sit 3 pixels before the midpoint, centering the 7-pixel square. For w=100 and
// h=40: TopMiddle is at (47,0), RightMiddle at (93,17) and BottomRight at (93,33). at[i] lines up
// with bit i of the mask.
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
    const HandleMask offered = OfferedHandles(item);
    std::array<Point, kHandleCount> points{};
    for (int i = 0; i < kHandleCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        points[k] = (offered & (1u << i)) != 0 ? at[k] : Point{kHandleHidden, kHandleHidden};
    }
    return points;
}

// Handle index i maps to DragHandle::TopLeft + i because the enum lists the handles in the same
// order from value 2. On a small item where squares overlap, the first offered handle in that
// order wins. Hidden handles are skipped by the mask, not by their off-canvas position.
DragHandle HandleAt(const LayoutItem& item, Point p) {
    const Rect& r = item.canvasRect;
    const HandleMask offered = OfferedHandles(item);
    const std::array<Point, kHandleCount> points = HandlePoints(item);
    const Point local{p.x - r.left, p.y - r.top};
    for (int i = 0; i < kHandleCount; ++i) {
        if ((offered & (1u << i)) == 0) continue;
        if (inSquare(local, points[static_cast<std::size_t>(i)]))
            return static_cast<DragHandle>(static_cast<int>(DragHandle::TopLeft) + i);
    }
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return DragHandle::Body;
    return DragHandle::None;
}

// Body moves all four edges, so DraggedRect translates the rectangle rather than resizing it.
HandleEdges EdgesOf(DragHandle handle) {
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

// BottomRight with delta (5,-3) on {10,10,50,30} gives {10,10,55,27}. Edges are not reordered, so
// a large delta can invert the rectangle.
Rect DraggedRect(const Rect& r, DragHandle handle, Point d) {
    const HandleEdges e = EdgesOf(handle);
    return Rect{e.left ? r.left + d.x : r.left, e.top ? r.top + d.y : r.top,
                e.right ? r.right + d.x : r.right, e.bottom ? r.bottom + d.y : r.bottom};
}

// A scale that is zero, negative or NaN yields no travel. Otherwise each axis is divided and
// truncated toward zero: 5 at scale 2 gives 2, -5 gives -2, and 7 at scale 0.5 gives 14.
Point ModuleDelta(Point canvasTravel, float scale) {
    if (!(scale > 0.0f)) return Point{};
    return Point{static_cast<std::int32_t>(static_cast<float>(canvasTravel.x) / scale),
                 static_cast<std::int32_t>(static_cast<float>(canvasTravel.y) / scale)};
}

CursorKind CursorFor(DragHandle handle) {
    switch (handle) {
        case DragHandle::TopLeft:
        case DragHandle::BottomRight:
            return CursorKind::DiagonalNwSe;
        case DragHandle::TopRight:
        case DragHandle::BottomLeft:
            return CursorKind::DiagonalNeSw;
        case DragHandle::TopMiddle:
        case DragHandle::BottomMiddle:
            return CursorKind::Vertical;
        case DragHandle::LeftMiddle:
        case DragHandle::RightMiddle:
            return CursorKind::Horizontal;
        case DragHandle::None:
        case DragHandle::Body:
            return CursorKind::Arrow;
    }
    return CursorKind::Arrow;
}

}  // namespace tessaly
