// The canvas as the operator uses it, on the offscreen platform: mouse and key events on the
// real CChildView, checked in the module geometry the editing leaves, in the write-outs it asks
// for, in the status bar text and cursor it shows, and in a few pixels of a grab of the window.

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gfx/canvas_painter.h"
#include "layout/layout_model.h"
#include "layout/module_record.h"
#include "layout/recording_writer.h"
#include "support/scripted_operator.h"
#include "support/canvas_module.h"
#include "ui/canvas/CChildView.h"

using namespace tessaly;
namespace li = layout_image;
namespace cc = canvas_colour;

// Declaring Rect as a metatype is what lets the handle table use it as a data column and lets
// QFETCH read it back.
Q_DECLARE_METATYPE(tessaly::Rect)

namespace {

// One module with two windows, a label and a meter bar, in a 1000 × 600 canvas: scale 0.5, the
// display's top-left corner at client (20, 30). Client rectangles:
//   window input 0: 70,80 .. 470,380      window input 1: 520,80 .. 920,380
//   short label 0:  120,430 .. 320,470    meter bar 0:    940,410 .. 950,510
struct ViewFixture {
    ModuleTable modules;
    DisplayTable displays;
    testing::ScriptedOperator op;
    testing::RecordingLayoutWriter writer;
    // Each module handed to the sendHdmiRouting callback is appended here, so a test can count the
    // routings and check which module was routed.
    std::vector<ModuleRecord*> hdmiSent;
    // The isSlotConnected callback reads this on every call. A test can set it false and then
    // refit the view, which leaves the display offline.
    bool slotConnected = true;
    std::unique_ptr<CChildView> view;
    // Points into the table after the single add. The tests compare it with what the writer and
    // the HDMI callback receive.
    ModuleRecord* module = nullptr;

    // Builds the model before the view exists, then hands the view every callback in one Binding.
    // The view has no display or editor until attach runs.
    ViewFixture() {
        modules.add(tessaly::testing::CanvasTestModule());
        module = &modules.at(0);
        BuildModel(
            modules, displays, [](int) { return true; }, false);

        view = std::make_unique<CChildView>();
        view->resize(1000, 600);
        CChildView::Binding b;
        b.displays = &displays;
        b.editor.op = &op;
        b.editor.writer = &writer;
        b.editor.statusSources.modelName = [](const ModuleRecord&) { return std::string("RA-8"); };
        b.editor.statusSources.address = [](const ModuleRecord&) { return std::string("127.0.0.9"); };
        // The lambda captures `this` and does not copy the flag, so a later change to
        // slotConnected takes effect at the next check.
        b.editor.isSlotConnected = [this](int) { return slotConnected; };
        b.editor.sendHdmiRouting = [this](ModuleRecord& mr) { hdmiSent.push_back(&mr); };
        view->attach(std::move(b));
        view->show();
    }

