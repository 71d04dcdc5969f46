/*
 * Turns move, resize, show/hide and attribute-byte requests into undoable steps. Each public
 * operation first resolves its ids, then plans every new ItemState (through planMove,
 * NormalizedRect or the caller's states, plus planBytes for bytes). commit then compares each plan
 * with the item's current state, applies only the real changes and pushes them as one LayoutEdit.
 * Undo and Redo rebuild a plan from a recorded step's before or after side in replay, recheck
 * every item, then move the step between the undo and redo sides. A failed check returns before
 * any item or image is touched.
 */
#include "layout/edit_operations.h"

#include <algorithm>
#include <utility>

#include "layout/item_geometry.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "layout/normalize_item.h"

namespace tessaly {

namespace {

// Beyond any 16-bit geometry; holding displacements to it keeps every sum in range.
constexpr std::int32_t kReach = 1 << 20;

// The new state of one item, computed before anything is applied.
struct Planned {
    // Points into the display's item list, which owns the item; valid only until the items are
    // rebuilt.
    LayoutItem* item = nullptr;
    ItemState after;
};

// The items named, each once, all of this display and editable; or why not.
template <typename Display, typename Item>
EditResult resolve(Display& display, std::span<const ItemId> ids, std::vector<Item*>& items) {
    // An empty list is refused here, so every later unionOf can take items.front() without a
    // check.
    if (ids.empty()) return EditResult::BadRequest;
    // Duplicates are found on a sorted copy so that `items` keeps the caller's order, which
    // SetItemRects and SetItemStates rely on to pair items[i] with requests[i]; e.g. ids {7, 3, 7}
    // sort to {3, 7, 7} and adjacent_find stops at the 7s.
    std::vector<ItemId> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return EditResult::BadRequest;
    items.clear();
    for (ItemId id : ids) {
        // Display and Item are templates so that a const display yields const items for
        // MovedRects.
        Item* item = display.find(id);
        if (item == nullptr) return EditResult::UnknownItem;
        if (!HasImageGeometry(*item)) return EditResult::NotEditable;
        items.push_back(item);
    }
    return EditResult::Applied;
}

// Writes one side of attribute byte changes into the images of their items' modules.
void writeBytes(DisplayLayout& display, const ImageBytesChange& c, bool forward) {
    // Takes the item unchecked and copies without bounds; callers pass only changes already
    // checked by planBytes or fitsImage.
    LayoutItem* item = display.find(c.id);
    const std::vector<Byte>& bytes = forward ? c.after : c.before;
    std::copy(bytes.begin(), bytes.end(), item->module->image.bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
}

// Whether the item and its module's image can take the byte change: inside the image, the
// sides of equal length.
bool fitsImage(const DisplayLayout& display, const ImageBytesChange& c) {
    const LayoutItem* item = display.find(c.id);
    // Written as after.size() <= size - offset, after checking offset <= size, so that offset +
    // size cannot wrap; a change ending exactly at the image's end fits, one byte more does not.
    return item != nullptr && item->module != nullptr && c.before.size() == c.after.size() &&
           c.offset <= kModuleLayoutImageSize && c.after.size() <= kModuleLayoutImageSize - c.offset;
}

// Applies the planned states of the items that really change, and the attribute bytes, and
// pushes them as one step.
EditResult commit(DisplayLayout& display, const std::vector<Planned>& plan,
                  std::vector<ImageBytesChange> bytes = {}) {
    LayoutEdit step;
    std::vector<const Planned*> changed;
    for (const Planned& p : plan) {
        // Plans that equal the item's current state are dropped, so a request that moves nothing
        // records nothing.
        const ItemState before = StateOf(*p.item);
        if (before == p.after) continue;
        // A step that refuses the change fails the whole request before anything has been applied.
        if (!step.add(ItemChange{p.item->id, before, p.after})) return EditResult::BadRequest;
        changed.push_back(&p);
    }
    // `bytes` is this function's own copy, so moving its entries into the step leaves the caller's
    // list alone; changes whose two sides are equal are left out.
    for (ImageBytesChange& c : bytes)
        if (c.before != c.after && !step.addBytes(std::move(c))) return EditResult::BadRequest;
    if (step.empty()) return EditResult::Unchanged;
    // Items are applied first, then the byte changes as the step now holds them, and only then is
    // the step pushed.
    for (const Planned* p : changed) ApplyItemState(display, *p->item, p->after);
    for (const ImageBytesChange& c : step.byteChanges()) writeBytes(display, c, true);
    display.undo().push(std::move(step));
    return EditResult::Applied;
}

template <typename Item>
Rect unionOf(const std::vector<Item*>& items) {
    // Grows the module rectangle of the first item over the others; e.g. {0,0,10,10} and
    // {20,5,30,15} give {0,0,30,15}.
    Rect u = items.front()->moduleRect;
    for (const LayoutItem* item : items) {
        const Rect& r = item->moduleRect;
        u = Rect{std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
                 std::max(u.bottom, r.bottom)};
    }
    return u;
}

// The displacement that keeps [lo, hi) + d inside [0, limit]; the low edge wins when the span
// is longer than the limit.
std::int32_t keptInside(std::int32_t lo, std::int32_t hi, std::int32_t d, std::int32_t limit) {
    // Example with limit 640: lo 100, hi 300, d 500 gives 340 (right edge at 640). With lo 0, hi
    // 700, d 0, the first test gives -60 and the second puts it back to 0, so the left edge stays
    // at 0.
    if (hi + d > limit) d = limit - hi;
    if (lo + d < 0) d = -lo;
    return d;
}

// The rectangle of every item displaced by the one displacement that keeps the rectangle
// around them inside the display, in the order of `items`. False when an item's rectangle
// cannot be normalized.
template <typename Item>
bool planMove(const DisplayLayout& display, const std::vector<Item*>& items, Point delta,
              std::vector<Rect>& rects) {
    const Rect around = unionOf(items);
    // The delta is clamped to ±kReach before it is added to an edge, so hi + d stays within 32
    // bits.
    const std::int32_t dx = keptInside(around.left, around.right, std::clamp(delta.x, -kReach, kReach),
                                       display.resolutionRect.width());
    const std::int32_t dy = keptInside(around.top, around.bottom, std::clamp(delta.y, -kReach, kReach),
                                       display.resolutionRect.height());
    rects.clear();
    for (const LayoutItem* item : items) {
        // Every item gets the same dx, dy, which keeps the arrangement; NormalizedRect can still
        // refuse one item, which refuses the whole move.
        const std::optional<Rect> r = NormalizedRect(display, *item, NormalizeMode::Move, dx, dy);
        if (!r) return false;
        rects.push_back(*r);
    }
    return true;
}

// Puts back one side of each change of a step, after checking that every item is still there
// and can take it.
EditResult replay(DisplayLayout& display, const LayoutEdit& step, bool forward) {
    std::vector<Planned> plan;
    for (const ItemChange& c : step.changes()) {
        // Every item and byte change is checked before the first one is applied, so a failing
        // replay leaves the display as it was.
        LayoutItem* item = display.find(c.id);
        if (item == nullptr) return EditResult::UnknownItem;
        const ItemState& state = forward ? c.after : c.before;
        // The recorded state is checked again against the item as it is now, not only against the
        // item as it was when the step was recorded.
        if (!HasImageGeometry(*item) || !FitsImageFields(*item, state.moduleRect))
            return EditResult::NotEditable;
        plan.push_back(Planned{item, state});
    }
    for (const ImageBytesChange& c : step.byteChanges())
        if (!fitsImage(display, c)) return EditResult::UnknownItem;
    // Backwards when undoing, so that a step naming an item twice would still end at its first
    // "before".
    if (!forward) std::reverse(plan.begin(), plan.end());
    for (const Planned& p : plan) ApplyItemState(display, *p.item, p.after);
    const std::vector<ImageBytesChange>& bytes = step.byteChanges();
    // Undo writes the byte changes newest first, so overlapping changes end at the oldest "before"
    // side.
    if (forward)
        for (const ImageBytesChange& c : bytes) writeBytes(display, c, true);
    else
        for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) writeBytes(display, *it, false);
    // The selection is cleared after every applied undo or redo.
    display.clearSelection();
    return EditResult::Applied;
}

}  // namespace

EditResult MoveItems(DisplayLayout& display, std::span<const ItemId> ids, Point delta) {
    std::vector<LayoutItem*> items;
    if (const EditResult r = resolve(display, ids, items); r != EditResult::Applied) return r;
    std::vector<Rect> rects;
    if (!planMove(display, items, delta, rects)) return EditResult::NotEditable;
    std::vector<Planned> plan;
    for (std::size_t i = 0; i < items.size(); ++i)
        plan.push_back(Planned{items[i], ItemState{rects[i], items[i]->shown}});
    return commit(display, plan);
}

std::optional<std::vector<ItemRect>> MovedRects(const DisplayLayout& display, std::span<const ItemId> ids,
                                                Point delta) {
    std::vector<const LayoutItem*> items;
    // Uses the same resolve and planMove as MoveItems, so both refuse the same requests and give
    // the same rectangles.
    if (resolve(display, ids, items) != EditResult::Applied) return std::nullopt;
    std::vector<Rect> rects;
    if (!planMove(display, items, delta, rects)) return std::nullopt;
    std::vector<ItemRect> result;
    for (std::size_t i = 0; i < items.size(); ++i) result.push_back(ItemRect{items[i]->id, rects[i]});
    return result;
}

EditResult MoveItem(DisplayLayout& display, ItemId id, Point delta) {
    // A span over the single id, so one item follows the same checks as a group.
    return MoveItems(display, std::span<const ItemId>(&id, 1), delta);
}

EditResult SetItemRects(DisplayLayout& display, std::span<const ItemRect> requests) {
    std::vector<ItemId> ids;
    for (const ItemRect& q : requests) ids.push_back(q.id);
    std::vector<LayoutItem*> items;
    if (const EditResult r = resolve(display, ids, items); r != EditResult::Applied) return r;
    std::vector<Planned> plan;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Rect& q = requests[i].moduleRect;
        const std::optional<Rect> r =
            NormalizedRect(display, *items[i], NormalizeMode::Set, q.left, q.top, q.width(), q.height());
        if (!r) return EditResult::NotEditable;
        plan.push_back(Planned{items[i], ItemState{*r, items[i]->shown}});
    }
    return commit(display, plan);
}

