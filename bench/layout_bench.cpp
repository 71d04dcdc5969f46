// Building a display's items from its modules' images, and refitting it to a new scale:
// start-up does the first for every display, every GUI size change and display switch the second.
// Moving a selection and undoing it: every drag release and every arrow key is one such edit.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "layout/edit_operations.h"
#include "layout/layout_model.h"

namespace {

using namespace tessaly;

void FillImage(ModuleLayoutImage& image, bool lastOfDisplay) {
    image.setOutputSize(1920, 1080);
    image.setLastOfDisplay(lastOfDisplay ? 1 : 0);
    for (int w = 0; w < 4; ++w) {
        image.setGeometryAt(layout_image::windowGeometry(w),
                            {static_cast<std::uint16_t>((w % 2) * 960), static_cast<std::uint16_t>((w / 2) * 540), 960, 540});
    }
    for (int i = 0; i < layout_image::kShortLabelCount; ++i) {
        image.setRecordShown(layout_image::shortLabel(i), true);
        image.setRecordGeometry(layout_image::shortLabel(i), {static_cast<std::uint16_t>(100 * i), 900, 200, 40});
    }
}

void Chain(ModuleTable& modules, int count) {
    for (int i = 0; i < count; ++i) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(i / 4, i % 4);
        m->windowCount = 4;
        FillImage(m->image, i == count - 1);
        modules.add(std::move(m));
    }
}

void BM_BuildModel(benchmark::State& state) {
    const int modulesPerDisplay = static_cast<int>(state.range(0));
    ModuleTable modules;
    Chain(modules, modulesPerDisplay);
    DisplayTable displays;
    for (auto _ : state) {
        auto r = BuildModel(modules, displays, [](int) { return true; }, false);
        benchmark::DoNotOptimize(r.displayCount);
    }
    state.counters["items"] = displays.count() ? displays.at(0).itemCount() : 0;
}
BENCHMARK(BM_BuildModel)->Arg(1)->Arg(4)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SetScale(benchmark::State& state) {
    ModuleTable modules;
    Chain(modules, 20);
    DisplayTable displays;
    BuildModel(modules, displays, [](int) { return true; }, false);
    DisplayLayout& display = displays.at(0);
    float scale = 0.5f;
    for (auto _ : state) {
        SetScale(display, scale);
        scale = scale == 0.5f ? 0.4f : 0.5f;
    }
    state.counters["items"] = display.itemCount();
}
BENCHMARK(BM_SetScale)->Unit(benchmark::kMicrosecond);

// Moves the first N items of a full display (20 modules) as one group, then undoes the move.
void BM_MoveAndUndo(benchmark::State& state) {
    ModuleTable modules;
    Chain(modules, 20);
    DisplayTable displays;
    BuildModel(modules, displays, [](int) { return true; }, false);
    DisplayLayout& display = displays.at(0);
    SetScale(display, 0.5f);
    std::vector<ItemId> ids;
    for (int i = 0; i < display.itemCount() && static_cast<int>(ids.size()) < state.range(0); ++i)
        ids.push_back(display.item(i).id);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MoveItems(display, ids, Point{1, 1}));
        benchmark::DoNotOptimize(Undo(display));
    }
    state.counters["items"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_MoveAndUndo)->Arg(1)->Arg(100)->Arg(1300)->Unit(benchmark::kMicrosecond);

}  // namespace
