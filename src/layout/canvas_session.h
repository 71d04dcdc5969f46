#pragma once
// CanvasSession: what the canvas view remembers, kept apart from the model: the operator's
// gesture (held item and handle, tentative rectangles, rubber band) and the view's placement
// of the display (origin, grid, 1:1 mode). The view owns one; fitting the canvas to a display
// (which every rebuild of the model is followed by) resets the gesture.
//
// A gesture runs press → moves → release. During the moves only the session changes: the
// tentative rectangles are computed in module pixels from the pointer's travel since the
// press, through NormalizedRect, so the canvas draws exactly what the release will commit.
// The release applies the gesture's rules to them (locked ratio, snap, group members, meter
// bars; EditPlan) and commits everything as one request, which records one undo step. A
// release without a move between press and release commits nothing, so it leaves no undo
// step and changes no geometry. The session names items by ItemId only: an id left over from
// before a rebuild finds nothing, and the request that carries it is refused.
//
// Coordinates: every Point handed to the session is in canvas pixels of the display (the
// view subtracts `origin` from its client position first).
//
// No Qt here: the view translates its events into these plain values.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/edit_plan.h"
#include "layout/handles.h"
#include "layout/item_id.h"
#include "layout/layout_item.h"
#include "layout/rect.h"

namespace tessaly {

// What a release applies beyond the tentative rectangles.
struct CommitRules {
    bool snapToGrid = false;
    BorderSkinMetrics borderSkins;  // for windows with a locked aspect ratio
};

struct CanvasSession {
    // ---- The gesture ----
    // The item whose handle state and handle points these are (the display's selected item).
    ItemId handleItem;
    DragHandle dragHandle = DragHandle::None;
    std::array<Point, kHandleCount> handlePoints{};  // see HandlePoints
    bool groupDrag = false;                          // the pointer moves the multi-selection
    bool buttonDown = false;
    bool pointerMoved = false;  // the pointer left the press position since the press
    Point pressPos;             // canvas pixels, where the button went down
    Point lastMousePos;         // canvas pixels
    // Tentative rectangles of the gesture, module pixels, one per item at most.
    std::vector<ItemRect> savedRects;
    // The rubber band: from the press position to the far corner (canvas pixels; either
    // corner may be the smaller). Not in use while bandActive is false.
    bool bandActive = false;
    Rect rubberBand;
    // Set by commands that write out by themselves (a double click's command): the next
    // release does not call the write-out.
    bool skipNextWriteOut = false;

    // ---- The placement of the display in the view ----
    Point origin;                   // client pixels of the display area's top-left corner
    std::int32_t grid = kGridCell;  // canvas pixels between grid lines, at least 1
    bool oneToOne = false;          // "GUI Mode" 1:1
    float lastScale = 1.0f;         // the scale the last fit applied

    CanvasSession() { reset(); }

    // No item held, no gesture, no tentative rectangle, no rubber band. The placement stays.
    void reset();

    // Takes the display's selected item as the handle item and computes its handle points
    // (all hidden when nothing is selected).
    void refreshHandles(const DisplayLayout& display);

    std::optional<Rect> savedRect(ItemId id) const;
    void setSavedRect(ItemId id, const Rect& moduleRect);

    // The button went down at `pos` on the held handle of the handle item (or, with groupDrag,
    // on the multi-selection): the gesture starts, the rubber band starts at `pos`, and each
    // held item's tentative rectangle is its own.
    void press(const DisplayLayout& display, Point pos);
    // The pointer is at `pos` with the button down: the tentative rectangles follow the travel
    // since the press (DragBy). Without a held item the rubber band's far corner follows.
    // False (nothing changes) when there is no gesture or the held item is gone.
    bool drag(const DisplayLayout& display, Point pos);
    // The tentative rectangles for a travel of `moduleDelta` (module pixels) since the press:
    // the handle item with its held edges moved, normalized as the release will normalize it,
    // or the multi-selection moved together and kept inside the display. Counts as a move.
    bool dragBy(const DisplayLayout& display, Point moduleDelta);
    // The button came up: applies the rules to the tentative rectangles and commits them as
    // one request (Unchanged when the pointer never moved), then ends the gesture. The rubber
    // band stays for the caller to read and clear. UnknownItem when a held item is gone.
    EditResult release(DisplayLayout& display, const CommitRules& rules = {});
    // Ends the gesture without committing anything.
    void cancel();
};

}  // namespace tessaly
