/*
 * Holds a display's items in two orders. items_ owns them in stacking order, front first, while
 * byJoinOrder_ points to them in the order they were appended. Because of that second order, an id
 * maps straight to a slot: its value minus firstId_. Each display added to a DisplayTable gets its
 * own id space in the upper 32 bits. clearItems moves firstId_ past every id given out so far, so
 * ids of removed items find nothing afterwards.
 */
#include "layout/display_layout.h"

#include <algorithm>

#include "layout/item_geometry.h"
#include "layout/module_record.h"

namespace tessaly {

bool ItemGroup::addMember(LayoutItem* item) {
    if (static_cast<int>(members.size()) >= kMaxMembers) return false;
    members.push_back(item);
    return true;
}

bool ItemGroup::addMeterBar(LayoutItem* item) {
    if (static_cast<int>(meterBars.size()) >= kMaxMeterBars) return false;
    meterBars.push_back(item);
    return true;
}

bool DisplayLayout::addModule(ModuleRecord& module) {
    if (moduleCount() >= kMaxModules) return false;
    modules_.push_back(&module);
    nextInsertIndex = moduleCount();
    return true;
}

LayoutItem* DisplayLayout::appendItem(std::unique_ptr<LayoutItem> item) {
    if (!item || itemCount() >= kMaxItems) return nullptr;
    // The id is the join position above firstId_. For example, in space 2 with two items already
    // appended, the new id is (2 << 32) + 1 + 2.
    item->id = ItemId{firstId_ + byJoinOrder_.size()};
    nextId_ = std::max(nextId_, item->id.value + 1);
    RefitCanvasRect(*this, *item);
    items_.push_back(std::move(item));
    byJoinOrder_.push_back(items_.back().get());
    return items_.back().get();
}

LayoutItem* DisplayLayout::find(ItemId id) {
    // The lower bound is checked first, so the unsigned subtraction cannot wrap.
    if (id.value < firstId_ || id.value - firstId_ >= byJoinOrder_.size()) return nullptr;
    return byJoinOrder_[static_cast<std::size_t>(id.value - firstId_)];
}

const LayoutItem* DisplayLayout::find(ItemId id) const {
    if (id.value < firstId_ || id.value - firstId_ >= byJoinOrder_.size()) return nullptr;
    return byJoinOrder_[static_cast<std::size_t>(id.value - firstId_)];
}

int DisplayLayout::indexOf(ItemId id) const {
    const LayoutItem* item = find(id);
    if (item == nullptr) return -1;
    // A linear scan of stacking order; the result is the stacking position, not the join position.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

bool DisplayLayout::bringToFront(ItemId id) {
    const int at = indexOf(id);
    if (at < 0) return false;
    // Moves the item to index 0 and shifts those in front of it back one: [A,B,C] with at = 2
    // becomes [C,A,B].
    std::rotate(items_.begin(), items_.begin() + at, items_.begin() + at + 1);
    return true;
}

bool DisplayLayout::sendToBack(ItemId id) {
    const int at = indexOf(id);
    if (at < 0) return false;
    // Moves the item to the end: [A,B,C] with at = 0 becomes [B,C,A].
    std::rotate(items_.begin() + at, items_.begin() + at + 1, items_.end());
    return true;
}

void DisplayLayout::sendLogosToBack() {
    // Logos go to the back, and stable_partition keeps the relative order within logos and within
    // the other items.
    std::stable_partition(items_.begin(), items_.end(),
                          [](const std::unique_ptr<LayoutItem>& item) { return item->kind != ItemKind::Logo; });
}

void DisplayLayout::clearItems() {
    for (ModuleRecord* m : modules_) m->clearItemSlots();
    clearSelection();
    fullScreenItem = ItemId{};
    for (ItemGroup& g : groups) g.clear();
    windowStatusTags.clear();
    windowCount = 0;
    undo_.clear();
    byJoinOrder_.clear();
    items_.clear();
    firstId_ = nextId_;  // the ids of the deleted items are never given out again
}

bool DisplayLayout::addToMultiSelection(ItemId id) {
    LayoutItem* item = find(id);
    if (item == nullptr) return false;
    // A duplicate returns true and changes nothing.
    if (std::find(multiSelection_.begin(), multiSelection_.end(), id) != multiSelection_.end()) return true;
    if (static_cast<int>(multiSelection_.size()) >= kMaxItems) return false;
    multiSelection_.push_back(id);
    // The grouped flag marks membership; clearMultiSelection resets it for every member the
    // display still holds.
    item->grouped = true;
    return true;
}

void DisplayLayout::clearMultiSelection() {
    for (ItemId id : multiSelection_)
        if (LayoutItem* item = find(id)) item->grouped = false;
    multiSelection_.clear();
}

void DisplayLayout::clearSelection() {
    selectedItem = ItemId{};
    clearMultiSelection();
}

void DisplayLayout::useItemIdSpace(std::uint32_t space) {
    // Ids start one above space << 32. firstId_ moves only when there are no items, so existing
    // ids keep their slots.
    nextId_ = (static_cast<std::uint64_t>(space) << 32) + 1;
    if (byJoinOrder_.empty()) firstId_ = nextId_;
}

bool DisplayTable::add(std::unique_ptr<DisplayLayout> display) {
    if (!display || count() >= kCapacity) return false;
    // Each display added takes the next space.
    display->useItemIdSpace(nextIdSpace_++);
    displays_.push_back(std::move(display));
    return true;
}

void DisplayTable::clear() {
    displays_.clear();
    // nextIdSpace_ is not reset, so displays added after a clear still get fresh id spaces.
    current_ = 0;
}

bool DisplayTable::setCurrentIndex(int index) {
    if (index < 0 || index >= count()) return false;
    current_ = index;
    return true;
}

}  // namespace tessaly
