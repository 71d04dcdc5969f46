// The canvas painter at work, offscreen: a full repaint of a display of 1300 shown items in a
// 1440 × 900 canvas (what every selection change, command and fit draws; the goal is below 8 ms),
// the first one after a fit or a theme change (labels, tags and previews rendered again), and
// one frame of a drag (restore the background under the moving layer, draw it again) with a
// window held and with 100 items held together.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>
#include <string>

#include "gfx/canvas_metrics.h"
#include "gfx/canvas_painter.h"
#include "gfx/qt_text_renderer.h"
#include "layout/canvas_fit.h"
#include "layout/layout_model.h"
#include "layout/module_record.h"

namespace {

using namespace tessaly;
namespace li = layout_image;

constexpr Size kClient{1440, 900};

// 20 chained modules with every object kind shown, all over the output, until the display's
// 1300 items are used up; fitted into the canvas as the view fits it.
struct FullDisplay {
    ModuleTable modules;
    DisplayTable displays;
    CanvasSession session;
    DisplayLayout* display = nullptr;

    FullDisplay() {
        for (int k = 0; k < 20; ++k) {
            auto m = std::make_unique<ModuleRecord>();
            m->key = ConnectionKey::forUnit(k / 4, k % 4);
            m->windowCount = 4;
            ModuleLayoutImage& img = m->image;
            img.setOutputSize(1920, 1080);
            img.setLastOfDisplay(k == 19 ? 1 : 0);
            img.setFullScreenState(li::kFullScreenNone);
            const auto at = [k](int i, int span) {
                return static_cast<std::uint16_t>((97 * k + 41 * i) % span);
            };
            for (int w = 0; w < 4; ++w) {
                img.setWindowGeometry(w, Geometry{at(w, 1600), at(w + 7, 800), 320, 180});
                for (int j = 0; j < li::kTallyLampCount; ++j) {
                    img.setRecordShown(li::tallyLamp(w, j), true);
                    img.setRecordGeometry(li::tallyLamp(w, j),
                                          Geometry{at(j + 3, 1800), at(j, 1000), 24, 24});
                }
                for (int t = 0; t < li::kStatusTagCount; ++t) {
                    img.setRecordShown(li::statusTag(w, t), true);
                    img.setRecordGeometry(li::statusTag(w, t),
                                          Geometry{at(t + 5, 1700), at(t + 2, 1000), 120, 24});
                }
            }
            for (int i = 0; i < li::kShortLabelCount; ++i) {
                img.setRecordShown(li::shortLabel(i), true);
                img.setRecordGeometry(li::shortLabel(i),
                                      Geometry{at(i + 11, 1600), at(i + 4, 1000), 240, 40});
                img.setRecordText(li::shortLabel(i), li::kShortLabelTextSize,
                                  "CAM " + std::to_string(k * 8 + i));
                setLe32(img.span(), li::shortLabel(i) + 28, 0x00FFFFFF);
                setLe32(img.span(), li::shortLabel(i) + 32, 0x80800000);
            }
            for (int i = 0; i < li::kLongLabelCount; ++i) {
                img.setRecordShown(li::longLabel(i), true);
                img.setRecordGeometry(li::longLabel(i), Geometry{at(i + 13, 1500), at(i + 9, 1000), 360, 40});
                img.setRecordText(li::longLabel(i), li::kLongLabelTextSize,
                                  "LONG LABEL " + std::to_string(i));
            }
            for (std::size_t record :
                 {li::kDigitalClockRecord, li::kAnalogClockRecord, li::kTemperatureRecord, li::kLogoRecord}) {
                img.setRecordShown(record, true);
                img.setRecordGeometry(record,
                                      Geometry{at(static_cast<int>(record % 17), 1700), 900, 160, 120});
            }
            for (int bar = 0; bar < li::kMeterCount; ++bar)
                img.setMeterEntry(bar, MeterEntry{1, at(bar + 17, 1880), at(bar, 800), 12, 200});
            modules.add(std::move(m));
        }
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        display = &displays.at(0);
        FitDisplayToCanvas(*display, session, CanvasArea{Rect{0, 0, kClient.width, kClient.height}, 0},
                           false);
        QtTextRenderer renderer;
        const SystemClock clock;
        MeasurePreviewExtents(*display, renderer, clock);
    }

    int shown() const {
        int n = 0;
        for (int i = 0; i < display->itemCount(); ++i) n += display->item(i).shown;
        return n;
    }
};

void BM_CanvasFullRepaint(benchmark::State& state) {
    FullDisplay d;
    CanvasPainter painter;
    painter.setSize(kClient);
    d.display->selectedItem = d.display->item(0).id;
    d.session.refreshHandles(*d.display);
    painter.paintAll(d.display, d.session);
    for (auto _ : state) {
        painter.paintAll(d.display, d.session);
        benchmark::DoNotOptimize(painter.pixelAt(Point{700, 400}));
    }
    state.counters["items"] = d.display->itemCount();
    state.counters["shown"] = d.shown();
}
BENCHMARK(BM_CanvasFullRepaint)->Unit(benchmark::kMillisecond);

// The first repaint after a fit or a theme change: every label, tag and preview rendered anew.
void BM_CanvasFirstRepaint(benchmark::State& state) {
    FullDisplay d;
    CanvasPainter painter;
    painter.setSize(kClient);
    for (auto _ : state) {
        painter.forgetCaches();
        painter.paintAll(d.display, d.session);
        benchmark::DoNotOptimize(painter.pixelAt(Point{700, 400}));
    }
    state.counters["items"] = d.display->itemCount();
}
BENCHMARK(BM_CanvasFirstRepaint)->Unit(benchmark::kMillisecond);

// One pointer move of a drag: the tentative rectangles, then the moving layer over the cached
// background.
void BM_CanvasDragFrame(benchmark::State& state) {
    FullDisplay d;
    DisplayLayout& display = *d.display;
    CanvasSession& session = d.session;
    const int held = static_cast<int>(state.range(0));
    if (held == 1) {
        // A window: the largest item the pointer usually holds.
        for (int i = 0; i < display.itemCount() && !display.selectedItem.valid(); ++i)
            if (display.item(i).kind == ItemKind::Window) display.selectedItem = display.item(i).id;
        session.refreshHandles(display);
        session.dragHandle = DragHandle::Body;
    } else {
        for (int i = 0; i < held; ++i) display.addToMultiSelection(display.item(i).id);
        display.selectedItem = display.item(0).id;
        session.groupDrag = true;
    }
    CanvasPainter painter;
    painter.setSize(kClient);
    session.press(display, Point{300, 300});
    painter.paintAll(&display, session);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 40;
        if (!session.drag(display, Point{300 + step, 300 + step / 2}))
            state.SkipWithError("the drag found nothing");
        const Rect dirty = painter.paintMoving(&display, session);
        benchmark::DoNotOptimize(dirty);
    }
    state.counters["held"] = held;
}
BENCHMARK(BM_CanvasDragFrame)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
