/*
 * Checks the display overview geometry. Each display's plane rectangle follows from its position,
 * size code and aspect. Entries are read from the GUI settings tables. The whole set is scaled
 * uniformly into a window's usable area. Clicks are hit-tested with the selected display taking
 * priority, and the overview window is placed inside the canvas to the right of the palette.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/display_overview.h"
#include "shell/display_selector.h"

namespace tessaly {
namespace {

// The cases imply 64 pixels of width per inch, where inches are 10 plus the size code. Code 5
// gives 15 × 64 = 960 by 720 at 4:3, and code 10 gives 1280 by 720 at 16:9. Codes below -9 stop at
// one inch, 64 × 48.
TEST(DisplayOverview, PlaneRectanglesFollowSizeCodeAndAspect) {
    struct Case {
        const char* what;
        OverviewEntry entry;
        Rect plane;
    };
    const Case cases[] = {
        {"10 inches 4:3", {0, 0, 0, 0}, {0, 0, 640, 480}},
        {"10 inches 16:10", {100, 50, 0, 1}, {100, 50, 740, 450}},
        {"10 inches 16:9", {0, 0, 0, 2}, {0, 0, 640, 360}},
        {"20 inches 16:9", {1280, 0, 10, 2}, {1280, 0, 2560, 720}},
        {"15 inches 4:3", {0, 0, 5, 0}, {0, 0, 960, 720}},
        {"an unknown aspect is 4:3", {0, 0, 0, 7}, {0, 0, 640, 480}},
        {"a size code below -9 keeps an extent", {0, 0, -40, 0}, {0, 0, 64, 48}},
    };
    for (const Case& c : cases) EXPECT_EQ(OverviewPlaneRect(c.entry), c.plane) << c.what;
}

TEST(DisplayOverview, EntriesComeFromTheSettingsTables) {
    GuiSettings settings;
    settings.setOverviewPosition(1, GuiSettings::OverviewPosition{300, 40});
    // Entry 1 carries the stored position. Entries 0 and 2 keep the default spacing of 1280 per
    // index.
    const std::vector<OverviewEntry> entries = OverviewEntries(settings, 3);
    ASSERT_EQ(entries.size(), 3u);
    // A fresh record: side by side 1280 apart, 10 inches, 4:3.
    EXPECT_EQ(entries[0].x, 0);
    EXPECT_EQ(entries[2].x, 2560);
    EXPECT_EQ(entries[1].x, 300);
    EXPECT_EQ(entries[1].y, 40);
    EXPECT_EQ(entries[2].sizeCode, 0);
    EXPECT_EQ(entries[2].aspect, 0);
    // Requests above 500 are capped at 500 entries, and a negative count yields none.
    EXPECT_EQ(OverviewEntries(settings, 900).size(), 500u);
    EXPECT_TRUE(OverviewEntries(settings, -1).empty());
}

TEST(DisplayOverview, TheDisplaysAreScaledUniformlyIntoTheUsableArea) {
    // Three 10-inch 4:3 displays side by side: the box is 1920 × 480 (left 0, top 0), the usable
    // area of a 640 × 480 window is (5, 5, 635, 455): scale 630 / 1920.
    const std::vector<OverviewEntry> entries{{0, 0, 0, 0}, {1280, 0, 0, 0}, {640, 0, 0, 0}};
    const OverviewLayout layout = LayoutOverview(entries, Size{640, 480});
    // The usable area is the window inset by 5 on the left, top and right and by 25 at the bottom.
    EXPECT_EQ(layout.usable, (Rect{5, 5, 635, 455}));
    ASSERT_EQ(layout.displays.size(), 3u);
    // The scale is min(630 / 1920, 450 / 480), about 0.328. A 640 × 480 display becomes 210 × 157,
    // and x 1280 maps to 5 + 420 = 425.
    EXPECT_EQ(layout.displays[0], (Rect{5, 5, 215, 162}));
    EXPECT_EQ(layout.displays[1], (Rect{425, 5, 635, 162}));
    EXPECT_EQ(layout.displays[2], (Rect{215, 5, 425, 162}));

    // A tall arrangement is bound by the height: two displays one above the other.
    const std::vector<OverviewEntry> stacked{{0, 0, 0, 0}, {0, 480, 0, 0}};
    const OverviewLayout tall = LayoutOverview(stacked, Size{640, 480});
    // For the 640 × 960 box the scale is min(630 / 640, 450 / 960) = 0.46875, giving 300 × 225 per
    // display.
    EXPECT_EQ(tall.displays[0], (Rect{5, 5, 305, 230}));
    EXPECT_EQ(tall.displays[1], (Rect{5, 230, 305, 455}));

    // The bounding box starts at (52800, 29700): displays further right and down than that are
    // measured from there.
    const std::vector<OverviewEntry> far{{60000, 30000, 0, 0}};
    // The box runs from 52800 to 60640, which is 7840 wide. The scale is 630 / 7840, so the right
    // edge lands at 5 + 630.
    const OverviewLayout farLayout = LayoutOverview(far, Size{640, 480});
    ASSERT_EQ(farLayout.displays.size(), 1u);
    EXPECT_EQ(farLayout.displays[0].right, 635);
}

TEST(DisplayOverview, NoDisplaysOrNoRoomGiveNoRectanglesAndDivideByNothing) {
    EXPECT_TRUE(LayoutOverview({}, Size{640, 480}).displays.empty());
    const std::vector<OverviewEntry> one{{0, 0, 0, 0}};
    EXPECT_TRUE(LayoutOverview(one, Size{0, 0}).displays.empty());
    // A 10-pixel-wide window leaves no usable width after the two 5-pixel insets.
    EXPECT_TRUE(LayoutOverview(one, Size{10, 30}).displays.empty());
    EXPECT_FALSE(OverviewDisplayAt(LayoutOverview({}, Size{640, 480}), Point{100, 100}, 0));
}

TEST(DisplayOverview, AClickHitsTheSelectedDisplayFirstThenTheTopmost) {
    OverviewLayout layout;
    layout.displays = {Rect{10, 10, 100, 100}, Rect{50, 50, 150, 150}, Rect{200, 10, 300, 100}};
    struct Case {
        Point at;
        int selected;
        std::optional<int> hit;
    };
    const Case cases[] = {
        {Point{20, 20}, -1, 0},  {Point{60, 60}, -1, 1}, {Point{60, 60}, 0, 0},           {Point{60, 60}, 2, 1},
        {Point{250, 50}, 0, 2},  {Point{100, 20}, 0, std::nullopt},                       {Point{170, 50}, 1, std::nullopt},
    };
    // The selected display is tested first. After that, later displays win, so (60, 60) hits 1
    // unless 0 is selected. Right and bottom edges are exclusive, which is why (100, 20) misses
    // display 0.
    for (const Case& c : cases)
        EXPECT_EQ(OverviewDisplayAt(layout, c.at, c.selected), c.hit) << c.at.x << "," << c.at.y << " selected " << c.selected;
    // The selection frame lies 3 pixels outside the display on every side.
    EXPECT_EQ(OverviewSelectedFrame(Rect{10, 10, 100, 100}), (Rect{7, 7, 103, 103}));
}

TEST(DisplayOverview, ShowDisplayOverviewPlacesTheWindowInsideTheCanvasBesideThePalette) {
    struct Case {
        Size canvas;
        int paletteRight;
        Rect placed;
    };
    const Case cases[] = {
        {Size{1024, 500}, 158, Rect{161, 3, 161 + 854, 3 + 488}},
        {Size{1440, 800}, 0, Rect{3, 3, 3 + 1428, 3 + 788}},
        {Size{100, 8}, 158, Rect{161, 3, 161, 3}},  // no room: no extent, never a negative one
    };
    // The window starts 3 pixels right of the palette and 3 pixels down. Its extent is the canvas
    // minus that offset and a further 9 pixels: 1024 − 161 − 9 = 854 and 500 − 3 − 9 = 488. The
    // extent is clamped at 0 when there is no room.
    for (const Case& c : cases) EXPECT_EQ(OverviewPlacement(c.canvas, c.paletteRight), c.placed);
    EXPECT_EQ(overview_colour::kSelectedFrame, RgbOfColorRef(0xC83232));
    EXPECT_EQ(overview_colour::kSelectedBody, RgbOfColorRef(0x00FFFF));
}

}  // namespace
}  // namespace tessaly
