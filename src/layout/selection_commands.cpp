/*
 * Turns the selection into planned rectangle changes and commits each command's plan at once.
 * Items are taken from the multi-selection and the selected item by id, skipping ids that no
 * longer resolve. The move, alignment and arrange commands fill one EditPlan, stop with
 * NotEditable at the first rectangle the plan rejects without committing anything, and pass the
 * plan through commitPlan so group members follow their anchors. Close instead collects the ids to
 * hide, with each window's dependent objects, and hands them to SetItemsShown. Only Close changes
 * the selection, and only after it hid something.
 */
#include "layout/selection_commands.h"

#include <algorithm>

#include "common/text_format.h"
#include "layout/edit_plan.h"
#include "layout/handles.h"
#include "layout/item_geometry.h"

namespace tessaly {

namespace {

// The smallest rectangle holding both, used to grow the bounds member by member.
Rect unite(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The multi-selection's members that exist, in their order.
std::vector<const LayoutItem*> members(const DisplayLayout& display) {
    // Ids that no longer resolve are skipped, so the result can be shorter than the
    // multi-selection.
    std::vector<const LayoutItem*> items;
    for (ItemId id : display.multiSelection())
        if (const LayoutItem* item = display.find(id)) items.push_back(item);
    return items;
}

bool isLabel(const LayoutItem& item) {
    return item.kind == ItemKind::ShortLabel || item.kind == ItemKind::LongLabel;
}

bool isStatusTag(const LayoutItem& item) {
    return item.kind == ItemKind::Indicator && !item.isLamp;
}

// Group members follow their anchors; meter bars are realigned only after moves by the
// pointer or the keys, not by the menu's placements.
EditResult commitPlan(DisplayLayout& display, EditPlan& plan, bool realignMeterBars) {
    // Followers are added to the plan before the meter bars are realigned, and nothing on the
    // display changes until commit applies the whole plan.
    FollowAnchors(display, plan);
    if (realignMeterBars) RealignMeterBars(display, plan);
    return plan.commit(display);
}

}  // namespace

std::vector<ItemId> SelectionIds(const DisplayLayout& display) {
    std::vector<ItemId> ids;
    for (ItemId id : display.multiSelection())
        if (display.find(id) != nullptr) ids.push_back(id);
    // The selected item is appended last and only once, so an item that is both selected and in
    // the multi-selection is not moved or hidden twice.
    if (display.find(display.selectedItem) != nullptr &&
        std::find(ids.begin(), ids.end(), display.selectedItem) == ids.end())
        ids.push_back(display.selectedItem);
    return ids;
}

Rect MultiSelectionBounds(const DisplayLayout& display) {
    const std::vector<const LayoutItem*> items = members(display);
    if (items.empty()) return Rect{};
    // Seeding with the first member keeps an all-zero rectangle out of the union; uniting the
    // first member again changes nothing.
    Rect u = items.front()->moduleRect;
    for (const LayoutItem* item : items) u = unite(u, item->moduleRect);
    return u;
}

Rect MultiSelectionCanvasBounds(const DisplayLayout& display) {
    const std::vector<const LayoutItem*> items = members(display);
    if (items.empty()) return Rect{};
    Rect u = items.front()->canvasRect;
    for (const LayoutItem* item : items) u = unite(u, item->canvasRect);
    return u;
}

std::int32_t ArrowKeyStep(const DisplayLayout& display, bool snapToGrid) {
    // One canvas pixel is converted to module pixels at the display's scale and raised to 1 when
    // the conversion rounds it to 0.
    std::int32_t step = snapToGrid ? kGridCell : std::max(ModuleDelta(Point{1, 1}, display.scale).x, 1);
    // find cannot return null here because SelectionIds keeps only ids that resolve.
    for (ItemId id : SelectionIds(display))
        if (display.find(id)->kind == ItemKind::Window) step = std::max(step, kGridCell);
    return step;
}

EditResult MoveSelection(DisplayLayout& display, Point delta) {
    const std::vector<ItemId> ids = SelectionIds(display);
    if (ids.empty()) return EditResult::BadRequest;
    // MovedRects decides the new rectangles, including keeping them inside the display; no result
    // means the move cannot be made at all.
    const std::optional<std::vector<ItemRect>> moved = MovedRects(display, ids, delta);
    if (!moved) return EditResult::NotEditable;
    EditPlan plan(display);
    for (const ItemRect& r : *moved)
        if (!plan.set(*display.find(r.id), r.moduleRect)) return EditResult::NotEditable;
    return commitPlan(display, plan, true);
}

EditResult Align(DisplayLayout& display, AlignEdge edge) {
    const std::vector<const LayoutItem*> items = members(display);
    if (items.empty()) return EditResult::BadRequest;
    // The bounds cover every member, although only the first kAlignMembers of them are moved.
    const Rect bounds = MultiSelectionBounds(display);
    EditPlan plan(display);
    const std::size_t count = std::min<std::size_t>(items.size(), kAlignMembers);
    for (std::size_t i = 0; i < count; ++i) {
        const LayoutItem& item = *items[i];
        const Rect& r = item.moduleRect;
        Point to{r.left, r.top};
        switch (edge) {
            case AlignEdge::Top:
                to.y = bounds.top;
                break;
            case AlignEdge::Left:
                to.x = bounds.left;
                break;
            case AlignEdge::Right:
                to.x = bounds.right - r.width();
                break;
            case AlignEdge::Center:
                // Integer halves: bounds left 100 and width 301 with an item width of 51 give 100
                // + 150 − 25 = 225.
                to.x = bounds.left + bounds.width() / 2 - r.width() / 2;
                break;
            case AlignEdge::Bottom:
                to.y = bounds.bottom - r.height();
                break;
        }
        if (!plan.set(item, Rect{to.x, to.y, to.x + r.width(), to.y + r.height()}))
            return EditResult::NotEditable;
    }
    return commitPlan(display, plan, false);
}

std::vector<std::string> AutoArrangeSpacingTexts() {
    std::vector<std::string> texts;
    // The text at index i stands for spacing i, so the dialog's choice index is the spacing
    // itself.
    for (int i = 0; i < kAutoArrangeSpacings; ++i) texts.push_back(FormatText("%d  Pixel", i));
    return texts;
}

EditResult AutoArrange(DisplayLayout& display, ArrangeDirection direction, int spacing) {
    std::vector<const LayoutItem*> items = members(display);
    if (items.empty() || spacing < 0 || spacing >= kAutoArrangeSpacings) return EditResult::BadRequest;
    const bool horizontal = direction == ArrangeDirection::Horizontal;
    const Rect bounds = MultiSelectionBounds(display);
    // The sort is stable, so members with the same edge keep their multi-selection order.
    std::stable_sort(items.begin(), items.end(), [&](const LayoutItem* a, const LayoutItem* b) {
        return horizontal ? a->moduleRect.left < b->moduleRect.left : a->moduleRect.top < b->moduleRect.top;
    });
    std::optional<std::int32_t> labelHeight;
    if (horizontal) {
        const auto label =
            std::find_if(items.begin(), items.end(), [](const LayoutItem* i) { return isLabel(*i); });
        // The first label after sorting gives the height, not the first label in the
        // multi-selection.
        if (label != items.end()) labelHeight = (*label)->moduleRect.height();
    }
    EditPlan plan(display);
    std::vector<ItemId> tagsTaken;
    // Example, horizontal with spacing 5, bounds left 10 and widths 40 then 60: the first member
    // gets 10..50 and the second 55..115.
    std::int32_t next = horizontal ? bounds.left : bounds.top;
    for (const LayoutItem* item : items) {
        const Rect& r = item->moduleRect;
        Rect to = horizontal ? Rect{next, r.top, next + r.width(), r.bottom}
                             : Rect{r.left, next, r.right, next + r.height()};
        if (labelHeight && isStatusTag(*item)) {
            // Tags keep their top and take the label's height, so they change size as well as
            // place.
            to.bottom = to.top + *labelHeight;
            tagsTaken.push_back(item->id);
        }
        next = (horizontal ? to.right : to.bottom) + spacing;
        if (!plan.set(*item, to)) return EditResult::NotEditable;
    }
    const EditResult result = commitPlan(display, plan, false);
    // The no-handles flag is cleared only after a commit that did not fail, and outside the undo
    // step.
    if (result == EditResult::Applied || result == EditResult::Unchanged)
        for (ItemId id : tagsTaken) display.find(id)->noHandles = false;
    return result;
}

EditResult CloseSelection(DisplayLayout& display) {
    std::vector<ItemId> hide;
    // Null links and ids already listed are ignored, so a shared object is hidden once.
    const auto add = [&](const LayoutItem* item) {
        if (item != nullptr && std::find(hide.begin(), hide.end(), item->id) == hide.end())
            hide.push_back(item->id);
    };
    for (ItemId id : SelectionIds(display)) {
        const LayoutItem* item = display.find(id);
        // A full-screen item is skipped together with all its dependants, not just itself.
        if (item->fullScreen) continue;
        add(item);
        if (item->kind != ItemKind::Window) continue;
        add(item->shortLabel);
        add(item->longLabel);
        for (const LayoutItem* lamp : item->lampItems) add(lamp);
        for (const LayoutItem* tag : item->tagItems) add(tag);
        // Only the group's anchor window takes the group's meter bars and label with it.
        if (item->group != nullptr && item->group->anchor == item) {
            for (const LayoutItem* bar : item->group->meterBars)
                if (bar != nullptr && !bar->standAlone) add(bar);
            add(item->group->label);
        }
    }
    if (hide.empty()) return EditResult::BadRequest;
    const EditResult result = SetItemsShown(display, hide, false);
    // An Unchanged result, when everything was already hidden, keeps the selection.
    if (result == EditResult::Applied) display.clearSelection();
    return result;
}

}  // namespace tessaly
