// Building a display's items from its modules' images, and refitting it to a new scale:
// start-up does the first for every display, every GUI size change and display switch the second.
// Moving a selection and undoing it: every drag release and every arrow key is one such edit.
// The canvas's pointer work: a hit test that finds nothing (every press on an empty spot walks
// the whole list) and one frame of a drag (the tentative rectangles for one pointer move).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "layout/canvas_session.h"
#include "layout/edit_operations.h"
#include "layout/hit_test.h"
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

// A full display (20 modules, 1300 items) with every object shown, all in the upper part of
// the output, at scale 0.5.
void ShownChain(ModuleTable& modules, DisplayTable& displays) {
    namespace li = layout_image;
    Chain(modules, 20);
    for (int k = 0; k < modules.count(); ++k) {
        ModuleLayoutImage& img = modules.at(k).image;
        const auto at = [k](int i) { return static_cast<std::uint16_t>((37 * k + 11 * i) % 1700); };
        for (int w = 0; w < 4; ++w) {
            img.setGeometryAt(li::windowGeometry(w), {at(w), static_cast<std::uint16_t>(100 * w), 200, 150});
            for (int j = 0; j < li::kTallyLampCount; ++j) {
                img.setRecordShown(li::tallyLamp(w, j), true);
                img.setRecordGeometry(li::tallyLamp(w, j), {at(j), 20, 16, 16});
            }
            for (int t = 0; t < li::kStatusTagCount; ++t) {
                img.setRecordShown(li::statusTag(w, t), true);
                img.setRecordGeometry(li::statusTag(w, t), {at(t), 40, 60, 16});
            }
        }
        for (int i = 0; i < li::kLongLabelCount; ++i) {
            img.setRecordShown(li::longLabel(i), true);
            img.setRecordGeometry(li::longLabel(i), {at(i), 300, 200, 30});
        }
        for (int bar = 0; bar < li::kMeterCount; ++bar)
            img.setMeterEntry(bar, MeterEntry{1, at(bar), 500, 7, 200});
    }
    BuildModel(modules, displays, [](int) { return true; }, false);
    SetScale(displays.at(0), 0.5f);
}

void BM_HitTestMiss(benchmark::State& state) {
    ModuleTable modules;
    DisplayTable displays;
    ShownChain(modules, displays);
    const DisplayLayout& display = displays.at(0);
    const Point empty{950, 530};  // canvas pixels, below every item
    for (auto _ : state) {
        const HitResult hit = ItemAt(display, empty);
        benchmark::DoNotOptimize(hit.item);
    }
    state.counters["items"] = display.itemCount();
}
BENCHMARK(BM_HitTestMiss)->Unit(benchmark::kMicrosecond);

// One pointer move of a drag: the held item, or a multi-selection of N items, follows.
void BM_DragFrame(benchmark::State& state) {
    ModuleTable modules;
    DisplayTable displays;
    ShownChain(modules, displays);
    DisplayLayout& display = displays.at(0);
    CanvasSession session;
    const int selected = static_cast<int>(state.range(0));
    if (selected == 1) {
        display.selectedItem = display.item(display.itemCount() / 2).id;
        session.refreshHandles(display);
        session.dragHandle = DragHandle::Body;
    } else {
        for (int i = 0; i < selected; ++i) display.addToMultiSelection(display.item(i).id);
        session.groupDrag = true;
    }
    session.press(display, Point{100, 100});
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 50;
        if (!session.drag(display, Point{100 + step, 100 + step / 2})) state.SkipWithError("the drag found nothing");
    }
    state.counters["selected"] = selected;
}
BENCHMARK(BM_DragFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
