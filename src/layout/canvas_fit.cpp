/*
 * Fits a display into the canvas view and switches the view in and out of 1:1 mode.
 * ComputeCanvasFit turns the usable client rectangle and the display's module size into a scale, a
 * step count, a grid spacing and a centred origin, using no state. FitDisplayToCanvas applies that
 * fit to the display through SetScale and to the session, ending any gesture. EnterOneToOne pins
 * the scale at 1.0 and centres the selected item, or else the whole display. LeaveOneToOne clears
 * the 1:1 flag and refits through FitDisplayToCanvas, keeping the selection.
 */
#include "layout/canvas_fit.h"

#include <algorithm>

#include "layout/layout_model.h"

namespace tessaly {

Rect UsableArea(const CanvasArea& area) {
    return Rect{area.selectorRight + kFitMargin, area.client.top + kFitMargin, area.client.right - kFitMargin,
                area.client.bottom - kFitMargin};
}

Size CanvasSizeAt(std::int32_t width, std::int32_t height, float scale) {
    return Size{static_cast<std::int32_t>(static_cast<float>(width) * scale),
                static_cast<std::int32_t>(static_cast<float>(height) * scale)};
}

CanvasFit ComputeCanvasFit(const Rect& usable, std::int32_t width, std::int32_t height) {
    CanvasFit fit;
    if (width > 0 && height > 0) {
        // A display narrower than kFitSteps pixels still steps by one pixel.
        const std::int64_t step = std::max<std::int32_t>(width / kFitSteps, 1);
        std::int64_t n = std::max<std::int64_t>(usable.width() / step, 1);
        // The products are formed in 64 bits, so height × (steps × step) does not overflow 32
        // bits. For n = 3: 1080 × 720 / 1920 = 405.
        const auto heightFor = [&](std::int64_t steps) { return height * (steps * step) / width; };
        // With 405 ≤ 500 nothing shrinks. In a 300-pixel-high area, 405 > 300 drops n to 2, and
        // 270 ≤ 300 stops the loop. n never goes below 1.
        for (int pass = 0; pass < kMaxShrinkPasses && n > 1 && usable.height() < heightFor(n); ++pass) --n;
        // Clamped before narrowing to int, so a huge usable width cannot overflow steps.
        fit.steps = static_cast<int>(std::min<std::int64_t>(n, 1 << 20));
        // For n = 3, 720 / 1920 gives 0.375. A usable area wider than the display gives n × step ≥
        // width, and the cap then holds the scale at 1.0 instead of magnifying.
        fit.scale =
            std::min(static_cast<float>(static_cast<double>(n * step) / static_cast<double>(width)), 1.0f);
        // One grid cell is 8 module pixels: n canvas pixels while the scale is below 1.0,
        // 8 canvas pixels once it is held at 1.0.
        fit.grid = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 1, kFitSteps));
    } else {
        // A display with zero or negative size keeps the default scale 1.0 and steps 1.
        fit.grid = kOneToOneGrid;
    }
    // Negative sizes are clamped to 0 so the canvas size is never negative. This mirrors what
    // SetScale derives, so origin and drawing agree.
    fit.canvas = CanvasSizeAt(std::max(width, 0), std::max(height, 0), fit.scale);
    // Centres the canvas in the usable area. When n is held at 1 and the canvas is larger than the
    // area, the origin lies above and left of the area.
    fit.origin = Point{usable.left + usable.width() / 2 - fit.canvas.width / 2,
                       usable.top + usable.height() / 2 - fit.canvas.height / 2};
    return fit;
}

CanvasFit FitDisplayToCanvas(DisplayLayout& display, CanvasSession& session, const CanvasArea& area,
                             bool progressWindowOpen, bool keepSelection) {
    const CanvasFit fit =
        ComputeCanvasFit(UsableArea(area), display.resolutionRect.width(), display.resolutionRect.height());
    // SetScale runs before the session is touched, so the session records the scale actually
    // applied.
    SetScale(display, fit.scale);
    session.reset();
    session.origin = fit.origin;
    session.grid = fit.grid;
    session.lastScale = fit.scale;
    // The selection is cleared before refreshHandles, which reads display.selectedItem, so the
    // handles match the new selection.
    if (!keepSelection) display.clearSelection();
    session.refreshHandles(display);
    // The undo history is kept while a progress window is open.
    if (!progressWindowOpen) display.undo().clear();
    return fit;
}

void EnterOneToOne(DisplayLayout& display, CanvasSession& session, const Rect& client) {
    SetScale(display, 1.0f);
    session.reset();
    session.oneToOne = true;
    session.grid = kOneToOneGrid;
    // Example: a 1000 × 600 client rectangle at (0,0) has centre (500,300). A selected item
    // spanning canvas x 100..300 and y 50..150 gives a focus of (200,100) and an origin of
    // (300,200).
    const Point centre{client.left + client.width() / 2, client.top + client.height() / 2};
    // At scale 1.0, canvas pixels equal module pixels, so the focus is simply the midpoint of the
    // canvas rectangle.
    Point focus{display.canvasRect.width() / 2, display.canvasRect.height() / 2};
    if (const LayoutItem* item = display.find(display.selectedItem))
        focus = Point{item->canvasRect.left + item->canvasRect.width() / 2,
                      item->canvasRect.top + item->canvasRect.height() / 2};
    session.origin = Point{centre.x - focus.x, centre.y - focus.y};
    session.refreshHandles(display);
}

CanvasFit LeaveOneToOne(DisplayLayout& display, CanvasSession& session, const CanvasArea& area,
                        bool progressWindowOpen) {
    session.oneToOne = false;
    // keepSelection is true so the item centred in 1:1 mode stays selected after the refit.
    return FitDisplayToCanvas(display, session, area, progressWindowOpen, true);
}

}  // namespace tessaly
