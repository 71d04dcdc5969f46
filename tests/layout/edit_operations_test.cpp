/*
 * Tests the edit operations on a formed display: moving, resizing, and showing or hiding layout
 * items, plus undoing and redoing those steps. A fixture gives two modules hand-set geometry in
 * their layout images, builds the model and sets the display to scale 0.5. Helpers snapshot every
 * module image and list the bytes that differ from a snapshot. The tests check that an edit writes
 * only the edited item's geometry bytes and that canvas rectangles track module rectangles at any
 * scale. They also check that rejected or no-op requests leave images and history untouched, and
 * that rebuilding items or forming again clears the history.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "layout/edit_operations.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

// Where an item's geometry lies in its image: [first, last) byte offsets.
std::pair<std::size_t, std::size_t> geometryBytes(const LayoutItem& item) {
    // An audio meter's geometry lies inside its meter entry, from the kMeterX field to byte 16 of
    // the entry. Every other item keeps four 16-bit values (left, top, width, height) at its
    // geometry offset, which makes 8 bytes.
    if (item.kind == ItemKind::AudioMeter)
        return {li::meterEntry(item.meterBar) + li::kMeterX, li::meterEntry(item.meterBar) + 16};
    return {*item.geometryOffset, *item.geometryOffset + 8};
}

// One differing byte: the module's index in the table and the byte's offset in that module's
// image.
struct ByteDiff {
    int module;
    std::size_t offset;
};

// A display of two modules at scale 0.5, with an odd-sized window, a switched-off window and a
// label that lies past the display's right edge as a module may hold it.
class EditOperationsTest : public ::testing::Test {
  protected:
    // Window 0 at 101,51 with size 333 × 201 gives the module rect 101,51,434,252. The short label
    // starts at x 1900 with width 300, so it ends at 2200, past the 1920 edge. Scale 0.5 is set
    // after building, so every test starts with canvas rects at half the module rects.
    void SetUp() override {
        testing::addModules(modules, {ModuleShape{}, ModuleShape{}});
        ModuleLayoutImage& img = modules.at(0).image;
        img.setWindowGeometry(0, Geometry{101, 51, 333, 201});
        img.setWindowGeometry(1, Geometry{501, 301, 641, 361});
        img.setWindowSwitchedOff(1, true);
        img.setRecordGeometry(li::shortLabel(5), Geometry{1900, 700, 300, 21});
        img.setMeterEntry(3, MeterEntry{1, 31, 41, 7, 201});
        img.setRecordGeometry(li::kAnalogClockRecord, Geometry{1501, 801, 199, 199});
        img.setRecordGeometry(li::tallyLamp(0, 2), Geometry{111, 61, 25, 13});
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        ASSERT_TRUE(SetScale(display(), 0.5f));
    }

    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module(int k = 0) { return modules.at(k); }
    // Dereferences the window item pointer of the given slot in module k, so that slot must have
    // an item.
    LayoutItem& window(int slot, int k = 0) { return *module(k).windowItems[static_cast<std::size_t>(slot)]; }
    std::vector<ModuleLayoutImage> images() const {
        std::vector<ModuleLayoutImage> all;
        for (int k = 0; k < modules.count(); ++k) all.push_back(modules.at(k).image);
        return all;
    }
    // Compares each module's image with the snapshot byte by byte over the snapshot's length,
    // which assumes images keep their size.
    std::vector<ByteDiff> diff(const std::vector<ModuleLayoutImage>& before) const {
        std::vector<ByteDiff> out;
        for (int k = 0; k < modules.count(); ++k) {
            const auto& a = before[static_cast<std::size_t>(k)].bytes;
            const auto& b = modules.at(k).image.bytes;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i]) out.push_back(ByteDiff{k, i});
        }
        return out;
    }

    ModuleTable modules;
    DisplayTable displays;
};

// Each case moves one item and checks that only bytes within that item's geometry range, in its
// owning module, changed. It then checks that undo restores the snapshot exactly and redo restores
// the moved bytes. The final undo returns the images to the start, so every case begins from the
// same state.
TEST_F(EditOperationsTest, MoveAtHalfScaleChangesOnlyItsOwnBytesAndUndoRedoAreExact) {
    struct Case {
        std::string name;
        LayoutItem* item;
        Point delta;  // module pixels
    };
    ModuleRecord& m = module();
    const std::vector<Case> cases = {
        {"window of odd size", &window(0), Point{37, -11}},
        {"switched-off window", &window(1), Point{-3, 5}},
        {"label", m.shortLabelItems[2], Point{1, 1}},
        {"meter bar", m.meterItems[3], Point{9, 17}},
        {"analog clock", m.analogClockItem, Point{-101, -1}},
        {"tally lamp", window(0).lampItems[2], Point{3, 3}},
        {"window of the second module", &window(2, 1), Point{5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ModuleLayoutImage> original = images();
        const Rect from = c.item->moduleRect;
        const bool shown = c.item->shown;

        ASSERT_EQ(MoveItem(display(), c.item->id, c.delta), EditResult::Applied);
        EXPECT_EQ(c.item->moduleRect, (Rect{from.left + c.delta.x, from.top + c.delta.y,
                                            from.right + c.delta.x, from.bottom + c.delta.y}));
        EXPECT_EQ(c.item->shown, shown);
        // The owner is found by module pointer; the second module's window is the only case
        // outside module 0.
        const int owner = c.item->module == &m ? 0 : 1;
        const auto [first, last] = geometryBytes(*c.item);
        const std::vector<ByteDiff> changed = diff(original);
        EXPECT_FALSE(changed.empty());
        for (const ByteDiff& d : changed) {
            EXPECT_EQ(d.module, owner);
            EXPECT_TRUE(d.offset >= first && d.offset < last) << "byte " << d.offset << " changed";
        }
        const std::vector<ModuleLayoutImage> moved = images();

        ASSERT_EQ(Undo(display()), EditResult::Applied);
        EXPECT_TRUE(diff(original).empty());
        EXPECT_EQ(c.item->moduleRect, from);
        ASSERT_EQ(Redo(display()), EditResult::Applied);
        EXPECT_TRUE(diff(moved).empty());
        ASSERT_EQ(Undo(display()), EditResult::Applied);
    }
    // Moving the switched-off window left its switched-off flag set.
    EXPECT_TRUE(module().image.windowSwitchedOff(1));
}

// Canvas values are module values times 0.5 with the fraction dropped: 435 gives 217 and 253 gives
// 126.
TEST_F(EditOperationsTest, CanvasRectanglesFollowTheModuleRectangleAtEveryScale) {
    ASSERT_EQ(MoveItem(display(), window(0).id, Point{1, 1}), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{102, 52, 435, 253}));
    EXPECT_EQ(window(0).canvasRect, (Rect{51, 26, 217, 126}));

    // History is in module pixels: a step taken at one scale undoes exactly at another.
    ASSERT_TRUE(SetScale(display(), 1.0f));
    // Undo at scale 1 restores the module rect exactly, and the canvas rect then equals it.
    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect, (Rect{101, 51, 434, 252}));
    EXPECT_EQ(window(0).canvasRect, (Rect{101, 51, 434, 252}));
    EXPECT_EQ(module().image.windowGeometry(0), (Geometry{101, 51, 333, 201}));
}

// BuildDisplayItems replaces the display's items, so the history that refers to them is cleared
// and old ids become unknown. The image keeps the 10-pixel move, which is why the rebuilt window
// starts at 111,61.
TEST_F(EditOperationsTest, RebuildBetweenAnEditAndItsUndoLeavesNothingToUndo) {
    const ItemId moved = window(0).id;
    ASSERT_EQ(MoveItem(display(), moved, Point{10, 10}), EditResult::Applied);
    ASSERT_EQ(display().undo().size(), 1);

    BuildDisplayItems(display());  // frees every item the step was taken on
    EXPECT_TRUE(display().undo().empty());
    EXPECT_EQ(display().find(moved), nullptr);
    const std::vector<ModuleLayoutImage> rebuilt = images();
    EXPECT_EQ(Undo(display()), EditResult::NothingToUndo);
    EXPECT_EQ(Redo(display()), EditResult::NothingToRedo);
    EXPECT_EQ(MoveItem(display(), moved, Point{1, 1}), EditResult::UnknownItem);
    EXPECT_TRUE(diff(rebuilt).empty());
    EXPECT_EQ(window(0).moduleRect, (Rect{111, 61, 444, 262}));  // the rebuild took the edited image

    // Forming the displays again replaces the display and its history; old ids find nothing.
    const ItemId before = window(0).id;
    ASSERT_EQ(MoveItem(display(), before, Point{1, 0}), EditResult::Applied);
    // BuildModel forms a new display, dropping the step just taken along with every id issued
    // before.
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    EXPECT_TRUE(display().undo().empty());
    EXPECT_EQ(display().find(before), nullptr);
    EXPECT_EQ(Undo(display()), EditResult::NothingToUndo);
}

// MoveItems, SetItemRects and SetItemsShown each answer a rejected request the same way. Valid ids
// come before the bad one, so the checks show that nothing is written for them either and no step
// is pushed.
TEST_F(EditOperationsTest, RequestsThatCannotApplyChangeNothing) {
    auto bare = std::make_unique<LayoutItem>();  // no module, no geometry in an image
    const ItemId noGeometry = display().appendItem(std::move(bare))->id;
    const ItemId w0 = window(0).id;
    const ItemId w2 = window(2).id;
    // An id far past w0's, expected to match no item.
    const ItemId stale{w0.value + 100000};

    struct Case {
        std::string name;
        std::vector<ItemId> ids;
        EditResult expected;
    };
    const std::vector<Case> cases = {
        {"nothing named", {}, EditResult::BadRequest},
        {"an item named twice", {w0, w2, w0}, EditResult::BadRequest},
        {"no id", {w0, ItemId{}}, EditResult::UnknownItem},
        {"an id no item has", {w2, stale}, EditResult::UnknownItem},
        {"an item without image geometry", {w0, noGeometry}, EditResult::NotEditable},
    };
    const std::vector<ModuleLayoutImage> original = images();
    const Rect w0Rect = window(0).moduleRect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MoveItems(display(), c.ids, Point{10, 10}), c.expected);
        std::vector<ItemRect> requests;
        for (ItemId id : c.ids) requests.push_back(ItemRect{id, Rect{0, 0, 100, 100}});
        EXPECT_EQ(SetItemRects(display(), requests), c.expected);
        EXPECT_EQ(SetItemsShown(display(), c.ids, false), c.expected);
        EXPECT_TRUE(diff(original).empty());
        EXPECT_EQ(window(0).moduleRect, w0Rect);
        EXPECT_TRUE(display().undo().empty());
    }
}

// A zero move, the same rect and an unchanged shown flag all report Unchanged and push nothing. A
// move that clamping cancels does the same, so the one step counted is the SetItemRect to the top
// edge.
TEST_F(EditOperationsTest, RequestsThatChangeNothingPushNoStep) {
    EXPECT_EQ(MoveItem(display(), window(0).id, Point{0, 0}), EditResult::Unchanged);
    EXPECT_EQ(SetItemRect(display(), window(0).id, window(0).moduleRect), EditResult::Unchanged);
    EXPECT_EQ(SetItemsShown(display(), std::vector<ItemId>{window(0).id}, true), EditResult::Unchanged);
    // Already at the top edge: a move further up stays where it is.
    ASSERT_EQ(SetItemRect(display(), window(0).id, Rect{101, 0, 434, 201}), EditResult::Applied);
    EXPECT_EQ(MoveItem(display(), window(0).id, Point{0, -50}), EditResult::Unchanged);
    EXPECT_EQ(display().undo().size(), 1);
}

// The group moves by one shared offset, cut so that the right-most member ends at 1920. Window 2
// ends at 1200, so dx is 720, while the vertical 3 applies in full. The move is a single undo step
// holding one entry per item.
TEST_F(EditOperationsTest, GroupMoveKeepsTheArrangementInsideTheDisplay) {
    const std::vector<ItemId> group = {window(0).id, window(2).id, module().shortLabelItems[2]->id};
    std::vector<Rect> before;
    for (ItemId id : group) before.push_back(display().find(id)->moduleRect);
    const Rect w2 = window(2).moduleRect;  // the right-most member: 800..1200

    // Far to the right: the group stops with its right-most member at the display's edge.
    ASSERT_EQ(MoveItems(display(), group, Point{5000, 3}), EditResult::Applied);
    const int dx = 1920 - w2.right;
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Rect& b = before[i];
        EXPECT_EQ(display().find(group[i])->moduleRect,
                  (Rect{b.left + dx, b.top + 3, b.right + dx, b.bottom + 3}));
    }
    ASSERT_EQ(display().undo().size(), 1);
    EXPECT_EQ(display().undo().at(0).count(), 3);

    ASSERT_EQ(Undo(display()), EditResult::Applied);
    for (std::size_t i = 0; i < group.size(); ++i) EXPECT_EQ(display().find(group[i])->moduleRect, before[i]);
}

// Only edges that differ from the current rect move, each kept within 0 to 1920 and 0 to 1080. A
// top edge pushed below the bottom stops 64 pixels above it. A request of the same size is a move,
// clamped as a whole: 1700 to 2033 shifts left by 113 to land at 1587 to 1920. The image receives
// the result's left, top, width and height.
TEST_F(EditOperationsTest, ResizeMovesOnlyTheEdgesThatDiffer) {
    const ItemId id = window(0).id;  // 101, 51, 434, 252
    // Exempting the window from the size cap isolates the edge clamping checked here.
    window(0).sizeLimitExempt = true;  // the 1280 × 720 cap has its own table (NormalizeItemTest)
    struct Case {
        std::string name;
        Rect request;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"right edge", {101, 51, 600, 252}, {101, 51, 600, 252}},
        {"right edge past the display", {101, 51, 2500, 252}, {101, 51, 1920, 252}},
        {"left edge past the display", {-70, 51, 434, 252}, {0, 51, 434, 252}},
        {"top edge past the bottom one: stops the minimum window height above it",
         {101, 400, 434, 252},
         {101, 252 - 64, 434, 252}},
        {"bottom edge to the display's edge", {101, 51, 434, 1080}, {101, 51, 434, 1080}},
        {"one rectangle of the same size: a move", {1700, 51, 2033, 252}, {1587, 51, 1920, 252}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(SetItemRect(display(), id, c.request), EditResult::Applied);
        EXPECT_EQ(window(0).moduleRect, c.expected);
        const Rect& e = c.expected;
        EXPECT_EQ(module().image.windowGeometry(0),
                  (Geometry{static_cast<std::uint16_t>(e.left), static_cast<std::uint16_t>(e.top),
                            static_cast<std::uint16_t>(e.width()), static_cast<std::uint16_t>(e.height())}));
        ASSERT_EQ(Undo(display()), EditResult::Applied);
        EXPECT_EQ(window(0).moduleRect, (Rect{101, 51, 434, 252}));
    }
}

// Three moves of 10 put the window at 131. Undo clears the selection, the multi-selection and the
// grouped mark. After three undos nothing is left to undo, and kNoMoreLevelText holds the message
// for that case. Two redos reach 121.
TEST_F(EditOperationsTest, UndoAndRedoWalkTheHistoryFiftyStepsDeep) {
    const ItemId id = window(0).id;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(MoveItem(display(), id, Point{10, 0}), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect.left, 131);

    display().selectedItem = id;
    ASSERT_TRUE(display().addToMultiSelection(id));
    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_FALSE(display().selectedItem.valid());  // undo clears the selection
    EXPECT_TRUE(display().multiSelection().empty());
    EXPECT_FALSE(window(0).grouped);
    ASSERT_EQ(Undo(display()), EditResult::Applied);
    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect.left, 101);
    EXPECT_EQ(Undo(display()), EditResult::NothingToUndo);
    EXPECT_EQ(kNoMoreLevelText, "No More Level !");

    ASSERT_EQ(Redo(display()), EditResult::Applied);
    ASSERT_EQ(Redo(display()), EditResult::Applied);
    EXPECT_EQ(window(0).moduleRect.left, 121);
    // A new step forgets what was undone.
    ASSERT_EQ(MoveItem(display(), id, Point{0, 5}), EditResult::Applied);
    EXPECT_EQ(Redo(display()), EditResult::NothingToRedo);
    EXPECT_EQ(window(0).moduleRect, (Rect{121, 56, 454, 257}));

    // Fifty levels: the 51st step loses the oldest, so undo stops one step short of the start.
    while (Undo(display()) == EditResult::Applied) {
    }
    // With the history emptied, 51 moves overflow the stack. Undoing everything that remains
    // therefore stops at start.left + 1, the position after the first move, which the stack no
    // longer holds.
    const Rect start = window(0).moduleRect;
    for (int i = 0; i < 51; ++i) ASSERT_EQ(MoveItem(display(), id, Point{1, 0}), EditResult::Applied);
    int undone = 0;
    while (Undo(display()) == EditResult::Applied) ++undone;
    EXPECT_EQ(undone, UndoStack::kLevels);
    EXPECT_EQ(window(0).moduleRect.left, start.left + 1);
}

// Hiding sets the window's switched-off flag, clears the long label's shown flag and zeroes the
// first field of meter entry 3, leaving every position as it was. The three changes form one undo
// step. Showing again after redo writes back the original bytes.
TEST_F(EditOperationsTest, ShowingAndHidingWriteTheShownFlagsOnly) {
    ModuleRecord& m = module();
    const std::vector<ItemId> items = {window(0).id, m.longLabelItems[1]->id, m.meterItems[3]->id};
    const std::vector<ModuleLayoutImage> original = images();

    ASSERT_EQ(SetItemsShown(display(), items, false), EditResult::Applied);
    EXPECT_TRUE(m.image.windowSwitchedOff(0));
    EXPECT_EQ(m.image.windowPosition(0), (Geometry{101, 51, 333, 201}));
    EXPECT_FALSE(m.image.recordShown(li::longLabel(1)));
    EXPECT_EQ(m.image.meterEntry(3), (MeterEntry{0, 31, 41, 7, 201}));
    for (ItemId id : items) EXPECT_FALSE(display().find(id)->shown);
    EXPECT_EQ(display().undo().at(0).count(), 3);

    ASSERT_EQ(Undo(display()), EditResult::Applied);
    EXPECT_TRUE(diff(original).empty());
    for (ItemId id : items) EXPECT_TRUE(display().find(id)->shown);

    ASSERT_EQ(Redo(display()), EditResult::Applied);
    EXPECT_TRUE(m.image.windowSwitchedOff(0));
    ASSERT_EQ(SetItemsShown(display(), items, true), EditResult::Applied);
    EXPECT_TRUE(diff(original).empty());
}

}  // namespace
}  // namespace tessaly
