// The canvas painter on the offscreen platform: the colours and marks of the picture at the
// pixels where they must be, the window and label contents that come from the image, the
// clock preview's measured size, and a repaint of the moving layer that draws what a full
// repaint draws.

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/canvas_metrics.h"
#include "gfx/canvas_painter.h"
#include "gfx/qt_text_renderer.h"
#include "layout/canvas_fit.h"
#include "layout/hit_test.h"
#include "layout/layout_model.h"
#include "layout/module_record.h"
#include "theme/eod_file.h"
#include "theme/skin_parts.h"
#include "theme/vtf_font.h"

#include "support/canvas_module.h"

namespace tessaly {
namespace {

namespace li = layout_image;
namespace cc = canvas_colour;

// Monday, 1 January 2024, 12:00 UTC.
class MondayClock : public Clock {
  public:
    // Returns the same instant on every call, so whatever the preview measures or paints with this
    // clock does not depend on when the test runs.
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'704'110'400));
    }
};

// One module with two windows, a label and a meter bar; fitted into a 1000 × 600 client area:
// scale 0.5, grid 4, the display's top-left corner at client (20, 30). Canvas rectangles
// (client = canvas + origin):
//   window input 0: module 100,100 800x600  -> canvas 50,50 .. 450,350
//   window input 1: module 1000,100 800x600 -> canvas 500,50 .. 900,350
//   short label 0:  module 200,800 400x80   -> canvas 100,400 .. 300,440
//   meter bar 0:    module 1840,760 20x200  -> canvas 920,380 .. 930,480
class CanvasPicture : public ::testing::Test {
  protected:
    // Every client coordinate in these tests is canvas + kOrigin, hence the "20 +" and "30 +" in
    // front of each canvas position below.
    static constexpr Point kOrigin{20, 30};

    // The module is added first and the pointer taken before rebuild, because rebuild builds the
    // display items from the module table.
    void SetUp() override {
        modules.add(testing::CanvasTestModule());
        module = &modules.at(0);
        rebuild();
    }

    // Builds the items from the image again and fits the display as the canvas does.
    void rebuild() {
        // The predicate accepts every index it is given. Tests that change the module image call
        // rebuild again so that the items and their rectangles come from the changed records.
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        display = &displays.at(0);
        // The fit is asked for the full 1000 × 600 client area. The asserts fail fatally if the
        // scale or origin differ from the ones every expected pixel position in this file is
        // worked out from: module 100 becomes canvas 50 at scale 0.5, then client 70 after the
        // origin.
        const CanvasFit f =
            FitDisplayToCanvas(*display, session, CanvasArea{Rect{0, 0, 1000, 600}, 0}, false);
        ASSERT_EQ(f.scale, 0.5f);
        ASSERT_EQ(session.origin, kOrigin);
        // The painter's surface matches the client area, so pixel queries reach every client
        // position used below.
        painter.setSize(Size{1000, 600});
    }

    // Returns the first item of that kind in list order; for windows the input index must match as
    // well, while other kinds ignore `input`. A missing item throws, which ends the test with an
    // error instead of reading a bad reference.
    LayoutItem& item(ItemKind kind, int input = 0) {
        for (int i = 0; i < display->itemCount(); ++i) {
            LayoutItem& it = display->item(i);
            if (it.kind == kind && (kind != ItemKind::Window || it.inputIndex == input)) return it;
        }
        throw std::logic_error("no such item");
    }

    // Each selection change goes through refreshHandles before painting, so that the handles drawn
    // follow the item just selected.
    void select(const LayoutItem& it) {
        display->selectedItem = it.id;
        session.refreshHandles(*display);
    }

    // The pixel comes back as 0xRRGGBB, as the comparisons with literals such as 0xFF0000 for red
    // show.
    std::uint32_t at(int x, int y) const { return painter.pixelAt(Point{x, y}); }
    // `drop` stays empty unless a test sets it, so the other tests paint no drop box.
    void paint() { painter.paintAll(display, session, drop); }

    // Client pixels of `colour` inside `r` (client rectangle).
    int count(std::uint32_t colour, const Rect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += at(x, y) == colour;
        return n;
    }

