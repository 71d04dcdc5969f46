/*
 * Builds the item list of a display from its modules' layout images and checks the result. Each
 * test adds modules of given shapes and forms displays with every slot connected. It then calls
 * BuildDisplayItems on the first display, which returns how many objects found no room. Items are
 * reached both through the pointers the module records keep and through the display's list. The
 * checks cover visibility, record offsets, list order, window numbering, the capacity limit, and
 * geometry read from the image, including after a later image change and a scale.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::addModules;
using testing::chainOf;
using testing::ModuleShape;

// Reports every slot as connected, so no module is left out when displays are formed.
const SlotConnected kAllConnected = [](int) { return true; };

// Objects of a module with four windows: 4 windows, 16 lamps, 20 tags, 16 labels, 2 clocks,
// 64 meter bars, 1 logo (and the temperature readout on the main module).
constexpr int kObjectsPerFullModule = 4 + 16 + 20 + 16 + 2 + 64 + 1;

int countKind(const DisplayLayout& d, ItemKind kind) {
    int n = 0;
    for (int i = 0; i < d.itemCount(); ++i) n += d.item(i).kind == kind ? 1 : 0;
    return n;
}

// Compares addresses rather than contents and gives -1 for an item not in the list, so a result of
// 0 or more proves the very pointer the module keeps is listed.
int indexOf(const DisplayLayout& d, const LayoutItem* item) {
    for (int i = 0; i < d.itemCount(); ++i)
        if (&d.item(i) == item) return i;
    return -1;
}

class BuildItemsTest : public ::testing::Test {
protected:
    // Items are not built here, so each test calls BuildDisplayItems itself, some after changing
    // an image first.
    void build(const std::vector<ModuleShape>& shapes) {
        addModules(modules, shapes);
        FormDisplays(modules, displays, kAllConnected, false);
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module(int i) { return modules.at(i); }

    ModuleTable modules;
    DisplayTable displays;
};

TEST_F(BuildItemsTest, EveryObjectGetsAnItemAndHiddenOnesStayInTheList) {
    build({ModuleShape{}});
    ModuleLayoutImage& img = module(0).image;
    img.setRecordShown(li::longLabel(3), false);
    img.setRecordShown(li::kLogoRecord, false);
    img.setRecordShown(li::tallyLamp(1, 2), false);
    img.setMeterEntry(9, MeterEntry{0, 5, 6, 7, 80});  // not in use
    img.setWindowSwitchedOff(2, true);

    EXPECT_EQ(BuildDisplayItems(display()), 0);
    const DisplayLayout& d = display();
    // One module of four windows makes 123 items, plus one for the main module's temperature
    // readout: 124, with the hidden ones counted.
    EXPECT_EQ(d.itemCount(), kObjectsPerFullModule + 1);
    EXPECT_EQ(countKind(d, ItemKind::Temperature), 1);

    const ModuleRecord& m = module(0);
    EXPECT_FALSE(m.longLabelItems[3]->shown);
    EXPECT_TRUE(m.longLabelItems[2]->shown);
    EXPECT_FALSE(m.logoItem->shown);
    EXPECT_FALSE(m.windowItems[1]->lampItems[2]->shown);
    EXPECT_TRUE(m.windowItems[1]->lampItems[1]->shown);
    EXPECT_FALSE(m.meterItems[9]->shown);
    EXPECT_TRUE(m.meterItems[8]->shown);
    EXPECT_FALSE(m.windowItems[2]->shown);
    EXPECT_TRUE(m.windowItems[3]->shown);
    // Hidden items are still listed, so they can be shown again.
    EXPECT_GE(indexOf(d, m.longLabelItems[3]), 0);
    EXPECT_GE(indexOf(d, m.meterItems[9]), 0);
    EXPECT_GE(indexOf(d, m.windowItems[2]), 0);
}

TEST_F(BuildItemsTest, ItemsReferToTheirRecordsByOffset) {
    build({ModuleShape{}});
    BuildDisplayItems(display());
    const ModuleRecord& m = module(0);

    const LayoutItem* window = m.windowItems[1];
    EXPECT_EQ(window->kind, ItemKind::Window);
    EXPECT_EQ(window->module, &m);
    EXPECT_EQ(window->inputIndex, 1);
    EXPECT_EQ(window->recordOffset, li::windowBlock(1));
    EXPECT_EQ(window->geometryOffset, li::windowGeometry(1));

    const LayoutItem* lamp = window->lampItems[3];
    EXPECT_EQ(lamp->kind, ItemKind::Indicator);
    EXPECT_TRUE(lamp->isLamp);
    EXPECT_TRUE(lamp->noHandles);
    EXPECT_EQ(lamp->geometryOffset, li::tallyLamp(1, 3) + li::kRecordGeometry);
    EXPECT_EQ(lamp->parentWindow, window);

    const LayoutItem* tag = window->tagItems[4];
    EXPECT_FALSE(tag->isLamp);
    EXPECT_EQ(tag->tagIndex, 5);
    EXPECT_EQ(tag->recordOffset, li::statusTag(1, 4));

    EXPECT_EQ(window->shortLabel, m.shortLabelItems[1]);
    EXPECT_EQ(window->longLabel, m.longLabelItems[1]);
    EXPECT_EQ(m.shortLabelItems[1]->labelTextOffset, li::shortLabel(1) + li::kRecordText);
    EXPECT_EQ(m.shortLabelItems[5]->parentWindow, nullptr);  // labels 4..7 are free labels

    const LayoutItem* meter = m.meterItems[17];
    EXPECT_EQ(meter->kind, ItemKind::AudioMeter);
    EXPECT_EQ(meter->meterBar, 17);
    EXPECT_EQ(meter->recordOffset, li::meterEntry(17));
    EXPECT_EQ(meter->meterStyleOffset, li::meterStyle(17));
    // Meter bars go sixteen to a window, so bar 17 falls to window 1 (17 / 16); a bar has no
    // geometry offset, because its place comes from its meter entry.
    EXPECT_EQ(meter->parentWindow, m.windowItems[1]);
    EXPECT_FALSE(meter->geometryOffset.has_value());
}

TEST_F(BuildItemsTest, ListRunsOverlaysThenWindowsThenLogos) {
    build({ModuleShape{}, ModuleShape{}});
    BuildDisplayItems(display());
    const DisplayLayout& d = display();
    const int firstWindow = indexOf(d, module(0).windowItems[0]);
    for (int i = 0; i < d.itemCount(); ++i) {
        const ItemKind k = d.item(i).kind;
        if (i < firstWindow) {
            EXPECT_NE(k, ItemKind::Window);
            EXPECT_NE(k, ItemKind::Logo);
        }
    }
    // Windows of all modules sit side by side: module 0 holds firstWindow to firstWindow + 3, so
    // module 1's last window is seven places on. The two logos close the list in module order.
    EXPECT_EQ(indexOf(d, module(1).windowItems[3]), firstWindow + 7);
    EXPECT_EQ(indexOf(d, module(0).logoItem), d.itemCount() - 2);
    EXPECT_EQ(indexOf(d, module(1).logoItem), d.itemCount() - 1);
    // The first module's overlays come before the second's.
    EXPECT_LT(indexOf(d, module(0).meterItems[63]), indexOf(d, module(1).windowItems[0]->lampItems[0]));
    // Only the main module has a temperature readout.
    EXPECT_NE(module(0).temperatureItem, nullptr);
    EXPECT_EQ(module(1).temperatureItem, nullptr);
}

TEST_F(BuildItemsTest, WindowsAreNumberedAcrossTheDisplayInChainOrder) {
    build({ModuleShape{4}, ModuleShape{2}, ModuleShape{3}});
    module(1).image.setWindowSwitchedOff(0, true);  // switched off, yet an existing window
    BuildDisplayItems(display());

    std::vector<int> numbers;
    for (int mi = 0; mi < 3; ++mi) {
        for (const LayoutItem* w : module(mi).windowItems) {
            if (w == nullptr) break;
            numbers.push_back(w->windowNumber);
        }
    }
    // Numbers run on across modules in chain order: 4 + 2 + 3 windows give 0 to 8, and module 1's
    // windows are 4 and 5.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(module(1).windowItems[2], nullptr);  // slots past the window count stay empty
    EXPECT_EQ(display().windowCount, 9);
    ASSERT_EQ(display().windowStatusTags.size(), 9u);
    // Status tags are kept by display window number, so entry 5 is module 1's second window.
    EXPECT_EQ(display().windowStatusTags[5][0], module(1).windowItems[1]->tagItems[0]);
    EXPECT_EQ(countKind(display(), ItemKind::Window), 9);
    // A module with fewer windows has no lamps or tags for the missing ones.
    EXPECT_EQ(countKind(display(), ItemKind::Indicator), 9 * 9);
    // Bar 40 belongs to window 2 (40 / 16), which module 1, having two windows, lacks.
    EXPECT_EQ(module(1).meterItems[40]->parentWindow, nullptr);  // bars of window 2, which is absent
}

TEST_F(BuildItemsTest, WindowCountOutsideZeroToFourIsHeldToIt) {
    build({ModuleShape{4}, ModuleShape{4}});
    module(0).windowCount = 9;
    module(1).windowCount = -1;
    BuildDisplayItems(display());
    // 9 is held to 4 and -1 to 0, so the display counts 4 windows, and slot 4 of the first module
    // is never filled.
    EXPECT_EQ(display().windowCount, 4);
    EXPECT_EQ(module(0).windowItems[4], nullptr);
}

TEST_F(BuildItemsTest, ItemListStopsAtItsCapacityAndDropsTheLeastImportantObjects) {
    build(chainOf(11));  // 11 × 123 + 1 objects exceed the 1300 items
    const int dropped = BuildDisplayItems(display());
    const DisplayLayout& d = display();
    EXPECT_EQ(d.itemCount(), DisplayLayout::kMaxItems);
    EXPECT_EQ(dropped, 11 * kObjectsPerFullModule + 1 - DisplayLayout::kMaxItems);
    // Dropping goes by kind, not by module: all 44 windows and 88 short labels of the 11 modules
    // stay and every logo goes. Of the meter bars, the last module's are lost while the first's
    // remain.
    EXPECT_EQ(countKind(d, ItemKind::Window), 44);
    EXPECT_EQ(countKind(d, ItemKind::ShortLabel), 88);
    EXPECT_EQ(countKind(d, ItemKind::Logo), 0);
    EXPECT_EQ(module(10).logoItem, nullptr);
    EXPECT_EQ(module(10).meterItems[63], nullptr);
    EXPECT_NE(module(0).meterItems[63], nullptr);
    EXPECT_EQ(d.windowCount, 44);
}

TEST_F(BuildItemsTest, GeometryComesFromTheImage) {
    build({ModuleShape{}});
    ModuleLayoutImage& img = module(0).image;
    img.setWindowGeometry(0, Geometry{100, 50, 640, 360});
    img.setWindowSwitchedOff(0, true);
    img.setMeterEntry(3, MeterEntry{1, 30, 40, 8, 200});
    img.setRecordGeometry(li::kAnalogClockRecord, Geometry{1500, 800, 200, 200});
    img.setRecordGeometry(li::kLogoRecord, Geometry{1900, 1070, 100, 100});  // past the corner
    BuildDisplayItems(display());

    const ModuleRecord& m = module(0);
    // Geometry is left, top, width, height, and Rect is left, top, right, bottom: 100 + 640 gives
    // 740 and 50 + 360 gives 410.
    EXPECT_EQ(m.windowItems[0]->moduleRect, (Rect{100, 50, 740, 410}));  // without the switched-off bit
    // The meter entry's last four fields give the place: 30 + 8 = 38 and 40 + 200 = 240.
    EXPECT_EQ(m.meterItems[3]->moduleRect, (Rect{30, 40, 38, 240}));
    EXPECT_EQ(m.analogClockItem->moduleRect, (Rect{1500, 800, 1700, 1000}));
    EXPECT_EQ(m.analogClockItem->canvasRect, (Rect{1500, 800, 1700, 1000}));  // scale 1.0
    // Items are bound to the display's canvas.
    EXPECT_EQ(m.logoItem->moduleRect, (Rect{1900, 1070, 2000, 1170}));
    // The module rect keeps 2000 by 1170, while the canvas rect is clamped to column 1919 and row
    // 1079.
    EXPECT_EQ(m.logoItem->canvasRect, (Rect{1900, 1070, 1919, 1079}));
}

TEST_F(BuildItemsTest, RecomputeGeometryTakesTheImageAsItStandsNow) {
    build({ModuleShape{}, ModuleShape{}});
    BuildDisplayItems(display());
    ASSERT_TRUE(SetScale(display(), 0.5f));
    module(1).image.setWindowGeometry(0, Geometry{200, 100, 800, 600});
    module(0).image.setWindowGeometry(0, Geometry{0, 0, 10, 10});

    // Only the module passed is recomputed, from its image as it is now and at the new scale: 200
    // + 800 = 1000 and 100 + 600 = 700 give the module rect, which is halved into the canvas rect.
    RecomputeObjectGeometry(display(), module(1));
    EXPECT_EQ(module(1).windowItems[0]->moduleRect, (Rect{200, 100, 1000, 700}));
    EXPECT_EQ(module(1).windowItems[0]->canvasRect, (Rect{100, 50, 500, 350}));
    EXPECT_EQ(module(0).windowItems[0]->moduleRect, (Rect{0, 0, 400, 300}));  // other modules untouched
}

}  // namespace
}  // namespace tessaly
