/*
 * Tests the palette of placeable objects. They cover the fixed slot table of icons, hit
 * rectangles, tools and drop sizes, and which slots are shown given the records already in use in
 * the module images. They also cover hit-testing a press, the press-then-drop state kept by
 * PaletteDrag, and the canvas editor creating the dropped object as one undo step followed by a
 * single write-out. Each display is built from canvas test modules after the images have been
 * prepared, so the items reflect which records were already shown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/canvas_editor.h"
#include "layout/palette_tools.h"
#include "recording_writer.h"
#include "support/canvas_module.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

namespace li = layout_image;

// The first six slots carry a tool; every later slot up to kPaletteSlotCount must stay empty. Rect
// values read as left, top, right, bottom, so each filled slot is 32 × 32 pixels (5 to 37, 10 to
// 42).
TEST(PaletteSlots, SixFilledSlotsWithTheirIconsRectanglesAndObjects) {
    struct Case {
        int icon;
        Rect rect;
        PaletteTool tool;
    };
    const Case cases[] = {
        {134, Rect{5, 10, 37, 42}, PaletteTool::FirstSetLabel},  {135, Rect{55, 10, 87, 42}, PaletteTool::SecondSetLabel},
        {1017, Rect{5, 50, 37, 82}, PaletteTool::DigitalClock},  {1018, Rect{5, 90, 37, 122}, PaletteTool::AnalogClock},
        {167, Rect{5, 130, 37, 162}, PaletteTool::SimpleObject}, {1019, Rect{55, 50, 87, 82}, PaletteTool::Temperature},
    };
    const auto& slots = PaletteSlots();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(slots[static_cast<std::size_t>(i)].icon, cases[i].icon);
        EXPECT_EQ(slots[static_cast<std::size_t>(i)].rect, cases[i].rect);
        EXPECT_EQ(slots[static_cast<std::size_t>(i)].tool, cases[i].tool);
    }
    // An empty slot has icon 0 and no tool, which PaletteSlotShown and PaletteSlotAt rely on to
    // skip it.
    for (int i = 6; i < kPaletteSlotCount; ++i) {
        EXPECT_EQ(slots[static_cast<std::size_t>(i)].icon, 0);
        EXPECT_FALSE(slots[static_cast<std::size_t>(i)].tool.has_value());
    }
}

TEST(PaletteSlots, DropSizeIsLargerForTheAnalogClockAndTheSimpleObjectOnly) {
    const std::pair<PaletteTool, Size> cases[] = {
        {PaletteTool::FirstSetLabel, Size{150, 26}}, {PaletteTool::SecondSetLabel, Size{150, 26}},
        {PaletteTool::DigitalClock, Size{150, 26}},  {PaletteTool::AnalogClock, Size{100, 80}},
        {PaletteTool::SimpleObject, Size{100, 80}},  {PaletteTool::Temperature, Size{150, 26}},
    };
    // The tool's integer value is streamed so a failure names the case.
    for (const auto& [tool, size] : cases) EXPECT_EQ(PaletteDropSize(tool), size) << static_cast<int>(tool);
}

// Displays of one or two canvas test modules (1920 × 1080); every object the case names is in
// use in the images before the items are built.
struct PaletteDisplay {
    ModuleTable modules;
    DisplayTable displays;

    // setUp runs before BuildModel, so records it marks shown are already in use when the items
    // are built. The second pointer is null unless twoModules is true, so only two-module cases
    // may touch it. With two modules, the first image gets setLastOfDisplay(0) and the second
    // module gets its own connection key before being added.
    explicit PaletteDisplay(const std::function<void(ModuleLayoutImage& main, ModuleLayoutImage* second)>& setUp,
                            bool twoModules = false) {
        modules.add(tessaly::testing::CanvasTestModule());
        if (twoModules) {
            modules.at(0).image.setLastOfDisplay(0);
            auto second = tessaly::testing::CanvasTestModule();
            second->key = ConnectionKey::forUnit(0, 1);
            modules.add(std::move(second));
        }
        setUp(modules.at(0).image, twoModules ? &modules.at(1).image : nullptr);
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    DisplayLayout& display() { return displays.at(0); }
};

// Both ends are inclusive: from 4 to 7 marks four records.
void ShowShortLabels(ModuleLayoutImage& img, int from, int to) {
    for (int i = from; i <= to; ++i) img.setRecordShown(li::shortLabel(i), true);
}
void ShowLongLabels(ModuleLayoutImage& img, int from, int to) {
    for (int i = from; i <= to; ++i) img.setRecordShown(li::longLabel(i), true);
}

// A slot stays visible while at least one object of its kind is free on the display.
TEST(PaletteSlots, EachSlotIsShownWhileAnObjectOfItsKindIsFree) {
    using Images = std::function<void(ModuleLayoutImage&, ModuleLayoutImage*)>;
    struct Case {
        std::string name;
        Images setUp;
        bool twoModules;
        std::array<bool, 6> shown;
    };
    // Tracing the label cases: with short labels 4 to 7 used, slot 0 hides, but with only 4 to 6
    // used, label 7 is still free and slot 0 stays shown. Labels 0 to 3 never count. Slot 4
    // (simple object) follows the logo record.
    const Case cases[] = {
        {"every object free", [](ModuleLayoutImage&, ModuleLayoutImage*) {}, false, {1, 1, 1, 1, 1, 1}},
        {"short labels 4 to 7 in use, 0 to 3 free", [](ModuleLayoutImage& m, ModuleLayoutImage*) { ShowShortLabels(m, 4, 7); },
         false, {0, 1, 1, 1, 1, 1}},
        {"short labels 4 to 6 in use", [](ModuleLayoutImage& m, ModuleLayoutImage*) { ShowShortLabels(m, 4, 6); }, false,
         {1, 1, 1, 1, 1, 1}},
        {"long labels 4 to 7 in use", [](ModuleLayoutImage& m, ModuleLayoutImage*) { ShowLongLabels(m, 4, 7); }, false,
         {1, 0, 1, 1, 1, 1}},
        {"clocks, logo and temperature in use",
         [](ModuleLayoutImage& m, ModuleLayoutImage*) {
             for (std::size_t r : {li::kDigitalClockRecord, li::kAnalogClockRecord, li::kLogoRecord, li::kTemperatureRecord})
                 m.setRecordShown(r, true);
         },
         false, {1, 1, 0, 0, 0, 0}},
        {"the second module still has its labels, clocks and logo free",
         [](ModuleLayoutImage& m, ModuleLayoutImage*) {
             // The main module is fully used, yet slots 0 to 4 stay shown because the second
             // module's objects are free. Slot 5 hides because temperature is read from the main
             // module only.
             ShowShortLabels(m, 4, 7);
             ShowLongLabels(m, 4, 7);
             for (std::size_t r : {li::kDigitalClockRecord, li::kAnalogClockRecord, li::kLogoRecord, li::kTemperatureRecord})
                 m.setRecordShown(r, true);
         },
         true, {1, 1, 1, 1, 1, 0}},
        {"only the main module's temperature counts",
         [](ModuleLayoutImage& m, ModuleLayoutImage* second) {
             // The second module's temperature is explicitly free, and slot 5 is still hidden.
             m.setRecordShown(li::kTemperatureRecord, true);
             second->setRecordShown(li::kTemperatureRecord, false);
         },
         true, {1, 1, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteDisplay d(c.setUp, c.twoModules);
        for (int slot = 0; slot < 6; ++slot)
            EXPECT_EQ(PaletteSlotShown(&d.display(), slot), c.shown[static_cast<std::size_t>(slot)]) << slot;
        for (int slot = 6; slot < kPaletteSlotCount; ++slot) EXPECT_FALSE(PaletteSlotShown(&d.display(), slot));
    }
}

// hidePaletteObjects hides every slot even with all objects free, and a null display shows none.
TEST(PaletteSlots, NothingIsShownWithoutADisplayOrWhileTheDisplayHidesThePalette) {
    PaletteDisplay d([](ModuleLayoutImage&, ModuleLayoutImage*) {});
    d.display().hidePaletteObjects = true;
    for (int slot = 0; slot < kPaletteSlotCount; ++slot) {
        EXPECT_FALSE(PaletteSlotShown(&d.display(), slot));
        EXPECT_FALSE(PaletteSlotShown(nullptr, slot));
    }
    // (20, 20) lies inside slot 0's rectangle, so the miss comes from the hidden palette alone.
    EXPECT_FALSE(PaletteSlotAt(&d.display(), Point{20, 20}));
}

TEST(PaletteSlots, APressHitsAShownSlotInsideItsRectangle) {
    PaletteDisplay d([](ModuleLayoutImage& m, ModuleLayoutImage*) { ShowLongLabels(m, 4, 7); });
    // Edges are half-open: for slot 0, (5, 10) and (36, 41) hit, while x 37, x 4 and y 42 miss.
    // (20, 60) falls in slot 2, (60, 60) in slot 5, (20, 140) in slot 4, and (20, 170) lies below
    // slot 4's bottom at 162.
    const std::pair<Point, std::optional<int>> cases[] = {
        {Point{5, 10}, 0},   {Point{36, 41}, 0},  {Point{37, 20}, std::nullopt}, {Point{4, 20}, std::nullopt},
        {Point{20, 42}, std::nullopt},           {Point{20, 60}, 2},           {Point{60, 60}, 5},
        {Point{60, 20}, std::nullopt},  // the second-set label slot, hidden: every one is in use
        {Point{20, 140}, 4},                     {Point{20, 170}, std::nullopt},
    };
    for (const auto& [p, slot] : cases) EXPECT_EQ(PaletteSlotAt(&d.display(), p), slot) << p.x << "," << p.y;
}

TEST(PaletteDrag, APressRemembersTheToolUntilTheDropOrTheReleaseOverThePalette) {
    PaletteDisplay d([](ModuleLayoutImage&, ModuleLayoutImage*) {});
    PaletteDrag drag;
    // The last argument is the busy flag. While it is set, a press selects nothing and no drag
    // starts.
    EXPECT_FALSE(drag.press(&d.display(), Point{20, 100}, true)) << "busy: a long operation runs";
    EXPECT_FALSE(drag.dragging());

    // (20, 100) lies in slot 3 {5, 90, 37, 122}, the analog clock. Its drop size is the larger 100
    // × 80.
    EXPECT_EQ(drag.press(&d.display(), Point{20, 100}, false), PaletteTool::AnalogClock);
    EXPECT_EQ(drag.pressedSlot(), 3);
    EXPECT_EQ(drag.dropSize(), (Size{100, 80}));
    // dropOnCanvas hands back the pressed tool once and clears the drag, so a second call returns
    // nothing.
    EXPECT_EQ(drag.dropOnCanvas(), PaletteTool::AnalogClock);
    EXPECT_FALSE(drag.dragging());
    EXPECT_FALSE(drag.dropOnCanvas()) << "the slot is forgotten after the drop";

    EXPECT_EQ(drag.press(&d.display(), Point{20, 20}, false), PaletteTool::FirstSetLabel);
    EXPECT_EQ(drag.dropSize(), (Size{150, 26}));
    // forget clears the pressed tool without a drop, for a release over the palette.
    drag.forget();
    EXPECT_FALSE(drag.dropOnCanvas());

    // (45, 45) is right of slot 0 (ends at x 37), left of slot 1 (starts at x 55) and between
    // rows.
    EXPECT_FALSE(drag.press(&d.display(), Point{45, 45}, false)) << "between the slots";
    EXPECT_FALSE(drag.dragging());
}

// The canvas creates the dropped object: one 1920 × 1080 module fitted at scale 0.5.
class PaletteDropTest : public ::testing::Test {
  public:
    // The canvas fixture builds one connected module and fits it into a 1010 × 610 area. A 1920 ×
    // 1080 display fits at 0.5 (960 × 540), and the assertion guards the drop arithmetic below.
    void SetUp() override {
        modules.add(tessaly::testing::CanvasTestModule());
        BuildModel(
            modules, displays, [this](int) { return connected; }, false);
        editor.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0});
        ASSERT_FLOAT_EQ(displays.at(0).scale, 0.5f);
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }

    ModuleTable modules;
    DisplayTable displays;
    testing::ScriptedOperator op;
    testing::RecordingLayoutWriter writer;
    bool progressOpen = false;
    bool connected = true;
    // progressOpen and connected are captured by the editor's callbacks and read on each call, so
    // tests flip them between drops.
    CanvasEditor editor{displays, CanvasEditorContext{&op, &writer, [this] { return progressOpen; }, {}, {},
                                                      [this](int) { return connected; }, {}, {}, {}}};
};

TEST_F(PaletteDropTest, ADropShowsTheFreeObjectCentredOnThePointAsOneStepAndWritesOut) {
    struct Case {
        PaletteTool tool;
        Point at;         // canvas pixels
        Rect moduleRect;  // the drop size at scale 0.5, centred on the point
    };
    // Canvas points map to module pixels by doubling, and the drop size is in canvas pixels, so it
    // doubles too. For example, the label at (400, 300) is centred on (800, 600) with a size of
    // 300 × 52, giving {650, 574, 950, 626]. The clock at (200, 100) is centred on (400, 200) with
    // a size of 200 × 160, giving {300, 120, 500, 280}.
    const Case cases[] = {
        {PaletteTool::FirstSetLabel, Point{400, 300}, Rect{650, 574, 950, 626}},
        {PaletteTool::AnalogClock, Point{200, 100}, Rect{300, 120, 500, 280}},
        {PaletteTool::SimpleObject, Point{600, 200}, Rect{1100, 320, 1300, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tool));
        LayoutItem* object = FreePaletteObject(display(), c.tool);
        ASSERT_NE(object, nullptr);
        const ItemId id = object->id;
        // Counts are taken before the drop so each drop is checked for exactly one write and one
        // undo step.
        const std::size_t writes = writer.calls.size();
        const int steps = display().undo().size();

        const CanvasUpdate u = editor.dropPaletteObject(c.tool, c.at);
        EXPECT_EQ(u.edit, EditResult::Applied);
        EXPECT_TRUE(object->shown);
        EXPECT_EQ(object->moduleRect, c.moduleRect);
        EXPECT_EQ(display().selectedItem, id);
        EXPECT_EQ(display().undo().size(), steps + 1);
        EXPECT_EQ(writer.calls.size(), writes + 1);
        // The image record of the dropped object is marked shown as well as the item.
        EXPECT_TRUE(module().image.recordShown(object->recordOffset));
    }
    // Undo hides the object again.
    ASSERT_EQ(editor.undo().edit, EditResult::Applied);
    EXPECT_FALSE(module().logoItem->shown);
}

TEST_F(PaletteDropTest, LabelsFourToSevenAreHandedOutInTurnThenNothingChanges) {
    for (int i = 4; i <= 7; ++i) {
        // Free short labels are handed out in order 4, 5, 6, 7, each drop using up the one just
        // returned.
        EXPECT_EQ(FreePaletteObject(display(), PaletteTool::FirstSetLabel), module().shortLabelItems[static_cast<std::size_t>(i)]);
        EXPECT_EQ(editor.dropPaletteObject(PaletteTool::FirstSetLabel, Point{300, 200}).edit, EditResult::Applied);
    }
    const std::size_t writes = writer.calls.size();
    // With all four used, the drop changes nothing and writes nothing.
    EXPECT_EQ(editor.dropPaletteObject(PaletteTool::FirstSetLabel, Point{300, 200}).edit, EditResult::Unchanged);
    EXPECT_EQ(writer.calls.size(), writes);
    EXPECT_FALSE(module().shortLabelItems[1]->shown) << "labels 0 to 3 belong to the windows";
}

TEST_F(PaletteDropTest, NoDropWhileALongOperationRunsNorOnAnOfflineDisplay) {
    // The progress check comes first: the drop is refused silently, with no operator message.
    progressOpen = true;
    EXPECT_EQ(editor.dropPaletteObject(PaletteTool::DigitalClock, Point{300, 200}).edit, EditResult::Unchanged);
    EXPECT_FALSE(module().digitalClockItem->shown);
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_TRUE(op.messages.empty());

    progressOpen = false;
    display().offline = true;
    // An offline display refuses the drop with exactly one operator message and no write.
    EXPECT_EQ(editor.dropPaletteObject(PaletteTool::DigitalClock, Point{300, 200}).edit, EditResult::Unchanged);
    EXPECT_FALSE(module().digitalClockItem->shown);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, " Disable ! ");
    EXPECT_TRUE(writer.calls.empty());
}

}  // namespace
}  // namespace tessaly