    ModuleTable modules;
    DisplayTable displays;
    ModuleRecord* module = nullptr;
    DisplayLayout* display = nullptr;
    CanvasSession session;
    CanvasPainter painter;
    // Holds the palette object being dragged over the canvas; passed to every paintAll made
    // through paint().
    std::optional<DropGhost> drop;
};

struct PixelCase {
    const char* what;
    Point client;
    std::uint32_t colour;
};

// The display takes 960 × 540 client pixels from (20, 30): its frame is at x 20 and 979 and y 30
// and 569. Grid lines fall on canvas multiples of 4 (944, 524), the area shows between them (942,
// 522), and where two lines cross the horizontal one is drawn over the vertical.
TEST_F(CanvasPicture, BackgroundGridFrameAndItems) {
    paint();
    const std::vector<PixelCase> cases{
        {"canvas outside the display", {5, 5}, cc::kOutside},
        {"canvas right of the display", {990, 300}, cc::kOutside},
        {"display frame, top-left corner", {20, 30}, cc::kDisplayFrame},
        {"display frame, bottom edge", {500, 30 + 539}, cc::kDisplayFrame},
        {"display frame, right edge", {20 + 959, 300}, cc::kDisplayFrame},
        {"display area between grid lines", {20 + 942, 30 + 522}, cc::kDisplayArea},
        {"vertical grid line every 4 canvas pixels", {20 + 944, 30 + 522}, cc::kGridVertical},
        {"horizontal grid line every 4 canvas pixels", {20 + 942, 30 + 524}, cc::kGridHorizontal},
        {"horizontal line over a crossing", {20 + 944, 30 + 524}, cc::kGridHorizontal},
        {"window fill", {20 + 200, 30 + 200}, cc::kItemFill},
        {"window frame, left edge", {20 + 50, 30 + 200}, cc::kItemFrame},
        {"window frame, bottom edge", {20 + 200, 30 + 349}, cc::kItemFrame},
        {"meter bar frame", {20 + 920, 30 + 430}, cc::kItemFrame},
        {"meter bar scale box", {20 + 921, 30 + 430}, cc::kMeterScaleBox},
    };
    // Streaming the case name makes a failure report which pixel was wrong.
    for (const PixelCase& c : cases) EXPECT_EQ(at(c.client.x, c.client.y), c.colour) << c.what;
}

// 2600 × 1500 is larger than the 1000 × 600 used elsewhere; the far corner pixel must still be
// painted, and the pixel vector must hold width × height = 3,900,000 entries.
TEST_F(CanvasPicture, SurfacesFollowTheClientSizeBeyondTheOldFixedSurface) {
    painter.setSize(Size{2600, 1500});
    paint();
    EXPECT_EQ(painter.size(), (Size{2600, 1500}));
    EXPECT_EQ(at(2599, 1499), cc::kOutside);
    const PixelImage pixels = painter.pixels();
    EXPECT_EQ(pixels.width, 2600);
    EXPECT_EQ(pixels.pixels.size(), std::size_t{2600} * 1500);
}

TEST_F(CanvasPicture, SelectedWindowShowsItsFrameAndEightHandles) {
    select(item(ItemKind::Window, 0));
    paint();
    // The window is 400 x 300 canvas pixels at canvas 50,50.
    const int left = 20 + 50;
    const int top = 30 + 50;
    const std::vector<Point> handles{{0, 0},     {197, 0}, {393, 0},   {0, 147},
                                     {393, 147}, {0, 293}, {197, 293}, {393, 293}};
    for (const Point h : handles) {
        SCOPED_TRACE(::testing::Message() << "handle at " << h.x << "," << h.y);
        EXPECT_EQ(at(left + h.x, top + h.y), cc::kHandleSquare);
        EXPECT_EQ(at(left + h.x + 6, top + h.y + 6), cc::kHandleSquare);
        EXPECT_EQ(at(left + h.x + 3, top + h.y + 3), cc::kSelected);
        EXPECT_EQ(at(left + h.x + 1, top + h.y + 5), cc::kSelected);
    }
    // At y + 100 no handle lies on the edge, so these pixels show the selection frame itself at
    // the window's first and last columns.
    EXPECT_EQ(at(left, top + 100), cc::kSelected) << "green frame between the handles";
    EXPECT_EQ(at(left + 399, top + 100), cc::kSelected);
}

// The lamp and tag colours are taken before the click and must be the same afterwards: bringing
// the window to the front of the list must not paint it over the marks that belong to it.
TEST_F(CanvasPicture, AClickedWindowComesToTheFrontUnderItsOwnLampAndTag) {
    // Lamp 0 of window 0 at module 120,120 80x80 (canvas 60,60 .. 100,100), and its first status
    // tag at module 200,400 400x80 (canvas 100,200 .. 300,240).
    module->image.setRecordShown(li::tallyLamp(0, 0), true);
    module->image.setRecordGeometry(li::tallyLamp(0, 0), Geometry{120, 120, 80, 80});
    module->image.setRecordShown(li::statusTag(0, 0), true);
    module->image.setRecordGeometry(li::statusTag(0, 0), Geometry{200, 400, 400, 80});
    rebuild();
    const Point inWindow{20 + 250, 30 + 300};
    const auto lampFrame = [&] { return at(20 + 60, 30 + 80); };
    const auto lampCentre = [&] { return at(20 + 80, 30 + 80); };
    const auto tagInside = [&] { return at(20 + 102, 30 + 202); };
    paint();
    ASSERT_EQ(lampFrame(), cc::kItemFrame);
    const std::uint32_t lamp = lampCentre();
    ASSERT_NE(lamp, cc::kItemFill);
    const std::uint32_t tag = tagInside();
    ASSERT_NE(tag, cc::kItemFill);

    // The click: the window goes to the front of the list, is selected and drawn with its marks.
    SelectAt(*display, Point{inWindow.x - kOrigin.x, inWindow.y - kOrigin.y}, false);
    const LayoutItem& window = item(ItemKind::Window, 0);
    // Index 0 is the front of the list; the assert checks the click reordered the items before the
    // painting is judged.
    ASSERT_EQ(display->indexOf(window.id), 0);
    session.refreshHandles(*display);
    paint();
    EXPECT_EQ(at(20 + 50, 30 + 120), cc::kSelected) << "the window is selected";
    EXPECT_EQ(lampFrame(), cc::kItemFrame) << "the lamp is still over its window";
    EXPECT_EQ(lampCentre(), lamp);
    EXPECT_EQ(tagInside(), tag) << "the status tag is still over its window";

    // Not selected any more, from the background alone: the same order.
    display->clearSelection();
    session.refreshHandles(*display);
    paint();
    EXPECT_EQ(lampFrame(), cc::kItemFrame);
    EXPECT_EQ(lampCentre(), lamp);
}

// For a 200 × 40 label the middle handles sit at y (40 − 7) / 2 = 16.5, taken as 17, and x 0 and
// 200 − 7 = 193; the corners and the top-middle must carry no handle.
TEST_F(CanvasPicture, LabelOffersOnlyItsSideHandles) {
    select(item(ItemKind::ShortLabel));
    paint();
    // 200 x 40 at canvas 100,400: left-middle handle at (0, 17).
    const int left = 20 + 100;
    const int top = 30 + 400;
    EXPECT_EQ(at(left + 3, top + 17 + 3), cc::kSelected);
    EXPECT_EQ(at(left, top + 17), cc::kHandleSquare);
    EXPECT_EQ(at(left + 193 + 3, top + 17 + 3), cc::kSelected) << "right-middle";
    EXPECT_NE(at(left + 3, top + 3), cc::kSelected) << "no top-left handle";
    EXPECT_NE(at(left + 100, top + 3), cc::kSelected) << "no top-middle handle";
}

// Both windows are in the multi-selection and window 1 is also the selected item, yet neither may
// show handles. The enclosing dashed frame spans both windows' canvas range 50..899, standing at
// 48 and 901.
TEST_F(CanvasPicture, MultiSelectionFramesEveryMemberInMagentaWithoutHandles) {
    display->addToMultiSelection(item(ItemKind::Window, 0).id);
    display->addToMultiSelection(item(ItemKind::Window, 1).id);
    select(item(ItemKind::Window, 1));
    paint();
    for (const int left : {20 + 50, 20 + 500}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(at(left, 30 + 120), cc::kMultiSelection) << "frame";
        EXPECT_EQ(at(left - 1, 30 + 120), cc::kMultiSelection) << "second frame one pixel larger";
        EXPECT_EQ(at(left + 3, 30 + 50 + 147 + 3), cc::kItemFill) << "no left-middle handle";
    }
    // The dashed frame around both stands two pixels outside them.
    EXPECT_EQ(at(20 + 48, 30 + 48), cc::kMultiSelection);
    EXPECT_NE(at(20 + 51, 30 + 48), cc::kMultiSelection) << "a gap between dashes";
    EXPECT_EQ(at(20 + 54, 30 + 48), cc::kMultiSelection);
    EXPECT_EQ(at(20 + 901, 30 + 200), cc::kMultiSelection) << "right edge";
}

// The bar occupies canvas 920..929. After the routing change the two outer columns on each side,
// 920 and 921, and the far edge 929, take the routed colour, while 922 inside does not.
TEST_F(CanvasPicture, MeterRoutedToHdmiHasADoubleRedFrame) {
    paint();
    EXPECT_EQ(at(20 + 920, 30 + 430), cc::kItemFrame);
    // The bar's channel group (entry byte 12 = 0) ÷ 2 is the group routed.
    module->image.setHdmiAudioRouting(128);
    paint();
    EXPECT_EQ(at(20 + 920, 30 + 430), cc::kHdmiRouted);
    EXPECT_EQ(at(20 + 921, 30 + 430), cc::kHdmiRouted);
    EXPECT_EQ(at(20 + 929, 30 + 430), cc::kHdmiRouted);
    EXPECT_NE(at(20 + 922, 30 + 430), cc::kHdmiRouted);
}

// The second rectangle has its corners swapped (left > right, top > bottom); the same pixels are
// expected, so the band is drawn from the normalised rectangle either way. The band is given in
// canvas coordinates, the checks in client ones.
TEST_F(CanvasPicture, RubberBandIsFramedAndDashedWhicheverCornerCameFirst) {
    for (const Rect band : {Rect{600, 380, 660, 420}, Rect{660, 420, 600, 380}}) {
        session.bandActive = true;
        session.rubberBand = band;
        paint();
        const int left = 20 + 600;
        const int top = 30 + 380;
        const int right = 20 + 660;
        const int bottom = 30 + 420;
        EXPECT_EQ(at(left + 1, top), cc::kBandDashHorizontal);
        EXPECT_EQ(at(left + 4, top), cc::kBandFrame);
        EXPECT_EQ(at(left + 7, top), cc::kBandDashHorizontal);
        EXPECT_EQ(at(left + 4, bottom - 1), cc::kBandFrame);
        EXPECT_EQ(at(left + 1, bottom - 1), cc::kBandDashHorizontal);
        EXPECT_EQ(at(left, top + 1), cc::kBandDashVertical);
        EXPECT_EQ(at(left, top + 4), cc::kBandFrame);
        EXPECT_EQ(at(right - 1, top + 7), cc::kBandDashVertical);
        EXPECT_NE(at(left + 30, top + 21), cc::kBandFrame) << "the band is not filled";
    }
}

// The drop point is in client coordinates, as the fill at (800, 500) shows. A first-set label box
// has its frame at x 725 and 874 with nothing at 724; an analog clock's frame lies 50 pixels left
// and 40 up from the pointer.
TEST_F(CanvasPicture, DroppedObjectIsAWhiteBoxCentredOnThePointer) {
    drop = DropGhost{Point{800, 500}, PaletteDropSize(PaletteTool::FirstSetLabel)};
    paint();
    EXPECT_EQ(at(800, 500), cc::kDropFill);
    EXPECT_EQ(at(800 - 75, 500), cc::kDropFrame);
    EXPECT_EQ(at(800 + 74, 500), cc::kDropFrame);
    EXPECT_EQ(at(800, 500 - 13), cc::kDropFrame);
    EXPECT_NE(at(800 - 76, 500), cc::kDropFrame);
    drop = DropGhost{Point{800, 500}, PaletteDropSize(PaletteTool::AnalogClock)};
    paint();
    EXPECT_EQ(at(800 - 50, 500), cc::kDropFrame);
    EXPECT_EQ(at(800, 500 - 40), cc::kDropFrame);
}

// After each drag step, the painter that only repainted the moving layer must hold the same
// picture as a new painter that paints everything from the same session state.
TEST_F(CanvasPicture, RepaintOfTheMovingLayerDrawsWhatAFullRepaintDraws) {
    LayoutItem& window = item(ItemKind::Window, 0);
    select(window);
    session.dragHandle = DragHandle::Body;
    paint();
    session.press(*display, Point{100, 100});
    for (const Point to : {Point{130, 120}, Point{260, 90}, Point{180, 200}}) {
        ASSERT_TRUE(session.drag(*display, to));
        const Rect dirty = painter.paintMoving(display, session);
        // A zero-width dirty rectangle would mean the move repainted nothing.
        EXPECT_GT(dirty.width(), 0);

        CanvasPainter fresh;
        fresh.setSize(Size{1000, 600});
        fresh.paintAll(display, session);
        EXPECT_TRUE(painter.picture() == fresh.picture()) << "after the move to " << to.x << "," << to.y;
    }
    // The model did not change during the drag; the picture shows the tentative place.
    EXPECT_EQ(window.moduleRect, (Rect{100, 100, 900, 700}));
    // Pressed at 100,100 and now at 180,200: the left edge stands at canvas 50 + 80.
    EXPECT_EQ(at(20 + 130, 30 + 150 + 100), cc::kSelected);
}

// The colour words store red in their low byte: 0x000000FF paints as 0xFF0000 and 0x00FF0000 as
// 0x0000FF. The 10-pixel border becomes 5 canvas pixels, seen red at 501 and 504 with video from
// 505; the 50-thousandths safe area on window 0's 400 × 300 is 20 pixels from the sides and 15
// from the top and bottom.
TEST_F(CanvasPicture, ColourBorderSkinAndSafeAreasComeFromTheWindowBlock) {
    // Window 1: a red colour border 10 module pixels wide (5 on the canvas).
    Bytes attributes = module->image.windowAttributes(1);
    setLe32(attributes, 0, 0x1800);
    attributes[36] = 10;
    setLe32(attributes, 40, 0x000000FF);
    // Window 0: safe area 1 at 50 thousandths on every side, in blue.
    Bytes block = module->image.windowBlock(0);
    setLe32(block, 416, 1u << 29);
    for (std::size_t k = 0; k < 4; ++k) setLe16(block, 424 + 2 * k, 50);
    module->image.setSafeAreaColour(1, 0, 0x00FF0000);
    paint();

    const std::uint32_t red = 0xFF0000;
    const std::uint32_t blue = 0x0000FF;
    EXPECT_EQ(at(20 + 501, 30 + 200), red);
    EXPECT_EQ(at(20 + 504, 30 + 200), red);
    EXPECT_EQ(at(20 + 505, 30 + 200), cc::kItemFill) << "the video area starts inside the border";
    EXPECT_EQ(at(20 + 700, 30 + 52), red);
    // 400 x 300: 20 pixels in from the left and right, 15 from the top and bottom.
    EXPECT_EQ(at(20 + 50 + 20, 30 + 200), blue);
    EXPECT_EQ(at(20 + 50 + 21, 30 + 200), cc::kItemFill);
    EXPECT_EQ(at(20 + 50 + 379, 30 + 200), blue);
    EXPECT_EQ(at(20 + 200, 30 + 50 + 15), blue);
    EXPECT_EQ(at(20 + 200, 30 + 50 + 284), blue);

    // A border skin instead: edges 12 module pixels thick (6 on the canvas), in green.
    for (int part = 0; part < kBorderSkinParts; ++part) {
        // Every third byte from index 1 is the green channel of each RGB pixel, so each part is
        // solid green. The 12-pixel edges become 6 canvas pixels, rows 50..55, with video from 56.
        ThemePicture& p = module->theme.borderSkins[static_cast<std::size_t>(part)];
        p.present = true;
        p.width = 12;
        p.height = 12;
        p.rgb.assign(12 * 12 * 3, 0);
        for (std::size_t i = 1; i < p.rgb.size(); i += 3) p.rgb[i] = 0xFF;
    }
    setLe32(attributes, 0, li::kBorderSkinOnBit);
    attributes[li::kBorderSkinNumber] = 0;
    // The skin pictures were changed after an earlier paint, so the caches are dropped before the
    // painter draws with them.
    painter.forgetCaches();
    paint();
    EXPECT_EQ(at(20 + 700, 30 + 53), 0x00FF00u);
    EXPECT_EQ(at(20 + 700, 30 + 55), 0x00FF00u);
    EXPECT_EQ(at(20 + 700, 30 + 56), cc::kItemFill);
    EXPECT_EQ(BorderSkinThicknessOf(*module, 0).top, 12);
    EXPECT_EQ(BorderSkinThicknessOf(*module, 0).bottom, 12);
    EXPECT_EQ(BorderSkinThicknessOf(*module, 1).top, 0) << "a skin the module does not hold";
}

// Top byte 0x80 paints the background fully opaque (0x000080); 0x40 blends it half over black,
// blue 0x80 × 0.5 = 64, checked to within 1. The glyph sits centred in the 400 × 80 label: x (400
// − 10) / 2 = 195..204, y (80 − 20) / 2 = 30..49, halved on the canvas.
TEST_F(CanvasPicture, LabelTakesItsColoursOpacityAndBuiltInFont) {
    // Font "B", 20 pixels high: a blank space and "A", 10 x 20 pixels of full ink.
    const VtfGlyph space{' ', 6, 20, std::vector<Byte>(120, 0)};
    const VtfGlyph a{'A', 10, 20, std::vector<Byte>(200, 255)};
    EodItems fonts(4);
    fonts[0] = BuildVtfFont({space, a});
    ASSERT_EQ(BuiltInFontHeight(*module, 0), std::nullopt);
    module->fontImage = BuildEodFile(EodKind::Font, fonts);
    ASSERT_EQ(BuiltInFontHeight(*module, 0), 20);
    const std::size_t label = li::shortLabel(0);
    module->image.bytes[label + li::kRecordFontLetter] = 'B';
    setLe32(module->image.span(), label + 28, 0x000000FF);  // red text
    setLe32(module->image.span(), label + 32, 0x80800000);  // blue, opaque
    module->image.setRecordText(label, li::kShortLabelTextSize, "A");
    paint();
    // 400 x 80 module pixels: the glyph stands at 195..204, 30..49, i.e. canvas 97..102, 15..24.
    const int left = 20 + 100;
    const int top = 30 + 400;
    EXPECT_EQ(at(left + 100, top + 20), 0xFF0000u) << "the glyph in the text colour";
    EXPECT_EQ(at(left + 20, top + 20), 0x000080u) << "the background";

    setLe32(module->image.span(), label + 32, 0x40800000);  // half opacity over the black video
    paint();
    const std::uint32_t half = at(left + 20, top + 20);
    EXPECT_EQ(half >> 8, 0u);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 64, 1);
}