EditResult SetItemRect(DisplayLayout& display, ItemId id, const Rect& moduleRect) {
    const ItemRect request{id, moduleRect};
    return SetItemRects(display, std::span<const ItemRect>(&request, 1));
}

EditResult SetItemsShown(DisplayLayout& display, std::span<const ItemId> ids, bool shown) {
    std::vector<LayoutItem*> items;
    if (const EditResult r = resolve(display, ids, items); r != EditResult::Applied) return r;
    std::vector<Planned> plan;
    // Keeps each item's rectangle and plans only the new shown flag; items already in that state
    // drop out in commit.
    for (LayoutItem* item : items) plan.push_back(Planned{item, ItemState{item->moduleRect, shown}});
    return commit(display, plan);
}

EditResult SetItemStates(DisplayLayout& display, std::span<const ItemStateRequest> requests, bool recordStep) {
    std::vector<ItemId> ids;
    for (const ItemStateRequest& q : requests) ids.push_back(q.id);
    std::vector<LayoutItem*> items;
    if (const EditResult r = resolve(display, ids, items); r != EditResult::Applied) return r;
    std::vector<Planned> plan;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The caller's rectangles are only checked against the image fields, not normalized again.
        if (!FitsImageFields(*items[i], requests[i].state.moduleRect)) return EditResult::NotEditable;
        plan.push_back(Planned{items[i], requests[i].state});
    }
    if (recordStep) return commit(display, plan);
    // Without a step the states are applied directly, skipping items already in them.
    bool changed = false;
    for (const Planned& p : plan) {
        if (StateOf(*p.item) == p.after) continue;
        ApplyItemState(display, *p.item, p.after);
        changed = true;
    }
    if (!changed) return EditResult::Unchanged;
    // Only the redo side is cleared; earlier undo steps stay.
    display.undo().clearRedo();
    return EditResult::Applied;
}

