#pragma once
// LayoutEdit and UndoStack: the undo and redo history of one display.
//
// An edit operation (layout/edit_operations.h) records, for every item it changes, the item's id
// and its state before and after, in module pixels, and pushes that LayoutEdit as one step. Undo
// puts the "before" states back and moves the step to the redo side; redo puts the "after"
// states back and moves it back. Nothing in a step points at an item: a step whose items were
// rebuilt finds none of them and is refused, and a rebuild of the display clears its stack.
//
// The stack keeps kUndoLevels steps, newest first; pushing onto a full stack drops the oldest.
// A new step clears the redo side.

#include <cstddef>
#include <deque>
#include <vector>

#include "common/bytes.h"
#include "common/record_sizes.h"
#include "layout/item_id.h"
#include "layout/rect.h"

namespace tessaly {

// What an edit can change of an item, as its image holds it.
struct ItemState {
    Rect moduleRect;  // module pixels
    bool shown = false;
    friend bool operator==(const ItemState&, const ItemState&) = default;
};

struct ItemChange {
    ItemId id;
    ItemState before;
    ItemState after;
};

// A change of image bytes that are neither geometry nor a shown flag (an item's record
// attributes: style bits, colours, border and detection settings), named by the item whose
// module image holds them. `before` and `after` have the same length.
struct ImageBytesChange {
    ItemId id;
    std::size_t offset = 0;  // image offset
    std::vector<Byte> before;
    std::vector<Byte> after;
};

// One step of the history: the changes of one operation, in the order they were made.
class LayoutEdit {
  public:
    static constexpr int kCapacity = kMaxItemsPerDisplay;

    // False (and nothing stored) when the step already holds kCapacity changes.
    bool add(const ItemChange& change);
    int count() const { return static_cast<int>(changes_.size()); }
    bool empty() const { return changes_.empty() && bytes_.empty(); }
    const ItemChange& at(int i) const { return changes_.at(static_cast<std::size_t>(i)); }
    const std::vector<ItemChange>& changes() const { return changes_; }

    // Attribute bytes the step changed besides the item states (put back after them on undo
    // and redo). False (and nothing stored) when the step already holds kCapacity of them.
    bool addBytes(ImageBytesChange change);
    const std::vector<ImageBytesChange>& byteChanges() const { return bytes_; }

  private:
    std::vector<ItemChange> changes_;
    std::vector<ImageBytesChange> bytes_;
};

class UndoStack {
  public:
    static constexpr int kLevels = kUndoLevels;

    // Pushes a step as the newest undo level and forgets every redo level.
    void push(LayoutEdit step);
    int size() const { return static_cast<int>(undo_.size()); }
    bool empty() const { return undo_.empty(); }
    int redoSize() const { return static_cast<int>(redo_.size()); }
    bool redoEmpty() const { return redo_.empty(); }
    // Undo level 0 is the newest step; redo level 0 is the step undone last.
    const LayoutEdit& at(int level) const { return undo_.at(static_cast<std::size_t>(level)); }
    const LayoutEdit& redoAt(int level) const { return redo_.at(static_cast<std::size_t>(level)); }
    void clear();
    // Forgets the redo side only (a change made without a step of its own).
    void clearRedo() { redo_.clear(); }
    void dropNewest() {
        if (!undo_.empty()) undo_.pop_front();
    }

    // The newest undo level moves to the redo side (after it has been undone), and back.
    // Each does nothing on an empty side.
    void moveNewestToRedo();
    void moveNewestRedoToUndo();

  private:
    std::deque<LayoutEdit> undo_;
    std::deque<LayoutEdit> redo_;
};

}  // namespace tessaly
