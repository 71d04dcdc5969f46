/*
 * Tests the layout editor's object commands: grid layout, picture by picture, swap, size and
 * ratio, grouping, stand-alone meter bars, default object places, background, tally skins and
 * layout copies. The first part calls them as free functions on a DisplayLayout. It selects items,
 * runs a command and compares item rectangles, the module images and the undo stack. The second
 * part drives them through a CanvasEditor wired to a scripted operator and a recording writer.
 * There the tests also check which write-outs happen, the operator's progress texts and messages,
 * and what the object hooks receive.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "layout/handles.h"
#include "layout/item_geometry.h"
#include "layout/layout_model.h"
#include "layout/object_commands.h"
#include "layout/selection_commands.h"
#include "layout/canvas_editor.h"
#include "layout_fixtures.h"
#include "recording_writer.h"
#include "support/scripted_operator.h"
#include "theme/eod_file.h"
#include "theme/picture.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

// Displays built from module fixtures (every window at (400 w, 0), 400 × 300; short label i at
// (10, 20 i), 100 × 20; every meter bar in use at (5, 6), 7 × 80; lamps and tags without a
// size), at scale 0.5.
class ObjectCommandsTest : public ::testing::Test {
  public:  // the case tables reach the fixture through a reference
    // Rebuilds modules and displays from the shapes and sets every display to scale 0.5. A test
    // that calls it again replaces everything SetUp built.
    void build(const std::vector<ModuleShape>& shapes) {
        modules.clear();
        testing::addModules(modules, shapes);
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        for (int d = 0; d < displays.count(); ++d) ASSERT_TRUE(SetScale(displays.at(d), 0.5f));
    }
    void SetUp() override { build({ModuleShape{}}); }

    DisplayLayout& display(int d = 0) { return displays.at(d); }
    ModuleRecord& module(int m = 0) { return modules.at(m); }
    LayoutItem& window(int slot, int m = 0) { return *module(m).windowItems[static_cast<std::size_t>(slot)]; }
    LayoutItem& lamp(int slot, int j) { return *window(slot).lampItems[static_cast<std::size_t>(j)]; }
    LayoutItem& shortLabel(int i) { return *module().shortLabelItems[static_cast<std::size_t>(i)]; }
    LayoutItem& meter(int bar) { return *module().meterItems[static_cast<std::size_t>(bar)]; }
    // Sets selectedItem directly after clearing, giving a single selection without the
    // multi-selection list.
    void selectOnly(LayoutItem& item) {
        display().clearSelection();
        display().selectedItem = item.id;
    }
    // Each id must be accepted into the multi-selection, or the test stops.
    void selectMany(std::vector<LayoutItem*> items) {
        display().clearSelection();
        for (LayoutItem* i : items) ASSERT_TRUE(display().addToMultiSelection(i->id));
    }
    // Copies every module's image, so a test can compare all bytes before and after a command with
    // ==.
    std::vector<ModuleLayoutImage> images() {
        std::vector<ModuleLayoutImage> all;
        for (int m = 0; m < modules.count(); ++m) all.push_back(modules.at(m).image);
        return all;
    }
    // Sets the attribute values the tests use to give a window a border of the given size. With 6,
    // LayoutGrid insets window 0 by 6 on every side; with 4, PBP insets window 2 by 4.
    void colourBorder(int slot, Byte size) {
        Bytes a = module().image.windowAttributes(slot);
        setLe32(a, 0, 0x1800);
        a[36] = size;
    }

    ModuleTable modules;
    DisplayTable displays;
};

// Converts x, y, width, height to edges: box(400, 0, 400, 300) is Rect{400, 0, 800, 300}.
Rect box(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return Rect{x, y, x + w, y + h};
}

// ---- Layout n × n ----

TEST(GridColumnWidthsTest, RemainderGoesToTheSecondColumnOnAndEveryRowStaysWithinTheDisplay) {
    struct Case {
        std::int32_t width;
        int n;
        std::vector<std::int32_t> widths;
    };
    // Each list sums to no more than the width. For 1366 in eight columns, 168 + 3 × 176 + 3 × 168
    // + 166 = 1366, and 1280 in three gives 424 + 432 + 424 = 1280.
    const std::vector<Case> cases = {
        {1920, 3, {640, 640, 640}},                               // no remainder
        {1366, 8, {168, 176, 176, 176, 168, 168, 168, 166}},      // 2..4 wider; the last gives 2 back
        {1366, 6, {224, 232, 232, 232, 224, 222}},                // the same at 6 x 6
        {1280, 3, {424, 432, 424}},                               // a remainder of exactly one step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " / " + std::to_string(c.n));
        EXPECT_EQ(GridColumnWidths(c.width, c.n), c.widths);
    }
    // Every grid size in kLayoutGridSizes, on a range of display widths, must give a row that
    // fits.
    for (std::int32_t width : {1920, 1366, 1280, 1024, 720, 3840})
        for (int n : kLayoutGridSizes) {
            const std::vector<std::int32_t> w = GridColumnWidths(width, n);
            EXPECT_LE(std::accumulate(w.begin(), w.end(), 0), width) << width << " / " << n;
        }
}

TEST_F(ObjectCommandsTest, LayoutFillsTheCellsRowByRowAndLeavesTheRestInPlace) {
    struct Case {
        std::string name;
        std::uint16_t width, height;
        int modules;
        int n;
        std::vector<std::int32_t> lefts, widths;
        std::int32_t rowHeight;
        int placed;
    };
    // The lefts are running sums of the widths, and rowHeight is the height divided by n: 1080 / 3
    // = 360 and 768 / 8 = 96. Three modules give twelve windows, so only 3 × 3 = 9 are placed. Two
    // modules give eight windows, one full row of the 8 × 8 grid.
    const std::vector<Case> cases = {
        {"3 x 3 at 1920 x 1080, three windows too many", 1920, 1080, 3, 3, {0, 640, 1280}, {640, 640, 640}, 360, 9},
        {"8 x 8 at 1366 x 768",
         1366,
         768,
         2,
         8,
         {0, 168, 344, 520, 696, 864, 1032, 1200},
         {168, 176, 176, 176, 168, 168, 168, 166},
         96,
         8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(std::vector<ModuleShape>(static_cast<std::size_t>(c.modules), ModuleShape{4, 0, c.width, c.height}));
        // Every rectangle is recorded first, because windows beyond the grid must stay exactly
        // where they were.
        std::vector<Rect> before;
        for (int m = 0; m < c.modules; ++m)
            for (int w = 0; w < 4; ++w) before.push_back(window(w, m).moduleRect);
        // The whole layout is one undo step, however many windows move.
        ASSERT_EQ(LayoutGrid(display(), c.n).edit, EditResult::Applied);
        EXPECT_EQ(display().undo().size(), 1);
        const int n = c.n;
        // Windows count module by module, four each, so i is slot i % 4 of module i / 4. Its cell
        // is column i % n, row i / n. In the 3 × 3 case, i = 4 lands at box(640, 360, 640, 360).
        for (int i = 0; i < 4 * c.modules; ++i) {
            const LayoutItem& w = window(i % 4, i / 4);
            SCOPED_TRACE("window " + std::to_string(i + 1));
            if (i >= c.placed) {
                EXPECT_EQ(w.moduleRect, before[static_cast<std::size_t>(i)]);  // beyond n x n: keeps its place
                continue;
            }
            const auto column = static_cast<std::size_t>(i % n);
            EXPECT_EQ(w.moduleRect,
                      box(c.lefts[column], c.rowHeight * (i / n), c.widths[column], c.rowHeight));
            EXPECT_LE(w.moduleRect.right, c.width);
        }
    }
}

TEST_F(ObjectCommandsTest, LayoutKeepsBordersInsideTheCellsAndLockedRatios) {
    // On a 2 × 2 grid each cell is 960 × 540. The 6-pixel border gives window 0 6..954 by 6..534.
    // Window 1's locked 4 : 3 ratio makes its 960 width 720 high, taller than its cell. Hidden
    // window 2 gets no cell, so window 3 takes the third.
    colourBorder(0, 6);
    module().image.setWindowAspectRatio(1, ModuleLayoutImage::AspectRatio{4, 3});
    ASSERT_EQ(SetItemsShown(display(), std::vector<ItemId>{window(2).id}, false), EditResult::Applied);
    ASSERT_EQ(LayoutGrid(display(), 2).edit, EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{6, 6, 954, 534}));      // the cell less 6 on every side
    EXPECT_EQ(window(1).moduleRect, (Rect{960, 0, 1920, 720}));    // 960 wide at 4 : 3
    EXPECT_EQ(window(2).moduleRect, box(800, 0, 400, 300));        // hidden: no cell
    EXPECT_EQ(window(3).moduleRect, (Rect{0, 540, 960, 1080}));    // takes the third cell

    // A window in the background state takes no cell either.
    window(0).background = true;
    ASSERT_EQ(LayoutGrid(display(), 3).edit, EditResult::Applied);
    EXPECT_EQ(window(1).moduleRect, (Rect{0, 0, 640, 480}));
    EXPECT_EQ(window(3).moduleRect, (Rect{640, 0, 1280, 360}));
    EXPECT_EQ(LayoutGrid(display(), 7).refusal, ObjectRefusal::BadVariant);
}

// ---- PBP ----

TEST_F(ObjectCommandsTest, PbpShowsWindowsOneAndThreeInTheHalvesWithoutTheSizeLimit) {
    // PBP shows slots 0 and 2, side by side in mode A and stacked in mode B, and switches the
    // other two windows off. Window 0 is hidden first to show that PBP brings it back. Window 2's
    // 4-pixel border insets its half to 964..1916 by 4..1076 in mode A.
    struct Case {
        PbpMode mode;
        Rect first, second;
    };
    const std::vector<Case> cases = {
        {PbpMode::A, {0, 0, 960, 1080}, {964, 4, 1916, 1076}},
        {PbpMode::B, {0, 0, 1920, 540}, {4, 544, 1916, 1076}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        build({ModuleShape{}});
        colourBorder(2, 4);
        ASSERT_EQ(SetItemsShown(display(), std::vector<ItemId>{window(0).id}, false), EditResult::Applied);
        ASSERT_EQ(PictureByPicture(display(), c.mode).edit, EditResult::Applied);
        const ModuleLayoutImage& img = module().image;
        EXPECT_EQ(window(0).moduleRect, c.first);  // taller than 720 while windows 2 and 4 were on
        EXPECT_EQ(window(2).moduleRect, c.second);
        EXPECT_FALSE(img.windowSwitchedOff(0));
        EXPECT_FALSE(img.windowSwitchedOff(2));
        EXPECT_TRUE(img.windowSwitchedOff(1));
        EXPECT_TRUE(img.windowSwitchedOff(3));
        for (std::size_t record : {li::shortLabel(1), li::longLabel(3), li::tallyLamp(1, 0), li::statusTag(3, 4)})
            EXPECT_FALSE(img.recordShown(record)) << record;  // closed with their windows
        EXPECT_TRUE(img.recordShown(li::shortLabel(2)));
        // There are two undo steps: one from SetItemsShown and one from PBP.
        EXPECT_EQ(display().undo().size(), 2);
    }
}

TEST_F(ObjectCommandsTest, PbpRefusesADisplayItCannotServe) {
    struct Case {
        std::string name;
        std::vector<ModuleShape> shapes;
        ObjectRefusal why;
    };
    // Four windows plus one make five. A main module with two windows lacks the third window PBP
    // needs, and so does a one-window main module.
    const std::vector<Case> cases = {
        {"five windows", {ModuleShape{4}, ModuleShape{1}}, ObjectRefusal::TooManyWindows},
        {"a main module without window 3", {ModuleShape{2}}, ObjectRefusal::PbpWindowsMissing},
        {"a main module with one window and another with three", {ModuleShape{1}, ModuleShape{3}},
         ObjectRefusal::PbpWindowsMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.shapes);
        const std::vector<ModuleLayoutImage> before = images();
        for (PbpMode mode : {PbpMode::A, PbpMode::B}) {
            const ObjectResult r = PictureByPicture(display(), mode);
            EXPECT_EQ(r.edit, EditResult::BadRequest);
            EXPECT_EQ(r.refusal, c.why);
        }
        // A refusal, in either mode, leaves every image byte and the undo stack as they were.
        EXPECT_EQ(images(), before);
        EXPECT_TRUE(display().undo().empty());
    }
    // The editor test expects the same text in the operator's message.
    EXPECT_EQ(RefusalText(ObjectRefusal::TooManyWindows), "Can't process more 4 windows");
}

// ---- Swap, Set Size, Ratio ----

TEST_F(ObjectCommandsTest, SwapExchangesTwoWindowsAndRefusesAnythingElse) {
    selectMany({&window(0), &window(2)});
    ASSERT_EQ(SwapWindows(display()).edit, EditResult::Applied);
    // Window 0 at 0 and window 2 at 800 trade places and keep their 400 × 300 sizes.
    EXPECT_EQ(window(0).moduleRect, box(800, 0, 400, 300));
    EXPECT_EQ(window(2).moduleRect, box(0, 0, 400, 300));

    struct Case {
        std::string name;
        std::vector<LayoutItem*> members;
    };
    // Swap needs exactly two windows. A label in either position, one window or three windows all
    // give SwapNeedsWindows and leave the images as they were.
    const std::vector<Case> cases = {
        {"a window and a label", {&window(0), &shortLabel(5)}},
        {"a label and a window", {&shortLabel(5), &window(0)}},
        {"one window", {&window(0)}},
        {"three windows", {&window(0), &window(1), &window(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectMany(c.members);
        const std::vector<ModuleLayoutImage> before = images();
        EXPECT_EQ(SwapWindows(display()).refusal, ObjectRefusal::SwapNeedsWindows);
        EXPECT_EQ(images(), before);
    }
}

TEST_F(ObjectCommandsTest, SetSizeAndRatioKeepTheTopLeftCorner) {
    struct Case {
        std::string name;
        std::function<ObjectResult(DisplayLayout&)> command;
        Rect expected;
    };
    // Window 1 starts at 400, 0, 400 × 300, and each command keeps that corner. SetWindowSize(n)
    // divides each side of the display by n: n = 2 is 960 × 540 and n = 6 is 320 × 180. The ratios
    // keep the width of 400: 16 : 9 makes it 225 high, and 4 : 3 leaves it at 300.
    const std::vector<Case> cases = {
        {"1 / 4", [](DisplayLayout& d) { return SetWindowSize(d, 2); }, box(400, 0, 960, 540)},
        {"1 / 9", [](DisplayLayout& d) { return SetWindowSize(d, 3); }, box(400, 0, 640, 360)},
        {"1 / 16", [](DisplayLayout& d) { return SetWindowSize(d, 4); }, box(400, 0, 480, 270)},
        {"1 / 25", [](DisplayLayout& d) { return SetWindowSize(d, 5); }, box(400, 0, 384, 216)},
        {"1 / 36", [](DisplayLayout& d) { return SetWindowSize(d, 6); }, box(400, 0, 320, 180)},
        {"Ratio 16:9", [](DisplayLayout& d) { return SetWindowRatio(d, WindowRatio::Ratio16x9); },
         box(400, 0, 400, 225)},
        {"Ratio 4:3", [](DisplayLayout& d) { return SetWindowRatio(d, WindowRatio::Ratio4x3); },
         box(400, 0, 400, 300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({ModuleShape{}});
        selectOnly(window(1));
        const ObjectResult r = c.command(display());
        EXPECT_EQ(r.refusal, ObjectRefusal::None);
        EXPECT_EQ(window(1).moduleRect, c.expected);
        // windowPosition reads the image, so the stored position must match the item.
        const Geometry g = module().image.windowPosition(1);
        EXPECT_EQ(box(g.x, g.y, g.width, g.height), c.expected);
    }
    // A label, an empty selection and a size of 7 are each refused with their own reason.
    selectOnly(shortLabel(1));
    EXPECT_EQ(SetWindowSize(display(), 2).refusal, ObjectRefusal::NotAWindow);
    display().clearSelection();
    EXPECT_EQ(SetWindowRatio(display(), WindowRatio::Ratio4x3).refusal, ObjectRefusal::NothingSelected);
    selectOnly(window(1));
    EXPECT_EQ(SetWindowSize(display(), 7).refusal, ObjectRefusal::BadVariant);
}

// ---- Undo and redo ----

TEST_F(ObjectCommandsTest, EveryGeometryCommandUndoesAndRedoesToTheExactBytes) {
    struct Case {
        std::string name;
        std::function<void(ObjectCommandsTest&)> select;
        std::function<ObjectResult(DisplayLayout&)> command;
    };
    const auto selectWindow1 = [](ObjectCommandsTest& t) { t.selectOnly(t.window(1)); };
    const auto selectNothing = [](ObjectCommandsTest& t) { t.display().clearSelection(); };
    // Each command must be one undo step. Undo restores the images byte for byte, and redo
    // restores the after state exactly. Selection runs after each rebuild, because commands act on
    // the current selection.
    const std::vector<Case> cases = {
        {"Set Size", selectWindow1, [](DisplayLayout& d) { return SetWindowSize(d, 3); }},
        {"Ratio", selectWindow1, [](DisplayLayout& d) { return SetWindowRatio(d, WindowRatio::Ratio16x9); }},
        {"Return Objects", selectWindow1, ReturnObjectsToDefault},
        {"Return Meters", selectWindow1, ReturnMetersToDefault},
        {"Layout 3 x 3", selectNothing, [](DisplayLayout& d) { return LayoutGrid(d, 3); }},
        {"PBP - A", selectNothing, [](DisplayLayout& d) { return PictureByPicture(d, PbpMode::A); }},
        {"PBP - B", selectNothing, [](DisplayLayout& d) { return PictureByPicture(d, PbpMode::B); }},
        {"Swap", [](ObjectCommandsTest& t) { t.selectMany({&t.window(3), &t.window(1)}); }, SwapWindows},
        {"Tally Skin NONE", [](ObjectCommandsTest& t) { t.selectOnly(t.lamp(2, 1)); },
         [](DisplayLayout& d) { return SetTallySkin(d, 0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build({ModuleShape{}});
        c.select(*this);
        const std::vector<ModuleLayoutImage> before = images();
        ASSERT_EQ(c.command(display()).edit, EditResult::Applied);
        const std::vector<ModuleLayoutImage> after = images();
        // Requiring a change keeps the undo check from passing trivially.
        ASSERT_NE(after, before);
        ASSERT_EQ(display().undo().size(), 1);
        ASSERT_EQ(Undo(display()), EditResult::Applied);
        EXPECT_EQ(images(), before);
        ASSERT_EQ(Redo(display()), EditResult::Applied);
        EXPECT_EQ(images(), after);
    }
}

// ---- Group, UnGroup, Stand Alone ----

TEST_F(ObjectCommandsTest, GroupMakesTheWindowLeadItsMembersAndUnGroupLetsThemGo) {
    const std::vector<ModuleLayoutImage> untouched = images();
    // Grouping window 1 with label 5 and meters 20 and 21 makes the window the anchor, takes in
    // its own four lamps and numbers every member 1. Membership lives only in the model, so the
    // images and the undo stack are untouched.
    selectMany({&window(1), &shortLabel(5), &meter(20), &meter(21)});
    ASSERT_EQ(GroupSelection(display()).edit, EditResult::Applied);
    const ItemGroup& g = display().groups[0];
    EXPECT_EQ(g.anchor, &window(1));
    EXPECT_EQ(window(1).group, &g);
    EXPECT_EQ(g.label, &shortLabel(5));
    EXPECT_EQ(g.meterBars, (std::vector<LayoutItem*>{&meter(20), &meter(21)}));
    for (int j = 0; j < 4; ++j) EXPECT_EQ(g.lamps[static_cast<std::size_t>(j)], &lamp(1, j));  // its own lamps
    for (LayoutItem* i : {&window(1), &shortLabel(5), &meter(20), &lamp(1, 3)}) EXPECT_EQ(i->groupNumber, 1);
    EXPECT_EQ(images(), untouched);  // membership is no geometry
    EXPECT_TRUE(display().undo().empty());

    // The group moves as one: window 2 swapped onto window 4's place takes its label along.
    const Rect label = shortLabel(5).moduleRect;
    // Swapping window 1 (at 400) and window 3 (at 1200) moves the grouped label 5 by the same 800.
    selectMany({&window(1), &window(3)});
    ASSERT_EQ(SwapWindows(display()).edit, EditResult::Applied);
    EXPECT_EQ(shortLabel(5).moduleRect, box(label.left + 800, label.top, 100, 20));

    // A label of another group leaves it for the new one.
    selectMany({&window(2), &shortLabel(5)});
    ASSERT_EQ(GroupSelection(display()).edit, EditResult::Applied);
    EXPECT_EQ(display().groups[1].label, &shortLabel(5));
    EXPECT_EQ(display().groups[0].label, nullptr);
    EXPECT_EQ(shortLabel(5).groupNumber, 2);

    selectOnly(window(1));
    // Ungrouping through the anchor frees group 0 and resets its members to 0. A second call finds
    // no group.
    ASSERT_EQ(UnGroupSelected(display()).edit, EditResult::Applied);
    EXPECT_FALSE(display().groups[0].inUse());
    EXPECT_EQ(window(1).group, nullptr);
    for (LayoutItem* i : {&window(1), &meter(20), &lamp(1, 0)}) EXPECT_EQ(i->groupNumber, 0);
    EXPECT_EQ(UnGroupSelected(display()).refusal, ObjectRefusal::NotGrouped);
    EXPECT_EQ(shortLabel(5).groupNumber, 2);  // the other group stays
}

TEST_F(ObjectCommandsTest, GroupRefusesSelectionsWithoutOneLeader) {
    struct Case {
        std::string name;
        std::vector<LayoutItem*> members;
        ObjectRefusal why;
    };
    // Selections without one leader are refused with GroupRule. Only the seventeen-bar selection
    // is refused as full.
    const std::vector<Case> cases = {
        {"one member", {&window(1)}, ObjectRefusal::GroupRule},
        {"two windows", {&window(1), &window(2), &shortLabel(5)}, ObjectRefusal::GroupRule},
        {"two labels", {&shortLabel(5), &shortLabel(6)}, ObjectRefusal::GroupRule},
        {"meter bars only", {&meter(1), &meter(2)}, ObjectRefusal::GroupRule},
        {"seventeen meter bars", {}, ObjectRefusal::GroupFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LayoutItem*> members = c.members;
        // An empty list stands for window 0 plus meter bars 0 to 16, built here from the fixture.
        if (members.empty()) {
            members.push_back(&window(0));
            for (int bar = 0; bar < 17; ++bar) members.push_back(&meter(bar));
        }
        selectMany(members);
        EXPECT_EQ(GroupSelection(display()).refusal, c.why);
        // After a refusal, every group is free and every member's number is still 0.
        for (const ItemGroup& g : display().groups) EXPECT_FALSE(g.inUse());
        for (LayoutItem* m : members) EXPECT_EQ(m->groupNumber, 0);
    }
    // A free label may lead.
    selectMany({&shortLabel(6), &meter(40)});
    EXPECT_EQ(GroupSelection(display()).edit, EditResult::Applied);
    EXPECT_EQ(display().groups[0].anchor, &shortLabel(6));
    // Every group in use.
    for (ItemGroup& g : display().groups) g.anchor = &window(3);
    selectMany({&window(1), &shortLabel(5)});
    EXPECT_EQ(GroupSelection(display()).refusal, ObjectRefusal::GroupFull);
}

TEST_F(ObjectCommandsTest, StandAloneMeterBarsStayShownWhenTheirWindowCloses) {
    selectMany({&window(1), &meter(20), &meter(21)});
    ASSERT_EQ(GroupSelection(display()).edit, EditResult::Applied);
    selectOnly(meter(20));
    // Meter 20 is made stand-alone. A second call changes nothing, and closing window 1 takes out
    // meter 21 but not meter 20.
    ASSERT_EQ(SetStandAlone(display(), true).edit, EditResult::Applied);
    EXPECT_EQ(SetStandAlone(display(), true).edit, EditResult::Unchanged);
    selectOnly(window(1));
    ASSERT_EQ(CloseSelection(display()), EditResult::Applied);
    EXPECT_EQ(module().image.meterEntry(20).inUse, 1);  // stand-alone: stays
    EXPECT_EQ(module().image.meterEntry(21).inUse, 0);
    // Undo reopens the window, so the second half starts from the grouped state.
    ASSERT_EQ(Undo(display()), EditResult::Applied);

    selectMany({&meter(20), &shortLabel(1)});
    // Clearing stand-alone accepts a selection that also holds a label. Meter 20 then closes with
    // its window. A window alone has no meter bars.
    ASSERT_EQ(SetStandAlone(display(), false).edit, EditResult::Applied);
    selectOnly(window(1));
    ASSERT_EQ(CloseSelection(display()), EditResult::Applied);
    EXPECT_EQ(module().image.meterEntry(20).inUse, 0);  // belongs to its window again

    selectOnly(window(2));
    EXPECT_EQ(SetStandAlone(display(), true).refusal, ObjectRefusal::NoMeterBars);
}

// ---- Default places ----

TEST_F(ObjectCommandsTest, ReturnToDefaultPlacesTheObjectsAroundTheWindow) {
    selectOnly(window(1));  // 400, 0, 400 x 300
    ASSERT_EQ(ReturnObjectsToDefault(display()).edit, EditResult::Applied);
    // For window 1 at 400, 0, 400 × 300, the lamps start 8 inside and step by 28: 408, 436, 464,
    // 492. The short label is centred 8 below: 400 + (400 − 100) / 2 = 550, at 308. The long label
    // is 400 − 16 = 384 wide. The tags sit at 300 − 8 − 24 = 268, 4 apart.
    const std::vector<Rect> lamps = {box(408, 8, 24, 24), box(436, 8, 24, 24), box(464, 8, 24, 24),
                                     box(492, 8, 24, 24)};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(lamp(1, j).moduleRect, lamps[static_cast<std::size_t>(j)]);
    EXPECT_EQ(shortLabel(1).moduleRect, box(550, 308, 100, 20));  // centred under the window
    EXPECT_EQ(module().longLabelItems[1]->moduleRect, box(408, 8, 384, 40));
    EXPECT_EQ(window(1).tagItems[0]->moduleRect, box(408, 268, 128, 24));
    EXPECT_EQ(window(1).tagItems[1]->moduleRect, box(540, 268, 128, 24));
    const Geometry lampInImage = module().image.recordGeometry(li::tallyLamp(1, 0));
    EXPECT_EQ(box(lampInImage.x, lampInImage.y, lampInImage.width, lampInImage.height), lamps[0]);

    ASSERT_EQ(ReturnMetersToDefault(display()).edit, EditResult::Applied);
    // Bars 16 and 31 span 16 to 284, and bar 31 ends at 800 − 8 = 792. Bar 15 keeps its fixture
    // place.
    EXPECT_EQ(meter(31).moduleRect, (Rect{785, 16, 792, 284}));  // the last ends 8 inside the right edge
    EXPECT_EQ(meter(16).moduleRect, (Rect{620, 16, 627, 284}));
    EXPECT_EQ(meter(15).moduleRect, box(5, 6, 7, 80));  // window 1's bars stay

    // A window at the bottom of the display keeps its label inside, the tags above it.
    selectOnly(window(2));
    // MoveItem shifts window 2 down by 780, so its bottom meets 1080. The label stays inside at
    // 1080 − 28 = 1052, and the tags move up above it to 1024.
    ASSERT_EQ(MoveItem(display(), window(2).id, Point{0, 780}), EditResult::Applied);
    ASSERT_EQ(ReturnObjectsToDefault(display()).edit, EditResult::Applied);
    EXPECT_EQ(shortLabel(2).moduleRect, box(950, 1052, 100, 20));
    EXPECT_EQ(window(2).tagItems[0]->moduleRect, box(808, 1024, 128, 24));

    // The label of a window stands for its window.
    selectOnly(shortLabel(3));
    // A window's label selects that window, so lamp 0 of window 3 goes to 1200 + 8. Label 6 has no
    // window among the four.
    EXPECT_EQ(ReturnObjectsToDefault(display()).edit, EditResult::Applied);
    EXPECT_EQ(lamp(3, 0).moduleRect, box(1208, 8, 24, 24));
    selectOnly(shortLabel(6));
    EXPECT_EQ(ReturnObjectsToDefault(display()).refusal, ObjectRefusal::NotAWindow);
}

TEST_F(ObjectCommandsTest, ResetAllWindowObjectsPlacesEveryWindowsObjectsWithoutAnUndoStep) {
    selectOnly(window(0));
    // Window 0 is first shrunk to 480 × 270 as one undo step. ResetAll adds no step and clears the
    // selection. Window 0's label is centred at (480 − 100) / 2 = 190, at 270 + 8 = 278. A second
    // run finds nothing to move.
    ASSERT_EQ(SetWindowSize(display(), 4).edit, EditResult::Applied);
    selectOnly(window(2));
    ASSERT_EQ(ResetAllWindowObjects(display()).edit, EditResult::Applied);
    EXPECT_EQ(display().undo().size(), 1);
    EXPECT_FALSE(display().selectedItem.valid());
    for (int w = 0; w < 4; ++w) EXPECT_EQ(lamp(w, 0).moduleRect, box(400 * w + 8, 8, 24, 24));
    EXPECT_EQ(shortLabel(0).moduleRect, box(190, 278, 100, 20));  // under the 480 x 270 window
    EXPECT_EQ(ResetAllWindowObjects(display()).edit, EditResult::Unchanged);
}

// ---- Fullscreen to background ----

TEST_F(ObjectCommandsTest, BackgroundCoversTheDisplayBehindEverythingAndLeavesAt400By300) {
    selectOnly(window(1));
    // Window 1 is first shrunk to 640 × 360. Entering the background covers 1920 × 1080 and puts
    // the window at the last index. Its objects go around the full display, with the label at
    // (1920 − 100) / 2 = 910. No undo step is recorded and the selection is cleared.
    ASSERT_EQ(SetWindowSize(display(), 3).edit, EditResult::Applied);
    const BackgroundToggle in = ToggleBackground(display());
    ASSERT_TRUE(in.result.applied());
    EXPECT_TRUE(in.entered);
    EXPECT_EQ(in.window, window(1).id);
    EXPECT_TRUE(window(1).background);
    EXPECT_EQ(window(1).moduleRect, box(0, 0, 1920, 1080));
    EXPECT_EQ(display().indexOf(window(1).id), display().itemCount() - 1);
    EXPECT_EQ(lamp(1, 0).moduleRect, box(8, 8, 24, 24));
    EXPECT_EQ(shortLabel(1).moduleRect, box(910, 1052, 100, 20));
    EXPECT_TRUE(display().undo().empty());
    EXPECT_FALSE(display().selectedItem.valid());

    selectOnly(window(1));
    const BackgroundToggle out = ToggleBackground(display());
    ASSERT_TRUE(out.result.applied());
    EXPECT_FALSE(out.entered);
    EXPECT_FALSE(window(1).background);
    EXPECT_EQ(window(1).moduleRect, box(0, 0, 800, 600));  // 400 x 300 canvas pixels at scale 0.5
    selectOnly(shortLabel(1));
    EXPECT_EQ(ToggleBackground(display()).result.refusal, ObjectRefusal::NotAWindow);
}

// ---- Tally lamps ----

// A tally skin element file whose pictures 1 and 5 are 30 × 20 and 200 × 10; the others absent.
std::vector<Byte> tallySkins() {
    // Each picture is a filled PixelImage encoded as a record. Skin n reads item n − 1, so items 0
    // and 4 supply skins 1 and 5.
    const auto picture = [](int w, int h) {
        return EncodePictureRecord(PixelImage{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), 0xFF00C000)})
            .bytes;
    };
    EodItems items(8);
    items[0] = picture(30, 20);
    items[4] = picture(200, 10);
    return BuildEodFile(EodKind::Tally, items);
}

TEST_F(ObjectCommandsTest, TallySkinGivesTheLampItsPicturesSizeInItsRecord) {
    module().tallyImage = tallySkins();
    ASSERT_EQ(TallySkinSizeOf(module(), 1), (Size{30, 20}));
    ASSERT_EQ(TallySkinSizeOf(module(), 2), std::nullopt);

    struct Case {
        int skin;
        bool shown;
        Size size;
    };
    // The cases run in order on one lamp, so each starts from the size the previous one left. Skin
    // 5's 200 × 10 is clamped to 150 × 12. Skin 8 has no picture and keeps that size, and skin 0
    // hides the lamp.
    const std::vector<Case> cases = {
        {1, true, {30, 20}},
        {5, true, {150, 12}},  // within the lamps' 12..150
        {8, true, {150, 12}},  // no picture: the size stays
        {0, false, {150, 12}},
    };
    // The move puts the lamp at 40, 50, which every record check then expects.
    ASSERT_EQ(MoveItem(display(), lamp(0, 1).id, Point{40, 50}), EditResult::Applied);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skin);
        selectOnly(lamp(0, 1));
        ASSERT_EQ(SetTallySkin(display(), c.skin, {}).edit, EditResult::Applied);
        const std::size_t record = li::tallyLamp(0, 1);
        const ModuleLayoutImage& img = module().image;
        EXPECT_EQ(img.bytes[record + li::kLampSkin], c.skin);
        EXPECT_EQ(img.recordShown(record), c.shown);
        // The record the write-out compares carries the size.
        EXPECT_EQ(img.recordGeometry(record), (Geometry{40, 50, static_cast<std::uint16_t>(c.size.width),
                                                        static_cast<std::uint16_t>(c.size.height)}));
    }
    // Skin 9 is refused, and so is a selected window.
    EXPECT_EQ(SetTallySkin(display(), 9, {}).refusal, ObjectRefusal::BadVariant);
    selectOnly(window(0));
    EXPECT_EQ(SetTallySkin(display(), 1, {}).refusal, ObjectRefusal::NotALamp);
    EXPECT_EQ(TallySkinNames()[4], "Green Type 4");
    EXPECT_EQ(TallySkinNames()[5], "Red Type 1");
}

TEST_F(ObjectCommandsTest, AdjustSizeGivesTheLampItsHandles) {
    selectOnly(lamp(2, 0));
    // A lamp offers no handles until Adjust Size clears noHandles. It then offers all of them, and
    // a second call changes nothing.
    EXPECT_EQ(OfferedHandles(lamp(2, 0)), 0);
    ASSERT_EQ(AdjustLampSize(display()).edit, EditResult::Applied);
    EXPECT_FALSE(lamp(2, 0).noHandles);
    EXPECT_EQ(OfferedHandles(lamp(2, 0)), kAllHandles);
    EXPECT_EQ(AdjustLampSize(display()).edit, EditResult::Unchanged);
    selectOnly(window(2));
    EXPECT_EQ(AdjustLampSize(display()).refusal, ObjectRefusal::NotALamp);
}

// ---- Copy window layout ----

TEST_F(ObjectCommandsTest, CopyWindowLayoutScalesEachWindowToTheTargetDisplay) {
    // A 2 × 2 grid gives 960 × 540 cells, which become 640 × 360 on the 1280 × 720 target.
    // Progress reports (window, count) from 1 to 3. The source image is unchanged, the target gets
    // one undo step, and a display cannot be copied onto itself.
    build({ModuleShape{4, 1, 1920, 1080}, ModuleShape{3, 1, 1280, 720}});
    ASSERT_EQ(displays.count(), 2);
    ASSERT_EQ(LayoutGrid(display(0), 2).edit, EditResult::Applied);
    const ModuleLayoutImage source = module(0).image;
    std::vector<std::pair<int, int>> progress;
    // The target has three windows: the source's fourth has no counterpart.
    const ObjectResult r =
        CopyWindowLayout(display(0), display(1), [&](int w, int count) { progress.emplace_back(w, count); });
    ASSERT_EQ(r.edit, EditResult::Applied) << static_cast<int>(r.edit);
    EXPECT_EQ(window(0, 1).moduleRect, box(0, 0, 640, 360));
    EXPECT_EQ(window(1, 1).moduleRect, box(640, 0, 640, 360));
    EXPECT_EQ(window(2, 1).moduleRect, box(0, 360, 640, 360));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(module(0).image, source);
    EXPECT_EQ(display(1).undo().size(), 1);
    EXPECT_EQ(CopyWindowLayout(display(1), display(1)).refusal, ObjectRefusal::NoOtherDisplay);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// The commands through the canvas editor: gates, write-out, the operator's texts and the
// hooks into the write-out. Two displays: one 1920 × 1080 module of four windows, then one
// 1280 × 720 module of three; the first fitted at scale 0.5.
class ObjectCommandEditorTest : public ::testing::Test {
  protected:
    // Two displays are built, and fitting the 1010 × 610 canvas gives the first one scale 0.5.
    void SetUp() override {
        testing::addModules(modules, {ModuleShape{4, 1, 1920, 1080}, ModuleShape{3, 1, 1280, 720}});
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        editor.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0});
    }
    DisplayLayout& display(int d = 0) { return displays.at(d); }
    LayoutItem& window(int slot, int m = 0) { return *modules.at(m).windowItems[static_cast<std::size_t>(slot)]; }

    ModuleTable modules;
    DisplayTable displays;
    testing::ScriptedOperator op;
    testing::RecordingLayoutWriter writer;
    // Declared last, so the tables, operator and writer it points to are constructed before it.
    CanvasEditor editor{displays, CanvasEditorContext{&op, &writer, {}, {}, {}, {}, {}, {}, {}}};
};

TEST_F(ObjectCommandEditorTest, CommandsWriteOutWhenTheyChangeTheLayoutAndSayWhyWhenTheyDoNot) {
    // A changing command writes once, and the writer sees window 1 at 640, 0, 640 × 360. Repeating
    // the grid is Unchanged and writes nothing. The swap refusal neither writes nor shows a
    // message.
    CanvasUpdate u = editor.layoutGrid(3);
    EXPECT_EQ(u.edit, EditResult::Applied);
    ASSERT_TRUE(u.written.has_value());
    ASSERT_EQ(writer.calls.size(), 1u);
    const Geometry g = writer.calls[0].image.windowPosition(1);
    EXPECT_EQ(g, (Geometry{640, 0, 640, 360}));  // the module's image as the write-out saw it
    EXPECT_EQ(editor.layoutGrid(3).edit, EditResult::Unchanged);
    u = editor.swap();
    EXPECT_EQ(u.refusal, ObjectRefusal::SwapNeedsWindows);
    EXPECT_EQ(writer.calls.size(), 1u);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ObjectCommandEditorTest, PbpRefusalsAreToldToTheOperator) {
    modules.at(0).windowCount = 2;  // a main module without window 3
    modules.at(0).image.setLastOfDisplay(0);  // and five windows on one display
    // After the module is changed, the model is rebuilt and the editor refitted so they see the
    // new displays.
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    editor.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0});
    // Five windows are refused before the missing window. After setLastOfDisplay(1) and a rebuild,
    // only the missing window 3 remains. Each refusal is one operator message.
    EXPECT_EQ(editor.pictureByPicture(PbpMode::A).refusal, ObjectRefusal::TooManyWindows);
    modules.at(0).image.setLastOfDisplay(1);
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    EXPECT_EQ(editor.pictureByPicture(PbpMode::B).refusal, ObjectRefusal::PbpWindowsMissing);
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[0].text, "Can't process more 4 windows");
    EXPECT_EQ(op.messages[1].text, kPbpWindowsMissingText);
    EXPECT_TRUE(writer.calls.empty());
}

TEST_F(ObjectCommandEditorTest, ResetAllReportsWhatTheFullWriteSaid) {
    // Without a writeLayoutFull hook, Reset All is unavailable. The hook counts calls and returns
    // answer. The default answer gives "Done." after one progress step per module.
    EXPECT_EQ(editor.resetAll().refusal, ObjectRefusal::Unavailable);
    LayoutWriteResult answer;
    int fullWrites = 0;
    editor.objectHooks.writeLayoutFull = [&](DisplayLayout& d) {
        EXPECT_EQ(&d, &display());
        ++fullWrites;
        return answer;
    };
    CanvasUpdate u = editor.resetAll();
    EXPECT_EQ(fullWrites, 1);
    EXPECT_EQ(op.progressSteps, 1);  // one module
    EXPECT_TRUE(op.progressHidden);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Information);

    // A Failed status listing module index 0 is reported as module 1, with a warning icon.
    answer = LayoutWriteResult{LayoutWriteResult::Status::Failed, {0}};
    u = editor.resetAll();
    ASSERT_TRUE(u.written.has_value());
    EXPECT_FALSE(u.written->ok());
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[1].text, "The display was not rewritten on module 1.");
    EXPECT_EQ(op.messages[1].icon, MessageIcon::Warning);
}

TEST_F(ObjectCommandEditorTest, FullScreenAndBackgroundReachTheirHooks) {
    std::vector<ItemId> toggled;
    std::vector<std::pair<ItemId, bool>> reported;
    editor.objectHooks.toggleFullScreen = [&](DisplayLayout&, ItemId w) { toggled.push_back(w); };
    editor.objectHooks.reportBackgroundWindow = [&](DisplayLayout&, const LayoutItem& w, bool on) {
        reported.emplace_back(w.id, on);
    };
    // Full screen needs a selection. After a click, the hook receives that window.
    EXPECT_EQ(editor.fullScreen().refusal, ObjectRefusal::NothingSelected);
    editor.click(window(2).id);
    EXPECT_EQ(editor.fullScreen().edit, EditResult::Applied);
    EXPECT_EQ(toggled, std::vector<ItemId>{window(2).id});

    const std::size_t writes = writer.calls.size();
    // The background report is (window 2, true), and one more write-out has window 2 covering 1920
    // × 1080.
    EXPECT_EQ(editor.fullScreenToBackground().edit, EditResult::Applied);
    EXPECT_EQ(reported, (std::vector<std::pair<ItemId, bool>>{{window(2).id, true}}));
    EXPECT_EQ(writer.calls.size(), writes + 1);
    EXPECT_EQ(writer.calls.back().image.windowPosition(2), (Geometry{0, 0, 1920, 1080}));
}

TEST_F(ObjectCommandEditorTest, AdjustSizeLetsTheLampBeResizedAndTheModuleGetsTheSize) {
    LayoutItem& lamp = *window(1).lampItems[0];
    ASSERT_EQ(MoveItem(display(), lamp.id, Point{500, 100}), EditResult::Applied);
    ASSERT_EQ(SetItemRect(display(), lamp.id, box(500, 100, 24, 24)), EditResult::Applied);
    // Before Adjust Size the lamp has no handles, so the drag is refused. Afterwards, (16, 8)
    // grows the 24 × 24 lamp to 40 × 32, and the write-out carries that size.
    EXPECT_EQ(editor.dragItem(lamp.id, DragHandle::BottomRight, Point{16, 8}).edit, EditResult::BadRequest);
    editor.click(lamp.id);
    EXPECT_EQ(editor.adjustLampSize().edit, EditResult::Applied);
    EXPECT_EQ(editor.dragItem(lamp.id, DragHandle::BottomRight, Point{16, 8}).edit, EditResult::Applied);
    EXPECT_EQ(lamp.moduleRect, box(500, 100, 40, 32));
    EXPECT_EQ(writer.calls.back().image.recordGeometry(li::tallyLamp(1, 0)), (Geometry{500, 100, 40, 32}));
}

TEST_F(ObjectCommandEditorTest, CopyLayoutToAllDisplaysShowsItsProgressAndWritesEachDisplay) {
    ASSERT_EQ(editor.layoutGrid(2).edit, EditResult::Applied);
    writer.calls.clear();
    // Display 0's 2 × 2 grid goes only to display 1. There are three progress steps for its three
    // windows and one write to display index 1. Display 0 is refitted at 0.5 afterwards.
    CanvasUpdate u = editor.copyLayoutToAllDisplays();
    EXPECT_EQ(u.edit, EditResult::Applied);
    EXPECT_EQ(op.progressSteps, 3);
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{"Display: 2 Window (1/3)", "Display: 2 Window (2/3)",
                                                          "Display: 2 Window (3/3)"}));
    EXPECT_TRUE(op.progressHidden);
    ASSERT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(writer.calls[0].display, 1);
    EXPECT_EQ(window(1, 1).moduleRect, box(640, 0, 640, 360));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_FLOAT_EQ(display().scale, 0.5f);  // the current display fitted again

    // A write-out that did not reach every module is named instead of "Done.".
    ASSERT_EQ(editor.layoutGrid(3).edit, EditResult::Applied);
    // A Failed answer names display 2 instead of "Done.".
    writer.answer = LayoutWriteResult{LayoutWriteResult::Status::Failed, {0}};
    u = editor.copyLayoutToAllDisplays();
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[1].text, "The window layout did not reach every module of display 2.");
}

TEST_F(ObjectCommandEditorTest, GlobalLayoutLaysOutEveryDisplayInTurnAndLeavesTheLastCurrent) {
    // Each display gets the grid in turn, with one write and one progress text each, and the
    // second display ends up current. Window 1 lands at 960 on the first display and at 640 on the
    // second.
    CanvasUpdate u = editor.globalLayoutGrid(2);
    EXPECT_EQ(u.edit, EditResult::Applied);
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{"Display: 1 Process...", "Display: 2 Process..."}));
    ASSERT_EQ(writer.calls.size(), 2u);
    EXPECT_EQ(writer.calls[0].display, 0);
    EXPECT_EQ(writer.calls[1].display, 1);
    EXPECT_EQ(window(1).moduleRect, box(960, 0, 960, 540));
    EXPECT_EQ(window(1, 1).moduleRect, box(640, 0, 640, 360));
    EXPECT_EQ(displays.currentIndex(), 1);
    EXPECT_TRUE(op.progressHidden);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");

    // Only the sizes of the menu, and the write-out's answer reported.
    EXPECT_EQ(editor.globalLayoutGrid(6).edit, EditResult::BadRequest);
    writer.answer = LayoutWriteResult{LayoutWriteResult::Status::Failed, {0}};
    (void)editor.globalLayoutGrid(3);
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[1].text, "The change did not reach every module of display 1, 2.");
}

TEST_F(ObjectCommandEditorTest, WindowPasteGivesEveryWindowOfEveryDisplayTheCopiedWindowsSize) {
    EXPECT_FALSE(editor.windowCopied());
    // With no window copied, paste is refused and the operator sees a message.
    EXPECT_EQ(editor.globalWindowPaste().edit, EditResult::BadRequest);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, " Paste False !");
    EXPECT_TRUE(writer.calls.empty());

    // Window 0 is resized by a drag, then copied; the copy changes nothing itself. Paste then
    // gives all seven windows that size, with one progress step per window and one write per
    // display.
    ASSERT_EQ(editor.dragItem(window(0).id, DragHandle::BottomRight, Point{-400, -200}).edit, EditResult::Applied);
    const Rect copied = window(0).moduleRect;
    ASSERT_EQ(editor.copy().edit, EditResult::Unchanged);
    EXPECT_TRUE(editor.windowCopied());
    writer.calls.clear();
    op.progressTexts.clear();
    const CanvasUpdate u = editor.globalWindowPaste();
    EXPECT_EQ(u.edit, EditResult::Applied);
    EXPECT_EQ(op.progressSteps, 7);
    EXPECT_EQ(op.progressTexts,
              (std::vector<std::string>{"Display: 1 Window (1/4)", "Display: 1 Window (2/4)", "Display: 1 Window (3/4)",
                                        "Display: 1 Window (4/4)", "Display: 2 Window (1/3)", "Display: 2 Window (2/3)",
                                        "Display: 2 Window (3/3)"}));
    ASSERT_EQ(writer.calls.size(), 2u);
    for (int m = 0; m < 2; ++m)
        for (int slot = 0; slot < (m == 0 ? 4 : 3); ++slot) {
            EXPECT_EQ(window(slot, m).moduleRect.width(), copied.width()) << m << ":" << slot;
            EXPECT_EQ(window(slot, m).moduleRect.height(), copied.height()) << m << ":" << slot;
        }
    EXPECT_EQ(op.messages.back().text, "Done.");
}

}  // namespace
}  // namespace tessaly
