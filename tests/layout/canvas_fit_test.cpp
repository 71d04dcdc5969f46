/*
 * Checks the canvas fit. A display's module size and the usable area set the scale, grid, step
 * count, canvas size and origin, and the usable area is cut from the editor area after the
 * selector and a margin. Fitting a display, and entering or leaving one-to-one mode, resets the
 * session, the selection and, unless a progress window is open, the history. The fixture builds
 * one module and can leave the display in a used state so the clearing shows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/canvas_fit.h"
#include "layout/edit_operations.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

using testing::ModuleShape;

TEST(CanvasFitTest, ScaleGridAndOriginFollowFromTheUsableArea) {
    struct Case {
        std::string name;
        Rect usable;
        std::int32_t width, height;  // module pixels
        float scale;
        std::int32_t grid;
        int steps;
        Size canvas;
        Point origin;
    };
    // The width splits into steps of width / 8 module pixels (at least 1), and as many steps as
    // fit the usable width are taken (at least 1). The scale is capped at 1.0, and a step is
    // dropped while the height does not fit, for at most 100 passes. The origin is the usable
    // centre minus half the canvas in integer halves: 50 − 5 / 2 = 48 and 5 − 135 / 2 = −62. For
    // 1000 × 300, 4 and 3 steps give heights 540 and 405; 2 steps give 270.
    const std::vector<Case> cases = {
        {"1920 wide in 1000 × 600: four steps of 240",
         {0, 0, 1000, 600},
         1920,
         1080,
         0.5f,
         4,
         4,
         {960, 540},
         {20, 30}},
        {"a usable area wider than the display: 1.0, one cell of 8",
         {0, 0, 4000, 3000},
         1920,
         1080,
         1.0f,
         8,
         16,
         {1920, 1080},
         {1040, 960}},
        {"too low: shrinks while the height does not fit",
         {10, 20, 1010, 320},
         1920,
         1080,
         0.25f,
         2,
         2,
         {480, 270},
         {270, 35}},
        {"far too small: never below one step, grid at least 1",
         {0, 0, 100, 10},
         1920,
         1080,
         0.125f,
         1,
         1,
         {240, 135},
         {-70, -62}},
        {"narrower than 8: steps of one pixel", {0, 0, 100, 100}, 5, 4, 1.0f, 8, 100, {5, 4}, {48, 48}},
        {"a display without a size: 1.0", {0, 0, 100, 100}, 0, 0, 1.0f, 8, 1, {0, 0}, {50, 50}},
        {"the shrink stops after 100 passes",
         {0, 0, 200000, 10},
         1600,
         1600,
         1.0f,
         8,
         900,
         {1600, 1600},
         {99200, -795}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CanvasFit fit = ComputeCanvasFit(c.usable, c.width, c.height);
        EXPECT_FLOAT_EQ(fit.scale, c.scale);
        EXPECT_EQ(fit.grid, c.grid);
        EXPECT_EQ(fit.steps, c.steps);
        EXPECT_EQ(fit.canvas, c.canvas);
        EXPECT_EQ(fit.origin, c.origin);
    }
}

TEST(CanvasFitTest, AWidthThatIsNoMultipleOfEightStepsByWholeSteps) {
    // 1366 / 8 = 170 (truncated): the canvas is five steps of 170 wide.
    const CanvasFit fit = ComputeCanvasFit(Rect{0, 0, 1000, 700}, 1366, 768);
    EXPECT_EQ(fit.steps, 5);
    EXPECT_EQ(fit.grid, 5);
    // The scale is 5 × 170 / 1366. Working the canvas back from it may lose a pixel, so 849 or 850
    // is accepted.
    EXPECT_FLOAT_EQ(fit.scale, 850.0f / 1366.0f);
    EXPECT_EQ(fit.canvas, CanvasSizeAt(1366, 768, fit.scale));
    EXPECT_LE(fit.canvas.width, 850);
    EXPECT_GE(fit.canvas.width, 849);
}

TEST(CanvasFitTest, TheUsableAreaLeavesTheSelectorAndAMargin) {
    // Five pixels of margin on every side, plus the 200-wide selector on the left: 0 + 200 + 5 =
    // 205.
    EXPECT_EQ(UsableArea(CanvasArea{Rect{0, 0, 1440, 900}, 200}), (Rect{205, 5, 1435, 895}));
}

class FitDisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    DisplayLayout& display() { return displays.at(0); }
    LayoutItem& window(int slot) { return *modules.at(0).windowItems[static_cast<std::size_t>(slot)]; }
    // A selection, a multi-selection, a gesture under way and one undo step.
    void dirty() {
        // Leaves one undo step and window 1 at module 408, 8.
        ASSERT_EQ(MoveItem(display(), window(1).id, Point{8, 8}), EditResult::Applied);
        display().selectedItem = window(0).id;
        ASSERT_TRUE(display().addToMultiSelection(window(0).id));
        session.refreshHandles(display());
        session.dragHandle = DragHandle::Body;
        // Leaves a body drag under way in the session.
        session.press(display(), Point{10, 10});
    }

    ModuleTable modules;
    DisplayTable displays;
    CanvasSession session;
    const CanvasArea area{Rect{0, 0, 1010, 610}, 0};  // usable 5, 5, 1005, 605
};

TEST_F(FitDisplayTest, FittingScalesTheDisplayAndClearsSelectionGestureAndHistory) {
    dirty();
    const Rect module1 = window(1).moduleRect;
    const CanvasFit fit = FitDisplayToCanvas(display(), session, area, false);
    EXPECT_FLOAT_EQ(display().scale, 0.5f);
    EXPECT_EQ(display().canvasRect, (Rect{0, 0, 960, 540}));
    // Module 408, 8, 400 × 300 halved gives canvas 204, 4 .. 404, 154.
    EXPECT_EQ(window(1).canvasRect, (Rect{204, 4, 404, 154}));
    EXPECT_EQ(window(1).moduleRect, module1);  // module geometry is untouched
    EXPECT_EQ(session.origin, fit.origin);
    // The fit's 20, 30 plus the 5-pixel margin.
    EXPECT_EQ(session.origin, (Point{25, 35}));
    EXPECT_EQ(session.grid, 4);
    EXPECT_FALSE(display().selectedItem.valid());
    EXPECT_TRUE(display().multiSelection().empty());
    EXPECT_FALSE(window(0).grouped);
    EXPECT_FALSE(session.buttonDown);
    EXPECT_TRUE(session.savedRects.empty());
    EXPECT_TRUE(display().undo().empty());
}

TEST_F(FitDisplayTest, WithAProgressWindowOpenTheHistoryStays) {
    dirty();
    // With the progress flag set the undo step survives, but the selection is still cleared.
    FitDisplayToCanvas(display(), session, area, true);
    EXPECT_EQ(display().undo().size(), 1);
    EXPECT_FALSE(display().selectedItem.valid());
}

TEST_F(FitDisplayTest, OneToOneCentresTheSelectionAndLeavingKeepsIt) {
    FitDisplayToCanvas(display(), session, area, false);
    display().selectedItem = window(2).id;  // module 800, 0, 400 × 300
    EnterOneToOne(display(), session, Rect{0, 0, 1000, 600});
    EXPECT_TRUE(session.oneToOne);
    EXPECT_FLOAT_EQ(display().scale, 1.0f);
    EXPECT_EQ(session.grid, 8);
    // At scale 1.0 the selected window's centre, module 1000, 150, lands on the centre 500, 300 of
    // the area.
    EXPECT_EQ(session.origin, (Point{500 - 1000, 300 - 150}));  // the window's centre in the middle
    EXPECT_EQ(session.handleItem, window(2).id);

    // Leaving refits the area at 0.5 and keeps the selection.
    const CanvasFit fit = LeaveOneToOne(display(), session, area, false);
    EXPECT_FALSE(session.oneToOne);
    EXPECT_FLOAT_EQ(fit.scale, 0.5f);
    EXPECT_EQ(display().selectedItem, window(2).id);

    display().clearSelection();
    EnterOneToOne(display(), session, Rect{0, 0, 1000, 600});
    EXPECT_EQ(session.origin, (Point{500 - 960, 300 - 540}));  // the display's centre
}

}  // namespace
}  // namespace tessaly
