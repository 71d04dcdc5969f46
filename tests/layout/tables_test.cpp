/*
 * Checks the fixed capacities and the bookkeeping of the layout containers: the module and display
 * tables, a display's modules, items, multi-selection and groups, item ids, and the undo stack
 * with its redo side. Most tests fill a container to its limit and check that one more add is
 * refused while the count stays at the limit. They then check the state that the container's other
 * calls keep, such as the current index, the grouped marks and the order of undo steps.
 */
#include <gtest/gtest.h>

#include <memory>

#include "layout/display_layout.h"
#include "layout/module_record.h"
#include "layout/undo_stack.h"

namespace tessaly {
namespace {

TEST(TablesTest, ModuleTableHoldsTwoHundredRecords) {
    ModuleTable table;
    for (int i = 0; i < ModuleTable::kCapacity; ++i) ASSERT_TRUE(table.add(std::make_unique<ModuleRecord>()));
    auto extra = std::make_unique<ModuleRecord>();
    EXPECT_FALSE(table.add(std::move(extra)));
    EXPECT_EQ(table.count(), 200);
    // A null record is refused as well, here on a table that is already full.
    EXPECT_FALSE(table.add(nullptr));
}

TEST(TablesTest, DisplayTableHoldsTwoHundredDisplaysAndACurrentIndex) {
    DisplayTable table;
    // current() stays null until an index is set.
    EXPECT_EQ(table.current(), nullptr);
    for (int i = 0; i < DisplayTable::kCapacity; ++i) ASSERT_TRUE(table.add(std::make_unique<DisplayLayout>(i)));
    EXPECT_FALSE(table.add(std::make_unique<DisplayLayout>(200)));
    EXPECT_EQ(table.count(), 200);

    EXPECT_TRUE(table.setCurrentIndex(199));
    EXPECT_EQ(table.current(), &table.at(199));
    // Out-of-range indexes are refused and leave the current index at 199.
    EXPECT_FALSE(table.setCurrentIndex(200));
    EXPECT_FALSE(table.setCurrentIndex(-1));
    EXPECT_EQ(table.currentIndex(), 199);
    // After clear(), current() is null again.
    table.clear();
    EXPECT_EQ(table.current(), nullptr);
}

TEST(TablesTest, DisplayHoldsTwentyModulesAnd1300Items) {
    DisplayLayout d(0);
    ModuleRecord m;
    for (int i = 0; i < DisplayLayout::kMaxModules; ++i) ASSERT_TRUE(d.addModule(m));
    EXPECT_FALSE(d.addModule(m));
    EXPECT_EQ(d.moduleCount(), 20);

    d.canvasRect = Rect{0, 0, 100, 50};
    auto large = std::make_unique<LayoutItem>();
    // With the canvas at 0,0..100,50, this item's 5000,5000 corner is cut to 99,49, one inside the
    // canvas's right and bottom edges, while its 10,10 corner is kept.
    large->moduleRect = Rect{10, 10, 5000, 5000};
    ASSERT_NE(d.appendItem(std::move(large)), nullptr);
    for (int i = 1; i < DisplayLayout::kMaxItems; ++i)
        ASSERT_NE(d.appendItem(std::make_unique<LayoutItem>()), nullptr);
    EXPECT_EQ(d.appendItem(std::make_unique<LayoutItem>()), nullptr);
    EXPECT_EQ(d.itemCount(), 1300);
    EXPECT_EQ(d.item(0).canvasRect, (Rect{10, 10, 99, 49}));  // bound to the display's canvas

    // Adding an item to the multi-selection marks it grouped, and clearMultiSelection removes that
    // mark again.
    for (int i = 0; i < d.itemCount(); ++i) ASSERT_TRUE(d.addToMultiSelection(d.item(i).id));
    EXPECT_TRUE(d.addToMultiSelection(d.item(0).id));  // already a member: stays once
    EXPECT_EQ(d.multiSelection().size(), 1300u);
    EXPECT_TRUE(d.item(1299).grouped);
    EXPECT_FALSE(d.addToMultiSelection(ItemId{}));  // names no item
    d.clearMultiSelection();
    EXPECT_TRUE(d.multiSelection().empty());
    EXPECT_FALSE(d.item(1299).grouped);
}

TEST(TablesTest, ItemIdsNameOneItemAndAreNeverGivenOutAgain) {
    DisplayTable table;
    ASSERT_TRUE(table.add(std::make_unique<DisplayLayout>(0)));
    ASSERT_TRUE(table.add(std::make_unique<DisplayLayout>(1)));
    DisplayLayout& first = table.at(0);
    DisplayLayout& second = table.at(1);
    // Ids are handed out per table, so two displays of one table never share one, and find looks
    // only in its own display.
    const ItemId a = first.appendItem(std::make_unique<LayoutItem>())->id;
    const ItemId b = first.appendItem(std::make_unique<LayoutItem>())->id;
    const ItemId c = second.appendItem(std::make_unique<LayoutItem>())->id;
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);  // displays of one table never share an id
    EXPECT_EQ(first.find(b), &first.item(1));
    EXPECT_EQ(first.find(c), nullptr);
    EXPECT_EQ(second.find(a), nullptr);

