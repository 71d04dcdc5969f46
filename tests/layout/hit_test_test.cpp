/*
 * Checks hit testing, selection, drawing order, rubber-band picking and drag handles on a display
 * model built from one fixture module. SetUp moves the logo record in the image and then builds
 * the display model from the module table. Each test then queries the model with ItemAt, SelectAt,
 * StackingOrder, CarrierOf or ItemsInsideBand. Between queries it flips flags such as shown,
 * background, fullScreen or the group fields. SelectAt reorders the display's item list, so later
 * expectations within a test depend on the clicks made before them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "layout/handles.h"
#include "layout/hit_test.h"
#include "layout/layout_model.h"
#include "layout/stacking.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

// One module at scale 1.0: windows side by side (400 × 300 each), short labels 0..7 over
// window 0, meter bars at (5, 6), a logo behind window 3 that window 3 anchors as a group.
class HitTestTest : public ::testing::Test {
  protected:
    // The logo is placed at 1300..1400 × 100..200 before BuildModel runs. That lies inside window
    // 3, whose fixture geometry is x = 400 × 3 = 1200, width 400, so 1200..1600 × 0..300.
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        modules.at(0).image.setRecordGeometry(li::kLogoRecord, Geometry{1300, 100, 100, 100});
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }
    // Links the group in both directions: the group's anchor and member list, the window's group
    // pointer, and groupNumber 1 on both anchor and member. An ASSERT failure here returns only
    // from this helper, not from the calling test.
    void groupLogoUnderWindow3() {
        ItemGroup& g = display().groups[0];
        g.anchor = &window(3);
        ASSERT_TRUE(g.addMember(module().logoItem));
        window(3).group = &g;
        window(3).groupNumber = 1;
        module().logoItem->groupNumber = 1;
    }

    // The records are owned by the module table. The references handed out by module(), window()
    // and display() point into these tables and stay valid for the fixture's lifetime.
    ModuleTable modules;
    DisplayTable displays;
};

TEST_F(HitTestTest, TheFrontMostShownItemIsHit) {
    struct Case {
        std::string name;
        Point at;
        const LayoutItem* expected;
    };
    // A null expected entry means the test expects no hit, and it is compared against a default
    // ItemId. The anchor must be invalid in every case because no group has been formed yet in
    // this test.
    const auto run = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const HitResult hit = ItemAt(display(), c.at);
            EXPECT_EQ(hit.item, c.expected != nullptr ? c.expected->id : ItemId{});
            EXPECT_FALSE(hit.anchor.valid());
        }
    };
    // Labels are 20 high at y = 20 × i, so label 7 covers 140..159 and y = 160 falls to window 0.
    // Windows are 300 high, so y = 300 lies below them all. Window 0 spans 0..399, so x = 400
    // already belongs to window 1.
    run({
        {"a label over its window", Point{50, 10}, module().shortLabelItems[0]},
        {"the last label's bottom row", Point{50, 159}, module().shortLabelItems[7]},
        {"the window below the labels", Point{50, 160}, &window(0)},
        {"the front-most of the meter bars at one place", Point{8, 50}, module().meterItems[0]},
        {"window 1", Point{500, 100}, &window(1)},
        {"the right edge belongs to the next window", Point{400, 100}, &window(1)},
        {"window 3 over the logo", Point{1350, 150}, &window(3)},
        {"below every window", Point{500, 300}, nullptr},
        {"outside the display", Point{-1, 5}, nullptr},
    });
    // Hidden items and background windows are not hit: what lies behind them is.
    window(1).shown = false;
    // A background window is skipped by the hit test, so the logo behind it becomes the hit.
    window(3).background = true;
    run({
        {"a hidden window", Point{500, 100}, nullptr},
        {"a background window shows the logo behind it", Point{1350, 150}, module().logoItem},
    });
}

TEST_F(HitTestTest, AGroupsMembersAreHitBeforeItsAnchorAndTheAnchorComesToTheFront) {
    groupLogoUnderWindow3();
    // A hit on a group member reports the member as the item and the group's anchor separately.
    const HitResult hit = ItemAt(display(), Point{1350, 150});
    EXPECT_EQ(hit.item, module().logoItem->id);
    EXPECT_EQ(hit.anchor, window(3).id);
    EXPECT_EQ(ItemAt(display(), Point{1250, 150}).item, window(3).id);  // beside the member

    // Window 3 must not start at index 0, otherwise the move made by SelectAt would not be
    // observable.
    ASSERT_NE(display().indexOf(window(3).id), 0);
    // Selecting a member moves its anchor to index 0 and the member to the last index of the list,
    // and makes the member the selected item.
    const HitResult selected = SelectAt(display(), Point{1350, 150}, false);
    EXPECT_EQ(selected.item, module().logoItem->id);
    EXPECT_EQ(display().selectedItem, module().logoItem->id);
    EXPECT_EQ(display().indexOf(window(3).id), 0);
    EXPECT_EQ(display().indexOf(module().logoItem->id), display().itemCount() - 1);

    module().logoItem->shown = false;  // a hidden member is not hit
    EXPECT_EQ(ItemAt(display(), Point{1350, 150}).item, window(3).id);
}

TEST_F(HitTestTest, AWindowsOwnObjectsStayOverItWhereverTheListPutsIt) {
    // Short label 0 (10..110 x 0..20) and bars 0..15 belong to window 0; bars 16..31 to window 1,
    // though all bars stand at (5, 6) over window 0.
    LayoutItem& label0 = *module().shortLabelItems[0];
    struct Case {
        std::string name;
        Point at;
        const LayoutItem* expected;
    };
    // The expected pointer is dereferenced here, so every case in this test must name an item.
    const auto run = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(ItemAt(display(), c.at).item, c.expected->id);
        }
    };
    // A click brings window 0 to the front of the list, before its label and its bars.
    SelectAt(display(), Point{200, 200}, false);
    // These asserts establish that the label now sits behind its window in the list. The following
    // cases therefore show that carried objects are hit over their carrier regardless of list
    // position.
    ASSERT_EQ(display().indexOf(window(0).id), 0);
    ASSERT_GT(display().indexOf(label0.id), 0);
    run({
        {"its label is still over it", Point{50, 10}, &label0},
        {"its front-most meter bar is still over it", Point{8, 50}, module().meterItems[0]},
        {"its own body beside them", Point{200, 200}, &window(0)},
    });
    // Window 1 to the front: its bars, standing over window 0, come with it to the top.
    SelectAt(display(), Point{500, 100}, false);
    // Window 1 does not cover (50, 10), so label 0 is still hit there. Bars 16..31 are carried by
    // window 1 and rise above window 0's bars at (8, 50).
    run({
        {"window 1's bar is on top", Point{8, 50}, module().meterItems[16]},
        {"window 0's label stays over window 0", Point{50, 10}, &label0},
    });
    // A hidden window carries nothing: its label stands at its own place in the list.
    window(0).shown = false;
    run({{"the label of a hidden window", Point{50, 10}, &label0}});
}

// A sorted copy of the order is scanned with adjacent_find to catch any pointer that appears
// twice. Together with the size check, this shows every item appears exactly once.
TEST_F(HitTestTest, TheDrawingOrderHoldsEveryItemOnceWithItsObjectsRightAfterIt) {
    SelectAt(display(), Point{200, 200}, false);  // window 0 to the front of the list
    const std::vector<const LayoutItem*> order = StackingOrder(display());
    ASSERT_EQ(order.size(), static_cast<std::size_t>(display().itemCount()));
    std::vector<const LayoutItem*> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an item drawn twice";
    // Window 0 is drawn last of the windows, followed only by what it carries.
    const auto at = std::find(order.begin(), order.end(), &window(0));
    ASSERT_NE(at, order.end());
    // Every entry drawn after window 0 must be one that CarrierOf assigns to window 0.
    for (auto it = at + 1; it != order.end(); ++it) {
        SCOPED_TRACE(display().indexOf((*it)->id));
        EXPECT_EQ(CarrierOf(display(), **it), &window(0));
    }
    EXPECT_EQ(order.back(), window(0).lampItems[0]) << "the front-most of its objects in the list";
    EXPECT_EQ(CarrierOf(display(), *module().shortLabelItems[7]), nullptr) << "a free label stands alone";

    // A group's member rides its anchor before its parent window.
    groupLogoUnderWindow3();
    EXPECT_EQ(CarrierOf(display(), *module().logoItem), &window(3));
    // Only groupNumber is set on label 1; it is not added through addMember. So CarrierOf matches
    // on the group number alone.
    module().shortLabelItems[1]->groupNumber = 1;
    EXPECT_EQ(CarrierOf(display(), *module().shortLabelItems[1]), &window(3));
}

TEST_F(HitTestTest, SelectingKeepsTheMultiSelectionOnlyForItsMembersOrWithCtrl) {
    ASSERT_TRUE(display().addToMultiSelection(window(1).id));
    ASSERT_TRUE(display().addToMultiSelection(window(2).id));

    // Window 1 is already in the multi-selection, so clicking it keeps both members and still
    // moves window 1 to index 0.
    SelectAt(display(), Point{500, 100}, false);  // a member: the multi-selection stays
    EXPECT_EQ(display().selectedItem, window(1).id);
    EXPECT_EQ(display().multiSelection().size(), 2u);
    EXPECT_EQ(display().indexOf(window(1).id), 0);

    SelectAt(display(), Point{1250, 100}, true);  // Ctrl: stays
    EXPECT_EQ(display().selectedItem, window(3).id);
    EXPECT_EQ(display().multiSelection().size(), 2u);

    // A plain click on a non-member clears the multi-selection and resets the grouped flag of the
    // former member window 1.
    SelectAt(display(), Point{1250, 100}, false);  // not a member: cleared
    EXPECT_TRUE(display().multiSelection().empty());
    EXPECT_FALSE(window(1).grouped);

    // (500, 900) lies below every window, and a click on nothing leaves no selected item.
    SelectAt(display(), Point{500, 900}, false);  // nothing hit: nothing selected
    EXPECT_FALSE(display().selectedItem.valid());
}

TEST_F(HitTestTest, TheRubberBandTakesWhatLiesStrictlyInside) {
    // Window 1 spans 400..800 × 0..300; label 7 spans 10..110 × 140..160.
    const auto ids = [&](std::vector<const LayoutItem*> items) {
        std::vector<ItemId> out;
        for (const LayoutItem* i : items) out.push_back(i->id);
        return out;
    };
    // The Rect is given as left, top, right, bottom. Window 1 lies 400..800 × 0..300, so a band
    // from 399 to 801 and -1 to 301 contains it with a pixel to spare on every side.
    EXPECT_EQ(ItemsInsideBand(display(), Rect{399, -1, 801, 301}), ids({&window(1)}));
    // Corners given in reverse order are normalised, so the result matches the forward band.
    EXPECT_EQ(ItemsInsideBand(display(), Rect{801, 301, 399, -1}), ids({&window(1)}));  // drawn backwards
    // With the band's left edge at 400, window 1's left edge touches the band instead of lying
    // strictly inside it.
    EXPECT_TRUE(ItemsInsideBand(display(), Rect{400, -1, 801, 301}).empty());  // touching is not inside
    EXPECT_EQ(ItemsInsideBand(display(), Rect{9, 139, 111, 161}), ids({module().shortLabelItems[7]}));
    EXPECT_TRUE(ItemsInsideBand(display(), Rect{9, 139, 9, 161}).empty());  // no width

    module().shortLabelItems[7]->shown = false;
    EXPECT_TRUE(ItemsInsideBand(display(), Rect{9, 139, 111, 161}).empty());

    // Group members are taken only when nothing else lies inside.
    groupLogoUnderWindow3();
    // A band around only the logo picks the member, because nothing else lies inside it.
    EXPECT_EQ(ItemsInsideBand(display(), Rect{1299, 99, 1401, 201}), ids({module().logoItem}));
    // A band enclosing window 3 and its logo returns only the anchor window; the member is
    // dropped.
    EXPECT_EQ(ItemsInsideBand(display(), Rect{1199, -1, 1601, 301}), ids({&window(3)}));

    // Nothing while the front item is full-screen.
    display().item(0).fullScreen = true;
    // Setting fullScreen on item(0) alone empties a band that would otherwise return window 1.
    EXPECT_TRUE(ItemsInsideBand(display(), Rect{399, -1, 801, 301}).empty());
}

// Handle squares are 7 pixels wide. A corner handle at 100 covers 100..106, and 107 is already
// body. Middle handles start 3 pixels before the centre: (100 + 300) / 2 − 3 = 197 across, and 150
// − 3 = 147 down. The right and bottom edges are exclusive, so the far handles sit at 299 and 199,
// and x = 300 hits nothing.
TEST(HandleAtTest, HandlesAreHitInTheirSquaresAndGiveTheirCursors) {
    // A 200 × 100 canvas rectangle at (100, 100).
    const auto make = [](ItemKind kind, bool lamp = false) {
        LayoutItem item;
        item.kind = kind;
        item.isLamp = lamp;
        item.noHandles = lamp;
        item.canvasRect = Rect{100, 100, 300, 200};
        return item;
    };
    struct Case {
        std::string name;
        LayoutItem item;
        Point at;
        DragHandle expected;
        CursorKind cursor;
    };
    const LayoutItem window = make(ItemKind::Window);
    const LayoutItem label = make(ItemKind::ShortLabel);
    const LayoutItem meter = make(ItemKind::AudioMeter);
    const LayoutItem lamp = make(ItemKind::Indicator, true);
    const std::vector<Case> cases = {
        {"top-left corner", window, {100, 100}, DragHandle::TopLeft, CursorKind::DiagonalNwSe},
        {"top-left square's far pixel", window, {106, 106}, DragHandle::TopLeft, CursorKind::DiagonalNwSe},
        {"just outside the square", window, {107, 107}, DragHandle::Body, CursorKind::Arrow},
        {"top middle", window, {200, 101}, DragHandle::TopMiddle, CursorKind::Vertical},
        {"top right", window, {299, 100}, DragHandle::TopRight, CursorKind::DiagonalNeSw},
        {"left middle", window, {100, 150}, DragHandle::LeftMiddle, CursorKind::Horizontal},
        {"right middle", window, {299, 147}, DragHandle::RightMiddle, CursorKind::Horizontal},
        {"bottom left", window, {100, 199}, DragHandle::BottomLeft, CursorKind::DiagonalNeSw},
        {"bottom middle", window, {197, 199}, DragHandle::BottomMiddle, CursorKind::Vertical},
        {"bottom right", window, {299, 199}, DragHandle::BottomRight, CursorKind::DiagonalNwSe},
        {"the body", window, {150, 150}, DragHandle::Body, CursorKind::Arrow},
        {"outside", window, {300, 150}, DragHandle::None, CursorKind::Arrow},
        {"a label's corner is its body", label, {100, 100}, DragHandle::Body, CursorKind::Arrow},
        {"a label's side handle", label, {100, 147}, DragHandle::LeftMiddle, CursorKind::Horizontal},
        {"a meter bar's top handle", meter, {197, 100}, DragHandle::TopMiddle, CursorKind::Vertical},
        {"a meter bar's side is its body", meter, {299, 147}, DragHandle::Body, CursorKind::Arrow},
        {"a tally lamp has no handles", lamp, {100, 100}, DragHandle::Body, CursorKind::Arrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DragHandle h = HandleAt(c.item, c.at);
        EXPECT_EQ(h, c.expected);
        EXPECT_EQ(CursorFor(h), c.cursor);
    }
    // OfferedHandles returns a mask built from HandleBit values. A label offers only its side
    // middles, a meter bar only its top and bottom middles, and a lamp with noHandles offers none,
    // so its corner falls to Body.
    EXPECT_EQ(OfferedHandles(window), kAllHandles);
    EXPECT_EQ(OfferedHandles(label), kSideMiddleHandles);
    EXPECT_EQ(OfferedHandles(meter), kTopBottomMiddleHandles);
    EXPECT_EQ(OfferedHandles(lamp), 0);
    // BottomRight is the bit 0x80 of the mask, while Body has no bit at all.
    EXPECT_EQ(HandleBit(DragHandle::BottomRight), 0x80);
    EXPECT_EQ(HandleBit(DragHandle::Body), 0);
}

}  // namespace
}  // namespace tessaly