// The canvas rectangle keeps the module top-left halved (100, 450) but takes its size from the
// measured preview text, while the module rectangle keeps the stored 100 × 40 and the image stays
// equal to its earlier copy.
TEST_F(CanvasPicture, ClockPreviewIsMeasuredOnTheCanvasAndNeverWrittenToTheImage) {
    module->image.setRecordShown(li::kDigitalClockRecord, true);
    module->image.setRecordGeometry(li::kDigitalClockRecord, Geometry{200, 900, 100, 40});
    module->image.setRecordText(li::kDigitalClockRecord, li::kDigitalClockTextSize, "CLK");
    module->image.setClockFormatFlags(0x02 | 0x04 | 0x08 | 0x10);
    rebuild();
    const ModuleLayoutImage before = module->image;
    LayoutItem& clock = item(ItemKind::DigitalClock);

    QtTextRenderer renderer;
    const MondayClock monday;
    MeasurePreviewExtents(*display, renderer, monday);

    EXPECT_EQ(PreviewText(clock, monday), "CLK YYYY/MM/DD Mon hh:mm:ss");
    const TextRenderer::Extent e = renderer.measure("CLK YYYY/MM/DD Mon hh:mm:ss", PreviewFont(clock, 0.5f));
    EXPECT_EQ(clock.canvasRect, (Rect{100, 450, 100 + e.width, 450 + e.height}));
    EXPECT_EQ(clock.moduleRect, (Rect{200, 900, 300, 940}));
    EXPECT_TRUE(module->image == before);

    // The painter is handed the same fixed clock the measurement used, so the painted text matches
    // the measured one.
    painter.look.clock = &monday;
    paint();
    const Rect client{20 + clock.canvasRect.left, 30 + clock.canvasRect.top, 20 + clock.canvasRect.right,
                      30 + clock.canvasRect.bottom};
    EXPECT_GT(count(0xFFFFFF, client), 20) << "the preview text in white";
}

