#pragma once
// UndoSnapshot and UndoStack: the undo history of the current display.
//
// A snapshot records, for items of the display's list in list order, the item, its canvas
// rectangle and its shown flag. The stack keeps kUndoLevels snapshots, newest first; pushing
// onto a full stack drops the oldest. The edit operations that take and apply snapshots live
// with the editing code.

#include <cstddef>
#include <deque>
#include <vector>

#include "common/record_sizes.h"
#include "layout/rect.h"

namespace tessaly {

struct LayoutItem;

class UndoSnapshot {
public:
    static constexpr int kCapacity = kMaxItemsPerDisplay;

    struct Entry {
        LayoutItem* item = nullptr;
        Rect canvasRect;  // canvas pixels
        bool shown = false;
    };

    // False (and nothing stored) when the snapshot already holds kCapacity entries.
    bool add(LayoutItem* item, const Rect& canvasRect, bool shown);
    int count() const { return static_cast<int>(entries_.size()); }
    const Entry& at(int i) const { return entries_.at(static_cast<std::size_t>(i)); }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class UndoStack {
public:
    static constexpr int kLevels = kUndoLevels;

    void push(UndoSnapshot snapshot);
    int size() const { return static_cast<int>(levels_.size()); }
    bool empty() const { return levels_.empty(); }
    void clear() { levels_.clear(); }
    // Level 0 is the newest snapshot.
    const UndoSnapshot& at(int level) const { return levels_.at(static_cast<std::size_t>(level)); }
    void dropNewest() {
        if (!levels_.empty()) levels_.pop_front();
    }

private:
    std::deque<UndoSnapshot> levels_;
};

}  // namespace tessaly
