/*
 * Tests the canvas drag layer. HandlePoints decides which of the eight resize handles an item
 * offers. DraggedRect and ModuleDelta turn canvas travel into a new rectangle in module pixels.
 * CanvasSession runs a press, drag and release gesture over a DisplayLayout. The fixture builds
 * one module at scale 0.5, selects an item and calls refreshHandles so the session knows its
 * handles before the press. While the pointer moves, the session keeps pending rectangles in
 * savedRects and leaves the module image alone. Release writes them as one undo step, and a
 * rebuild during the gesture makes it fail without changing anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/canvas_session.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

using testing::ModuleShape;

// The value HandlePoints gives, in both coordinates, for any handle the item does not offer.
constexpr Point kHidden{kHandleHidden, kHandleHidden};

// The points are relative to the rectangle's corner, not its canvas position of 200, 100. Far
// handles sit 7 pixels inside the right and bottom edges, so 100 − 7 = 93 and 50 − 7 = 43.
TEST(HandlePointsTest, EachKindOffersItsHandles) {
    // A 100 × 50 canvas rectangle: TopLeft .. BottomRight at these points when offered.
    const std::array<Point, kHandleCount> all = {Point{0, 0},   Point{47, 0}, Point{93, 0},  Point{0, 22},
                                                 Point{93, 22}, Point{0, 43}, Point{47, 43}, Point{93, 43}};
    struct Case {
        std::string name;
        LayoutItem item;
        // Bit order follows DragHandle: 0x18 is LeftMiddle and RightMiddle only (width), 0x42 is
        // TopMiddle and BottomMiddle only (height), and 0xFF is all eight.
        unsigned offered;  // bit per handle, TopLeft first
    };
    const auto make = [](ItemKind kind, auto&& tweak) {
        LayoutItem item;
        item.kind = kind;
        item.canvasRect = Rect{200, 100, 300, 150};
        tweak(item);
        return item;
    };
    // A tweak that leaves the item as make builds it.
    const auto none = [](LayoutItem&) {};
    const std::vector<Case> cases = {
        {"window", make(ItemKind::Window, none), 0xFF},
        {"full-screen window", make(ItemKind::Window, [](LayoutItem& i) { i.fullScreen = true; }), 0},
        {"background window", make(ItemKind::Window, [](LayoutItem& i) { i.background = true; }), 0},
        {"short label", make(ItemKind::ShortLabel, none), 0x18},
        {"long label", make(ItemKind::LongLabel, none), 0x18},
        {"digital clock", make(ItemKind::DigitalClock, none), 0x18},
        {"temperature", make(ItemKind::Temperature, none), 0x18},
        {"status tag", make(ItemKind::Indicator, none), 0x18},
        {"status tag without handles", make(ItemKind::Indicator, [](LayoutItem& i) { i.noHandles = true; }),
         0},
        {"tally lamp", make(ItemKind::Indicator, [](LayoutItem& i) { i.isLamp = i.noHandles = true; }), 0},
        {"tally lamp after Adjust SIZE", make(ItemKind::Indicator, [](LayoutItem& i) { i.isLamp = true; }), 0xFF},
        {"meter bar", make(ItemKind::AudioMeter, none), 0x42},
        {"analog clock", make(ItemKind::AnalogClock, none), 0},
        {"logo", make(ItemKind::Logo, none), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::array<Point, kHandleCount> points = HandlePoints(c.item);
        for (int i = 0; i < kHandleCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // The failure message numbers handle i as i + 2.
            EXPECT_EQ(points[k], (c.offered & (1u << i)) != 0 ? all[k] : kHidden) << "handle " << i + 2;
        }
    }
}

// Body shifts the whole rectangle by d, and None leaves it alone. Each other handle shifts only
// the edges it touches: TopLeft moves left by +10 and top by −5.
TEST(DragGeometryTest, HandlesMoveTheirEdgesAndTravelBecomesModulePixels) {
    const Rect r{100, 100, 200, 150};
    const Point d{10, -5};
    struct Case {
        DragHandle handle;
        Rect expected;
    };
    for (const Case& c :
         {Case{DragHandle::None, {100, 100, 200, 150}}, Case{DragHandle::Body, {110, 95, 210, 145}},
          Case{DragHandle::TopLeft, {110, 95, 200, 150}}, Case{DragHandle::TopMiddle, {100, 95, 200, 150}},
          Case{DragHandle::TopRight, {100, 95, 210, 150}}, Case{DragHandle::LeftMiddle, {110, 100, 200, 150}},
          Case{DragHandle::RightMiddle, {100, 100, 210, 150}},
          Case{DragHandle::BottomLeft, {110, 100, 200, 145}},
          Case{DragHandle::BottomMiddle, {100, 100, 200, 145}},
          Case{DragHandle::BottomRight, {100, 100, 210, 145}}}) {
        SCOPED_TRACE(static_cast<int>(c.handle));
        EXPECT_EQ(DraggedRect(r, c.handle, d), c.expected);
    }
    EXPECT_EQ(ModuleDelta(Point{7, -3}, 0.5f), (Point{14, -6}));
    // 1 / 0.3 is 3.33, which becomes 3, and −1 / 0.3 becomes −3. A zero scale gives zero travel
    // and does not divide.
    EXPECT_EQ(ModuleDelta(Point{1, -1}, 0.3f), (Point{3, -3}));  // truncated toward zero
    EXPECT_EQ(ModuleDelta(Point{5, 5}, 0.0f), (Point{0, 0}));
}

// A display at scale 0.5 and the session the canvas would hold for it.
class CanvasSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        // Geometry is x, y, width, height, so the module rectangle is 101, 51, 434, 252. At scale
        // 0.5 it truncates to the canvas rectangle 50, 25, 217, 126.
        modules.at(0).image.setWindowGeometry(0, Geometry{101, 51, 333, 201});
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        ASSERT_TRUE(SetScale(display(), 0.5f));
    }
    DisplayLayout& display() { return displays.at(0); }
    LayoutItem& window(int slot) { return *modules.at(0).windowItems[static_cast<std::size_t>(slot)]; }
    // Puts the session as a press would leave it: the item selected, its handles recomputed, and
    // the pointer on the given handle.
    void select(const LayoutItem& item, DragHandle handle) {
        display().selectedItem = item.id;
        session.refreshHandles(display());
        session.dragHandle = handle;
    }

    ModuleTable modules;
    DisplayTable displays;
    CanvasSession session;
};

TEST_F(CanvasSessionTest, ABodyDragChangesTheModelOnlyAtReleaseAndKeepsTheSize) {
    select(window(0), DragHandle::Body);
    EXPECT_EQ(session.handleItem, window(0).id);
    // Index 7 is BottomRight; the canvas rectangle is 167 × 101, so the handle sits at 160, 94.
    EXPECT_EQ(session.handlePoints[7], (Point{167 - 7, 101 - 7}));  // canvas 50, 25, 217, 126

    const ModuleLayoutImage before = modules.at(0).image;
    session.press(display(), Point{300, 200});
    ASSERT_TRUE(session.drag(display(), Point{303, 201}));
    // Travel is measured from the press and not from the previous drag. Here it is 7, 3 canvas
    // pixels, which is 14, 6 module pixels at 0.5, so 101 + 14 = 115 and 51 + 6 = 57 with the size
    // kept.
    ASSERT_TRUE(session.drag(display(), Point{307, 203}));  // travel 7, 3 canvas pixels
    EXPECT_EQ(session.savedRect(window(0).id), (Rect{115, 57, 448, 258}));
    EXPECT_EQ(modules.at(0).image, before);  // nothing changes while the pointer moves

    ASSERT_EQ(session.release(display()), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{115, 57, 448, 258}));
    EXPECT_EQ(modules.at(0).image.windowGeometry(0), (Geometry{115, 57, 333, 201}));
    EXPECT_EQ(display().undo().size(), 1);
    // The release hands the pending rectangles to the model and empties savedRects, so no later
    // gesture sees them.
    EXPECT_TRUE(session.savedRects.empty());

    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_EQ(modules.at(0).image, before);
}

TEST_F(CanvasSessionTest, AHandleDragMovesOnlyItsEdges) {
    select(window(0), DragHandle::RightMiddle);
    session.press(display(), Point{217, 75});
    // Travel of 33, 15 canvas pixels is 66, 30 in the module. RightMiddle takes only the 66, so
    // the vertical travel is dropped.
    ASSERT_TRUE(session.drag(display(), Point{250, 90}));
    ASSERT_EQ(session.release(display()), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{101, 51, 434 + 66, 252}));
}

TEST_F(CanvasSessionTest, AClickWithoutAMoveCommitsNothing) {
    select(window(0), DragHandle::Body);
    session.press(display(), Point{100, 100});
    EXPECT_EQ(session.release(display()), EditResult::Unchanged);
    EXPECT_TRUE(display().undo().empty());
    // A release after the gesture has ended finds nothing to commit.
    EXPECT_EQ(session.release(display()), EditResult::Unchanged);  // no gesture
}

TEST_F(CanvasSessionTest, AGroupDragMovesTheMultiSelectionAsOneStep) {
    ASSERT_TRUE(display().addToMultiSelection(window(0).id));
    ASSERT_TRUE(display().addToMultiSelection(window(3).id));  // 1200 .. 1600
    session.groupDrag = true;
    session.press(display(), Point{10, 10});
    // 390 canvas pixels would be 780 in the module, but window 3 can only go from 1600 to 1920.
    // The whole group therefore moves by the same clamped 320, and by 2 down from the 1-pixel
    // vertical travel.
    ASSERT_TRUE(session.drag(display(), Point{400, 11}));  // far right: the group stops at the edge
    ASSERT_EQ(session.release(display()), EditResult::Applied);
    EXPECT_EQ(window(3).moduleRect, (Rect{1520, 2, 1920, 302}));
    EXPECT_EQ(window(0).moduleRect, (Rect{101 + 320, 53, 434 + 320, 254}));
    ASSERT_EQ(display().undo().size(), 1);
    // Both members land in a single undo step that holds two entries.
    EXPECT_EQ(display().undo().at(0).count(), 2);
}

TEST_F(CanvasSessionTest, AGestureAcrossARebuildIsRefusedAndChangesNothing) {
    select(window(0), DragHandle::Body);
    session.press(display(), Point{0, 0});
    ASSERT_TRUE(session.drag(display(), Point{20, 20}));
    // This rebuild happens mid-gesture, after the drag has stored a pending rectangle for the old
    // item.
    BuildDisplayItems(display());  // the held item is freed
    const ModuleLayoutImage rebuilt = modules.at(0).image;

    EXPECT_FALSE(session.drag(display(), Point{30, 30}));
    EXPECT_EQ(session.release(display()), EditResult::UnknownItem);
    EXPECT_EQ(modules.at(0).image, rebuilt);
    EXPECT_TRUE(display().undo().empty());
    EXPECT_FALSE(session.handleItem.valid());  // the rebuild cleared the selection
}

}  // namespace
}  // namespace tessaly
