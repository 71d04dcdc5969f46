/*
 * Exercises NormalizeItem, which turns a requested move, resize or limit check on one layout item
 * into a module rectangle and writes it back into the module's layout image. Each test builds a
 * one-module, four-window model and edits the image. It calls RecomputeObjectGeometry so the items
 * read that image, sets a scale, then normalizes. It then compares the item's moduleRect and what
 * the image holds. The cases cover moves that keep size, edge clamping, size limits for each kind
 * of item, packed image fields that bound values, and an item with no image record.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/item_geometry.h"
#include "layout/layout_model.h"
#include "layout/normalize_item.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

class NormalizeItemTest : public ::testing::Test {
  public:  // the case tables reach the fixture through a reference
    // Clears first, so each call in a case loop starts from default geometry and not from what an
    // earlier case wrote into the image.
    void build(std::uint16_t width = 1920, std::uint16_t height = 1080) {
        modules.clear();
        modules.add(testing::makeModule(ModuleShape{4, 0, width, height}));
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    void SetUp() override { build(); }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    // Returns a reference into windowItems, so changes made by NormalizeItem are seen through it.
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }

    ModuleTable modules;
    DisplayTable displays;
};

// A move through Move, or through Set with the unchanged size, must land on the same rectangle at
// any scale, because the result is in module pixels.
TEST_F(NormalizeItemTest, AMoveNeverChangesASizeAtAnyScale) {
    struct Case {
        std::string name;
        float scale;
        Geometry window;  // module pixels
        int dx, dy;
        Rect expected;
    };
    // Geometry is x, y, width, height and Rect is left, top, right, bottom. In the first case the
    // corner is 101 + 3 = 104 and 51 + 1 = 52, so the right is 104 + 333 = 437 and the bottom is
    // 52 + 201 = 253. In the fourth, 1500 + 500 overshoots, so the left becomes 1920 − 333 = 1587
    // and the top 1080 − 201 = 879.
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
        // Both halves rebuild, since the first NormalizeItem has already moved the window in the
        // image.
        build();
        module().image.setWindowGeometry(0, c.window);
        // Items read the new geometry only through this call, so it must come after
        // setWindowGeometry and before normalizing.
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), c.scale));
        ASSERT_TRUE(NormalizeItem(display(), window(0), NormalizeMode::Move, c.dx, c.dy));
        EXPECT_EQ(window(0).moduleRect, c.expected);
        // Every move through Set of the item's own size is a move too.
        build();
        module().image.setWindowGeometry(0, c.window);
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), c.scale));
        // Set takes left, top, width and height, so the original size at the offset corner must
        // reproduce the Move result, including shifts and cuts.
        ASSERT_TRUE(NormalizeItem(display(), window(0), NormalizeMode::Set, c.window.x + c.dx,
                                  c.window.y + c.dy, c.window.width, c.window.height));
        EXPECT_EQ(window(0).moduleRect, c.expected);
    }
}

TEST_F(NormalizeItemTest, TheImageAlwaysAgreesWithTheModuleRectangle) {
    ModuleLayoutImage& img = module().image;
    // Window 2 is switched off first, so the Set must keep that flag packed in the x field: x
    // reads 30 with the bit set.
    img.setWindowSwitchedOff(2, true);
    RecomputeObjectGeometry(display());
    ASSERT_TRUE(SetScale(display(), 0.5f));

    ASSERT_TRUE(NormalizeItem(display(), window(2), NormalizeMode::Set, 30, 40, 500, 300));
    EXPECT_EQ(img.windowGeometry(2),
              (Geometry{static_cast<std::uint16_t>(30 | li::kWindowSwitchedOffBit), 40, 500, 300}));
    EXPECT_TRUE(img.windowSwitchedOff(2));

    LayoutItem& meter = *module().meterItems[5];
    ASSERT_TRUE(NormalizeItem(display(), meter, NormalizeMode::Move, 100, 200));
    // Meter 5 starts at (5, 6), so a move by (100, 200) gives 105, 206 with the 7 × 80 size kept.
    EXPECT_EQ(img.meterEntry(5), (MeterEntry{1, 105, 206, 7, 80}));

    LayoutItem& lamp = *window(1).lampItems[0];
    ASSERT_TRUE(NormalizeItem(display(), lamp, NormalizeMode::Set, 420, 30, 16, 12));
    EXPECT_EQ(img.recordGeometry(li::tallyLamp(1, 0)), (Geometry{420, 30, 16, 12}));

    // Rereading the whole display from the image must give back each stored rectangle.
    for (LayoutItem* item : {&window(2), &meter, &lamp}) {
        const Rect m = item->moduleRect;
        RecomputeObjectGeometry(display());  // reads the image back
        EXPECT_EQ(item->moduleRect, m);
    }
}

TEST_F(NormalizeItemTest, TheImageFieldsBoundTheGeometry) {
    // A meter bar's width is 8-bit: a resize stops at 255, from the edge that was not moved.
    LayoutItem& meter = *module().meterItems[0];  // 5, 6, 12, 86
    // Meter 0 starts at 5, 6, 12, 86. A width of 400 keeps the left edge at 5 and stops the right
    // at 5 + 255 = 260.
    ASSERT_TRUE(NormalizeItem(display(), meter, NormalizeMode::Set, 5, 6, 400, 80));
    EXPECT_EQ(meter.moduleRect, (Rect{5, 6, 260, 86}));
    // The left edge is dragged to −600 while the right stays at 260. The left stops at 0, then the
    // 255 cap pulls it back to 260 − 255 = 5, so nothing changes.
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
    // KeepInside shifts the 300 × 200 label back inside and keeps its size: 1920 − 300 = 1620 and
    // 1080 − 200 = 880.
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::KeepInside));
    EXPECT_EQ(label.moduleRect, (Rect{1620, 880, 1920, 1080}));  // shifted, size kept

    // The first call rewrote the image, so the label is put back outside before Limits cuts its
    // edges.
    module().image.setRecordGeometry(li::shortLabel(6), Geometry{1800, 1000, 300, 200});
    RecomputeObjectGeometry(display());
    ASSERT_TRUE(NormalizeItem(display(), label, NormalizeMode::Limits));
    EXPECT_EQ(label.moduleRect, (Rect{1800, 1000, 1920, 1080}));  // cut at the edges
}

// Set and Limits apply the size bounds of each item kind, and the edge that was dragged is the one
// that yields. Move and NoSizeLimit do not apply them.
TEST_F(NormalizeItemTest, ResizesMeetTheKindsSizeLimits) {
    struct Case {
        std::string name;
        std::function<LayoutItem&(NormalizeItemTest&)> item;
        std::function<void(NormalizeItemTest&)> setup;  // before the model is built
        std::function<void(LayoutItem&)> flag;          // after
        NormalizeMode mode;
        Rect request;
        Rect expected;
    };
    // Each factory captures its arguments by value, so every case keeps its own slot, record or
    // geometry.
    const auto win = [](int slot) {
        return [slot](NormalizeItemTest& t) -> LayoutItem& { return t.window(slot); };
    };
    const auto none = [](NormalizeItemTest&) {};
    const auto noFlag = [](LayoutItem&) {};
    const auto off = [](std::vector<int> slots) {
        return [slots](NormalizeItemTest& t) {
            for (int s : slots) t.module().image.setWindowSwitchedOff(s, true);
        };
    };
    const auto geometry = [](std::size_t record, Geometry g) {
        return [record, g](NormalizeItemTest& t) { t.module().image.setRecordGeometry(record, g); };
    };
    const auto windowAt = [](int slot, Geometry g) {
        return [slot, g](NormalizeItemTest& t) { t.module().image.setWindowGeometry(slot, g); };
    };
    // Takes a pointer to a ModuleRecord member that holds an item pointer, and dereferences it on
    // the fixture under test.
    const auto recordItem = [](auto member) {
        return [member](NormalizeItemTest& t) -> LayoutItem& { return *(t.module().*member); };
    };
    const auto lamp = [](NormalizeItemTest& t) -> LayoutItem& { return *t.window(0).lampItems[0]; };
    const auto tag = [](NormalizeItemTest& t) -> LayoutItem& { return *t.window(0).tagItems[0]; };
    const auto label = [](NormalizeItemTest& t) -> LayoutItem& { return *t.module().shortLabelItems[0]; };
    const auto meter = [](NormalizeItemTest& t) -> LayoutItem& { return *t.module().meterItems[0]; };
    // The loop reads a Set request as left, top, width() and height(). Window 3 (1200 to 1600),
    // widened to −200, asks for 1800. The 1280 cap keeps its right edge, so the left becomes 1600
    // − 1280 = 320. Window 3 at 1880 with its right edge dragged to 1900 is 20 wide. Growing it to
    // 88 from 1880 would pass 1920, so it ends at 1920 and starts at 1832.
    const std::vector<Case> cases = {
        // Windows are at most 1280 × 720 while inputs 1 or 3 are on; the moved edge gives way.
        {"window wider than 1280", win(0), none, noFlag, NormalizeMode::Set, {0, 0, 1800, 300}, {0, 0, 1280, 300}},
        {"window higher than 720", win(0), none, noFlag, NormalizeMode::Set, {0, 0, 400, 1000}, {0, 0, 400, 720}},
        {"window widened to the left", win(3), none, noFlag, NormalizeMode::Set, {-200, 0, 1600, 300},
         {320, 0, 1600, 300}},
        {"inputs 1 and 3 off: input 0 unlimited", win(0), off({1, 3}), noFlag, NormalizeMode::Set,
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"inputs 1 and 3 off: input 2 unlimited", win(2), off({1, 3}), noFlag, NormalizeMode::Set,
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"inputs 1 and 3 off: input 1 itself still capped", win(1), off({1, 3}), noFlag, NormalizeMode::Set,
         {400, 0, 1920, 1080}, {400, 0, 1680, 720}},
        {"only input 1 off: capped", win(0), off({1}), noFlag, NormalizeMode::Set, {0, 0, 1920, 1080},
         {0, 0, 1280, 720}},
        {"full-screen: unlimited", win(0), none, [](LayoutItem& i) { i.fullScreen = true; }, NormalizeMode::Set,
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"background: unlimited", win(0), none, [](LayoutItem& i) { i.background = true; }, NormalizeMode::Set,
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"exempt: unlimited", win(0), none, [](LayoutItem& i) { i.sizeLimitExempt = true; }, NormalizeMode::Set,
         {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"without the size limit", win(0), none, noFlag, NormalizeMode::NoSizeLimit, {0, 0, 1920, 1080},
         {0, 0, 1920, 1080}},
        {"re-limiting caps every edge", win(0), windowAt(0, {0, 0, 1500, 900}), noFlag,
         NormalizeMode::Limits, {}, {0, 0, 1280, 720}},
        // Minimum sizes grow at the moved edge.
        {"window narrower than 88 by its right edge", win(0), none, noFlag, NormalizeMode::Set, {0, 0, 50, 300},
         {0, 0, 88, 300}},
        {"window narrower than 88 by its left edge", win(0), none, noFlag, NormalizeMode::Set, {350, 0, 400, 300},
         {312, 0, 400, 300}},
        {"window lower than 64 by its top edge", win(0), none, noFlag, NormalizeMode::Set, {0, 280, 400, 300},
         {0, 236, 400, 300}},
        {"window at the display's edge grows inwards", win(3), windowAt(3, {1880, 0, 40, 300}),
         noFlag, NormalizeMode::Set, {1880, 0, 1900, 300}, {1832, 0, 1920, 300}},
        {"label narrower than 30", label, none, noFlag, NormalizeMode::Set, {10, 0, 20, 20}, {10, 0, 40, 20}},
        {"status tag narrower than 30", tag, geometry(li::statusTag(0, 0), {50, 50, 60, 16}), noFlag,
         NormalizeMode::Set, {50, 50, 70, 66}, {50, 50, 80, 66}},
        {"analog clock lower than 64", recordItem(&ModuleRecord::analogClockItem),
         geometry(li::kAnalogClockRecord, {100, 100, 100, 100}), noFlag, NormalizeMode::Set, {100, 100, 200, 120},
         {100, 100, 200, 164}},
        {"logo lower than 64", recordItem(&ModuleRecord::logoItem), geometry(li::kLogoRecord, {100, 100, 100, 100}),
         noFlag, NormalizeMode::Set, {100, 100, 200, 150}, {100, 100, 200, 164}},
        {"meter bar lower than 30", meter, none, noFlag, NormalizeMode::Set, {5, 6, 12, 20}, {5, 6, 12, 36}},
        {"digital clock: no limits", recordItem(&ModuleRecord::digitalClockItem),
         geometry(li::kDigitalClockRecord, {100, 100, 100, 30}), noFlag, NormalizeMode::Set, {100, 100, 105, 102},
         {100, 100, 105, 102}},
        // Tally lamps: 12 to 150 on each side.
        {"tally lamp too large", lamp, geometry(li::tallyLamp(0, 0), {20, 20, 16, 16}), noFlag, NormalizeMode::Set,
         {20, 20, 220, 25}, {20, 20, 170, 32}},
        {"tally lamp too small", lamp, geometry(li::tallyLamp(0, 0), {20, 20, 16, 16}), noFlag, NormalizeMode::Set,
         {20, 20, 30, 30}, {20, 20, 32, 32}},
        // A move keeps any size.
        {"a window beyond the cap moves with its size", win(0), windowAt(0, {0, 0, 1500, 900}),
         noFlag, NormalizeMode::Move, {10, 10, 0, 0}, {10, 10, 1510, 910}},
        {"a label below the minimum moves with its size", label, geometry(li::shortLabel(0), {10, 10, 5, 20}), noFlag,
         NormalizeMode::Move, {3, 0, 0, 0}, {13, 10, 18, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        c.setup(*this);
        RecomputeObjectGeometry(display());
        ASSERT_TRUE(SetScale(display(), 0.5f));
        LayoutItem& item = c.item(*this);
        c.flag(item);
        const Rect& q = c.request;
        // For Move, the request's left and top are the offsets. Rect{10, 10, 0, 0} therefore
        // shifts a 1500 × 900 window to 10, 10, 1510, 910.
        if (c.mode == NormalizeMode::Move)
            ASSERT_TRUE(NormalizeItem(display(), item, c.mode, q.left, q.top));
        else
            ASSERT_TRUE(NormalizeItem(display(), item, c.mode, q.left, q.top, q.width(), q.height()));
        EXPECT_EQ(item.moduleRect, c.expected);
        // ReadModuleRect reads back from the image, so this shows the capped or grown rectangle
        // was stored.
        EXPECT_EQ(ReadModuleRect(item), c.expected);  // and the image holds it
    }
}

TEST_F(NormalizeItemTest, AnItemWithoutImageGeometryIsLeftAlone) {
    // An item appended straight to the display has no record in any module image, so there is
    // nothing to read or write.
    LayoutItem* bare = display().appendItem(std::make_unique<LayoutItem>());
    ASSERT_NE(bare, nullptr);
    bare->moduleRect = Rect{1, 2, 3, 4};
    // NormalizedRect yields no value for it. NormalizeItem then returns false and leaves the
    // hand-set rectangle as it was.
    EXPECT_FALSE(NormalizedRect(display(), *bare, NormalizeMode::Move, 5, 5).has_value());
    EXPECT_FALSE(NormalizeItem(display(), *bare, NormalizeMode::Set, 0, 0, 10, 10));
    EXPECT_EQ(bare->moduleRect, (Rect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace tessaly
