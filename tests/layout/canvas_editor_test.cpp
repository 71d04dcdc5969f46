/*
 * Drives the canvas editor over one fitted module through pointer gestures, double clicks, keys
 * and the script-level dragItem call. It checks the layout image, each item's module and canvas
 * rectangles, the undo history and the write-outs the recording writer sees. The fixture builds
 * the model, fits the editor at scale 0.5 and wires the editor's context to a scripted operator
 * that collects messages, the writer, a progress-window flag, a border-skin thickness table and
 * two hooks that log HDMI sends and label-edit requests. A gesture's moves change nothing; the
 * release commits one undo step and then normally writes the image out. The last test checks the
 * status-bar text on its own, without an editor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/canvas_editor.h"
#include "layout/hdmi_routing.h"
#include "layout/item_geometry.h"
#include "layout_fixtures.h"
#include "recording_writer.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

// One 1920 × 1080 module fitted at scale 0.5 (canvas 960 × 540): window w at canvas
// (200 w, 0) .. (200 w + 200, 150); short labels 0..7 at canvas x 5..55, y 10 i .. 10 i + 10;
// every meter bar at canvas (2, 3) .. (6, 43). Points are canvas pixels of the display.
class CanvasEditorTest : public ::testing::Test {
  public:  // the case tables reach the fixture through a reference
    // The model is built from the single module with a predicate that returns true for every
    // argument, then fitted, so every test starts at scale 0.5 with the canvas origin at (25, 35).
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        refit();
    }
    // Builds the items again from the (edited) image and fits the canvas.
    void rebuild() {
        // Needed after any direct change to image(): the items carry their own rectangles read
        // from the image, so without it the editor would hit-test the old geometry.
        BuildDisplayItems(display());
        refit();
    }
    // The area has no selector and a 5-pixel margin, so the usable part is 1000 × 600. Four steps
    // of 240 module pixels give a 960 × 540 canvas centred at (20, 30); adding the margin gives
    // origin (25, 35).
    void refit() { editor.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0}); }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    ModuleLayoutImage& image() { return module().image; }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }
    LayoutItem& label(int i) { return *module().shortLabelItems[static_cast<std::size_t>(i)]; }
    LayoutItem& meter(int bar) { return *module().meterItems[static_cast<std::size_t>(bar)]; }
    // Each release normally writes once, so this count tells a committed or stacking-order write
    // from a suppressed one.
    std::size_t writes() const { return writer.calls.size(); }
    // Press, one move and a release at the end point, as the view would send them.
    CanvasUpdate gesture(Point from, Point to, KeyModifiers mods = {}) {
        editor.press(from, mods);
        editor.move(to, true);
        return editor.release(to, mods);
    }

    ModuleTable modules;
    DisplayTable displays;
    testing::ScriptedOperator op;
    testing::RecordingLayoutWriter writer;
    bool progressOpen = false;
    // Context slots in order: operator, writer, progress-window query, skin thickness, three empty
    // slots, HDMI hook and label-edit hook. The offline-fit test below fills the sixth and seventh
    // slots.
    CanvasEditor editor{
        displays,
        CanvasEditorContext{&op,
                            &writer,
                            [this] { return progressOpen; },
                            [](const ModuleRecord&, int skin) {
                                // Only skin 2 has a thickness, 10 and 6 module pixels; the
                                // locked-ratio cases add these 16 to a computed height.
                                return skin == 2 ? BorderSkinThickness{10, 6} : BorderSkinThickness{};
                            },
                            {},
                            {},
                            {},
                            [this](ModuleRecord& m) { hdmiSent.push_back(&m); },
                            [this](ItemId label) { labelsEdited.push_back(label); }}};
    // Filled by the two hooks so a test can count HDMI sends and label-edit requests per double
    // click.
    std::vector<ModuleRecord*> hdmiSent;
    std::vector<ItemId> labelsEdited;
};

TEST_F(CanvasEditorTest, TheFitPlacesTheDisplayAtHalfScale) {
    // 1920 / 8 = 240 and 1000 / 240 = 4 steps, and 4 × 240 = 960 canvas pixels gives 0.5. The grid
    // is eight module pixels at that scale, so 4 canvas pixels.
    EXPECT_FLOAT_EQ(display().scale, 0.5f);
    EXPECT_EQ(editor.session().grid, 4);
    EXPECT_EQ(editor.session().origin, (Point{25, 35}));
    // Module 400, 0 .. 800, 300 halved.
    EXPECT_EQ(window(1).canvasRect, (Rect{200, 0, 400, 150}));
}

TEST_F(CanvasEditorTest, GatesStopEditsBeforeTheyStart) {
    // A progress window open: nothing happens at all.
    progressOpen = true;
    // With the progress window open even the press is ignored: no repaint, no selection and no
    // write at release.
    EXPECT_EQ(gesture(Point{150, 120}, Point{170, 140}).repaint, Repaint::None);
    EXPECT_FALSE(display().selectedItem.valid());
    EXPECT_EQ(writes(), 0u);
    progressOpen = false;

    // Offline: the warning and nothing else.
    display().offline = true;
    // Offline, the press raises the operator's warning once for the whole gesture and neither
    // selects nor writes.
    EXPECT_EQ(gesture(Point{150, 120}, Point{170, 140}).repaint, Repaint::None);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, " Disable ! ");
    EXPECT_EQ(op.messages[0].caption, "Warning Offline");
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(display().selectedItem.valid());
    EXPECT_EQ(writes(), 0u);
    display().offline = false;

    // Locked: the item is selected, not dragged, and the cursor stays the arrow.
    editor.switches.lockAllObjects = true;
    const ModuleLayoutImage before = image();
    const CanvasUpdate pressed = editor.press(Point{197, 74}, {});  // on window 0's right handle
    // Lock All keeps the arrow cursor even on a handle; unlocked, the same point gives the
    // horizontal cursor (see APointerOnAHandleResizes).
    EXPECT_EQ(pressed.cursor, CursorKind::Arrow);
    EXPECT_EQ(display().selectedItem, window(0).id);
    EXPECT_EQ(editor.move(Point{247, 74}, true).repaint, Repaint::None);
    editor.release(Point{247, 74}, {});
    // Hovering over the handle afterwards also shows the arrow while objects are locked.
    EXPECT_EQ(editor.move(Point{197, 74}, false).cursor, CursorKind::Arrow);
    EXPECT_EQ(window(0).moduleRect, (Rect{0, 0, 400, 300}));
    EXPECT_TRUE(display().undo().empty());
    EXPECT_EQ(writes(), 1u);  // the release still writes out (the stacking order)
    EXPECT_EQ(image().windowGeometry(0), before.windowGeometry(0));
}

TEST_F(CanvasEditorTest, ABodyDragCommitsAtReleaseAsOneStepAndWritesOut) {
    // Reverses the stacking order (slot s gets 3 − s) so that the reset caused by the click shows
    // in the written image.
    for (int slot = 0; slot < 4; ++slot) image().setStackingOrder(slot, static_cast<std::uint8_t>(3 - slot));
    const ModuleLayoutImage before = image();

    const CanvasUpdate pressed = editor.press(Point{150, 120}, {});
    EXPECT_EQ(pressed.repaint, Repaint::All);
    EXPECT_EQ(display().selectedItem, window(0).id);
    // Moves only ask for a Moving repaint of the dragged outline.
    EXPECT_EQ(editor.move(Point{155, 125}, true).repaint, Repaint::Moving);
    const CanvasUpdate moved = editor.move(Point{160, 130}, true);
    ASSERT_TRUE(moved.statusText.has_value());
    // Ten canvas pixels at scale 0.5 are 20 module pixels. The text gives left, top, width and
    // height, so the 400 × 300 shows the size kept.
    EXPECT_EQ(moved.statusText->rfind("(20 , 20 , 400 , 300)", 0), 0u);
    EXPECT_EQ(image(), before);  // nothing changes while the pointer moves

    const CanvasUpdate released = editor.release(Point{160, 130}, {});
    EXPECT_EQ(released.edit, EditResult::Applied);
    // Only the release commits: 20, 20 .. 420, 320 as a single undo step for the whole drag.
    EXPECT_EQ(window(0).moduleRect, (Rect{20, 20, 420, 320}));
    EXPECT_EQ(display().undo().size(), 1);
    ASSERT_EQ(writes(), 1u);
    // A gesture's write-out is not forced.
    EXPECT_FALSE(writer.calls[0].force);
    ASSERT_TRUE(released.written.has_value());
    // The write-out saw the committed geometry and the stacking order reset by the click.
    EXPECT_EQ(writer.calls[0].image.windowGeometry(0), (Geometry{20, 20, 400, 300}));
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(writer.calls[0].image.stackingOrder(slot), slot);
}

TEST_F(CanvasEditorTest, APointerOnAHandleResizes) {
    EXPECT_EQ(editor.press(Point{197, 74}, {}).cursor, CursorKind::Horizontal);
    editor.move(Point{247, 74}, true);  // 50 canvas pixels = 100 module pixels
    EXPECT_EQ(editor.release(Point{247, 74}, {}).edit, EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{0, 0, 500, 300}));
    // Hovering over a selected item's handle shows its cursor.
    EXPECT_EQ(editor.move(Point{249, 149}, false).cursor, CursorKind::DiagonalNwSe);
}

TEST_F(CanvasEditorTest, AClickWithoutAMoveChangesNothingAndLeavesNoStep) {
    // Any snap applied by the clicks below would move this window to the grid and change the
    // image.
    image().setWindowGeometry(1, Geometry{403, 5, 397, 295});  // off the grid
    rebuild();
    editor.switches.snapToGrid = true;
    // With the snap on, this drag moves window 0 by 20 module pixels each way and is the only
    // history step.
    ASSERT_EQ(gesture(Point{150, 120}, Point{160, 130}).edit, EditResult::Applied);  // window 0 by 20, 20
    const ModuleLayoutImage afterDrag = image();

    // A click on another item, then one on the dragged item: neither commits anything, not
    // the earlier gesture's rectangle and not the snap.
    EXPECT_EQ(gesture(Point{300, 120}, Point{300, 120}).edit, EditResult::Unchanged);
    EXPECT_EQ(display().selectedItem, window(1).id);
    EXPECT_EQ(gesture(Point{150, 120}, Point{150, 120}).edit, EditResult::Unchanged);
    EXPECT_EQ(image(), afterDrag);
    EXPECT_EQ(display().undo().size(), 1);
    // Three writes, one per release, though only the first release changed anything.
    EXPECT_EQ(writes(), 3u);
}

TEST_F(CanvasEditorTest, ALockedRatioSetsTheHeightAndTheSkinIsAddedOnlyThen) {
    struct Case {
        std::string name;
        ModuleLayoutImage::AspectRatio ratio;
        bool skin;
        DragHandle handle;
        Point delta;  // module pixels
        Rect expected;
    };
    // 16:9 at width 500 gives 500 × 9 / 16 = 281.25, kept as 281; the skin adds 10 + 6 to make
    // 297. The 4:3 top-left drag by 40 leaves width 360 and height 270, and the top moves to 300 −
    // 270 = 30 so the bottom stays. With a ratio width of 0 the height stays at 300.
    const std::vector<Case> cases = {
        {"16:9 by the right edge", {16, 9}, false, DragHandle::RightMiddle, {100, 0}, {0, 0, 500, 281}},
        {"16:9 with a skin of 10 + 6", {16, 9}, true, DragHandle::RightMiddle, {100, 0}, {0, 0, 500, 297}},
        {"4:3 by the top-left corner keeps the bottom",
         {4, 3},
         false,
         DragHandle::TopLeft,
         {40, 40},
         {40, 30, 400, 300}},
        {"a ratio width of 0 locks nothing",
         {0, 9},
         true,
         DragHandle::RightMiddle,
         {100, 0},
         {0, 0, 500, 300}},
        {"a move keeps the size, skin or not", {16, 9}, true, DragHandle::Body, {30, 10}, {30, 10, 430, 310}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture, so each one restores the geometry and sets its own ratio
        // and skin.
        image().setWindowGeometry(0, Geometry{0, 0, 400, 300});
        image().setWindowAspectRatio(0, c.ratio);
        Bytes attributes = image().windowAttributes(0);
        // Skin cases set the on-bit in the little-endian word at offset 0 and the skin byte to 2 *
        // 8; the other cases clear both.
        setLe32(attributes, 0, c.skin ? li::kBorderSkinOnBit : 0);
        attributes[li::kBorderSkinNumber] = c.skin ? 2 * 8 : 0;
        rebuild();
        // dragItem takes its delta in module pixels, not the canvas points the pointer gestures
        // use.
        EXPECT_EQ(editor.dragItem(window(0).id, c.handle, c.delta).edit, EditResult::Applied);
        EXPECT_EQ(window(0).moduleRect, c.expected);
        // A second gesture of the same kind never lets the skin pile up.
        if (c.handle == DragHandle::Body) {
            // Moving back by the same delta must give exactly 0, 0, 400, 300; a skin added on each
            // move would grow the height.
            ASSERT_EQ(editor.dragItem(window(0).id, c.handle, Point{-30, -10}).edit, EditResult::Applied);
            EXPECT_EQ(window(0).moduleRect, (Rect{0, 0, 400, 300}));
        }
    }
}

TEST_F(CanvasEditorTest, TheSnapPlacesItemsOnTheGridOfEightModulePixels) {
    struct Case {
        std::string name;
        std::function<LayoutItem&(CanvasEditorTest&)> item;
        DragHandle handle;
        Point delta;
        Rect expected;
    };
    const auto win = [](int slot) {
        return [slot](CanvasEditorTest& t) -> LayoutItem& { return t.window(slot); };
    };
    const auto lab = [](CanvasEditorTest& t) -> LayoutItem& { return t.label(0); };  // 10, 0, 110, 20
    const auto bar = [](CanvasEditorTest& t) -> LayoutItem& { return t.meter(0); };  // 5, 6, 12, 86
    // Snaps go down to a multiple of 8. Window 0 moved by 22, 14 is at 22, 14 .. 422, 314, and
    // every edge drops to 16, 8 .. 416, 312. The label moved by 5, 3 is at 15, 3 .. 115, 23; left,
    // top and right drop to 8, 0, 112 and the bottom follows the kept height of 20. The bar at 9,
    // 10 drops to 8, 8 and stays 7 × 80. A right edge at 1613 drops to 1608; 2000 is held at the
    // display edge 1920. A bottom edge moved to 313 stays there.
    const std::vector<Case> cases = {
        {"a moved window snaps every edge", win(0), DragHandle::Body, {22, 14}, {16, 8, 416, 312}},
        {"a moved label snaps its right edge and keeps its height",
         lab,
         DragHandle::Body,
         {5, 3},
         {8, 0, 112, 20}},
        {"a moved meter bar keeps its size", bar, DragHandle::Body, {4, 4}, {8, 8, 15, 88}},
        {"a window resized by its left edge", win(0), DragHandle::LeftMiddle, {13, 0}, {8, 0, 400, 300}},
        {"a window resized by its right edge",
         win(3),
         DragHandle::RightMiddle,
         {13, 0},
         {1200, 0, 1608, 300}},
        {"a window resized to the display's right edge stays there",
         win(3),
         DragHandle::RightMiddle,
         {400, 0},
         {1200, 0, 1920, 300}},
        {"a resized window snaps only the edges it moved",
         win(0),
         DragHandle::BottomMiddle,
         {0, 13},
         {0, 0, 400, 313}},
        {"a resized label is not snapped", lab, DragHandle::RightMiddle, {13, 0}, {10, 0, 123, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (display().undo().size() > 0) ASSERT_EQ(Undo(display()), EditResult::Applied);
        // Every case starts from the fixture geometry, restored by undoing all earlier steps, so
        // each case expects exactly one step.
        editor.switches.snapToGrid = true;
        LayoutItem& item = c.item(*this);
        ASSERT_EQ(editor.dragItem(item.id, c.handle, c.delta).edit, EditResult::Applied);
        EXPECT_EQ(item.moduleRect, c.expected);
        EXPECT_EQ(display().undo().size(), 1);
    }
}

TEST_F(CanvasEditorTest, MovingAMeterBarRealignsItsRunOfEight) {
    // Bars get x 20 + 10 b and width 7, but each has its own top 400 + b and height 80 + b, so a
    // realignment shows.
    for (int b = 0; b < 16; ++b)
        image().setMeterEntry(
            b, MeterEntry{1, static_cast<std::uint16_t>(20 + 10 * b), static_cast<std::uint16_t>(400 + b), 7,
                          static_cast<std::uint16_t>(80 + b)});
    rebuild();
    const ModuleLayoutImage before = image();
    // Bar 3 starts at top 403 with height 83; moved down 20, it ends at 423 .. 506.
    ASSERT_EQ(editor.dragItem(meter(3).id, DragHandle::Body, Point{0, 20}).edit, EditResult::Applied);
    EXPECT_EQ(meter(3).moduleRect, (Rect{50, 423, 57, 506}));
    // Bars 0 to 7 take bar 3's top and height but keep their own x. Bars 8 to 15 are another run
    // and stay put.
    for (int b = 0; b < 8; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(meter(b).moduleRect, (Rect{20 + 10 * b, 423, 27 + 10 * b, 506}));
    }
    for (int b = 8; b < 16; ++b)
        EXPECT_EQ(meter(b).moduleRect, (Rect{20 + 10 * b, 400 + b, 27 + 10 * b, 480 + 2 * b}));
    ASSERT_EQ(display().undo().size(), 1);
    // The realignment is one undo step of eight entries, so a single undo restores the whole
    // image.
    EXPECT_EQ(display().undo().at(0).count(), 8);
    ASSERT_EQ(editor.undo().edit, EditResult::Applied);
    EXPECT_EQ(image(), before);
}

TEST_F(CanvasEditorTest, ARubberBandOnTheEmptyDisplaySelectsWhatItEncloses) {
    image().setRecordGeometry(li::shortLabel(7),
                              Geometry{1500, 850, 100, 20});  // canvas 750, 425 .. 800, 435
    rebuild();
    // The press hits no item, so it starts a rubber band instead of a selection.
    editor.press(Point{700, 400}, {});
    EXPECT_FALSE(display().selectedItem.valid());
    EXPECT_EQ(editor.move(Point{900, 520}, true).repaint, Repaint::Moving);
    // NormalizedBand gives the band's corners in left, top, right, bottom order.
    EXPECT_EQ(NormalizedBand(editor.session().rubberBand), (Rect{700, 400, 900, 520}));
    EXPECT_EQ(editor.release(Point{900, 520}, {}).edit, EditResult::Unchanged);
    // Only label 7 lies inside 700, 400 .. 900, 520. Its members are marked grouped; the selection
    // is no edit, yet the release still writes once.
    EXPECT_EQ(display().multiSelection(), std::vector<ItemId>{label(7).id});
    EXPECT_TRUE(label(7).grouped);
    EXPECT_FALSE(editor.session().bandActive);
    EXPECT_TRUE(display().undo().empty());
    EXPECT_EQ(writes(), 1u);
}

TEST_F(CanvasEditorTest, AClickOnALogoPutsTheLogosBack) {
    image().setRecordGeometry(li::kLogoRecord, Geometry{1700, 900, 100, 100});  // canvas 850, 450 .. 900, 500
    rebuild();
    LayoutItem& logo = *module().logoItem;
    // Hits the logo placed at canvas 850, 450 .. 900, 500.
    editor.press(Point{870, 470}, {});
    EXPECT_EQ(display().indexOf(logo.id), 0);  // the hit brought it to the front
    editor.release(Point{870, 470}, {});
    EXPECT_EQ(display().selectedItem, logo.id);
    // At release the logo goes back to the last index, behind the other items, and stays selected.
    EXPECT_EQ(display().indexOf(logo.id), display().itemCount() - 1);
}

TEST_F(CanvasEditorTest, CtrlBuildsAMultiSelectionThatMovesTogether) {
    gesture(Point{150, 120}, Point{150, 120});  // select window 0
    // Ctrl is pressed before the Ctrl+click; the first KeyModifiers field carries Ctrl in these
    // calls.
    editor.keyPress(EditKey::Control, {});
    gesture(Point{250, 120}, Point{250, 120}, KeyModifiers{true, false});  // Ctrl+click window 1
    // Window 1 joins window 0 in click order.
    ASSERT_EQ(display().multiSelection(), (std::vector<ItemId>{window(0).id, window(1).id}));

    // Ctrl held at the release: nothing is committed.
    EXPECT_EQ(gesture(Point{250, 120}, Point{260, 120}, KeyModifiers{true, false}).edit,
              EditResult::Unchanged);
    EXPECT_EQ(window(1).moduleRect, (Rect{400, 0, 800, 300}));

    // 10, 5 canvas pixels are 20, 10 module pixels, applied to both members.
    const CanvasUpdate moved = gesture(Point{250, 120}, Point{260, 125});  // a member moves them all
    EXPECT_EQ(moved.edit, EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{20, 10, 420, 310}));
    EXPECT_EQ(window(1).moduleRect, (Rect{420, 10, 820, 310}));
    ASSERT_EQ(display().undo().size(), 1);
    // One undo step with one entry per member.
    EXPECT_EQ(display().undo().at(0).count(), 2);
    EXPECT_EQ(display().indexOf(window(0).id), 0);  // the members come to the front in order
    EXPECT_EQ(display().indexOf(window(1).id), 1);
    // A multi-selection shows no handles: the first handle point is set to kHandleHidden.
    EXPECT_EQ(editor.session().handlePoints[0], (Point{kHandleHidden, kHandleHidden}));  // no handles
}

TEST_F(CanvasEditorTest, ACommandThatWroteByItselfSkipsTheNextWriteOut) {
    // Drops only the next release's write-out, as the second gesture shows.
    editor.skipNextWriteOut();
    gesture(Point{150, 120}, Point{150, 120});
    EXPECT_EQ(writes(), 0u);
    gesture(Point{150, 120}, Point{150, 120});
    EXPECT_EQ(writes(), 1u);
}

TEST_F(CanvasEditorTest, ADoubleClickedMeterBarIsRoutedToHdmiAndTheReleaseDoesNotWriteIt) {
    // Writes a bar's channel-group byte straight into the image. Bars 5 and 6 get 6 and 7, which
    // both halve to 3; bar 7 gets 2, which halves to 1.
    const auto group = [&](int bar, std::uint8_t value) {
        image().bytes[li::meterEntry(bar) + li::kMeterChannelGroup] = value;
    };
    group(5, 6);
    group(6, 7);  // the same channel group as bar 5
    group(7, 2);
    ASSERT_EQ(image().hdmiAudioRouting(), 0);
    EXPECT_FALSE(MeterRoutedToHdmi(meter(5)));

    editor.click(meter(5).id);  // the first click of the double click
    const std::size_t before = writes();
    // Routing returns the module it changed. skipNextWriteOut then keeps the double click's own
    // release from writing again.
    EXPECT_EQ(RouteMeterToHdmi(display(), meter(5).id), &module());
    editor.skipNextWriteOut();
    editor.press(Point{4, 20}, {});  // the double click's own release follows
    editor.release(Point{4, 20}, {});
    EXPECT_EQ(writes(), before);
    // The 3 here is bar 5's group 6 halved. Bar 6 (group 7, also 3) counts as routed; bar 7 (group
    // 2, so 1) does not.
    EXPECT_EQ(image().hdmiAudioRouting(), 128 + 3);
    EXPECT_TRUE(MeterRoutedToHdmi(meter(5)));
    EXPECT_TRUE(MeterRoutedToHdmi(meter(6)));
    EXPECT_FALSE(MeterRoutedToHdmi(meter(7)));
    EXPECT_FALSE(MeterRoutedToHdmi(window(0)));
    // A window is no meter: routing it returns null and leaves the value at 128 + 3.
    EXPECT_EQ(RouteMeterToHdmi(display(), window(0).id), nullptr);
    EXPECT_EQ(image().hdmiAudioRouting(), 128 + 3);
}

TEST_F(CanvasEditorTest, ADoubleClickRoutesAMeterOrAsksForTheLabelEditorAndItsReleaseDoesNotWrite) {
    struct Case {
        std::string name;
        Point at;
        const LayoutItem* selected;
        std::size_t hdmiSends;
        std::size_t labelEdits;
        std::size_t releaseWrites;
    };
    // (3, 30) lies inside every meter bar and window 0, and bar 0 is selected. (30, 55) hits label
    // 5's band of 50 .. 60. (150, 120) hits only window 0. (500, 400) lies below every window.
    const std::vector<Case> cases = {
        {"a meter bar over its window", Point{3, 30}, &meter(0), 1, 0, 0},
        {"a free label", Point{30, 55}, &label(5), 0, 1, 0},
        {"a window", Point{150, 120}, &window(0), 0, 0, 1},
        {"the empty display", Point{500, 400}, nullptr, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hdmiSent.clear();
        labelsEdited.clear();
        editor.press(c.at, {});  // the first click of the double click
        editor.release(c.at, {});
        const std::size_t before = writes();
        // After the double click a meter goes to the HDMI hook and a free label to the label-edit
        // hook. Only these two cases suppress the following release's write-out.
        editor.doubleClick(c.at, {});
        EXPECT_EQ(display().selectedItem, c.selected != nullptr ? c.selected->id : ItemId{});
        editor.release(c.at, {});
        EXPECT_EQ(hdmiSent.size(), c.hdmiSends);
        if (c.hdmiSends != 0) {
            EXPECT_EQ(hdmiSent[0], &module());
        }
        EXPECT_EQ(labelsEdited, c.labelEdits != 0 ? std::vector<ItemId>{c.selected->id} : std::vector<ItemId>{});
        EXPECT_EQ(writes() - before, c.releaseWrites);
    }
    // Bar 0's channel group (entry byte 12 = 0) ÷ 2 is the group routed.
    EXPECT_EQ(image().hdmiAudioRouting(), 128);
    EXPECT_TRUE(MeterRoutedToHdmi(meter(0)));

    // Offline, the double click is refused as every press is: nothing is routed or sent.
    image().setHdmiAudioRouting(0);
    hdmiSent.clear();
    display().offline = true;
    editor.doubleClick(Point{3, 30}, {});
    EXPECT_TRUE(hdmiSent.empty());
    EXPECT_EQ(image().hdmiAudioRouting(), 0);
}

TEST_F(CanvasEditorTest, AutoArrangeRemembersTheSpacingForTheNextTime) {
    ASSERT_TRUE(display().addToMultiSelection(window(1).id));
    ASSERT_TRUE(display().addToMultiSelection(window(3).id));
    EXPECT_EQ(editor.arrangeMemory.spacing, 0);
    // Window 1 ends at 800, so spacing 7 puts window 3 at 807 .. 1207.
    const CanvasUpdate arranged = editor.autoArrange(ArrangeDirection::Horizontal, 7);
    EXPECT_EQ(arranged.edit, EditResult::Applied);
    EXPECT_EQ(window(3).moduleRect, (Rect{807, 0, 1207, 300}));
    EXPECT_EQ(writes(), 1u);
    // A successful arrange stores its spacing for the next time.
    EXPECT_EQ(editor.arrangeMemory.spacing, 7);
    // Spacing 60 is refused with BadRequest. A refused request keeps the stored 7 and writes
    // nothing.
    EXPECT_EQ(editor.autoArrange(ArrangeDirection::Horizontal, 60).edit, EditResult::BadRequest);
    EXPECT_EQ(editor.arrangeMemory.spacing, 7);
    EXPECT_EQ(writes(), 1u);
}

TEST_F(CanvasEditorTest, ArrowKeysMoveTheSelectionByAPixelOrAGridCell) {
    struct Case {
        std::string name;
        std::function<LayoutItem&(CanvasEditorTest&)> item;
        bool snap;
        EditKey key;
        Point expectedShift;  // module pixels
    };
    const auto win = [](CanvasEditorTest& t) -> LayoutItem& { return t.window(1); };
    const auto lab = [](CanvasEditorTest& t) -> LayoutItem& { return t.label(3); };
    // Without the snap a label moves one canvas pixel, which is 2 module pixels at 0.5. A window
    // always moves at least a grid cell of 8. With the snap, any item moves by the grid cell.
    const std::vector<Case> cases = {
        {"a label by one canvas pixel", lab, false, EditKey::Right, {2, 0}},
        {"a label by a grid cell with the snap", lab, true, EditKey::Down, {0, 8}},
        {"a window by at least a grid cell", win, false, EditKey::Left, {-8, 0}},
        {"a window up", win, true, EditKey::Down, {0, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.switches.snapToGrid = c.snap;
        LayoutItem& item = c.item(*this);
        editor.click(item.id);
        // The cases move the same items in turn, so each compares with the rectangle it finds, not
        // the fixture geometry.
        const Rect from = item.moduleRect;
        const std::size_t writesBefore = writes();
        EXPECT_EQ(editor.keyPress(c.key, {}).edit, EditResult::Applied);
        EXPECT_EQ(item.moduleRect, (Rect{from.left + c.expectedShift.x, from.top + c.expectedShift.y,
                                         from.right + c.expectedShift.x, from.bottom + c.expectedShift.y}));
        EXPECT_EQ(writes(), writesBefore);  // the write-out comes with the key release
        editor.keyRelease();
        EXPECT_EQ(writes(), writesBefore + 1);
    }
    // Locked objects do not move.
    editor.switches.lockAllObjects = true;
    const Rect locked = label(3).moduleRect;
    editor.click(label(3).id);
    // With Lock All the key reports Unchanged and the label stays.
    EXPECT_EQ(editor.keyPress(EditKey::Right, {}).edit, EditResult::Unchanged);
    EXPECT_EQ(label(3).moduleRect, locked);
}

TEST_F(CanvasEditorTest, ArrowKeysScrollTheCanvasInOneToOneModeWithNothingSelected) {
    const ModuleLayoutImage before = image();
    // One-to-one mode shows the display at scale 1.0. With nothing selected, the arrow keys scroll
    // the view instead of moving items.
    editor.enterOneToOne(Rect{0, 0, 1000, 600});
    ASSERT_FALSE(display().selectedItem.valid());
    editor.session().origin = Point{15, 30};
    // Each key shifts the origin by 5. Left and Up raise it, but x stops at 20 and Up leaves y at
    // 30; Right and Down lower it, x to 15 and y to 20.
    editor.keyPress(EditKey::Left, {});
    EXPECT_EQ(editor.session().origin, (Point{20, 30}));
    editor.keyPress(EditKey::Left, {});  // not below 20 any more
    editor.keyPress(EditKey::Up, {});
    EXPECT_EQ(editor.session().origin, (Point{20, 30}));
    editor.keyPress(EditKey::Right, {});
    editor.keyPress(EditKey::Down, {});
    editor.keyPress(EditKey::Down, {});
    EXPECT_EQ(editor.session().origin, (Point{15, 20}));
    // Scrolling changes only the view, never the image.
    EXPECT_EQ(image(), before);
}

TEST_F(CanvasEditorTest, DeleteClosesTheSelectionButNotAFullScreenItem) {
    // A full-screen item refuses Delete: Unchanged, and the window stays shown.
    editor.click(window(0).id);
    window(0).fullScreen = true;
    EXPECT_EQ(editor.keyPress(EditKey::Delete, {}).edit, EditResult::Unchanged);
    EXPECT_TRUE(window(0).shown);
    window(0).fullScreen = false;

    // Closing window 0 switches it off and hides its short and long labels, tally lamp and status
    // tag. It also clears the selection and records one undo step.
    EXPECT_EQ(editor.keyPress(EditKey::Delete, {}).edit, EditResult::Applied);
    EXPECT_TRUE(image().windowSwitchedOff(0));
    EXPECT_FALSE(image().recordShown(li::shortLabel(0)));
    EXPECT_FALSE(image().recordShown(li::longLabel(0)));
    EXPECT_FALSE(image().recordShown(li::tallyLamp(0, 3)));
    EXPECT_FALSE(image().recordShown(li::statusTag(0, 4)));
    EXPECT_TRUE(image().recordShown(li::shortLabel(1)));  // window 1's label stays
    EXPECT_FALSE(display().selectedItem.valid());
    EXPECT_EQ(display().undo().size(), 1);
}

TEST_F(CanvasEditorTest, UndoAndRedoFromTheMenuWriteOut) {
    // An empty history shows the operator a message and writes nothing.
    EXPECT_EQ(editor.undo().edit, EditResult::NothingToUndo);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "No More Level !");
    EXPECT_EQ(writes(), 0u);

    gesture(Point{150, 120}, Point{160, 130});
    ASSERT_EQ(writes(), 1u);
    // Undo from the menu writes out at once, with the restored 0, 0, 400, 300.
    EXPECT_EQ(editor.undo().edit, EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{0, 0, 400, 300}));
    ASSERT_EQ(writes(), 2u);
    EXPECT_EQ(writer.calls[1].image.windowGeometry(0), (Geometry{0, 0, 400, 300}));
    EXPECT_EQ(editor.redo().edit, EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{20, 20, 420, 320}));
    EXPECT_EQ(writes(), 3u);
    // With nothing to redo there is no write.
    EXPECT_EQ(editor.redo().edit, EditResult::NothingToRedo);
    EXPECT_EQ(writes(), 3u);
}

TEST_F(CanvasEditorTest, UndoGivesBackEveryKindOfResizeExactly) {
    // Odd values such as 301 and 151 do not survive a halving and doubling, so an undo that went
    // through canvas pixels would show a difference.
    image().setRecordGeometry(li::kDigitalClockRecord, Geometry{301, 401, 151, 33});
    image().setRecordGeometry(li::longLabel(2), Geometry{200, 500, 300, 30});
    // A click on a window resets the stacking order, which is not part of the history.
    image().resetStackingOrder();
    rebuild();
    struct Case {
        std::string name;
        std::function<LayoutItem&(CanvasEditorTest&)> item;
        DragHandle handle;
        Point delta;
    };
    const std::vector<Case> cases = {
        {"window by its top-left corner",
         [](CanvasEditorTest& t) -> LayoutItem& { return t.window(2); },
         DragHandle::TopLeft,
         {37, 23}},
        {"window by its bottom-right corner",
         [](CanvasEditorTest& t) -> LayoutItem& { return t.window(1); },
         DragHandle::BottomRight,
         {-101, 57}},
        {"label by its right edge",
         [](CanvasEditorTest& t) -> LayoutItem& { return t.label(4); },
         DragHandle::RightMiddle,
         {61, 0}},
        {"meter bar by its bottom edge",
         [](CanvasEditorTest& t) -> LayoutItem& { return t.meter(40); },
         DragHandle::BottomMiddle,
         {0, 33}},
        {"digital clock by its left edge",
         [](CanvasEditorTest& t) -> LayoutItem& { return *t.module().digitalClockItem; },
         DragHandle::LeftMiddle,
         {-45, 0}},
        {"long label by its left edge",
         [](CanvasEditorTest& t) -> LayoutItem& { return *t.module().longLabelItems[2]; },
         DragHandle::LeftMiddle,
         {50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ModuleLayoutImage before = image();
        LayoutItem& item = c.item(*this);
        const Rect from = item.moduleRect;
        ASSERT_EQ(editor.dragItem(item.id, c.handle, c.delta).edit, EditResult::Applied);
        // Every case must change the size, so undo has a resize to give back and not only a move.
        EXPECT_NE((Size{item.moduleRect.width(), item.moduleRect.height()}),
                  (Size{from.width(), from.height()}));
        ASSERT_EQ(editor.undo().edit, EditResult::Applied);
        EXPECT_EQ(item.moduleRect, from);
        // The whole image must equal the snapshot, which is why the stacking order is reset up
        // front.
        EXPECT_EQ(image(), before);
    }
}

TEST_F(CanvasEditorTest, HandlesAScriptCannotHoldAreRefused) {
    const ModuleLayoutImage before = image();
    // A label dragged by its top-left corner is refused with BadRequest.
    EXPECT_EQ(editor.dragItem(label(0).id, DragHandle::TopLeft, Point{5, 5}).edit, EditResult::BadRequest);
    // An invalid id gives UnknownItem; neither call changes the image or writes.
    EXPECT_EQ(editor.dragItem(ItemId{}, DragHandle::Body, Point{5, 5}).edit, EditResult::UnknownItem);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(writes(), 0u);
}

TEST_F(CanvasEditorTest, TheSizeLimitSwitchOutlivesARebuild) {
    // Disabling the limit warns the operator once.
    editor.disableWindowSizeLimit();
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, " Warning!  Disable window size limit ,video Broken possibility!");
    rebuild();
    // After the rebuild the switch still holds: 400 + 1520 and 300 + 780 reach the full 1920 ×
    // 1080 display.
    ASSERT_EQ(editor.dragItem(window(0).id, DragHandle::BottomRight, Point{1520, 780}).edit,
              EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{0, 0, 1920, 1080}));
}

TEST_F(CanvasEditorTest, TheFitSetsTheOfflineFlagFromTheMainConnection) {
    // A connection query that returns false marks the display offline at the fit.
    CanvasEditor offline{displays,
                         CanvasEditorContext{&op, &writer, {}, {}, {}, [](int) { return false; }, {}, {}, {}}};
    offline.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0});
    EXPECT_TRUE(display().offline);
    // The next slot, returning true, lets the display count as online even though the connection
    // query still fails.
    CanvasEditor workingOffline{
        displays,
        CanvasEditorContext{&op, &writer, {}, {}, {}, [](int) { return false; }, [] { return true; }, {}, {}}};
    workingOffline.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0});
    EXPECT_FALSE(display().offline);
}

// StatusText builds "(x , y , width , height)" and then a description from the item, with two
// sources for the module's name and its address.
TEST(StatusTextTest, TheTextNamesTheItemAndItsModule) {
    ModuleTable modules;
    DisplayTable displays;
    modules.add(testing::makeModule(ModuleShape{}));
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    DisplayLayout& display = displays.at(0);
    ModuleRecord& m = modules.at(0);
    const StatusTextSources sources{[](const ModuleRecord&) { return std::string("QX-16"); },
                                    [](const ModuleRecord&) { return std::string("127.0.0.2"); }};
    struct Case {
        std::string name;
        const LayoutItem* item;
        std::string expected;
    };
    // Slots and indices appear one-based: window slot 2 is Source and Window No.3, and meter 17 is
    // Meter No.18 under Window No.2. With nothing selected, the text gives the whole display.
    const std::vector<Case> cases = {
        {"nothing selected", nullptr, "(0 , 0 , 1920 , 1080)"},
        {"a window", m.windowItems[2],
         "(800 , 0 , 400 , 300) - QX-16 Source No.3  (Window No.3)  - IP: 127.0.0.2"},
        {"a meter bar", m.meterItems[17], "(5 , 6 , 7 , 80) - QX-16  Meter No.18  (Window No.2)"},
        {"a status tag", m.windowItems[0]->tagItems[3],
         "(0 , 0 , 0 , 0) - QX-16[ Video WSS/AFD Format ]Status Tag"},
        {"a short label", m.shortLabelItems[1], "(10 , 20 , 100 , 20) - QX-16 Label (16) "},
        {"a long label", m.longLabelItems[1], "(0 , 0 , 0 , 0) - QX-16 Label (32) "},
        {"a logo", m.logoItem, "(0 , 0 , 0 , 0) - QX-16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StatusText(display, c.item, sources), c.expected);
    }
    // With an explicit rectangle, its corners 8, 16 .. 108, 66 are shown as a position and a 100 ×
    // 50 size instead of the item's own.
    EXPECT_EQ(StatusText(display, m.windowItems[0], Rect{8, 16, 108, 66}, sources).substr(0, 20),
              "(8 , 16 , 100 , 50) ");
    EXPECT_EQ(kNoneSelectText, "NONE Select");
}

}  // namespace
}  // namespace tessaly
