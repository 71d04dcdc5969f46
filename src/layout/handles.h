#pragma once
// The eight handles of a selected item: which an item offers, where they are, which edges each
// one moves, and the pointer shape over each.
//
// Handle points are canvas pixels relative to the item's canvas rectangle's top-left corner;
// each handle is the kHandleSize square at its point. The edges a handle moves are applied to
// module rectangles (DraggedRect): the canvas converts the pointer's travel once (ModuleDelta).

#include <array>
#include <cstdint>

#include "layout/layout_item.h"
#include "layout/rect.h"

namespace tessaly {

// The part of an item the pointer holds: none, the body, or one of the eight handles.
enum class DragHandle : std::uint8_t {
    None = 0,
    Body = 1,
    TopLeft = 2,
    TopMiddle = 3,
    TopRight = 4,
    LeftMiddle = 5,
    RightMiddle = 6,
    BottomLeft = 7,
    BottomMiddle = 8,
    BottomRight = 9,
};

inline constexpr int kHandleCount = 8;
inline constexpr std::int32_t kHandleHidden = -10;
inline constexpr std::int32_t kHandleSize = 7;  // canvas pixels, square

// The handles an item offers, one bit per handle: bit 0 = TopLeft .. bit 7 = BottomRight.
using HandleMask = std::uint8_t;
inline constexpr HandleMask kAllHandles = 0xFF;
inline constexpr HandleMask kSideMiddleHandles = (1u << 3) | (1u << 4);       // LeftMiddle, RightMiddle
inline constexpr HandleMask kTopBottomMiddleHandles = (1u << 1) | (1u << 6);  // TopMiddle, BottomMiddle
constexpr HandleMask HandleBit(DragHandle handle) {
    const int n = static_cast<int>(handle) - static_cast<int>(DragHandle::TopLeft);
    return n >= 0 && n < kHandleCount ? static_cast<HandleMask>(1u << n) : HandleMask{0};
}

// Windows offer all eight; labels, the digital clock, the temperature readout and status tags
// the two middle side handles (horizontal resize); meter bars the top and bottom middle ones
// (vertical resize); analog clocks, logos, items flagged without handles (tally lamps),
// members of the multi-selection and full-screen or background windows none.
HandleMask OfferedHandles(const LayoutItem& item);

// Handle points of an item in the order TopLeft .. BottomRight; a handle the item does not
// offer is at (kHandleHidden, kHandleHidden).
std::array<Point, kHandleCount> HandlePoints(const LayoutItem& item);

// What of the item lies under `canvasPos` (canvas pixels of the display): a handle it offers
// (the first in TopLeft .. BottomRight order whose square holds the point), else the body
// when the point is inside its canvas rectangle, else None.
DragHandle HandleAt(const LayoutItem& item, Point canvasPos);

// Which edges a handle moves.
struct HandleEdges {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
};
HandleEdges EdgesOf(DragHandle handle);

// The rectangle (module pixels) with the edges `handle` moves displaced by `delta`: all four
// for the body, the handle's edges otherwise, none for DragHandle::None.
Rect DraggedRect(const Rect& moduleRect, DragHandle handle, Point delta);

// Pointer travel in canvas pixels as module pixels (÷ scale, truncated toward zero).
Point ModuleDelta(Point canvasTravel, float scale);

// The pointer shape the view shows.
enum class CursorKind : std::uint8_t {
    Arrow,
    DiagonalNwSe,  // top-left and bottom-right handles
    DiagonalNeSw,  // top-right and bottom-left handles
    Vertical,      // top and bottom middle handles
    Horizontal,    // left and right middle handles
};
CursorKind CursorFor(DragHandle handle);

}  // namespace tessaly
