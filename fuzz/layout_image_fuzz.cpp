// Builds a display from layout images taken from arbitrary bytes (as a preset file or a module
// could deliver them) and fits it at several scales: nothing may crash, read out of bounds or
// leave an item outside the display's canvas.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "layout/layout_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    ModuleTable modules;
    DisplayTable displays;
    // The first byte picks how many units the images describe (1..4) and each unit's window count.
    const int units = size > 0 ? 1 + data[0] % 4 : 1;
    std::size_t pos = size > 0 ? 1 : 0;
    for (int u = 0; u < units; ++u) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(0, u);
        m->windowCount = static_cast<std::int8_t>(pos < size ? data[pos] : 4);
        for (std::size_t i = 0; i < m->image.bytes.size(); ++i) {
            m->image.bytes[i] = pos < size ? data[pos++] : 0;
        }
        modules.add(std::move(m));
    }
    BuildModel(modules, displays, [](int) { return true; }, false);
    for (int d = 0; d < displays.count(); ++d) {
        DisplayLayout& display = displays.at(d);
        for (float scale : {1.0f, 0.5f, 0.3333f, 0.01f}) {
            SetScale(display, scale);
            const Rect bounds = display.canvasRect;
            for (int i = 0; i < display.itemCount(); ++i) {
                const Rect r = display.item(i).canvasRect;
                if (r.left < bounds.left || r.top < bounds.top || r.right > bounds.right || r.bottom > bounds.bottom ||
                    r.left > r.right || r.top > r.bottom) {
                    std::abort();
                }
            }
        }
        NumberWindows(display);
        RecomputeObjectGeometry(display);
    }
    return 0;
}
