// Builds a display from layout images taken from arbitrary bytes (as a preset file or a module
// could deliver them) and fits it at several scales: nothing may crash, read out of bounds or
// leave an item outside the display's canvas. Then moves every item and undoes the move: the
// images must come back byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "layout/edit_operations.h"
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

        std::vector<ModuleLayoutImage> before;
        for (int k = 0; k < modules.count(); ++k) before.push_back(modules.at(k).image);
        const Point delta{size > 1 ? static_cast<std::int8_t>(data[1]) : 1,
                          size > 2 ? static_cast<std::int8_t>(data[2]) : 1};
        for (int i = 0; i < display.itemCount(); ++i) {
            if (MoveItem(display, display.item(i).id, delta) != EditResult::Applied) continue;
            if (Undo(display) != EditResult::Applied) std::abort();
            for (int k = 0; k < modules.count(); ++k)
                if (!(modules.at(k).image == before[static_cast<std::size_t>(k)])) std::abort();
        }
    }
    return 0;
}
