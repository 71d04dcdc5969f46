/*
 * Checks the selection commands Align, AutoArrange and CloseSelection on a one-module display that
 * the fixture builds. A test selects items through the display's multi-selection, runs a command,
 * and reads back the module rectangles or the image state. Most tests then check that the command
 * left exactly one undo step and that Undo restores the image. A command refuses with BadRequest
 * on an empty selection or a bad argument, and it then leaves the image untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_model.h"
#include "layout/selection_commands.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

// One module at scale 0.5 with three items spread out for the selection commands:
// window 2 (800, 0, 400 × 300), short label 0 (1000, 500, 100 × 20), meter bar 20
// (1500, 700, 7 × 80) and the first status tag of window 0 (1300, 600, 60 × 16).
class SelectionCommandsTest : public ::testing::Test {
  protected:
    // The geometry is written into the image before BuildModel, so the built items carry these
    // rectangles, which the tests compare against.
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        ModuleLayoutImage& img = modules.at(0).image;
        img.setRecordGeometry(li::shortLabel(0), Geometry{1000, 500, 100, 20});
        img.setMeterEntry(20, MeterEntry{1, 1500, 700, 7, 80});
        img.setRecordGeometry(li::statusTag(0, 0), Geometry{1300, 600, 60, 16});
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        ASSERT_TRUE(SetScale(display(), 0.5f));
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }
    LayoutItem& label() { return *module().shortLabelItems[0]; }
    LayoutItem& meter() { return *module().meterItems[20]; }
    LayoutItem& tag() { return *window(0).tagItems[0]; }
    // Replaces the whole selection and adds the items in the order given; a failed add aborts only
    // this helper.
    void select(std::vector<LayoutItem*> items) {
        display().clearSelection();
        for (LayoutItem* i : items) ASSERT_TRUE(display().addToMultiSelection(i->id));
    }

    ModuleTable modules;
    DisplayTable displays;
};

TEST_F(SelectionCommandsTest, AlignMovesEachMemberToAnEdgeOfTheRectangleAroundThem) {
    // Around the three: 800, 0 .. 1507, 780.
    struct Case {
        AlignEdge edge;
        Rect window, label, meter;
    };
    // Center takes the middle of 800..1507 in integer arithmetic, (800 + 1507) / 2 = 1153, and
    // sets each left to 1153 minus half the width: 1153 - 200 = 953 for the window, 1153 - 50 =
    // 1103 for the label, and 1153 - 3 = 1150 for the 7-wide meter.
    const std::vector<Case> cases = {
        {AlignEdge::Top, {800, 0, 1200, 300}, {1000, 0, 1100, 20}, {1500, 0, 1507, 80}},
        {AlignEdge::Left, {800, 0, 1200, 300}, {800, 500, 900, 520}, {800, 700, 807, 780}},
        {AlignEdge::Right, {1107, 0, 1507, 300}, {1407, 500, 1507, 520}, {1500, 700, 1507, 780}},
        {AlignEdge::Center, {953, 0, 1353, 300}, {1103, 500, 1203, 520}, {1150, 700, 1157, 780}},
        {AlignEdge::Bottom, {800, 480, 1200, 780}, {1000, 760, 1100, 780}, {1500, 700, 1507, 780}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.edge));
        // The copy taken before the command lets the test check that Undo restores the image
        // exactly.
        const ModuleLayoutImage before = module().image;
        select({&window(2), &label(), &meter()});
        ASSERT_EQ(Align(display(), c.edge), EditResult::Applied);
        EXPECT_EQ(window(2).moduleRect, c.window);
        EXPECT_EQ(label().moduleRect, c.label);
        EXPECT_EQ(meter().moduleRect, c.meter);
        EXPECT_EQ(module().meterItems[21]->moduleRect, (Rect{5, 6, 12, 86}));  // no realignment
        ASSERT_EQ(display().undo().size(), 1);
        ASSERT_EQ(Undo(display()), EditResult::Applied);
        EXPECT_EQ(module().image, before);
        // Emptying the stack lets the next case's size check see only its own step.
        display().undo().clear();
    }
}

TEST_F(SelectionCommandsTest, AlignTakesTheFirstHundredMembers) {
    display().clearSelection();
    // 101 members are selected in display order, and only the first 100 move: item 99 reaches top
    // 0 while item 100 keeps its top of 6.
    for (int i = 0; i < 101; ++i) ASSERT_TRUE(display().addToMultiSelection(display().item(i).id));
    LayoutItem& hundredth = display().item(99);
    LayoutItem& hundredFirst = display().item(100);
    ASSERT_EQ(hundredth.kind, ItemKind::AudioMeter);  // meter bars lie at y 6 in the fixture
    ASSERT_EQ(hundredFirst.moduleRect.top, 6);
    ASSERT_EQ(Align(display(), AlignEdge::Top), EditResult::Applied);
    EXPECT_EQ(hundredth.moduleRect.top, 0);
    EXPECT_EQ(hundredFirst.moduleRect.top, 6);
}

TEST_F(SelectionCommandsTest, AutoArrangePlacesTheMembersOneAfterAnother) {
    select({&tag(), &label(), &window(2)});
    ASSERT_TRUE(tag().noHandles);
    // Members are placed by position, not in selection order: window 2 (left 800) stays, the label
    // starts at 1200 + 4 = 1204 and the tag at 1304 + 4 = 1308, and each keeps its own top.
    ASSERT_EQ(AutoArrange(display(), ArrangeDirection::Horizontal, 4), EditResult::Applied);
    EXPECT_EQ(window(2).moduleRect, (Rect{800, 0, 1200, 300}));
    EXPECT_EQ(label().moduleRect, (Rect{1204, 500, 1304, 520}));
    EXPECT_EQ(tag().moduleRect, (Rect{1308, 600, 1368, 620}));  // a status tag takes the label's height
    EXPECT_FALSE(tag().noHandles);
    ASSERT_EQ(display().undo().size(), 1);

    ASSERT_EQ(Undo(display()), EditResult::Applied);
    // noHandles is set again after Undo, so the vertical run starts from the same tag state as the
    // horizontal one.
    tag().noHandles = true;
    select({&tag(), &label(), &window(2)});
    // With spacing 0, each top follows the previous bottom: the label at 300 and the tag at 320,
    // with lefts kept; in this direction the tag keeps its height of 16 and its noHandles flag.
    ASSERT_EQ(AutoArrange(display(), ArrangeDirection::Vertical, 0), EditResult::Applied);
    EXPECT_EQ(window(2).moduleRect, (Rect{800, 0, 1200, 300}));
    EXPECT_EQ(label().moduleRect, (Rect{1000, 300, 1100, 320}));
    EXPECT_EQ(tag().moduleRect, (Rect{1300, 320, 1360, 336}));
    EXPECT_TRUE(tag().noHandles);

    const ModuleLayoutImage before = module().image;
    // Spacing must lie in 0..49, one value for each of the 50 texts below; the image check
    // afterwards shows that the refusals changed nothing.
    EXPECT_EQ(AutoArrange(display(), ArrangeDirection::Vertical, 50), EditResult::BadRequest);
    EXPECT_EQ(AutoArrange(display(), ArrangeDirection::Vertical, -1), EditResult::BadRequest);
    display().clearSelection();
    EXPECT_EQ(AutoArrange(display(), ArrangeDirection::Horizontal, 0), EditResult::BadRequest);
    EXPECT_EQ(Align(display(), AlignEdge::Left), EditResult::BadRequest);
    EXPECT_EQ(module().image, before);

    // There is one text per allowed spacing, with the value first.
    const std::vector<std::string> texts = AutoArrangeSpacingTexts();
    ASSERT_EQ(texts.size(), 50u);
    EXPECT_EQ(texts[0], "0  Pixel");
    EXPECT_EQ(texts[49], "49  Pixel");
    EXPECT_EQ(kAutoArrangeCaption, "Set Auto Arrange");
}

TEST_F(SelectionCommandsTest, CloseHidesTheSelectionAndWhatBelongsToAWindow) {
    // Group 0 is tied to window 1, so closing that window also hides the group's meter bars 20 and
    // 21 and its long label 5; meter 22 is not in the group and stays in use.
    ItemGroup& group = display().groups[0];
    group.anchor = &window(1);
    ASSERT_TRUE(group.addMeterBar(module().meterItems[20]));
    ASSERT_TRUE(group.addMeterBar(module().meterItems[21]));
    group.label = module().longLabelItems[5];
    window(1).group = &group;
    // A full-screen window is not closed, and its short label 2 stays shown.
    window(2).fullScreen = true;
    select({&window(1), module().shortLabelItems[3], &window(2)});

    ASSERT_EQ(CloseSelection(display()), EditResult::Applied);
    const ModuleLayoutImage& img = module().image;
    EXPECT_TRUE(img.windowSwitchedOff(1));
    EXPECT_FALSE(img.windowSwitchedOff(2));  // full-screen items stay
    // Window 1's own labels, tally lamps and status tags go with it, as does the separately
    // selected short label 3.
    for (std::size_t record :
         {li::shortLabel(1), li::longLabel(1), li::shortLabel(3), li::longLabel(5), li::tallyLamp(1, 0),
          li::tallyLamp(1, 3), li::statusTag(1, 0), li::statusTag(1, 4)})
        EXPECT_FALSE(img.recordShown(record)) << record;
    EXPECT_EQ(img.meterEntry(20).inUse, 0);
    EXPECT_EQ(img.meterEntry(21).inUse, 0);
    EXPECT_EQ(img.meterEntry(22).inUse, 1);
    EXPECT_TRUE(img.recordShown(li::shortLabel(2)));
    EXPECT_TRUE(display().multiSelection().empty());
    ASSERT_EQ(display().undo().size(), 1);

    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_FALSE(img.windowSwitchedOff(1));
    EXPECT_TRUE(img.recordShown(li::longLabel(5)));

    // A selection holding only the full-screen window has nothing to close, so it is refused.
    select({&window(2)});
    EXPECT_EQ(CloseSelection(display()), EditResult::BadRequest);
}

}  // namespace
}  // namespace tessaly