    DisplayLayout& display() { return displays.at(0); }
    // Windows are told apart by input index, and any other kind matches its first item. A missing
    // item throws, so a test fails loudly instead of using a bad reference.
    LayoutItem& item(ItemKind kind, int input = 0) {
        for (int i = 0; i < display().itemCount(); ++i) {
            LayoutItem& it = display().item(i);
            if (it.kind == kind && (kind != ItemKind::Window || it.inputIndex == input)) return it;
        }
        throw std::logic_error("no such item");
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Presses and releases always name the left button, while a move names none. `held`
        // carries the buttons still down after the event, so a release passes NoButton.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Each event is sent synchronously with sendEvent, so the view has handled it before the
        // next line checks geometry or pixels.
        QMouseEvent e(type, QPointF(at), QPointF(view->mapToGlobal(at)), button, held, mods);
        QCoreApplication::sendEvent(view.get(), &e);
    }
    void press(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
    }
    void moveHeld(QPoint to) { mouse(QEvent::MouseMove, to, Qt::LeftButton); }
    void hover(QPoint to) { mouse(QEvent::MouseMove, to, Qt::NoButton); }
    void release(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    // Press at `from`, move in two steps, release at `to`.
    void drag(QPoint from, QPoint to) {
        press(from);
        moveHeld((from + to) / 2);
        moveHeld(to);
        release(to);
    }
    void click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        press(at, mods);
        release(at, mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(view.get(), Qt::Key(k), mods);
    }

    // Grabs the whole widget for every call. The mask drops the alpha byte so the result compares
    // with the RGB colour constants.
    std::uint32_t pixel(int x, int y) const { return view->grab().toImage().pixel(x, y) & 0xFFFFFFu; }
    // Only an exact match of the whole message text counts.
    bool saw(std::string_view text) const {
        for (const auto& m : op.messages)
            if (m.text == text) return true;
        return false;
    }
};

}  // namespace

class CanvasViewTest : public QObject {
    Q_OBJECT
  private slots:
    void attachedViewShowsTheFittedDisplay();
    void dragMovesTheWindowAtReleaseAndWritesOut();
    void clickWithoutMoveLeavesNoUndoStep();
    void handlesGiveTheirCursorAndResize_data();
    void handlesGiveTheirCursorAndResize();
    void keysMoveCloseUndoAndRedo();
    void ctrlClickGathersAMultiSelectionThatMovesTogether();
    void rubberBandSelectsWhatLiesInside();
    void doubleClickOnAMeterRoutesItToHdmiWithoutAWriteOut();
    void offlineDisplayRefusesThePress();
    void rightPressSelectsAndAsksForTheMenuThatFits();
    void resizeFitsAgain();
    void oneToOneShowsModulePixelsAndArrowsScroll();
};

// Before any input the status bar shows the empty selection. The grab shows the outside colour at
// the corner, the display frame at its top-left (20,30), window 0's frame on its left edge x = 70,
// and its fill inside.
void CanvasViewTest::attachedViewShowsTheFittedDisplay() {
    ViewFixture f;
    QCOMPARE(f.view->statusText(), QStringLiteral("NONE Select"));
    QCOMPARE(f.display().scale, 0.5f);
    QCOMPARE(f.view->painter().size(), (Size{1000, 600}));
    QCOMPARE(f.pixel(5, 5), cc::kOutside);
    QCOMPARE(f.pixel(20, 30), cc::kDisplayFrame);
    QCOMPARE(f.pixel(20 + 942, 30 + 522), cc::kDisplayArea);
    QCOMPARE(f.pixel(70, 200), cc::kItemFrame);
    QCOMPARE(f.pixel(200, 200), cc::kItemFill);
}

void CanvasViewTest::dragMovesTheWindowAtReleaseAndWritesOut() {
    ViewFixture f;
    QSignalSpy status(f.view.get(), &CChildView::statusTextChanged);
    LayoutItem& window = f.item(ItemKind::Window, 0);

    // (270,230) lies inside window 0's body, away from its handles, so the press starts a move
    // rather than a resize.
    f.press(QPoint(270, 230));
    f.moveHeld(QPoint(290, 245));
    f.moveHeld(QPoint(310, 260));
    // During the drag only the picture follows: the window's left edge is drawn 40 pixels on.
    QCOMPARE(window.moduleRect, (Rect{100, 100, 900, 700}));
    QCOMPARE(f.pixel(110, 200), cc::kSelected);
    QCOMPARE(f.pixel(70, 200), cc::kDisplayArea);  // where the left edge stood
    // The status text already shows where the window will land. (310−270)×2 = 80 and (260−230)×2 =
    // 60 are added to 100,100, giving 180,160, and the 800 × 600 size is kept.
    QCOMPARE(f.view->statusText(),
             QStringLiteral("(180 , 160 , 800 , 600) - RA-8 Source No.1  (Window No.1)  - IP: 127.0.0.9"));
    QVERIFY(f.writer.calls.empty());

    f.release(QPoint(310, 260));
    // 40 and 30 canvas pixels at scale 0.5.
    QCOMPARE(window.moduleRect, (Rect{180, 160, 980, 760}));
    // The image geometry is x, y, width, height, while moduleRect is left, top, right, bottom, so
    // 980−180 gives the width 800.
    QCOMPARE(f.module->image.windowGeometry(0), (Geometry{180, 160, 800, 600}));
    QCOMPARE(f.writer.calls.size(), std::size_t{1});
    QCOMPARE(f.writer.calls[0].image.windowGeometry(0), (Geometry{180, 160, 800, 600}));
    QCOMPARE(f.pixel(110, 200), cc::kSelected);
    QVERIFY(!status.isEmpty());
    // The two held moves and the release make a single undo step.
    QCOMPARE(f.display().undo().size(), 1);
}

void CanvasViewTest::clickWithoutMoveLeavesNoUndoStep() {
    ViewFixture f;
    f.click(QPoint(270, 230));
    QCOMPARE(f.display().selectedItem, f.item(ItemKind::Window, 0).id);
    QCOMPARE(f.item(ItemKind::Window, 0).moduleRect, (Rect{100, 100, 900, 700}));
    QCOMPARE(f.writer.calls.size(), std::size_t{1});  // every release writes out
    // With nothing on the undo stack, Ctrl+Z reports the end of the levels instead of changing
    // anything.
    f.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(f.saw("No More Level !"));
}

// Each client pixel is two module pixels. For example, the top-left handle moved by (+30,+20)
// gives left 100+60 = 160 and top 100+40 = 140. The right-middle handle moved by −40 gives right
// 900−80 = 820.
void CanvasViewTest::handlesGiveTheirCursorAndResize_data() {
    QTest::addColumn<QPoint>("handle");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Rect>("after");
    // Window 0 is 400 x 300 at client 70,80: bottom-right handle at 463..469, 373..379.
    QTest::newRow("bottom-right") << QPoint(466, 376) << int(Qt::SizeFDiagCursor) << QPoint(416, 336)
                                  << Rect{100, 100, 800, 620};
    QTest::newRow("top-left") << QPoint(73, 83) << int(Qt::SizeFDiagCursor) << QPoint(103, 103)
                              << Rect{160, 140, 900, 700};
    QTest::newRow("right-middle") << QPoint(466, 230) << int(Qt::SizeHorCursor) << QPoint(426, 230)
                                  << Rect{100, 100, 820, 700};
    QTest::newRow("bottom-middle") << QPoint(270, 376) << int(Qt::SizeVerCursor) << QPoint(270, 356)
                                   << Rect{100, 100, 900, 660};
    QTest::newRow("top-right") << QPoint(466, 83) << int(Qt::SizeBDiagCursor) << QPoint(446, 93)
                               << Rect{100, 120, 860, 700};
    QTest::newRow("body") << QPoint(270, 230) << int(Qt::ArrowCursor) << QPoint(280, 230)
                          << Rect{120, 100, 920, 700};
}

// The click selects window 0 first, so its handles exist. The hover, with no button held, is what
// sets the cursor, and only then does the drag run.
void CanvasViewTest::handlesGiveTheirCursorAndResize() {
    QFETCH(QPoint, handle);
    QFETCH(int, cursor);
    QFETCH(QPoint, to);
    QFETCH(Rect, after);
    ViewFixture f;
    f.click(QPoint(270, 230));
    f.hover(handle);
    QCOMPARE(int(f.view->cursor().shape()), cursor);
    f.drag(handle, to);
    QCOMPARE(f.item(ItemKind::Window, 0).moduleRect, after);
}

void CanvasViewTest::keysMoveCloseUndoAndRedo() {
    ViewFixture f;
    LayoutItem& window = f.item(ItemKind::Window, 0);
    f.click(QPoint(270, 230));
    const std::size_t writesAfterClick = f.writer.calls.size();

    // A window moves by at least one grid cell: 8 module pixels.
    f.key(Qt::Key_Right);
    QCOMPARE(window.moduleRect.left, 108);
    f.key(Qt::Key_Down);
    QCOMPARE(window.moduleRect.top, 108);
    QCOMPARE(f.writer.calls.size(), writesAfterClick + 2);  // one write-out per key release

    // Delete hides the selected window and switches that window off in the module image.
    f.key(Qt::Key_Delete);
    QVERIFY(!window.shown);
    QVERIFY(f.module->image.windowSwitchedOff(0));

    // The undo stack now holds Right, Down and Delete. This Ctrl+Z undoes Delete, and Ctrl+Y
    // redoes it.
    f.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(window.shown);
    f.key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(!window.shown);
    // The first Ctrl+Z undoes Delete again and the second undoes Down, so top returns from 108 to
    // 100.
    f.key(Qt::Key_Z, Qt::ControlModifier);
    f.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(window.moduleRect.top, 100);
    // Ctrl+Shift+Z acts as redo too. It reapplies Down and leaves the window shown.
    f.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window.moduleRect.top, 108);
    QVERIFY(window.shown);
    QVERIFY(!f.saw("No More Level !"));
}

