/*
 * Checks the display selector, a vertical strip with one tile per display beside a scroll bar. The
 * tests cover tile layout from each display's output size, scroll range and stepping, and
 * hit-testing that includes the scroll offset. They also cover the per-tile view: label text,
 * scaled thumbnail objects, the current display's band and the connection-down icon.
 * SelectorFixture builds two displays from canvas test modules on slots 0 and 1, and the tests
 * change its connected vector to take a slot down.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_model.h"
#include "shell/display_selector.h"
#include "support/canvas_module.h"

namespace tessaly {
namespace {

TEST(SelectorColours, ColourReferencesKeepRedInTheLowByte) {
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {
        {0x640000, 0x000064},  // navy
        {0x00FFFF, 0xFFFF00},  // yellow
        {0x006400, 0x006400},  // dark green
        {0x0AC80A, 0x0AC80A},
        {0xC83232, 0x3232C8},
        {0x0000FF, 0xFF0000},
    };
    // RgbOfColorRef swaps the low and high bytes and leaves green in place: 0xC83232 becomes
    // 0x3232C8, while 0x006400 is unchanged.
    for (const auto& [ref, rgb] : cases) EXPECT_EQ(RgbOfColorRef(ref), rgb) << std::hex << ref;
    EXPECT_EQ(selector_colour::kFrame, RgbOfColorRef(0x640000));
    EXPECT_EQ(selector_colour::kCurrentText, RgbOfColorRef(0x00FFFF));
    EXPECT_EQ(selector_colour::kCurrentFill, RgbOfColorRef(0x006400));
}

TEST(SelectorTiles, TilesFollowEachDisplaysAspectOneBelowTheOther) {
    struct Case {
        const char* what;
        int width;
        std::vector<Size> displays;
        std::vector<Rect> tiles;
        int scrollMaximum;
    };
    // Each tile runs from x 3 to width − 22. Its height is a 50-pixel label band plus (width − 22)
    // × displayHeight / displayWidth, truncated. For 150 and 1920 × 1080 that is 50 + 128 × 1080 /
    // 1920 = 122, so the tile spans 10 to 132. Tiles stack with no gap.
    const Case cases[] = {
        {"1920 x 1080 in 150 pixels", 150, {{1920, 1080}}, {{3, 10, 128, 132}}, 20},
        {"three displays", 150, {{1920, 1080}, {1024, 768}, {1280, 1024}},
         {{3, 10, 128, 132}, {3, 132, 128, 278}, {3, 278, 128, 430}}, 288},
        {"a wider selector", 222, {{1920, 1080}}, {{3, 10, 200, 172}}, 20},
        {"no displays", 150, {}, {}, 0},
        {"a display of width 0 keeps its label band", 150, {{0, 1080}, {1920, 1080}},
         {{3, 10, 128, 60}, {3, 60, 128, 182}}, 70},
        {"a selector narrower than the allowance", 10, {{1920, 1080}}, {{3, 10, -12, 60}}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Rect> tiles = LayoutSelectorTiles(c.width, c.displays);
        EXPECT_EQ(tiles, c.tiles);
        // In every case the scroll maximum is the last tile's top plus 10 (278 + 10 = 288), and 0
        // with no tiles.
        EXPECT_EQ(SelectorScrollMaximum(tiles), c.scrollMaximum);
    }
}

TEST(SelectorScroll, LinesPagesWheelAndThumbStayWithinTheRange) {
    SelectorScroll s;
    s.setMaximum(30);
    struct Step {
        const char* what;
        void (*act)(SelectorScroll&);
        int position;
    };
    // A line moves 1 and a page moves 20. A positive wheel delta scrolls up by delta / 6 (120
    // gives 20, 60 gives 10), and a negative delta scrolls down. Every step clamps to 0 through
    // the maximum, and lowering the maximum pulls the position down to it.
    const Step steps[] = {
        {"line down", [](SelectorScroll& x) { x.lineDown(); }, 1},
        {"page down", [](SelectorScroll& x) { x.pageDown(); }, 21},
        {"page down at the end", [](SelectorScroll& x) { x.pageDown(); }, 30},
        {"line up", [](SelectorScroll& x) { x.lineUp(); }, 29},
        {"wheel towards the operator", [](SelectorScroll& x) { x.wheel(-120); }, 30},
        {"wheel away, one notch", [](SelectorScroll& x) { x.wheel(120); }, 10},
        {"wheel away, half a notch", [](SelectorScroll& x) { x.wheel(60); }, 0},
        {"page up at the top", [](SelectorScroll& x) { x.pageUp(); }, 0},
        {"thumb", [](SelectorScroll& x) { x.moveTo(17); }, 17},
        {"thumb past the end", [](SelectorScroll& x) { x.moveTo(400); }, 30},
        {"thumb before the start", [](SelectorScroll& x) { x.moveTo(-5); }, 0},
        {"a hard wheel", [](SelectorScroll& x) { x.wheel(-1200); }, 30},
        {"a smaller range", [](SelectorScroll& x) { x.setMaximum(12); }, 12},
    };
    for (const Step& step : steps) {
        step.act(s);
        EXPECT_EQ(s.position(), step.position) << step.what;
    }
}

TEST(SelectorTiles, AClickHitsTheTileUnderItScrollingIncluded) {
    const std::vector<Rect> tiles = LayoutSelectorTiles(150, std::vector<Size>{{1920, 1080}, {1920, 1080}});
    struct Case {
        Point at;
        int scroll;
        std::optional<int> tile;
    };
    // The click's y plus the scroll offset is compared with the tiles, which span 10–132 and
    // 132–254. Top and left edges are inclusive and bottom and right edges exclusive, so y 40 +
    // 100 = 140 falls in tile 1.
    const Case cases[] = {
        {Point{3, 10}, 0, 0},           {Point{127, 131}, 0, 0},         {Point{127, 132}, 0, 1},
        {Point{2, 50}, 0, std::nullopt},  // left of the tiles
        {Point{128, 50}, 0, std::nullopt},  // between the tile and the scroll bar
        {Point{40, 5}, 0, std::nullopt},    // above the first tile
        {Point{40, 260}, 0, std::nullopt},  // below the last one
        {Point{40, 5}, 100, 0},  {Point{40, 31}, 100, 0},  {Point{40, 40}, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectorTileAt(tiles, c.scroll, c.at), c.tile) << c.at.x << "," << c.at.y << " scroll " << c.scroll;
}

// Two displays of one canvas test module each: display 1 on slot 0, display 2 on slot 1.
struct SelectorFixture {
    ModuleTable modules;
    DisplayTable displays;
    std::vector<bool> connected{true, true};
    // The lambda captures this. The fixture is therefore used in place: a copy would still read
    // the original's connected vector. at() throws for a slot outside the two entries.
    SlotConnected isConnected = [this](int slot) { return connected.at(static_cast<std::size_t>(slot)); };
    DisplaySelector selector;

    SelectorFixture() {
        for (int slot = 0; slot < 2; ++slot) {
            auto m = tessaly::testing::CanvasTestModule();
            m->key = ConnectionKey::forUnit(slot, 0);
            modules.add(std::move(m));
        }
        BuildModel(modules, displays, isConnected, false);
        // Both canvas modules produce 1920 × 1080 tiles at (3, 10, 128, 132) and (3, 132, 128,
        // 254), giving a scroll maximum of 132 + 10 = 142.
        selector.layoutTiles(150, displays);
    }
    std::vector<SelectorTileView> describe(bool offlineMode = false) {
        const std::vector<std::u16string> names{u"Studio", u"OB"};
        return selector.describe(displays, names, isConnected, offlineMode);
    }
};

TEST(DisplaySelector, AClickSelectsTheTileUnlessALongOperationRuns) {
    SelectorFixture f;
    EXPECT_EQ(f.selector.clickAt(Point{40, 140}, false), 1);
    // With the second argument true, no tile is selected even though the point lies inside tile 1.
    EXPECT_FALSE(f.selector.clickAt(Point{40, 140}, true)) << "the progress window is open";
    EXPECT_FALSE(f.selector.clickAt(Point{1, 140}, false)) << "between the tiles";
    EXPECT_FALSE(f.selector.clickAt(Point{40, 300}, false)) << "below the tiles";
}

TEST(DisplaySelector, SelectDisplayScrollsTheTileToTheTopAsFarAsTheRangeAllows) {
    SelectorFixture f;
    EXPECT_EQ(f.selector.scroll().maximum(), 142);
    // scrollToTile moves the position to the tile's top, limited by the maximum. An index with no
    // tile leaves the position unchanged.
    f.selector.scrollToTile(1);
    EXPECT_EQ(f.selector.scroll().position(), 132);
    // At scroll 132, y 0 maps to 132, the first row of tile 1.
    EXPECT_EQ(f.selector.clickAt(Point{40, 0}, false), 1);
    f.selector.scrollToTile(0);
    EXPECT_EQ(f.selector.scroll().position(), 10);
    f.selector.scrollToTile(7);
    EXPECT_EQ(f.selector.scroll().position(), 10);
}

TEST(DisplaySelector, TilesShowLabelThumbnailAndTheCurrentDisplaysBand) {
    SelectorFixture f;
    ASSERT_TRUE(f.displays.setCurrentIndex(1));
    // Scrolling by 4 shifts every tile up 4. The first tile's picture is the top 72 pixels (6 to
    // 78) and its label is the bottom 50.
    f.selector.scroll().moveTo(4);
    const std::vector<SelectorTileView> views = f.describe();
    ASSERT_EQ(views.size(), 2u);
    const SelectorTileView& first = views[0];
    EXPECT_FALSE(first.current);
    EXPECT_EQ(first.labelText, u"Display 1:\n  Studio");
    EXPECT_EQ(first.tile, (Rect{3, 6, 128, 128}));
    EXPECT_EQ(first.picture, (Rect{3, 6, 128, 78}));
    EXPECT_EQ(first.label, (Rect{3, 78, 128, 128}));
    // Shown objects: the two windows (100,100 and 1000,100, 800 × 600), the label (200,800
    // 400 × 80) and the meter bar (1840,760 20 × 200), scaled by 125/1920 and 72/1080.
    const std::vector<Rect> objects{{9, 12, 61, 52}, {68, 12, 120, 52}, {16, 59, 42, 64}, {122, 56, 124, 70}};
    // Both lists are sorted before comparing because the test does not rely on the order in which
    // describe returns objects.
    std::vector<Rect> sorted = first.objects;
    std::sort(sorted.begin(), sorted.end(), [](const Rect& a, const Rect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    std::vector<Rect> expected = objects;
    std::sort(expected.begin(), expected.end(), [](const Rect& a, const Rect& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    EXPECT_EQ(sorted, expected);
    EXPECT_FALSE(first.connectionDown);

    const SelectorTileView& second = views[1];
    EXPECT_TRUE(second.current);
    EXPECT_EQ(second.labelText, u"Display 2:\n  OB");
    // The second tile sits at (3, 128, 128, 250) after the scroll. The band reaches 2 pixels past
    // it on the left, top and right, and ends at 247.
    EXPECT_EQ(second.band, (Rect{1, 126, 130, 247}));
}

TEST(DisplaySelector, ADownConnectionShowsIcon213AndMarksTheDisplayUnreachableOnlyOnline) {
    SelectorFixture f;
    f.connected[1] = false;
    std::vector<SelectorTileView> views = f.describe(false);
    EXPECT_FALSE(views[0].connectionDown);
    EXPECT_FALSE(f.displays.at(0).offline);
    ASSERT_TRUE(views[1].connectionDown);
    // 32 left of and above the centre of tile (3, 132, 128, 254).
    EXPECT_EQ(*views[1].connectionDown, (Point{65 - 32, 193 - 32}));
    // describe also writes the offline flag into the display table: it is set only when a slot is
    // down and offline mode is off.
    EXPECT_TRUE(f.displays.at(1).offline);

    // Working offline the connection is still down, but the display is not unreachable.
    views = f.describe(true);
    EXPECT_TRUE(views[1].connectionDown);
    EXPECT_FALSE(f.displays.at(1).offline);

    // Up again: the flag goes.
    f.connected[1] = true;
    views = f.describe(false);
    EXPECT_FALSE(views[1].connectionDown);
    EXPECT_FALSE(f.displays.at(1).offline);
}

TEST(DisplaySelector, DisplaysOfNoSizeAndNoDisplaysDivideByNothing) {
    DisplayTable displays;
    DisplaySelector selector;
    selector.layoutTiles(150, displays);
    EXPECT_TRUE(selector.tiles().empty());
    EXPECT_EQ(selector.scroll().maximum(), 0);
    EXPECT_FALSE(selector.clickAt(Point{40, 20}, false));
    // describe on an empty table returns nothing even with empty names and an empty connection
    // callback.
    EXPECT_TRUE(selector.describe(displays, {}, {}, false).empty());

    ModuleTable modules;
    auto m = tessaly::testing::CanvasTestModule();
    m->image.setOutputSize(0, 0);
    modules.add(std::move(m));
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    selector.layoutTiles(150, displays);
    ASSERT_EQ(selector.tiles().size(), 1u);
    // A 0 × 0 output leaves only the 50-pixel label band (10 to 60). The label's name part is
    // empty because no names are passed.
    EXPECT_EQ(selector.tiles()[0], (Rect{3, 10, 128, 60}));
    const std::vector<SelectorTileView> views = selector.describe(displays, {}, [](int) { return true; }, false);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_TRUE(views[0].objects.empty());
    EXPECT_EQ(views[0].labelText, u"Display 1:\n  ");
}

TEST(DisplaySelector, TheTitleNamesTheDisplayItsLastUnitAndItsSize) {
    ModuleTable modules;
    DisplayTable displays;
    for (int unit = 0; unit < 3; ++unit) {
        auto m = tessaly::testing::CanvasTestModule();
        m->key = ConnectionKey::forUnit(0, unit);
        m->image.setLastOfDisplay(unit == 2 ? 1 : 0);
        modules.add(std::move(m));
    }
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    // The display number is index + 1. With three units on slot 0 and the last-of-display mark on
    // unit 2, the output reads 3. The empty DisplayLayout(4) gives output 0 and size 0 x 0.
    EXPECT_EQ(SelectDisplayTitle(displays.at(0), 0), "QX Tessaly - (Display: 1) (Output: 3) ( 1920 x 1080 )");
    EXPECT_EQ(SelectDisplayTitle(DisplayLayout(4), 4), "QX Tessaly - (Display: 5) (Output: 0) ( 0 x 0 )");
}

}  // namespace
}  // namespace tessaly
