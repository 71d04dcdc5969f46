#pragma once
// Small module fixtures for the layout tests, built through the image accessors.

#include <cstdint>
#include <memory>
#include <vector>

#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly::testing {

struct ModuleShape {
    int windows = 4;
    std::uint8_t lastOfDisplay = 0;
    std::uint16_t width = 1920;
    std::uint16_t height = 1080;
    int slot = 0;
};

// A module whose windows tile the output side by side, every object record shown at a small
// distinct place, and every meter bar in use.
inline std::unique_ptr<ModuleRecord> makeModule(const ModuleShape& shape = {}) {
    namespace li = layout_image;
    auto m = std::make_unique<ModuleRecord>();
    m->key = ConnectionKey::forUnit(shape.slot, 0);
    m->windowCount = static_cast<std::int8_t>(shape.windows);
    ModuleLayoutImage& img = m->image;
    img.setOutputSize(shape.width, shape.height);
    img.setLastOfDisplay(shape.lastOfDisplay);
    img.setFullScreenState(li::kFullScreenNone);
    for (int w = 0; w < shape.windows && w < li::kWindowSlots; ++w) {
        img.setWindowGeometry(w, Geometry{static_cast<std::uint16_t>(400 * w), 0, 400, 300});
        for (int j = 0; j < li::kTallyLampCount; ++j) img.setRecordShown(li::tallyLamp(w, j), true);
        for (int t = 0; t < li::kStatusTagCount; ++t) img.setRecordShown(li::statusTag(w, t), true);
    }
    for (int i = 0; i < li::kShortLabelCount; ++i) {
        img.setRecordShown(li::shortLabel(i), true);
        img.setRecordGeometry(li::shortLabel(i), Geometry{10, static_cast<std::uint16_t>(20 * i), 100, 20});
    }
    for (int i = 0; i < li::kLongLabelCount; ++i) img.setRecordShown(li::longLabel(i), true);
    for (std::size_t rec : {li::kDigitalClockRecord, li::kAnalogClockRecord, li::kTemperatureRecord, li::kLogoRecord})
        img.setRecordShown(rec, true);
    for (int bar = 0; bar < li::kMeterCount; ++bar) img.setMeterEntry(bar, MeterEntry{1, 5, 6, 7, 80});
    return m;
}

inline void addModules(ModuleTable& table, const std::vector<ModuleShape>& shapes) {
    for (const ModuleShape& s : shapes) table.add(makeModule(s));
}

// `count` modules whose last-of-display flags are all clear.
inline std::vector<ModuleShape> chainOf(int count, int windows = 4) {
    return std::vector<ModuleShape>(static_cast<std::size_t>(count), ModuleShape{windows});
}

}  // namespace tessaly::testing