void CanvasViewTest::ctrlClickGathersAMultiSelectionThatMovesTogether() {
    ViewFixture f;
    LayoutItem& first = f.item(ItemKind::Window, 0);
    LayoutItem& second = f.item(ItemKind::Window, 1);
    f.click(QPoint(270, 230), Qt::ControlModifier);
    f.click(QPoint(720, 230), Qt::ControlModifier);
    QCOMPARE(f.display().multiSelection().size(), std::size_t{2});
    QCOMPARE(f.pixel(70, 200), cc::kMultiSelection);
    // x = 69 is one pixel left of window 0's edge, so the multi-selection marking reaches outside
    // the item.
    QCOMPARE(f.pixel(69, 200), cc::kMultiSelection);
    QCOMPARE(f.pixel(520, 200), cc::kMultiSelection);

    // Dragging one member moves every member. +50 client pixels become +100 module pixels on each
    // top, and the lefts stay at 100.
    f.drag(QPoint(720, 230), QPoint(720, 280));
    QCOMPARE(first.moduleRect.top, 200);
    QCOMPARE(second.moduleRect.top, 200);
    QCOMPARE(first.moduleRect.left, 100);
    // The move of both members is recorded as one undo step.
    QCOMPARE(f.display().undo().size(), 1);
}

void CanvasViewTest::rubberBandSelectsWhatLiesInside() {
    ViewFixture f;
    f.press(QPoint(50, 60));  // left of and above window 0: nothing there
    f.moveHeld(QPoint(300, 300));
    // The band from (50,60) to (490,480) wholly contains window 0 (70..470 × 80..380) and the
    // label (120..320 × 430..470). It does not contain window 1, which starts at x = 520, or the
    // meter at x = 940.
    f.moveHeld(QPoint(490, 480));
    // The three pixels near the band's corner take three different colours, so the band frame is
    // drawn dashed.
    QCOMPARE(f.pixel(54, 60), cc::kBandFrame);
    QCOMPARE(f.pixel(51, 60), cc::kBandDashHorizontal);
    QCOMPARE(f.pixel(50, 61), cc::kBandDashVertical);
    f.release(QPoint(490, 480));

    std::vector<ItemId> expected{f.item(ItemKind::Window, 0).id, f.item(ItemKind::ShortLabel).id};
    std::vector<ItemId> got = f.display().multiSelection();
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    QVERIFY(got == expected);
    QVERIFY(f.pixel(54, 60) != cc::kBandFrame);  // the band is gone
    QCOMPARE(f.pixel(70, 200), cc::kMultiSelection);
}