struct NumberCase {
    const char* what;
    WindowNumbering numbering;
    std::optional<int> held;
    std::string first;
    std::optional<std::string> second;
    bool groupB;
    bool raised;
};

// The cases show one-based display: input index 1 prints as 2 and window number 6 as 7, while the
// held source 17 is printed as given.
TEST(WindowSourceNumber, FourFormsOfTheSourceNumber) {
    LayoutItem window;
    window.inputIndex = 1;
    window.windowNumber = 6;
    const std::vector<NumberCase> cases{
        {"module and input", {2, 0, false, 0}, std::nullopt, "3.2", std::nullopt, false, false},
        {"group letter A", {2, 1, false, 0}, std::nullopt, "A3.2", std::nullopt, false, false},
        {"group B, in yellow", {2, 2, false, 0}, std::nullopt, "B3.2", std::nullopt, true, false},
        {"alternative: window number and held source", {2, 0, true, 0}, 17, "7", "17", false, true},
        {"alternative without a held source", {2, 0, true, 0}, std::nullopt, "7", std::nullopt, false, true},
        {"numbered by input across modules",
         {2, 0, false, -1},
         std::nullopt,
         "10",
         std::nullopt,
         false,
         false},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SourceNumberText t = WindowSourceNumber(window, c.numbering, c.held);
        EXPECT_EQ(t.first, c.first);
        EXPECT_EQ(t.second, c.second);
        EXPECT_EQ(t.groupB, c.groupB);
        EXPECT_EQ(t.raised, c.raised);
    }
}

