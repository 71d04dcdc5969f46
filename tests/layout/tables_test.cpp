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
    EXPECT_FALSE(table.add(nullptr));
}

TEST(TablesTest, DisplayTableHoldsTwoHundredDisplaysAndACurrentIndex) {
    DisplayTable table;
    EXPECT_EQ(table.current(), nullptr);
    for (int i = 0; i < DisplayTable::kCapacity; ++i) ASSERT_TRUE(table.add(std::make_unique<DisplayLayout>(i)));
    EXPECT_FALSE(table.add(std::make_unique<DisplayLayout>(200)));
    EXPECT_EQ(table.count(), 200);

    EXPECT_TRUE(table.setCurrentIndex(199));
    EXPECT_EQ(table.current(), &table.at(199));
    EXPECT_FALSE(table.setCurrentIndex(200));
    EXPECT_FALSE(table.setCurrentIndex(-1));
    EXPECT_EQ(table.currentIndex(), 199);
    table.clear();
    EXPECT_EQ(table.current(), nullptr);
}

TEST(TablesTest, DisplayHoldsTwentyModulesAnd1300Items) {
    DisplayLayout d(0);
    ModuleRecord m;
    for (int i = 0; i < DisplayLayout::kMaxModules; ++i) ASSERT_TRUE(d.addModule(m));
    EXPECT_FALSE(d.addModule(m));
    EXPECT_EQ(d.moduleCount(), 20);

    for (int i = 0; i < DisplayLayout::kMaxItems; ++i) ASSERT_NE(d.appendItem(std::make_unique<LayoutItem>()), nullptr);
    EXPECT_EQ(d.appendItem(std::make_unique<LayoutItem>()), nullptr);
    EXPECT_EQ(d.itemCount(), 1300);
    EXPECT_EQ(d.item(0).bounds, &d.canvasRect);

    for (int i = 0; i < d.itemCount(); ++i) ASSERT_TRUE(d.addToMultiSelection(&d.item(i)));
    EXPECT_TRUE(d.addToMultiSelection(&d.item(0)));  // already a member: stays once
    EXPECT_EQ(d.multiSelection().size(), 1300u);
}

TEST(TablesTest, GroupsLimitTheirMembers) {
    ItemGroup g;
    LayoutItem item;
    for (int i = 0; i < ItemGroup::kMaxMembers; ++i) ASSERT_TRUE(g.addMember(&item));
    EXPECT_FALSE(g.addMember(&item));
    for (int i = 0; i < ItemGroup::kMaxMeterBars; ++i) ASSERT_TRUE(g.addMeterBar(&item));
    EXPECT_FALSE(g.addMeterBar(&item));
    EXPECT_EQ(DisplayLayout(0).groups.size(), 100u);
}

TEST(UndoStackTest, KeepsFiftyLevelsNewestFirst) {
    UndoStack stack;
    LayoutItem item;
    for (int i = 0; i < 51; ++i) {
        UndoSnapshot s;
        s.add(&item, Rect{i, 0, i + 1, 1}, true);
        stack.push(std::move(s));
    }
    ASSERT_EQ(stack.size(), UndoStack::kLevels);
    EXPECT_EQ(stack.at(0).at(0).canvasRect.left, 50);  // newest
    EXPECT_EQ(stack.at(49).at(0).canvasRect.left, 1);  // the first push was lost
    stack.dropNewest();
    EXPECT_EQ(stack.at(0).at(0).canvasRect.left, 49);
    stack.clear();
    EXPECT_TRUE(stack.empty());
}

TEST(UndoStackTest, SnapshotHoldsAtMost1300Items) {
    UndoSnapshot s;
    LayoutItem item;
    for (int i = 0; i < UndoSnapshot::kCapacity; ++i) ASSERT_TRUE(s.add(&item, Rect{}, false));
    EXPECT_FALSE(s.add(&item, Rect{}, false));
    EXPECT_EQ(s.count(), 1300);
}

}  // namespace
}  // namespace tessaly
