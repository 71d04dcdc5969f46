#pragma once
// CanvasSession: what the canvas view remembers about the operator's gesture, kept apart from
// the model. The view owns one and resets it whenever it fits the canvas to a display (which
// every rebuild of the model is followed by).
//
// A gesture runs press → moves → release. During the moves only the session changes: the
// tentative rectangles are computed in module pixels from the pointer's travel since the
// press, through NormalizedRect, so the canvas draws exactly what the release will commit.
// The release hands them to the model in one request (SetItemRects, or MoveItems for a group),
// which records one undo step. The session names items by ItemId only: an id left over from
// before a rebuild finds nothing, and the request that carries it is refused.
//
// No Qt here: the view translates its events into these plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/item_id.h"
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

// Handle points of an item, relative to its canvas rectangle's top-left corner, in canvas
// pixels, in the order TopLeft .. BottomRight; a handle the item does not offer is at
// (kHandleHidden, kHandleHidden). Windows offer all eight; labels, the digital clock, the
// temperature readout and status tags the two middle side handles; meter bars the top and
// bottom middle ones; analog clocks, logos, items flagged without handles (tally lamps) and
// full-screen or background windows none.
std::array<Point, kHandleCount> HandlePoints(const LayoutItem& item);

// Pointer travel in canvas pixels as module pixels (÷ scale, truncated toward zero).
Point ModuleDelta(Point canvasTravel, float scale);

// The rectangle (module pixels) with the edges `handle` moves displaced by `delta`: all four
// for the body, the handle's edges otherwise, none for DragHandle::None.
Rect DraggedRect(const Rect& moduleRect, DragHandle handle, Point delta);

struct CanvasSession {
    // The item whose handle state and handle points these are (the display's selected item).
    ItemId handleItem;
    DragHandle dragHandle = DragHandle::None;
    std::array<Point, kHandleCount> handlePoints{};  // see HandlePoints
    bool groupDrag = false;                          // the pointer moves the multi-selection
    bool buttonDown = false;
    Point pressPos;      // canvas pixels, where the button went down
    Point lastMousePos;  // canvas pixels
    // Tentative rectangles of the gesture, module pixels, one per item at most.
    std::vector<ItemRect> savedRects;

    CanvasSession() { reset(); }

    // No item held, no gesture, no tentative rectangle.
    void reset();

    // Takes the display's selected item as the handle item and computes its handle points
    // (all hidden when nothing is selected).
    void refreshHandles(const DisplayLayout& display);

    std::optional<Rect> savedRect(ItemId id) const;
    void setSavedRect(ItemId id, const Rect& moduleRect);

    // The button went down at `pos` on the held handle of the handle item: the gesture starts
    // and the item's tentative rectangle is its own, so that a release without a move commits
    // nothing.
    void press(const DisplayLayout& display, Point pos);
    // The pointer is at `pos` with the button down: the handle item's tentative rectangle
    // becomes its rectangle with the held edges moved by the travel since the press, normalized
    // as the release will normalize it. False (nothing changes) when there is no gesture or no
    // such item.
    bool drag(const DisplayLayout& display, Point pos);
    // The button came up: commits the tentative rectangles as one request and ends the gesture.
    EditResult release(DisplayLayout& display);
};

}  // namespace tessaly
