#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_model.h"
#include "layout/normalize_item.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

class NormalizeItemTest : public ::testing::Test {
  protected:
    void build(std::uint16_t width = 1920, std::uint16_t height = 1080) {
        modules.clear();
        modules.add(testing::makeModule(ModuleShape{4, 0, width, height}));
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    void SetUp() override { build(); }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }

    ModuleTable modules;
    DisplayTable displays;
};

TEST_F(NormalizeItemTest, AMoveNeverChangesASizeAtAnyScale) {
    struct Case {
        std::string name;
        float scale;
        Geometry window;  // module pixels
        int dx, dy;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"half, odd values", 0.5f, {101, 51, 333, 201}, 3, 1, {104, 52, 437, 253}},
        {"a third", 0.3333f, {7, 5, 641, 359}, -2, 11, {5, 16, 646, 375}},
        {"past the left and top edges: shifted back", 0.5f, {10, 20, 333, 201}, -50, -50, {0, 0, 333, 201}},
        {"past the right and bottom edges: shifted back",
         0.37f,
         {1500, 800, 333, 201},
         500,
         500,
         {1587, 879, 1920, 1080}},
        {"larger than the display: from the left and top, cut at the edges",
         1.0f,
         {0, 0, 2000, 1100},
         5,
         5,
         {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        module().image.setWindowGeometry(0, c.window);
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), c.scale));
        ASSERT_TRUE(NormalizeItem(display(), window(0), NormalizeMode::Move, c.dx, c.dy));
        EXPECT_EQ(window(0).moduleRect, c.expected);
        // Every move through Set of the item's own size is a move too.
        build();
        module().image.setWindowGeometry(0, c.window);
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), c.scale));
        ASSERT_TRUE(NormalizeItem(display(), window(0), NormalizeMode::Set, c.window.x + c.dx,
                                  c.window.y + c.dy, c.window.width, c.window.height));
        EXPECT_EQ(window(0).moduleRect, c.expected);
    }
}

TEST_F(NormalizeItemTest, TheImageAlwaysAgreesWithTheModuleRectangle) {
    ModuleLayoutImage& img = module().image;
    img.setWindowSwitchedOff(2, true);
    RecomputeObjectGeometry(display());
    ASSERT_TRUE(SetScale(display(), 0.5f));

    ASSERT_TRUE(NormalizeItem(display(), window(2), NormalizeMode::Set, 30, 40, 500, 300));
    EXPECT_EQ(img.windowGeometry(2),
              (Geometry{static_cast<std::uint16_t>(30 | li::kWindowSwitchedOffBit), 40, 500, 300}));
    EXPECT_TRUE(img.windowSwitchedOff(2));

    LayoutItem& meter = *module().meterItems[5];
    ASSERT_TRUE(NormalizeItem(display(), meter, NormalizeMode::Move, 100, 200));
    EXPECT_EQ(img.meterEntry(5), (MeterEntry{1, 105, 206, 7, 80}));

    LayoutItem& lamp = *window(1).lampItems[0];
    ASSERT_TRUE(NormalizeItem(display(), lamp, NormalizeMode::Set, 420, 30, 16, 12));
    EXPECT_EQ(img.recordGeometry(li::tallyLamp(1, 0)), (Geometry{420, 30, 16, 12}));

    for (LayoutItem* item : {&window(2), &meter, &lamp}) {
        const Rect m = item->moduleRect;
        RecomputeObjectGeometry(display());  // reads the image back
        EXPECT_EQ(item->moduleRect, m);
    }
}

TEST_F(NormalizeItemTest, TheImageFieldsBoundTheGeometry) {
    // A meter bar's width is 8-bit: a resize stops at 255, from the edge that was not moved.
    LayoutItem& meter = *module().meterItems[0];  // 5, 6, 12, 86
    ASSERT_TRUE(NormalizeItem(display(), meter, NormalizeMode::Set, 5, 6, 400, 80));
    EXPECT_EQ(meter.moduleRect, (Rect{5, 6, 260, 86}));
    ASSERT_TRUE(NormalizeItem(display(), meter, NormalizeMode::Set, -600, 6, 860, 80));
    EXPECT_EQ(meter.moduleRect, (Rect{5, 6, 260, 86}));  // the left edge stops at 0, then 255 from the right
    EXPECT_EQ(module().image.meterEntry(0).width, 255);

    // A window's x stays below its switched-off bit, also on a display wider than that.
    build(5000, 1080);
    ASSERT_TRUE(NormalizeItem(display(), window(0), NormalizeMode::Move, 4500, 0));
    EXPECT_EQ(window(0).moduleRect, (Rect{0x0FFF, 0, 0x0FFF + 400, 300}));
    EXPECT_FALSE(module().image.windowSwitchedOff(0));
}

TEST_F(NormalizeItemTest, LimitsPullEveryEdgeIntoTheDisplay) {
    module().image.setRecordGeometry(li::shortLabel(6), Geometry{1800, 1000, 300, 200});
    RecomputeObjectGeometry(display());
    LayoutItem& label = *module().shortLabelItems[6];
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::KeepInside));
    EXPECT_EQ(label.moduleRect, (Rect{1620, 880, 1920, 1080}));  // shifted, size kept

    module().image.setRecordGeometry(li::shortLabel(6), Geometry{1800, 1000, 300, 200});
    RecomputeObjectGeometry(display());
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Limits));
    EXPECT_EQ(label.moduleRect, (Rect{1800, 1000, 1920, 1080}));  // cut at the edges
}

TEST_F(NormalizeItemTest, AnItemWithoutImageGeometryIsLeftAlone) {
    LayoutItem* bare = display().appendItem(std::make_unique<LayoutItem>());
    ASSERT_NE(bare, nullptr);
    bare->moduleRect = Rect{1, 2, 3, 4};
    EXPECT_FALSE(NormalizedRect(display(), *bare, NormalizeMode::Move, 5, 5).has_value());
    EXPECT_FALSE(NormalizeItem(display(), *bare, NormalizeMode::Set, 0, 0, 10, 10));
    EXPECT_EQ(bare->moduleRect, (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tessaly