    // clearItems forgets the old ids, yet the next append gets a fresh id rather than reusing a or
    // b.
    first.clearItems();
    EXPECT_EQ(first.find(a), nullptr);
    const ItemId again = first.appendItem(std::make_unique<LayoutItem>())->id;
    EXPECT_NE(again, a);
    EXPECT_NE(again, b);
    EXPECT_EQ(first.find(a), nullptr);

    // A display formed again in the same table does not reuse the ids of the one it replaces.
    table.clear();
    ASSERT_TRUE(table.add(std::make_unique<DisplayLayout>(0)));
    const ItemId reformed = table.at(0).appendItem(std::make_unique<LayoutItem>())->id;
    for (ItemId old : {a, b, c, again}) EXPECT_NE(reformed, old);
}

TEST(TablesTest, GroupsLimitTheirMembers) {
    ItemGroup g;
    LayoutItem item;
    // The same item is added every time, and every addition counts, so duplicates fill the group
    // too.
    for (int i = 0; i < ItemGroup::kMaxMembers; ++i) ASSERT_TRUE(g.addMember(&item));
    EXPECT_FALSE(g.addMember(&item));
    for (int i = 0; i < ItemGroup::kMaxMeterBars; ++i) ASSERT_TRUE(g.addMeterBar(&item));
    EXPECT_FALSE(g.addMeterBar(&item));
    // A new display comes with 100 groups.
    EXPECT_EQ(DisplayLayout(0).groups.size(), 100u);
}

// Builds one change to item 1 whose after-state left edge equals left, so a step's place in the
// stack can be read back from that value.
LayoutEdit stepMovingTo(int left) {
    LayoutEdit step;
    step.add(ItemChange{ItemId{1}, ItemState{Rect{left - 1, 0, left, 1}, true},
                        ItemState{Rect{left, 0, left + 1, 1}, true}});
    return step;
}

TEST(UndoStackTest, KeepsFiftyLevelsNewestFirst) {
    UndoStack stack;
    // 51 pushes with lefts 0..50 go into 50 levels: the oldest (left 0) is dropped, the newest
    // sits at index 0, and index 49 holds left 1.
    for (int i = 0; i < 51; ++i) stack.push(stepMovingTo(i));
    ASSERT_EQ(stack.size(), UndoStack::kLevels);
    EXPECT_EQ(stack.at(0).at(0).after.moduleRect.left, 50);  // newest
    EXPECT_EQ(stack.at(49).at(0).after.moduleRect.left, 1);  // the first push was lost
    // dropNewest removes index 0, which brings left 49 to the front.
    stack.dropNewest();
    EXPECT_EQ(stack.at(0).at(0).after.moduleRect.left, 49);
    stack.clear();
    EXPECT_TRUE(stack.empty());
}

TEST(UndoStackTest, UndoneStepsWaitOnTheRedoSideUntilANewStep) {
    UndoStack stack;
    for (int i = 0; i < 3; ++i) stack.push(stepMovingTo(i));
    // With steps 0, 1 and 2 pushed, the two moves send 2 and then 1 to the redo side, leaving step
    // 0; redo index 0 is the step moved last.
    stack.moveNewestToRedo();
    stack.moveNewestToRedo();
    EXPECT_EQ(stack.size(), 1);
    ASSERT_EQ(stack.redoSize(), 2);
    EXPECT_EQ(stack.redoAt(0).at(0).after.moduleRect.left, 1);  // undone last
    // Moving it back returns step 1 to the undo side.
    stack.moveNewestRedoToUndo();
    EXPECT_EQ(stack.at(0).at(0).after.moduleRect.left, 1);
    EXPECT_EQ(stack.redoSize(), 1);

    // A new push empties the redo side, and the undo side then holds 7, 1 and 0.
    stack.push(stepMovingTo(7));
    EXPECT_TRUE(stack.redoEmpty());
    EXPECT_EQ(stack.size(), 3);
    stack.moveNewestToRedo();
    stack.clear();
    EXPECT_TRUE(stack.empty());
    EXPECT_TRUE(stack.redoEmpty());
}

TEST(UndoStackTest, StepHoldsAtMost1300Items) {
    LayoutEdit s;
    // Repeated changes to the same item are kept as separate entries, up to 1300, the same number
    // as a display's item limit.
    for (int i = 0; i < LayoutEdit::kCapacity; ++i) ASSERT_TRUE(s.add(ItemChange{ItemId{1}, {}, {}}));
    EXPECT_FALSE(s.add(ItemChange{ItemId{1}, {}, {}}));
    EXPECT_EQ(s.count(), 1300);
}

}  // namespace
}  // namespace tessaly