EditResult Undo(DisplayLayout& display) {
    UndoStack& stack = display.undo();
    if (stack.empty()) return EditResult::NothingToUndo;
    // at(0) is the newest step; it leaves the undo side only when the replay has been applied, so
    // a refused undo can be retried.
    const EditResult r = replay(display, stack.at(0), false);
    if (r == EditResult::Applied) stack.moveNewestToRedo();
    return r;
}

EditResult Redo(DisplayLayout& display) {
    UndoStack& stack = display.undo();
    if (stack.redoEmpty()) return EditResult::NothingToRedo;
    // Mirrors Undo: redoAt(0) is the step undone last, and it moves back to the undo side only on
    // success.
    const EditResult r = replay(display, stack.redoAt(0), true);
    if (r == EditResult::Applied) stack.moveNewestRedoToUndo();
    return r;
}

namespace {

// The image bytes an item's geometry (and, for meter bars, the rest of their entry) occupies.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t size = 0;
};
ByteRange geometryBytes(const LayoutItem& item) {
    // A meter bar's whole entry counts as geometry; a window's 8 geometry bytes are found by its
    // input index; any other item covers 8 bytes at its geometryOffset, or nothing when it has
    // none.
    if (item.kind == ItemKind::AudioMeter) return ByteRange{item.recordOffset, layout_image::kMeterEntrySize};
    if (item.kind == ItemKind::Window) return ByteRange{layout_image::windowGeometry(item.inputIndex), 8};
    return ByteRange{item.geometryOffset.value_or(0), item.geometryOffset ? 8u : 0u};
}

