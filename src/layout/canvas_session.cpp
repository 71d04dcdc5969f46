/*
 * Runs one pointer gesture on the canvas and keeps the handle state in step with the display's
 * selection. press snapshots the module rectangles of the held items into savedRects. drag and
 * dragBy recompute those tentative rectangles from the total travel since the press, through the
 * shared follow helper, or stretch the rubber band when nothing is held. release applies the
 * locked ratio, the snap, anchor following and meter bar realignment to an EditPlan, commits it as
 * one request, and then refreshes the handles. reset and cancel clear gesture state; reset also
 * hides the handles, while cancel leaves handles and rubber band alone.
 */
#include "layout/canvas_session.h"

#include <algorithm>

#include "layout/normalize_item.h"

namespace tessaly {

// The placement fields (origin, grid, oneToOne, lastScale) are deliberately left untouched.
void CanvasSession::reset() {
    handleItem = ItemId{};
    dragHandle = DragHandle::None;
    handlePoints.fill(Point{kHandleHidden, kHandleHidden});
    groupDrag = false;
    buttonDown = false;
    pointerMoved = false;
    pressPos = Point{};
    lastMousePos = Point{};
    savedRects.clear();
    bandActive = false;
    rubberBand = Rect{};
    skipNextWriteOut = false;
}

// An id that no longer finds an item, such as a stale id after a rebuild, is cleared and all
// handles are hidden.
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

// Linear search. setSavedRect keeps at most one entry per id, so the first match is the only one.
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

// savedRects always restarts from the items' current module rectangles. A single item is
// snapshotted only when a handle is held. Group members that no longer exist are skipped.
void CanvasSession::press(const DisplayLayout& display, Point pos) {
    buttonDown = true;
    pointerMoved = false;
    pressPos = pos;
    lastMousePos = pos;
    bandActive = true;
    // The rubber band starts as a zero-size rectangle at the press. bandActive is set on every
    // press, but drag only stretches the band when no item is held.
    rubberBand = Rect{pos.x, pos.y, pos.x, pos.y};
    savedRects.clear();
    if (groupDrag) {
        for (ItemId id : display.multiSelection())
            if (const LayoutItem* item = display.find(id)) setSavedRect(id, item->moduleRect);
    } else if (const LayoutItem* item = display.find(handleItem)) {
        if (dragHandle != DragHandle::None) setSavedRect(handleItem, item->moduleRect);
    }
}

namespace {

// The tentative rectangles for a travel of `delta` module pixels since the press.
bool follow(CanvasSession& session, const DisplayLayout& display, Point delta) {
    if (session.groupDrag) {
        // A group move replaces all tentative rectangles at once. When MovedRects refuses, the
        // previous tentative rectangles stay.
        std::optional<std::vector<ItemRect>> moved = MovedRects(display, display.multiSelection(), delta);
        if (!moved) return false;
        session.savedRects = std::move(*moved);
        return true;
    }
    const LayoutItem* item = display.find(session.handleItem);
    if (item == nullptr || session.dragHandle == DragHandle::None) return false;
    // The single item's rectangle is derived from its committed module rectangle, not from the
    // last tentative one. It is normalized in Set mode, as the release will normalize it.
    const Rect r = DraggedRect(item->moduleRect, session.dragHandle, delta);
    const std::optional<Rect> n =
        NormalizedRect(display, *item, NormalizeMode::Set, r.left, r.top, r.width(), r.height());
    if (!n) return false;
    session.setSavedRect(session.handleItem, *n);
    return true;
}

}  // namespace

bool CanvasSession::drag(const DisplayLayout& display, Point pos) {
    if (!buttonDown) return false;
    lastMousePos = pos;
    // Once set, pointerMoved stays set for the gesture, even if the pointer returns to the press
    // position.
    if (pos != pressPos) pointerMoved = true;
    if (groupDrag || (handleItem.valid() && dragHandle != DragHandle::None))
        return follow(*this, display,
                      ModuleDelta(Point{pos.x - pressPos.x, pos.y - pressPos.y}, display.scale));
    if (handleItem.valid() || !bandActive) return false;
    // Nothing held: the rubber band's far corner follows the pointer.
    rubberBand.right = pos.x;
    rubberBand.bottom = pos.y;
    return true;
}

bool CanvasSession::dragBy(const DisplayLayout& display, Point delta) {
    if (!buttonDown) return false;
    // The delta is already in module pixels, so no scale conversion happens here.
    if (delta != Point{}) pointerMoved = true;
    return follow(*this, display, delta);
}

EditResult CanvasSession::release(DisplayLayout& display, const CommitRules& rules) {
    if (!buttonDown) return EditResult::Unchanged;
    buttonDown = false;
    // The tentative rectangles are moved out and cleared first, so the gesture has ended whichever
    // branch follows.
    const std::vector<ItemRect> tentative = std::move(savedRects);
    savedRects.clear();
    const bool moved = pointerMoved;
    pointerMoved = false;
    EditResult result = EditResult::Unchanged;
    if (moved && !tentative.empty()) {
        // A group moves by its body; a single item by the handle it is held at.
        const DragHandle handle = groupDrag ? DragHandle::Body : dragHandle;
        EditPlan plan(display);
        result = EditResult::Applied;
        // The first item that is missing or refused stops the loop. plan.commit runs only while
        // the result is still Applied, so a partial plan is never committed.
        for (const ItemRect& t : tentative) {
            const LayoutItem* item = display.find(t.id);
            if (item == nullptr) {
                result = EditResult::UnknownItem;
                break;
            }
            Rect r = LockedRatioRect(*item, t.moduleRect, handle, rules.borderSkins);
            if (!plan.set(*item, r)) {
                result = EditResult::NotEditable;
                break;
            }
            if (rules.snapToGrid) {
                // Snapping starts from the plan's rectangle after set, which can differ from r,
                // and overwrites it in the plan.
                r = SnappedRect(display, *item, plan.rectOf(*item), handle);
                plan.set(*item, r);
            }
        }
        if (result == EditResult::Applied) {
            // Anchor following and meter bar realignment are added to the same plan, so the commit
            // stays one request.
            FollowAnchors(display, plan);
            RealignMeterBars(display, plan);
            result = plan.commit(display);
        }
    }
    // The handles are refreshed even when nothing was committed, so they follow the committed
    // geometry or a vanished item.
    refreshHandles(display);
    return result;
}

// The held item, the handle and the rubber band stay. Only the button state and the tentative
// rectangles go.
void CanvasSession::cancel() {
    buttonDown = false;
    pointerMoved = false;
    savedRects.clear();
}

}  // namespace tessaly
