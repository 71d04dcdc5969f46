#include "layout/undo_stack.h"

#include <utility>

namespace tessaly {

bool UndoSnapshot::add(LayoutItem* item, const Rect& canvasRect, bool shown) {
    if (count() >= kCapacity) return false;
    entries_.push_back(Entry{item, canvasRect, shown});
    return true;
}

void UndoStack::push(UndoSnapshot snapshot) {
    levels_.push_front(std::move(snapshot));
    while (size() > kLevels) levels_.pop_back();
}

}  // namespace tessaly