void CanvasViewTest::doubleClickOnAMeterRoutesItToHdmiWithoutAWriteOut() {
    ViewFixture f;
    // The centre of meter bar 0, whose client rectangle is 940..950 × 410..510.
    const QPoint meter(945, 460);
    f.click(meter);
    const std::size_t writes = f.writer.calls.size();
    // Together with the click this gives press, release, double click, release, the order in which
    // a double click arrives.
    f.mouse(QEvent::MouseButtonDblClick, meter, Qt::LeftButton);
    f.release(meter);

    QCOMPARE(int(f.module->image.hdmiAudioRouting()), 128);
    QCOMPARE(f.hdmiSent.size(), std::size_t{1});
    QCOMPARE(f.hdmiSent[0], f.module);
    QCOMPARE(f.writer.calls.size(), writes);  // the release that ended the double click
    QCOMPARE(f.pixel(941, 460), cc::kHdmiRouted);

    f.click(meter);
    QCOMPARE(f.writer.calls.size(), writes + 1);  // the next one writes again
}

void CanvasViewTest::rightPressSelectsAndAsksForTheMenuThatFits() {
    ViewFixture f;
    QSignalSpy menus(f.view.get(), &CChildView::contextMenuRequested);
    // Only a press is sent, with no release, so nothing afterwards can add a write-out or a move.
    const auto rightPress = [&](QPoint at) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), QPointF(f.view->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.view.get(), &e);
    };
    // Nothing under the pointer: the "Display Menu".
    rightPress(QPoint(500, 550));
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0][0].value<ContextMenuKind>(), ContextMenuKind::Display);
    // A window alone: selected as a left press would, and the "Window Menu".
    rightPress(QPoint(270, 230));
    QCOMPARE(f.display().selectedItem, f.item(ItemKind::Window, 0).id);
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus[1][0].value<ContextMenuKind>(), ContextMenuKind::Window);
    // A member of the multi-selection: the "Selection" menu; the members stay, nothing moved.
    f.click(QPoint(270, 230), Qt::ControlModifier);
    f.click(QPoint(700, 230), Qt::ControlModifier);
    QCOMPARE(f.display().multiSelection().size(), std::size_t{2});
    const int undoLevels = f.display().undo().size();
    // (700,230) is inside window 1 (520..920), which is one of the two members just gathered.
    rightPress(QPoint(700, 230));
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus[2][0].value<ContextMenuKind>(), ContextMenuKind::Selection);
    QCOMPARE(f.display().multiSelection().size(), std::size_t{2});
    QCOMPARE(f.display().undo().size(), undoLevels);
    // Offline: the warning and no menu.
    f.slotConnected = false;
    f.view->refit();
    rightPress(QPoint(500, 550));
    QCOMPARE(menus.size(), 3);
    QVERIFY(f.saw(" Disable ! "));
}

