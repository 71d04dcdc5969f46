/*
 * Implements the capped step container and the two-sided history. LayoutEdit caps its item changes
 * and its byte changes separately at kCapacity. UndoStack holds both sides as deques with the
 * newest step at the front and trims the back to kLevels after each push or move.
 */
#include "layout/undo_stack.h"

#include <utility>

namespace tessaly {

bool LayoutEdit::add(const ItemChange& change) {
    if (count() >= kCapacity) return false;
    changes_.push_back(change);
    return true;
}

bool LayoutEdit::addBytes(ImageBytesChange change) {
    // The byte changes are capped on their own; count() counts only item changes.
    if (static_cast<int>(bytes_.size()) >= kCapacity) return false;
    bytes_.push_back(std::move(change));
    return true;
}

void UndoStack::push(LayoutEdit step) {
    undo_.push_front(std::move(step));
    while (size() > kLevels) undo_.pop_back();
    redo_.clear();
}

void UndoStack::clear() {
    undo_.clear();
    redo_.clear();
}

void UndoStack::moveNewestToRedo() {
    if (undo_.empty()) return;
    redo_.push_front(std::move(undo_.front()));
    undo_.pop_front();
    while (redoSize() > kLevels) redo_.pop_back();
}

void UndoStack::moveNewestRedoToUndo() {
    if (redo_.empty()) return;
    undo_.push_front(std::move(redo_.front()));
    redo_.pop_front();
    while (size() > kLevels) undo_.pop_back();
}

}  // namespace tessaly
