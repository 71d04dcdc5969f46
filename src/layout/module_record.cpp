/*
 * Implements the ModuleRecord helpers and the ModuleTable append, which checks capacity.
 */
#include "layout/module_record.h"

#include <algorithm>

namespace tessaly {

int ModuleRecord::usedWindowSlots() const {
    // A stored count of -1 gives 0, and a count above kWindowSlots gives kWindowSlots.
    return std::clamp<int>(windowCount, 0, layout_image::kWindowSlots);
}

void ModuleRecord::copyImageToLastWritten() {
    std::copy(image.bytes.begin(), image.bytes.end(), lastWrittenImage.bytes.begin());
}

void ModuleRecord::clearItemSlots() {
    // Only the pointers are dropped; the items belong to the display.
    windowItems.fill(nullptr);
    shortLabelItems.fill(nullptr);
    longLabelItems.fill(nullptr);
    meterItems.fill(nullptr);
    digitalClockItem = nullptr;
    analogClockItem = nullptr;
    logoItem = nullptr;
    temperatureItem = nullptr;
}

bool ModuleTable::add(std::unique_ptr<ModuleRecord> module) {
    // A null record or a full table leaves the table unchanged.
    if (!module || count() >= kCapacity) return false;
    modules_.push_back(std::move(module));
    return true;
}

}  // namespace tessaly
