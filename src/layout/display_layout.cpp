#include "layout/display_layout.h"

#include <algorithm>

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
    item->bounds = &canvasRect;
    item->scale = scale;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void DisplayLayout::clearItems() {
    for (ModuleRecord* m : modules_) m->clearItemSlots();
    selectedItem = nullptr;
    fullScreenItem = nullptr;
    multiSelection_.clear();
    multiSelectionBounds = Rect{};
    for (ItemGroup& g : groups) g.clear();
    windowStatusTags.clear();
    windowCount = 0;
    items_.clear();
}

bool DisplayLayout::addToMultiSelection(LayoutItem* item) {
    if (std::find(multiSelection_.begin(), multiSelection_.end(), item) != multiSelection_.end()) return true;
    if (static_cast<int>(multiSelection_.size()) >= kMaxItems) return false;
    multiSelection_.push_back(item);
    return true;
}

bool DisplayTable::add(std::unique_ptr<DisplayLayout> display) {
    if (!display || count() >= kCapacity) return false;
    displays_.push_back(std::move(display));
    return true;
}

void DisplayTable::clear() {
    displays_.clear();
    current_ = 0;
}

bool DisplayTable::setCurrentIndex(int index) {
    if (index < 0 || index >= count()) return false;
    current_ = index;
    return true;
}

}  // namespace tessaly
