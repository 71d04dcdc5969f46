/*
 * Tests how a display's canvas is scaled from module pixels. SetScale multiplies module rectangles
 * by the scale, truncates the results and clamps them into the canvas; it never magnifies beyond
 * 1.0 and refuses invalid scales. NormalizeItem's Set, Move and Refit modes clamp an item to the
 * display, and all but Refit write its module rectangle back into the image. Each display is
 * formed from one module and then its items are built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "layout/layout_model.h"
#include "layout/normalize_item.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

class ScaleTest : public ::testing::Test {
protected:
    void SetUp() override { setUpDisplay(1920, 1080); }
    // The module table is cleared so each case starts from a single fresh module of the given
    // size.
    void setUpDisplay(std::uint16_t width, std::uint16_t height) {
        modules.clear();
        modules.add(testing::makeModule(ModuleShape{4, 0, width, height}));
        FormDisplays(modules, displays, [](int) { return true; }, false);
        BuildDisplayItems(displays.at(0));
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }

    ModuleTable modules;
    DisplayTable displays;
};

TEST_F(ScaleTest, CanvasRectanglesAreModuleValuesTimesScaleTruncated) {
    struct Case {
        std::string name;
        std::uint16_t width, height;  // display
        float scale;
        Geometry window;  // module pixels
        Rect canvas;  // expected display canvas rectangle
        Rect item;  // expected window canvas rectangle
    };
    // Geometry reads x, y, width, height, and its module rectangle ends at x + width. In "odd
    // width", 1366 × 0.3 = 409.8 truncates to 409, and the window at 683 with width 100 gives
    // 204.9 → 204 and 234.9 → 234. In the fit case, the right edge 1920 × 0.5 = 960 is clamped to
    // the last canvas pixel, 959.
    const std::vector<Case> cases = {
        {"half", 1920, 1080, 0.5f, {101, 51, 333, 201}, {0, 0, 960, 540}, {50, 25, 217, 126}},
        {"one to one", 1920, 1080, 1.0f, {101, 51, 333, 201}, {0, 0, 1920, 1080}, {101, 51, 434, 252}},
        {"odd width", 1366, 768, 0.3f, {683, 1, 100, 100}, {0, 0, 409, 230}, {204, 0, 234, 30}},
        {"fit of 1920 into 1000 pixels", 1920, 1080, 960.0f / 1920.0f, {1919, 0, 1, 1}, {0, 0, 960, 540},
         {959, 0, 959, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpDisplay(c.width, c.height);
        module().image.setWindowGeometry(0, c.window);
        // Item rectangles are recomputed from the edited image before the scale is applied.
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), c.scale));
        EXPECT_EQ(display().canvasRect, c.canvas);
        EXPECT_EQ(window(0).canvasRect, c.item);
        EXPECT_EQ(display().scale, c.scale);  // the one scale every item is drawn with
    }
}

TEST_F(ScaleTest, ItemsAreClampedIntoTheCanvas) {
    module().image.setWindowGeometry(0, Geometry{1800, 1000, 400, 300});  // sticks out right and bottom
    module().image.setWindowGeometry(1, Geometry{1920, 1080, 100, 100});  // wholly outside
    module().image.setWindowGeometry(2, Geometry{0, 0, 1920, 1080});  // the whole display
    RecomputeObjectGeometry(display());
    ASSERT_TRUE(SetScale(display(), 0.5f));
    // Clamping ends at the last pixel (959, 539), not at the canvas size. Window 0's right edge
    // 2200 × 0.5 = 1100 becomes 959, and window 1, lying wholly outside, collapses to that corner.
    EXPECT_EQ(window(0).canvasRect, (Rect{900, 500, 959, 539}));
    EXPECT_EQ(window(1).canvasRect, (Rect{959, 539, 959, 539}));
    EXPECT_EQ(window(2).canvasRect, (Rect{0, 0, 959, 539}));
}

TEST_F(ScaleTest, FittingTheCanvasNeverChangesModuleGeometry) {
    module().image.setWindowGeometry(0, Geometry{101, 51, 333, 201});
    RecomputeObjectGeometry(display());
    const ModuleLayoutImage before = module().image;

    ASSERT_TRUE(SetScale(display(), 0.37f));
    ASSERT_TRUE(SetScale(display(), 1.0f));
    // Scaling touches only canvas rectangles: the image and module rectangle survive two scale
    // changes, and at 1.0 the canvas rectangle equals the module rectangle.
    EXPECT_EQ(module().image, before);
    EXPECT_EQ(window(0).moduleRect, (Rect{101, 51, 434, 252}));
    EXPECT_EQ(window(0).canvasRect, (Rect{101, 51, 434, 252}));
}

TEST_F(ScaleTest, ScaleNeverMagnifiesAndRejectsNonsense) {
    ASSERT_TRUE(SetScale(display(), 0.5f));
    // A scale above 1.0 is accepted but stored as 1.0.
    EXPECT_TRUE(SetScale(display(), 2.5f));
    EXPECT_EQ(display().scale, 1.0f);
    EXPECT_EQ(display().canvasRect, (Rect{0, 0, 1920, 1080}));

    // Zero, negative, NaN and infinite scales return false and leave the previous scale of 1.0 in
    // place.
    for (float bad : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_FALSE(SetScale(display(), bad));
        EXPECT_EQ(display().scale, 1.0f);
    }
}

TEST_F(ScaleTest, EditModesClampAndCarryTheModuleRectangleIntoTheImage) {
    ASSERT_TRUE(SetScale(display(), 0.5f));
    LayoutItem& label = *module().shortLabelItems[4];  // a free label

    // Set: the rectangle (module pixels); the left edge it moves past the display is clamped.
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Set, -40, 20, 200, 100));
    // The left edge is cut to 0 while the right stays at −40 + 200 = 160, so the width shrinks to
    // 160 instead of the rectangle shifting.
    EXPECT_EQ(label.moduleRect, (Rect{0, 20, 160, 120}));
    EXPECT_EQ(label.canvasRect, (Rect{0, 10, 80, 60}));
    EXPECT_EQ(module().image.recordGeometry(li::shortLabel(4)), (Geometry{0, 20, 160, 100}));

    // Move offsets are in module pixels: 10 moves the canvas rectangle by 5 at scale 0.5.
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Move, 10, 10));
    EXPECT_EQ(label.canvasRect, (Rect{5, 15, 85, 65}));
    EXPECT_EQ(module().image.recordGeometry(li::shortLabel(4)), (Geometry{10, 30, 160, 100}));

    // A rectangle past the bottom-right corner ends at the display's edges.
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Set, 1800, 1000, 200, 200));
    EXPECT_EQ(label.canvasRect, (Rect{900, 500, 959, 539}));
    // 1800 + 200 = 2000 and 1000 + 200 = 1200 are cut to the display's 1920 × 1080. On the canvas,
    // these edges become 959 and 539.
    EXPECT_EQ(label.moduleRect, (Rect{1800, 1000, 1920, 1080}));

    // Refit leaves the module rectangle and the image alone and clamps the canvas rectangle.
    const ModuleLayoutImage before = module().image;
    label.canvasRect = Rect{-5, -5, 2000, 2000};
    // Refit rebuilds the canvas rectangle from the stored module rectangle, discarding the
    // out-of-range value just written.
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Refit));
    EXPECT_EQ(label.canvasRect, (Rect{900, 500, 959, 539}));
    EXPECT_EQ(label.moduleRect, (Rect{1800, 1000, 1920, 1080}));
    EXPECT_EQ(module().image, before);
}

}  // namespace
}  // namespace tessaly