void CanvasViewTest::offlineDisplayRefusesThePress() {
    ViewFixture f;
    f.slotConnected = false;
    f.view->refit();
    QVERIFY(f.display().offline);
    // The press is refused with one warning. The following moves and the release add no message,
    // move nothing and select nothing.
    f.drag(QPoint(270, 230), QPoint(300, 260));
    QCOMPARE(f.op.messages.size(), std::size_t{1});
    QCOMPARE(f.op.messages[0].text, std::string(" Disable ! "));
    QCOMPARE(f.op.messages[0].caption, std::string("Warning Offline"));
    QCOMPARE(f.item(ItemKind::Window, 0).moduleRect, (Rect{100, 100, 900, 700}));
    QVERIFY(!f.display().selectedItem.valid());
}

void CanvasViewTest::resizeFitsAgain() {
    ViewFixture f;
    f.click(QPoint(270, 230));
    // Resizing refits the display. At 1940 × 1120 the scale becomes 1.0 and the selection is
    // dropped.
    f.view->resize(1940, 1120);
    QCOMPARE(f.display().scale, 1.0f);
    QCOMPARE(f.view->painter().size(), (Size{1940, 1120}));
    QVERIFY(!f.display().selectedItem.valid());
    // At scale 1 the canvas rectangle equals the module rectangle.
    QCOMPARE(f.item(ItemKind::Window, 0).canvasRect, (Rect{100, 100, 900, 700}));
    QCOMPARE(f.item(ItemKind::Window, 0).moduleRect, (Rect{100, 100, 900, 700}));
}

void CanvasViewTest::oneToOneShowsModulePixelsAndArrowsScroll() {
    ViewFixture f;
    f.click(QPoint(270, 230));
    f.view->setOneToOne(true);
    QVERIFY(f.view->oneToOne());
    QCOMPARE(f.display().scale, 1.0f);
    QCOMPARE(f.view->editor()->session().grid, 8);
    LayoutItem& window = f.item(ItemKind::Window, 0);
    QCOMPARE(window.canvasRect, (Rect{100, 100, 900, 700}));
    // The selected window is centred in the 1000 x 600 client area.
    const Point origin = f.view->editor()->session().origin;
    // These give origin (0, −100), which places the window's module centre (500,400) at client
    // (500,300), the middle of the 1000 × 600 area.
    QCOMPARE(origin.x + 500, 500);
    QCOMPARE(origin.y + 400, 300);
    // origin + (100,300) is client (100,200), a point on the window's left edge, drawn as
    // selected.
    QCOMPARE(f.pixel(origin.x + 100, origin.y + 300), cc::kSelected);

    // Nothing selected: the arrows scroll the canvas.
    f.click(QPoint(5, 5));
    f.key(Qt::Key_Right);
    // With no selection, one Right key shifts the origin 5 pixels left and leaves the module
    // geometry untouched.
    QCOMPARE(f.view->editor()->session().origin.x, origin.x - 5);
    QCOMPARE(window.moduleRect, (Rect{100, 100, 900, 700}));

    // Leaving one-to-one fits the display again, back to the scale of 0.5.
    f.view->setOneToOne(false);
    QVERIFY(!f.view->oneToOne());
    QCOMPARE(f.display().scale, 0.5f);
}

QTEST_MAIN(CanvasViewTest)
#include "canvas_ui_test.moc"
