#pragma once
// The one-module display the canvas tests draw and edit: output 1920 x 1080, no window full
// screen, two windows (input 0 at 100,100 and input 1 at 1000,100, each 800 x 600), short label 0
// shown at 200,800 400 x 80, and meter bar 0 in use at 1840,760 20 x 200 (module pixels).

#include <memory>

#include "layout/module_record.h"

namespace tessaly::testing {

inline std::unique_ptr<ModuleRecord> CanvasTestModule() {
    namespace li = layout_image;
    auto m = std::make_unique<ModuleRecord>();
    m->key = ConnectionKey::forUnit(0, 0);
    m->windowCount = 2;
    ModuleLayoutImage& img = m->image;
    img.setOutputSize(1920, 1080);
    img.setLastOfDisplay(1);
    img.setFullScreenState(li::kFullScreenNone);
    img.setWindowGeometry(0, Geometry{100, 100, 800, 600});
    img.setWindowGeometry(1, Geometry{1000, 100, 800, 600});
    img.setRecordShown(li::shortLabel(0), true);
    img.setRecordGeometry(li::shortLabel(0), Geometry{200, 800, 400, 80});
    img.setMeterEntry(0, MeterEntry{1, 1840, 760, 20, 200});
    return m;
}

}  // namespace tessaly::testing