bool overlaps(std::size_t offset, std::size_t size, const ByteRange& r) {
    // Half-open ranges; a zero-size range overlaps nothing. E.g. offset 10, size 4 against {12,
    // 8}: 10 < 20 and 12 < 14, so they overlap.
    return r.size != 0 && offset < r.offset + r.size && r.offset < offset + size;
}

// The before and after sides of one attribute byte request, or why it is refused.
EditResult planBytes(const DisplayLayout& display, const ImageBytesRequest& q, ImageBytesChange& out) {
    const LayoutItem* item = display.find(q.id);
    if (item == nullptr) return EditResult::UnknownItem;
    if (item->module == nullptr) return EditResult::NotEditable;
    // Empty bytes are refused; the range test has the same no-wrap form as fitsImage; any byte of
    // the item's geometry makes the request a BadRequest.
    if (q.bytes.empty() || q.offset > kModuleLayoutImageSize || q.bytes.size() > kModuleLayoutImageSize - q.offset ||
        overlaps(q.offset, q.bytes.size(), geometryBytes(*item)))
        return EditResult::BadRequest;
    const ModuleLayoutImage& image = item->module->image;
    // The top byte of an object record's flag word holds its shown bit.
    if (item->kind != ItemKind::Window && item->kind != ItemKind::AudioMeter) {
        const std::size_t top = item->recordOffset + layout_image::kRecordFlags + 3;
        // Refused only when the requested top byte differs from the image in bit 0x80; the request
        // may still change that byte's other bits. The byte sits at top - q.offset in the request.
        if (overlaps(q.offset, q.bytes.size(), ByteRange{top, 1}) &&
            ((q.bytes[top - q.offset] ^ image.bytes[top]) & 0x80) != 0)
            return EditResult::BadRequest;
    }
    const auto from = image.bytes.begin() + static_cast<std::ptrdiff_t>(q.offset);
    // The "before" side is the image's current bytes over the same range; the "after" side is the
    // request's bytes.
    out = ImageBytesChange{q.id, q.offset, std::vector<Byte>(from, from + static_cast<std::ptrdiff_t>(q.bytes.size())),
                           q.bytes};
    return EditResult::Applied;
}

}  // namespace

EditResult SetItemRectsAndBytes(DisplayLayout& display, std::span<const ItemRect> requests,
                                std::span<const ImageBytesRequest> bytes) {
    // Either list may be empty, but not both.
    if (requests.empty() && bytes.empty()) return EditResult::BadRequest;
    std::vector<Planned> plan;
    // Rectangles are resolved only when some are requested, since resolve refuses an empty list;
    // byte requests alone skip the duplicate check.
    if (!requests.empty()) {
        std::vector<ItemId> ids;
        for (const ItemRect& q : requests) ids.push_back(q.id);
        std::vector<LayoutItem*> items;
        if (const EditResult r = resolve(display, ids, items); r != EditResult::Applied) return r;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Rect& q = requests[i].moduleRect;
            const std::optional<Rect> r =
                NormalizedRect(display, *items[i], NormalizeMode::Set, q.left, q.top, q.width(), q.height());
            if (!r) return EditResult::NotEditable;
            plan.push_back(Planned{items[i], ItemState{*r, items[i]->shown}});
        }
    }
    std::vector<ImageBytesChange> changes;
    for (const ImageBytesRequest& q : bytes) {
        ImageBytesChange c;
        // The first refused byte request ends the call before commit, so nothing has changed.
        if (const EditResult r = planBytes(display, q, c); r != EditResult::Applied) return r;
        changes.push_back(std::move(c));
    }
    return commit(display, plan, std::move(changes));
}

}  // namespace tessaly