// The rectangle is 100 × 70 client pixels around window 0's centre, canvas (250, 200). Source
// numbers appear only with showSourceNumbers; the changed numbering moves them to the group-B
// colour, and a video format adds the second line.
TEST_F(CanvasPicture, SourceNumbersAndVideoFormatShowOnlyWhenAsked) {
    const Rect middle{20 + 200, 30 + 170, 20 + 300, 30 + 240};  // around window 0's centre
    paint();
    EXPECT_EQ(count(cc::kSourceNumber, middle), 0);

    painter.look.showSourceNumbers = true;
    paint();
    EXPECT_GT(count(cc::kSourceNumber, middle), 10);
    EXPECT_EQ(count(cc::kSourceSecondLine, middle), 0);

    painter.look.numbering = [](const ModuleRecord&) { return WindowNumbering{0, 2, false, 0}; };
    painter.look.videoFormat = [](const LayoutItem&) { return std::optional<int>(4); };
    paint();
    EXPECT_EQ(count(cc::kSourceNumber, middle), 0);
    EXPECT_GT(count(cc::kSourceNumberGroupB, middle), 10);
    EXPECT_GT(count(cc::kSourceSecondLine, middle), 10) << kVideoFormatNames[4];
}

}  // namespace
}  // namespace tessaly
