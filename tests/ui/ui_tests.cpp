// The Qt side of start-up and close: the main frame as the operator meets it (up to "Done."
// against virtual modules on loopback), the GUI size command, the quit dialog, and the message
// boxes of the Operator port. Runs on the offscreen platform.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QMouseEvent>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <tuple>

#include "layout/context_menus.h"
#include "layout/hit_test.h"
#include "layout/palette_tools.h"
#include "link/loopback_peer.h"
#include "shell/display_overview.h"
#include "shell/module_search.h"
#include "shell/startup.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "ui/canvas/CChildView.h"
#include "ui/dialogs/D_1SearchModules.h"
#include "ui/dialogs/D_ModuleOSD_Manager.h"
#include "ui/dialogs/D_ProcessCtrl_Module.h"
#include "ui/dialogs/D_Process_Information.h"
#include "ui/dialogs/D_Quit.h"
#include "transfer/label_names.h"
#include "ui/dialogs/D_FastEDIT_Name.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/gui_SelectDisplay.h"
#include "ui/frame/gui_ToolWin.h"
#include "ui/frame/tool_Preview_ALL_Displays.h"
#include "ui/ports/QtOperator.h"
#include "ui/widgets/StatusBar.h"

Q_DECLARE_METATYPE(tessaly::QuitChoice)
Q_DECLARE_METATYPE(tessaly::SearchDialogOutcome)

namespace fs = std::filesystem;
using tessaly::CMainFrame;
using tessaly::D_Quit;
using tessaly::QuitChoice;
using tessaly::QuitDialogResult;
using tessaly::QuitDialogSetup;
using tessaly::StatusBar;

namespace {

class FixedClock : public tessaly::Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    }
};

// A working folder, a program and a frame created in it.
struct FrameFixture {
    tessaly::testing::TempDir dir;
    tessaly::Program program;
    tessaly::testing::ScriptedOperator op;
    FixedClock clock;
    std::unique_ptr<CMainFrame> frame;

    // How the operator leaves the module search; the search dialog itself is tested on its own.
    tessaly::SearchDialogOutcome searchOutcome = tessaly::SearchDialogOutcome::Ok;
    int searchesRun = 0;

    // Start-up looks for a debug viewer; the test's is a loopback port where none listens.
    const tessaly::testing::RefusingLoopbackPort noViewer;

    explicit FrameFixture(bool withDefaultFolder = true) {
        program.debugViewer.port = noViewer.port();
        if (withDefaultFolder) fs::create_directories(dir.path() / "eModuleSave" / "default");
        frame = std::make_unique<CMainFrame>(program, op, clock);
        frame->setSearchDialogRunner([this](const tessaly::ModuleSearchEnvironment&) {
            ++searchesRun;
            return searchOutcome;
        });
    }
    int create() { return frame->create(dir.path()); }
};

QStringList ToolTips(const QToolBar* bar) {
    QStringList tips;
    for (const QAction* a : bar->actions()) tips << (a->isSeparator() ? QStringLiteral("|") : a->toolTip());
    return tips;
}

QPushButton* ButtonWithText(QWidget* parent, const QString& text) {
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

QCheckBox* CheckBoxWithText(QWidget* parent, const QString& text) {
    for (QCheckBox* c : parent->findChildren<QCheckBox*>())
        if (c->text() == text) return c;
    return nullptr;
}

using namespace std::chrono_literals;

// Records like the scripted operator and notes what the frame shows when "Done." comes.
struct DoneWatcher : tessaly::testing::ScriptedOperator {
    QWidget* frame = nullptr;
    QString titleAtDone;
    QSize sizeAtDone;
    void message(std::string_view text, std::string_view caption, tessaly::MessageIcon icon) override {
        if (text == "Done." && frame != nullptr) {
            titleAtDone = frame->windowTitle();
            sizeAtDone = frame->size();
        }
        ScriptedOperator::message(text, caption, icon);
    }
};

// Two virtual modules on 127.0.0.2 (two units) and 127.0.0.3 (one unit) sharing one ephemeral
// port, each unit holding its latest layout; a working folder with the factory files whose
// address file lists both; a frame whose module search connects what the list names and
// presses OK, as the operator would.
struct ModulesFixture {
    tessaly::testing::TempDir dir;
    const tessaly::testing::RefusingLoopbackPort noViewer;  // start-up's debug viewer: none listens
    std::unique_ptr<tessaly::sim::VirtualModule> first;
    std::unique_ptr<tessaly::sim::VirtualModule> second;
    std::unique_ptr<tessaly::Program> program;
    DoneWatcher op;
    FixedClock clock;
    std::unique_ptr<CMainFrame> frame;

    // False when the loopback addresses cannot be bound here.
    bool start() {
        try {
            tessaly::sim::ModuleOptions a;
            a.unitCount = 2;
            a.latestLayouts = true;
            tessaly::sim::ModuleOptions b;
            b.unitCount = 1;
            b.latestLayouts = true;
            std::tie(first, second) = tessaly::testing::startLoopbackModulePair(a, b);
        } catch (const std::system_error&) {
            return false;
        }
        const fs::path factory = dir.path() / "eModuleSave" / "default";
        fs::create_directories(factory);
        fs::copy(TESSALY_FACTORY_FOLDER, factory, fs::copy_options::recursive);
        std::ofstream(dir.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary) << "127.0.0.2\r\n127.0.0.3\r\n";

        program = std::make_unique<tessaly::Program>(
            tessaly::LinkOptions{tessaly::testing::loopbackModuleTiming(), first->port()});
        program->debugViewer.port = noViewer.port();
        frame = std::make_unique<CMainFrame>(*program, op, clock);
        op.frame = frame.get();
        tessaly::ModuleSearchEnvironment env;
        env.ping = [](std::string_view) { return true; };  // loopback answers; the connect decides
        env.discovery.timing = tessaly::testing::loopbackModuleTiming();
        frame->setSearchEnvironment(env);
        frame->setSearchDialogRunner([this](const tessaly::ModuleSearchEnvironment& environment) {
            tessaly::ModuleSearch search(*program, op, nullptr, environment);
            search.open();
            search.waitForSequence();
            return search.ok() == tessaly::SearchClose::CloseOk ? tessaly::SearchDialogOutcome::Ok
                                                                : tessaly::SearchDialogOutcome::EndProgram;
        });
        tessaly::ModuleStartupOptions options;
        options.load.headerWriteTries = 3;
        frame->setModuleStartupOptions(options);
        return true;
    }
    // The settings record the program finds in the working folder.
    void storeGuiSize(int index) {
        tessaly::GuiSettings settings;
        settings.setGuiSize(index);
        QVERIFY(settings.save(dir.path() / "QX_GUI.set"));
    }
    int create() { return frame->create(dir.path()); }
};

// Waits (from inside a modal loop) for the message box the code under test opens, lets the
// caller inspect it, then presses the given button.
void AnswerNextMessageBox(std::function<void(QMessageBox*)> inspect, QMessageBox::StandardButton press) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll->stop();
        poll->deleteLater();
        inspect(box);
        box->button(press)->click();
    });
    poll->start(10);
}

}  // namespace

class UiTest : public QObject {
    Q_OBJECT

  private slots:
    void frameOpensInPreparedWorkingFolder();
    void frameWithoutDefaultFolderReportsAbort();
    void startupReachesDoneWithDisplayOneInTheTitle_data();
    void startupReachesDoneWithDisplayOneInTheTitle();
    void themeElementsWrittenAreSentToEveryUnitOnClose();
    void guiSizeCommandResizesWithoutMoving();
    void canvasCommandsAreReachableFromTheMenusAndKeys();
    void selectorClickSwitchesTheCanvasToThatDisplay();
    void clickOnAPaintedWindowSelectsThatWindow_data();
    void clickOnAPaintedWindowSelectsThatWindow();
    void menuCommandsAreTracedToTheDebugViewer();
    void moduleSearchDecidesWhetherStartupGoesOn_data();
    void moduleSearchDecidesWhetherStartupGoesOn();
    void progressWindowReportsToTheFrameAndStopsTheLink();
    void toolBarsHoldTheirButtonsInOrder();
    void statusBarHasFivePanesAndTheIcon();
    void sideWindowsKeepTheirPlaceOnMoveAndResize();
    void resizeBelowMinimumIsSetBack_data();
    void resizeBelowMinimumIsSetBack();
    void closeFollowsTheQuitDialog();
    void closeOnlineWithEveryConnectionDownSkipsTheDialog();
    void quitDialogShowsItsTextsAndSetup();
    void quitDialogButtonsGiveTheirChoice_data();
    void quitDialogButtonsGiveTheirChoice();
    void operatorBoxesShowExactTexts();
    void frameMenusHoldTheCommandTable();
    void canvasMenusFollowTheirDescription();
    void fullScreenAndResetAllRunFromTheCanvasMenus();
    void layoutCopyAndPasteRunFromTheCanvasMenus();
    void aLabelsNameDialogAsksBeforeCuttingAndTheNameReachesTheModule();
    void selectorPaletteAndOverviewWaitForLongOperations();
};

void UiTest::frameOpensInPreparedWorkingFolder() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);

    QCOMPARE(f.frame->windowTitle(), QStringLiteral("QX Tessaly"));
    QVERIFY(f.frame->isVisible());
    QCOMPARE(f.frame->size(), QSize(1024, 600));
    const Qt::WindowFlags flags = f.frame->windowFlags();
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowTitleHint);

    // The frame ran the shell's start-up: state initialised, mirror folders made; a search
    // that left no module ends start-up with "Done." and no display.
    QCOMPARE(f.op.messages.size(), std::size_t{1});
    QCOMPARE(f.op.messages[0].text, std::string("Done."));
    QVERIFY(f.frame->displaySelector()->displayLabels().isEmpty());
    QCOMPARE(f.program.modeFolder, std::string("a_online"));
    QVERIFY(fs::is_directory(f.dir.path() / "eModuleSave" / "a_online"));
    QVERIFY(fs::is_directory(f.dir.path() / "eModuleSave" / "offline"));
    QCOMPARE(f.program.pictureWorkBuffer.size(), tessaly::kPictureWorkBufferSize);
    // The module process window exists from creation on, modeless and hidden, like the
    // progress window.
    tessaly::D_ProcessCtrl_Module* moduleProcess = f.frame->moduleProcessWindow();
    QVERIFY(moduleProcess != nullptr);
    QCOMPARE(moduleProcess->parentWidget(), static_cast<QWidget*>(f.frame.get()));
    QVERIFY(!moduleProcess->isModal());
    QVERIFY(!moduleProcess->isVisible());
    QCOMPARE(f.program.startTime, FixedClock().now());
    QVERIFY(f.program.monitors.count >= 1);
    QVERIFY(f.program.monitors.largestWidth > 0);
}

void UiTest::frameWithoutDefaultFolderReportsAbort() {
    FrameFixture f(/*withDefaultFolder=*/false);
    QCOMPARE(f.create(), -1);

    QCOMPARE(f.op.messages.size(), std::size_t{1});
    QCOMPARE(f.op.messages[0].text, std::string("Error loss  \"eModuleSave\\default\"  folder !"));
    QCOMPARE(f.op.messages[0].caption, std::string());
    QVERIFY(!fs::exists(f.dir.path() / "eModuleSave"));
    QVERIFY(!fs::exists(f.dir.path() / "QX_DorvantaDATA.set"));
}

void UiTest::startupReachesDoneWithDisplayOneInTheTitle_data() {
    QTest::addColumn<int>("guiSize");
    QTest::addColumn<QSize>("frameSize");
    QTest::newRow("stored 1024 x 600") << 0 << QSize(1024, 600);
    QTest::newRow("stored 1280 x 720") << 1 << QSize(1280, 768);
}

void UiTest::startupReachesDoneWithDisplayOneInTheTitle() {
    QFETCH(int, guiSize);
    QFETCH(QSize, frameSize);
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    f.storeGuiSize(guiSize);

    QCOMPARE(f.create(), 0);

    // The data of every unit loaded, the displays formed, then "Done." and nothing else.
    QCOMPARE(f.program->modules.count(), 3);
    QCOMPARE(f.program->displays.count(), 2);
    QCOMPARE(f.op.messages.size(), std::size_t{1});
    QCOMPARE(f.op.messages[0].text, std::string("Done."));
    QCOMPARE(f.op.messages[0].caption, std::string("QX Tessaly"));
    QCOMPARE(f.op.messages[0].icon, tessaly::MessageIcon::Information);
    for (const char* step :
         {"Init Module System (1/3)", "Init Module System (3/3)", "Init Module Object (3)",
          "Create Control Display (3)", "Init Display DATA (1)", "Init Display DATA (2)"}) {
        QVERIFY2(
            std::find(f.op.progressTexts.begin(), f.op.progressTexts.end(), step) != f.op.progressTexts.end(),
            step);
    }
    QVERIFY(f.op.progressHidden);
    QVERIFY(!f.op.stopShown);

    // Display 1 is the first module's two units at 1920 x 1080; its output is the unit number
    // + 1 of the last unit in its list. The operator reads title and size with "Done.".
    const tessaly::DisplayLayout& d1 = f.program->displays.at(0);
    QCOMPARE(d1.moduleCount(), 2);
    const QString title = QStringLiteral("QX Tessaly - (Display: 1) (Output: %1) ( 1920 x 1080 ) ")
                              .arg(d1.modules().back()->key.unit() + 1);
    QCOMPARE(f.op.titleAtDone, title);
    QCOMPARE(f.frame->windowTitle(), title);
    QCOMPARE(f.op.sizeAtDone, frameSize);
    QCOMPARE(f.frame->size(), frameSize);
    QCOMPARE(f.frame->startupResult().displayCount, 2);

    // The selector lists both displays, display 1 current.
    const QStringList labels = f.frame->displaySelector()->displayLabels();
    QCOMPARE(labels.size(), 2);
    QVERIFY2(labels[0].startsWith(QStringLiteral("Display 1:\n")), qPrintable(labels[0]));
    QVERIFY2(labels[1].startsWith(QStringLiteral("Display 2:\n")), qPrintable(labels[1]));
    QCOMPARE(f.frame->displaySelector()->currentDisplay(), 0);

    // The canvas shows display 1 right of the selector, nothing selected yet, and Undo works.
    tessaly::CChildView* canvas = f.frame->canvas();
    QVERIFY(canvas->editor() != nullptr);
    QCOMPARE(canvas->statusText(), QStringLiteral("NONE Select"));
    QCOMPARE(f.frame->statusPanes()->paneText(StatusBar::MessagePane), QStringLiteral("NONE Select"));
    const tessaly::Point origin = canvas->editor()->session().origin;
    QVERIFY(origin.x >= f.frame->displaySelector()->geometry().right() + 1 - canvas->x() + 5);
    QCOMPARE(canvas->painter().size(), (tessaly::Size{canvas->width(), canvas->height()}));
    const QImage shot = canvas->grab().toImage();
    QCOMPARE(shot.pixel(origin.x, origin.y) & 0xFFFFFFu, tessaly::canvas_colour::kDisplayFrame);
    QCOMPARE(shot.pixel(origin.x - 2, origin.y) & 0xFFFFFFu, tessaly::canvas_colour::kOutside);
    bool undoEnabled = false;
    for (QAction* a : f.frame->mainToolBar()->actions())
        if (a->toolTip() == QStringLiteral("Undo")) undoEnabled = a->isEnabled();
    QVERIFY(undoEnabled);

    // The units were bracketed by the start-up: 0xFC with 1 before the data load, 0 after.
    int brackets = 0;
    for (const auto& r : f.first->requests())
        if (r.command == 0xFC && r.payload.size() == 1) ++brackets;
    QCOMPARE(brackets, 4);
    f.program->link.connections().closeAll();
}

void UiTest::themeElementsWrittenAreSentToEveryUnitOnClose() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    f.op.messages.clear();
    f.op.progressTexts.clear();
    QAction* manager = f.frame->findChild<QAction*>(QStringLiteral("ThemeElementsManager"));
    QVERIFY(manager != nullptr);

    // Closed without a write: nothing is sent.
    const std::size_t before = f.first->requests().size();
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<tessaly::D_ModuleOSD_Manager*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    manager->trigger();
    QCOMPARE(f.first->requests().size(), before);
    QVERIFY(f.op.messages.empty());

    // A label skin written over the old one: on close every unit takes its elements again and
    // saves them to flash.
    const fs::path skin = f.dir.path() / "eModuleSave" / "default" / "label_skin_3.osd";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<tessaly::D_ModuleOSD_Manager*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        dialog->setFileChooser([&](const QString&, const QString&,
                                   const QStringList&) -> std::optional<fs::path> { return skin; });
        // "Write OSD to All Module need long time , Continue ?"
        f.op.answers.push_back(true);
        dialog->elementList()->setCurrentRow(8);  // "2: Label SKIN - OK" of unit 1, behind its heading
        dialog->writeSelected();
        dialog->reject();
    });
    manager->trigger();
    const std::vector<std::string> expected = {"Init Module System (1)", "Init Module System (2)",
                                               "Init Module System (3)"};
    std::vector<std::string> passes;
    for (const std::string& t : f.op.progressTexts)
        if (t.rfind("Init Module System (", 0) == 0) passes.push_back(t);
    QCOMPARE(passes, expected);
    QVERIFY(f.first->flashSavesStarted(0) > 0);
    QVERIFY(f.second->flashSavesStarted(0) > 0);
    QVERIFY(!f.op.messages.empty());
    QCOMPARE(f.op.messages.back().text, std::string("Done."));
    f.program->link.connections().closeAll();
}

namespace {

QStringList TextsOf(const QMenu* menu) {
    QStringList texts;
    for (const QAction* a : menu->actions()) texts << a->text();
    return texts;
}

QAction* ItemOf(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

}  // namespace

// The canvas's switches and commands from the Workspace menu, the canvas menus, the tool bar and
// the keys, each acting on display 1 of the modules.
void UiTest::canvasCommandsAreReachableFromTheMenusAndKeys() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    // The frame's layout settles first (its last resize fits the canvas again).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    tessaly::CChildView* canvas = f.frame->canvas();
    tessaly::CanvasEditor* editor = canvas->editor();
    QVERIFY(editor != nullptr);

    QMenu* workspace = f.frame->workspaceMenu();
    QCOMPARE(TextsOf(workspace), (QStringList{"Snap to grid", "GUI SIZE", "GUI Mode", "Show Window Source Numbers",
                                              "Set Display Overview...", "Disable window size limit"}));
    QMenu* guiMode = f.frame->findChild<QMenu*>(QStringLiteral("GuiModeMenu"));
    QVERIFY(guiMode != nullptr);
    QCOMPARE(TextsOf(guiMode), (QStringList{"1:1", "Lock all objects"}));

    // The switches: the settings record, the editor, and the check marks when the menu opens.
    struct Switch {
        QAction* item;
        std::function<bool()> stored;
        std::function<bool()> inEffect;
    };
    const std::vector<Switch> switches = {
        {ItemOf(workspace, "Snap to grid"), [&] { return f.program->settings.snapToGrid(); },
         [&] { return editor->switches.snapToGrid; }},
        {ItemOf(guiMode, "Lock all objects"), [&] { return f.program->settings.lockAllObjects(); },
         [&] { return editor->switches.lockAllObjects; }},
        {ItemOf(workspace, "Show Window Source Numbers"), [&] { return f.program->settings.showSourceNumbers(); },
         [&] { return canvas->painter().look.showSourceNumbers; }},
    };
    for (const Switch& sw : switches) {
        QVERIFY(sw.item != nullptr);
        const bool before = sw.stored();
        for (const bool expected : {!before, before}) {
            sw.item->trigger();
            QCOMPARE(sw.stored(), expected);
            QCOMPARE(sw.inEffect(), expected);
            QMetaObject::invokeMethod(workspace, "aboutToShow");
            QCOMPARE(sw.item->isChecked(), expected);
        }
    }
    QAction* oneToOne = ItemOf(guiMode, "1:1");
    oneToOne->trigger();
    QVERIFY(canvas->oneToOne());
    QCOMPARE(canvas->editor()->display()->scale, 1.0f);
    oneToOne->trigger();
    QVERIFY(!canvas->oneToOne());

    // Two windows of display 1 in the multi-selection; "Align" "Top" and the tool bar's Align
    // Left act on them; Undo and Redo from the "Display Menu" and the keys.
    tessaly::DisplayLayout& d = *editor->display();
    std::vector<tessaly::LayoutItem*> windows;
    for (int i = 0; i < d.itemCount(); ++i)
        if (d.item(i).kind == tessaly::ItemKind::Window && d.item(i).shown) windows.push_back(&d.item(i));
    QVERIFY(windows.size() >= 2);
    tessaly::LayoutItem& a = *windows[0];
    tessaly::LayoutItem& b = *windows[1];
    QVERIFY(d.addToMultiSelection(a.id));
    QVERIFY(d.addToMultiSelection(b.id));
    d.selectedItem = b.id;
    QMenu* selection = f.frame->prepareCanvasMenu();
    QVERIFY(selection != nullptr);
    QCOMPARE(selection->title(), QStringLiteral("Selection"));
    QCOMPARE(TextsOf(selection), (QStringList{"Group", "Set Object...", "Swap", "Paste", "Align", "Auto Arrange",
                                              "Close"}));
    QMenu* align = ItemOf(selection, "Align")->menu();
    QCOMPARE(TextsOf(align), (QStringList{"Top", "Left", "Right", "Center", "Bottom"}));
    QCOMPARE(TextsOf(ItemOf(selection, "Auto Arrange")->menu()), (QStringList{"Horizontal", "Vertical"}));
    const tessaly::Rect aBefore = a.moduleRect;
    const tessaly::Rect bBefore = b.moduleRect;
    const int top = std::min(aBefore.top, bBefore.top);
    ItemOf(align, "Top")->trigger();
    QCOMPARE(a.moduleRect.top, top);
    QCOMPARE(b.moduleRect.top, top);
    QAction* alignLeft = nullptr;
    for (QAction* act : f.frame->mainToolBar()->actions())
        if (act->toolTip() == QStringLiteral("Align Left")) alignLeft = act;
    QVERIFY(alignLeft != nullptr && alignLeft->isEnabled());
    alignLeft->trigger();
    QCOMPARE(a.moduleRect.left, b.moduleRect.left);

    d.clearSelection();
    QMenu* displayMenu = f.frame->prepareCanvasMenu();
    QVERIFY(displayMenu != nullptr);
    QCOMPARE(displayMenu->title(), QStringLiteral("Display Menu"));
    QAction* undo = ItemOf(displayMenu, "Undo");
    QAction* redo = ItemOf(displayMenu, "Redo");
    QVERIFY(undo != nullptr && redo != nullptr);
    // The keys belong to the frame's Undo and Redo commands.
    QAction* undoKeys = f.frame->commandAction(tessaly::frame_command::kUndo);
    QAction* redoKeys = f.frame->commandAction(tessaly::frame_command::kRedo);
    QVERIFY(undoKeys->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    QVERIFY(undoKeys->shortcuts().contains(QKeySequence(Qt::ALT | Qt::Key_Backspace)));
    QVERIFY(redoKeys->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    QVERIFY(redoKeys->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    undo->trigger();
    undoKeys->trigger();
    QCOMPARE(a.moduleRect, aBefore);
    QCOMPARE(b.moduleRect, bBefore);
    redo->trigger();
    QCOMPARE(a.moduleRect.top, top);

    // "Horizontal": the spacing from "Set Auto Arrange", then the windows one after another.
    QVERIFY(d.addToMultiSelection(a.id));
    QVERIFY(d.addToMultiSelection(b.id));
    QCOMPARE(d.multiSelection().size(), std::size_t{2});
    d.selectedItem = b.id;
    selection = f.frame->prepareCanvasMenu();
    QVERIFY(selection != nullptr);
    QString caption;
    QTimer::singleShot(0, [&caption] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        caption = dialog->windowTitle();
        dialog->setTextValue(QStringLiteral("8  Pixel"));
        dialog->accept();
    });
    ItemOf(ItemOf(selection, "Auto Arrange")->menu(), "Horizontal")->trigger();
    QCOMPARE(caption, QStringLiteral("Set Auto Arrange"));
    QCOMPARE(editor->arrangeMemory.spacing, 8);
    const tessaly::LayoutItem& leftmost = a.moduleRect.left <= b.moduleRect.left ? a : b;
    const tessaly::LayoutItem& other = &leftmost == &a ? b : a;
    QCOMPARE(other.moduleRect.left, leftmost.moduleRect.right + 8);
    f.program->link.connections().closeAll();
}

// A click on display 2's tile in the selector: the canvas shows display 2 fitted, nothing
// selected and no undo levels; the title and the selector name it. A click between the tiles
// changes nothing.
void UiTest::selectorClickSwitchesTheCanvasToThatDisplay() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    tessaly::CChildView* canvas = f.frame->canvas();
    tessaly::CanvasEditor* editor = canvas->editor();
    tessaly::DisplayLayout& first = f.program->displays.at(0);
    tessaly::LayoutItem* window = nullptr;
    for (int i = 0; i < first.itemCount() && window == nullptr; ++i)
        if (first.item(i).kind == tessaly::ItemKind::Window && first.item(i).shown) window = &first.item(i);
    QVERIFY(window != nullptr);
    editor->dragItem(window->id, tessaly::DragHandle::Body, tessaly::Point{-16, -16});
    QVERIFY(first.selectedItem.valid());
    QVERIFY(!first.undo().empty());

    tessaly::gui_SelectDisplay* selector = f.frame->displaySelector();
    const auto clickAt = [&](QPoint viewportPos) {
        QWidget* target = selector->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(viewportPos), QPointF(target->mapToGlobal(viewportPos)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    };
    // Viewport pixels: 20 pixels into the second tile, as the selector is scrolled.
    const tessaly::Rect secondRect = selector->model().tiles()[1];
    const QPoint secondTile(40, secondRect.top + 20 - selector->model().scroll().position());
    QCOMPARE(selector->displayAt(secondTile), 1);
    QCOMPARE(selector->displayAt(QPoint(1, secondTile.y())), -1);  // left of the tiles
    clickAt(QPoint(1, secondTile.y()));
    QCOMPARE(f.program->displays.currentIndex(), 0);

    clickAt(secondTile);
    QCOMPARE(f.program->displays.currentIndex(), 1);
    QCOMPARE(selector->currentDisplay(), 1);
    QCOMPARE(editor->display(), &f.program->displays.at(1));
    const tessaly::DisplayLayout& second = f.program->displays.at(1);
    QVERIFY(!second.selectedItem.valid());
    QVERIFY(second.undo().empty());
    QVERIFY(!first.selectedItem.valid());
    QCOMPARE(canvas->statusText(), QStringLiteral("(0 , 0 , %1 , %2)")
                                       .arg(second.resolutionRect.width())
                                       .arg(second.resolutionRect.height()));
    QCOMPARE(f.frame->windowTitle(), QStringLiteral("QX Tessaly - (Display: 2) (Output: %1) ( %2 x %3 )")
                                         .arg(second.modules().back()->key.unit() + 1)
                                         .arg(second.resolutionRect.width())
                                         .arg(second.resolutionRect.height()));
    // Fitted: the display's frame at the new origin.
    const tessaly::Point origin = editor->session().origin;
    QCOMPARE(canvas->grab().toImage().pixel(origin.x, origin.y) & 0xFFFFFFu, tessaly::canvas_colour::kDisplayFrame);

    // And back: display 1's history went with the fit.
    QVERIFY(f.frame->selectDisplay(0));
    QVERIFY(first.undo().empty());
    QVERIFY(!f.frame->selectDisplay(2));
    f.program->link.connections().closeAll();
}

void UiTest::clickOnAPaintedWindowSelectsThatWindow_data() {
    QTest::addColumn<int>("storedGuiSize");
    QTest::addColumn<int>("laterGuiSize");  // -1: none
    QTest::addColumn<QSize>("frameSize");
    QTest::newRow("stored 1024 x 600") << 0 << -1 << QSize(1024, 600);
    QTest::newRow("stored 1440 x 900") << 3 << -1 << QSize(1440, 900);
    QTest::newRow("1024 x 600, then 1280 x 1024") << 0 << 2 << QSize(1280, 1024);
    QTest::newRow("1440 x 900, then 1024 x 600") << 3 << 0 << QSize(1024, 600);
}

// A click goes where the operator sees it: at the frame's own window position of a window's
// painted centre, that window is selected and the grab of the whole frame shows it framed in
// green there. The frame, the canvas and its picture span the whole size, also after the GUI
// size command.
void UiTest::clickOnAPaintedWindowSelectsThatWindow() {
    QFETCH(int, storedGuiSize);
    QFETCH(int, laterGuiSize);
    QFETCH(QSize, frameSize);
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    f.storeGuiSize(storedGuiSize);
    QCOMPARE(f.create(), 0);
    if (laterGuiSize >= 0) f.frame->applyGuiSize(laterGuiSize);
    QTRY_COMPARE(f.frame->size(), frameSize);
    QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));

    tessaly::CChildView* canvas = f.frame->canvas();
    QTRY_COMPARE(canvas->painter().size(), (tessaly::Size{canvas->width(), canvas->height()}));
    QCOMPARE(canvas->width(), frameSize.width());
    const auto framePixel = [&](QPoint canvasPos) {
        const QPoint at = canvas->mapTo(f.frame.get(), canvasPos);
        return f.frame->grab().toImage().pixel(at) & 0xFFFFFFu;
    };
    // Painted to the frame's right edge: the canvas colour right of the display.
    QCOMPARE(framePixel(QPoint(canvas->width() - 2, canvas->height() / 2)), tessaly::canvas_colour::kOutside);

    // By id: a click brings the window clicked to the front of the drawing order.
    tessaly::DisplayLayout& display = f.program->displays.at(0);
    std::vector<tessaly::ItemId> windows;
    for (int i = 0; i < display.itemCount(); ++i)
        if (display.item(i).kind == tessaly::ItemKind::Window && display.item(i).shown)
            windows.push_back(display.item(i).id);
    QVERIFY(windows.size() >= 2);
    // Last to first: a click that landed on the fit of another size would pick a neighbour.
    std::reverse(windows.begin(), windows.end());
    for (const tessaly::ItemId id : windows) {
        const tessaly::LayoutItem* window = display.find(id);
        QVERIFY(window != nullptr);
        const tessaly::Point origin = canvas->editor()->session().origin;
        const tessaly::Rect r = window->canvasRect;
        const QPoint centre(origin.x + (r.left + r.right) / 2, origin.y + (r.top + r.bottom) / 2);
        const QPoint leftEdge(origin.x + r.left, origin.y + r.top + r.height() / 4);
        QVERIFY(framePixel(leftEdge) != tessaly::canvas_colour::kSelected);

        // Through the frame's window, as the pointer comes: Qt finds the canvas under it.
        QTest::mouseClick(f.frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          canvas->mapTo(f.frame.get(), centre));
        QTRY_COMPARE(display.selectedItem.value, id.value);
        const QString number = QStringLiteral("(Window No.%1)").arg(display.find(id)->windowNumber + 1);
        QVERIFY2(canvas->statusText().contains(number), qPrintable(canvas->statusText()));
        QCOMPARE(framePixel(leftEdge), tessaly::canvas_colour::kSelected);
    }
    f.program->link.connections().closeAll();
}

void UiTest::guiSizeCommandResizesWithoutMoving() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    f.frame->move(40, 30);
    QTRY_COMPARE(f.frame->pos(), QPoint(40, 30));

    QMenu* menu = f.frame->guiSizeMenu();
    const QList<QAction*> items = menu->actions();
    QStringList texts;
    for (const QAction* a : items) texts << a->text();
    QCOMPARE(texts, (QStringList{"1024 x 600", "1280 x 720", "1280 x 1024", "1440 x 900"}));

    // "1280 x 720" gives 1280 x 768 and carries the check mark afterwards.
    items[1]->trigger();
    QTRY_COMPARE(f.frame->size(), QSize(1280, 768));
    QCOMPARE(f.frame->pos(), QPoint(40, 30));
    QCOMPARE(f.program.settings.guiSize(), 1);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    for (int i = 0; i < items.size(); ++i) QCOMPARE(items[i]->isChecked(), i == 1);
    QCOMPARE(f.frame->toolPalette()->height(), 768 - 378);

    items[3]->trigger();
    QTRY_COMPARE(f.frame->size(), QSize(1440, 900));
    QCOMPARE(f.frame->pos(), QPoint(40, 30));

    // A stored index no item gives leaves the size alone.
    f.frame->applyGuiSize(7);
    QCOMPARE(f.frame->size(), QSize(1440, 900));
    QCOMPARE(f.program.settings.guiSize(), 3);
}

// Every menu command chosen is traced to the debug viewer with the item's text before it runs.
void UiTest::menuCommandsAreTracedToTheDebugViewer() {
    tessaly::testing::LoopbackPeer viewer;
    FrameFixture f;
    f.program.debugViewer = {"127.0.0.1", viewer.port()};
    QCOMPARE(f.create(), 0);
    const auto connection = viewer.accept();
    QVERIFY(connection != nullptr);

    f.frame->guiSizeMenu()->actions()[1]->trigger();
    QAction* theme = f.frame->findChild<QAction*>(QStringLiteral("SaveThemeElementsToFlash"));
    QAction* config = f.frame->findChild<QAction*>(QStringLiteral("SaveConfigurationsToFlash"));
    QVERIFY(theme != nullptr);
    QVERIFY(config != nullptr);
    theme->trigger();
    config->trigger();
    // Without modules both saves are done at once.
    QCOMPARE(f.op.messages.back().text, std::string("Done."));
    f.program.link.debugLog().close();  // the closing record ends what the viewer reads

    QStringList traced;
    for (;;) {
        const tessaly::testing::ByteVec record = connection->read(505);
        if (record.size() != 505 || record[0] == 0xFF) break;
        if (record[0] != 0) continue;
        const auto* text = reinterpret_cast<const char*>(record.data() + 5);
        const QString line = QString::fromLatin1(text, static_cast<qsizetype>(strnlen(text, 500)));
        if (line.startsWith(QStringLiteral("  do  System menu:  "))) traced << line;
    }
    QCOMPARE(traced, (QStringList{"  do  System menu:  1280 x 720",
                                  "  do  System menu:  Save theme elements to flash ...",
                                  "  do  System menu:  Save configurations to flash ..."}));
}

void UiTest::moduleSearchDecidesWhetherStartupGoesOn_data() {
    QTest::addColumn<tessaly::SearchDialogOutcome>("outcome");
    QTest::addColumn<int>("created");
    QTest::addColumn<bool>("operatorQuit");
    QTest::newRow("ok") << tessaly::SearchDialogOutcome::Ok << 0 << false;
    QTest::newRow("quit") << tessaly::SearchDialogOutcome::Quit << -1 << true;
    QTest::newRow("failure shown") << tessaly::SearchDialogOutcome::EndProgram << -1 << false;
}

void UiTest::moduleSearchDecidesWhetherStartupGoesOn() {
    QFETCH(tessaly::SearchDialogOutcome, outcome);
    QFETCH(int, created);
    QFETCH(bool, operatorQuit);
    FrameFixture f;
    f.searchOutcome = outcome;
    QCOMPARE(f.create(), created);
    QCOMPARE(f.searchesRun, 1);
    QCOMPARE(f.frame->operatorQuit(), operatorQuit);
    QCOMPARE(f.frame->isVisible(), created == 0);
    // The progress window exists from creation on, hidden once start-up is through.
    QVERIFY(f.frame->progressWindow() != nullptr);
    QVERIFY(!f.frame->progressWindow()->isVisible());
    QCOMPARE(f.op.progressHidden, created == 0);
    // The search came after the working folder was prepared.
    QVERIFY(fs::is_directory(f.dir.path() / "eModuleSave" / "a_online"));

    // Without the factory folder start-up stops before the search.
    FrameFixture missing(/*withDefaultFolder=*/false);
    QCOMPARE(missing.create(), -1);
    QCOMPARE(missing.searchesRun, 0);
    QVERIFY(!missing.frame->operatorQuit());
}

void UiTest::progressWindowReportsToTheFrameAndStopsTheLink() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    tessaly::D_Process_Information* progress = f.frame->progressWindow();

    progress->heartbeat(0, 12);
    QCOMPARE(f.frame->statusPanes()->paneText(StatusBar::MessagePane), QStringLiteral("Wait Process Count: 12"));
    // While the module search is open the heartbeat is not handled.
    f.program.heartbeatSuppressed = true;
    progress->heartbeat(0, 13);
    QCOMPARE(f.frame->statusPanes()->paneText(StatusBar::MessagePane), QStringLiteral("Wait Process Count: 12"));
    f.program.heartbeatSuppressed = false;

    // The count shown is the link's own bound.
    progress->heartbeat(0, 60);
    QCOMPARE(progress->text(), QStringLiteral("Wait module data send back.....(TimeOut Count: %1)")
                                   .arg(f.program.link.timing().replyPolls - 60));

    progress->setStopShown(true);
    QVERIFY(!f.program.link.buffer().abortRequested.load());
    progress->stopButton()->click();
    QVERIFY(f.program.link.buffer().abortRequested.load());
    progress->hideNow();
}

void UiTest::toolBarsHoldTheirButtonsInOrder() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);

    const QStringList expected = {"Copy",
                                  "Paste",
                                  "Preset Load",
                                  "Preset Save",
                                  "Align Left",
                                  "Align Center",
                                  "Align Right",
                                  "Align Top",
                                  "Align Bottom",
                                  "Undo",
                                  "Canvas Command",
                                  "Update to Module",
                                  "|",
                                  "1:1",
                                  "|",
                                  "About",
                                  "Show Display Overview"};
    QCOMPARE(ToolTips(f.frame->mainToolBar()), expected);
    QCOMPARE(ToolTips(f.frame->canvasToolBar()), (QStringList{"Canvas Command 1", "Canvas Command 2"}));

    // Both bars share the top area, in one row.
    QCOMPARE(f.frame->toolBarArea(f.frame->mainToolBar()), Qt::TopToolBarArea);
    QCOMPARE(f.frame->toolBarArea(f.frame->canvasToolBar()), Qt::TopToolBarArea);
    QVERIFY(!f.frame->toolBarBreak(f.frame->canvasToolBar()));
    QCOMPARE(f.frame->mainToolBar()->y(), f.frame->canvasToolBar()->y());

    // Every button has an icon of its own; only About works yet (Undo once a display is shown).
    QList<QImage> icons;
    for (QToolBar* bar : {f.frame->mainToolBar(), f.frame->canvasToolBar()}) {
        for (QAction* a : bar->actions()) {
            if (a->isSeparator()) continue;
            QVERIFY2(!a->icon().isNull(), qPrintable(a->toolTip()));
            QCOMPARE(a->isEnabled(), a->toolTip() == QStringLiteral("About"));
            icons << a->icon().pixmap(QSize(16, 16), 1.0).toImage();
        }
    }
    for (qsizetype i = 0; i < icons.size(); ++i)
        for (qsizetype j = i + 1; j < icons.size(); ++j)
            QVERIFY2(icons[i] != icons[j], qPrintable(QString("%1/%2").arg(i).arg(j)));
}

void UiTest::statusBarHasFivePanesAndTheIcon() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    StatusBar* bar = f.frame->statusPanes();

    QCOMPARE(int(StatusBar::PaneCount), 5);
    QCOMPARE(bar->paneText(StatusBar::IconPane), QStringLiteral("WW"));
    QCOMPARE(bar->paneText(StatusBar::CapsLockPane), QStringLiteral("CAP"));
    QCOMPARE(bar->paneText(StatusBar::NumLockPane), QStringLiteral("NUM"));
    QCOMPARE(bar->paneText(StatusBar::ScrollLockPane), QStringLiteral("SCRL"));
    QVERIFY(bar->paneHasIcon(StatusBar::IconPane));
    const QPixmap icon = bar->paneWidget(StatusBar::IconPane)->pixmap();
    QCOMPARE(icon.deviceIndependentSize().toSize(), QSize(16, 16));

    // Left to right in pane order, the message pane taking the rest of the width.
    for (int i = 1; i < StatusBar::PaneCount; ++i)
        QVERIFY(bar->paneWidget(i - 1)->x() < bar->paneWidget(i)->x());
    QVERIFY(bar->paneWidget(StatusBar::MessagePane)->width() > bar->width() / 2);
    QVERIFY(!bar->isSizeGripEnabled());
}

void UiTest::sideWindowsKeepTheirPlaceOnMoveAndResize() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    auto* selector = f.frame->displaySelector();
    auto* palette = f.frame->toolPalette();
    QCOMPARE(selector->windowTitle(), QStringLiteral("Sel Group"));
    QCOMPARE(palette->windowTitle(), QStringLiteral("tool"));

    auto expectPlaced = [&](int frameHeight) {
        const QPoint origin = f.frame->mapToGlobal(QPoint(0, 0));
        QCOMPARE(selector->mapToGlobal(QPoint(0, 0)), origin + QPoint(8, 80));
        QCOMPARE(selector->size(), QSize(150, 265));
        QCOMPARE(palette->mapToGlobal(QPoint(0, 0)), origin + QPoint(8, 350));
        QCOMPARE(palette->size(), QSize(150, frameHeight - 378));
        QVERIFY(selector->isVisible());
        QVERIFY(palette->isVisible());
    };
    expectPlaced(600);

    f.frame->move(137, 71);
    QTRY_COMPARE(f.frame->pos(), QPoint(137, 71));
    expectPlaced(600);

    f.frame->resize(1280, 768);
    QTRY_COMPARE(f.frame->size(), QSize(1280, 768));
    expectPlaced(768);

    // Both lie over the canvas.
    QVERIFY(f.frame->canvas()->geometry().contains(selector->geometry().center()));
    QVERIFY(f.frame->canvas()->geometry().contains(palette->geometry().center()));
}

void UiTest::resizeBelowMinimumIsSetBack_data() {
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("result");
    QTest::newRow("both too small") << QSize(640, 480) << QSize(800, 600);
    QTest::newRow("too narrow") << QSize(700, 900) << QSize(800, 900);
    QTest::newRow("too low") << QSize(1280, 500) << QSize(1280, 600);
    QTest::newRow("just the minimum") << QSize(800, 600) << QSize(800, 600);
}

void UiTest::resizeBelowMinimumIsSetBack() {
    QFETCH(QSize, requested);
    QFETCH(QSize, result);
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    f.frame->resize(requested);
    QTRY_COMPARE(f.frame->size(), result);
    QCOMPARE(f.frame->toolPalette()->height(), result.height() - 378);
}

void UiTest::closeFollowsTheQuitDialog() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    // Offline the quit dialog is offered even with every connection down.
    f.program.settings.setOfflineMode(true);
    std::vector<QuitDialogSetup> shown;
    QuitDialogResult answer;
    answer.choice = QuitChoice::Cancel;
    answer.saveConfigToFlash = true;
    f.frame->setQuitDialogRunner([&](const QuitDialogSetup& setup) {
        shown.push_back(setup);
        return answer;
    });

    QVERIFY(!f.frame->close());
    QCOMPARE(shown.size(), std::size_t{1});
    QVERIFY(f.frame->isVisible());
    QVERIFY(f.program.settings.saveConfigOnQuit());

    answer.choice = QuitChoice::QuitWithoutSave;
    f.frame->exitAction()->trigger();
    QCOMPARE(shown.size(), std::size_t{2});
    QVERIFY(shown[1].saveConfigToFlash);  // the dialog starts from what the operator left
    QVERIFY(!f.frame->isVisible());
    QVERIFY(fs::exists(f.dir.path() / "QX_GUI.set"));
}

void UiTest::closeOnlineWithEveryConnectionDownSkipsTheDialog() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    int dialogs = 0;
    f.frame->setQuitDialogRunner([&](const QuitDialogSetup&) {
        ++dialogs;
        return QuitDialogResult{};
    });

    QVERIFY(f.frame->close());
    QCOMPARE(dialogs, 0);
    QVERIFY(!f.frame->isVisible());
    QVERIFY(fs::exists(f.dir.path() / "QX_GUI.set"));
}

void UiTest::quitDialogShowsItsTextsAndSetup() {
    for (bool rebootEnabled : {false, true}) {
        QuitDialogSetup setup;
        setup.rebootEnabled = rebootEnabled;
        setup.saveConfigToFlash = true;
        setup.saveThemeToFlash = false;
        D_Quit dialog(setup);

        for (const char* text : {"Quit and save", "Cancel", "Quit without save", "Reboot Modules"})
            QVERIFY2(ButtonWithText(&dialog, QString::fromLatin1(text)) != nullptr, text);
        QCheckBox* config = CheckBoxWithText(&dialog, QStringLiteral("Save configurations to flash "));
        QCheckBox* theme = CheckBoxWithText(&dialog, QStringLiteral("Save theme elements to flash "));
        QVERIFY(config != nullptr);
        QVERIFY(theme != nullptr);
        QVERIFY(config->isChecked());
        QVERIFY(!theme->isChecked());
        QCOMPARE(ButtonWithText(&dialog, QStringLiteral("Reboot Modules"))->isEnabled(), rebootEnabled);
    }
}

void UiTest::quitDialogButtonsGiveTheirChoice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QuitChoice>("choice");
    QTest::addColumn<int>("dialogCode");
    QTest::newRow("quit and save") << "Quit and save" << QuitChoice::QuitAndSave << int(QDialog::Accepted);
    QTest::newRow("cancel") << "Cancel" << QuitChoice::Cancel << int(QDialog::Rejected);
    QTest::newRow("quit without save")
        << "Quit without save" << QuitChoice::QuitWithoutSave << int(QDialog::Accepted);
    QTest::newRow("reboot") << "Reboot Modules" << QuitChoice::RebootModules << int(QDialog::Accepted);
}

void UiTest::quitDialogButtonsGiveTheirChoice() {
    QFETCH(QString, button);
    QFETCH(QuitChoice, choice);
    QFETCH(int, dialogCode);
    QuitDialogSetup setup;
    setup.rebootEnabled = true;
    D_Quit dialog(setup);
    dialog.show();

    // The operator's ticks travel with every choice, Cancel included.
    QTest::mouseClick(CheckBoxWithText(&dialog, QStringLiteral("Save theme elements to flash ")),
                      Qt::LeftButton);
    QTest::mouseClick(ButtonWithText(&dialog, button), Qt::LeftButton);

    const QuitDialogResult r = dialog.quitResult();
    QCOMPARE(r.choice, choice);
    QVERIFY(r.saveThemeToFlash);
    QVERIFY(!r.saveConfigToFlash);
    QCOMPARE(dialog.result(), dialogCode);
    QVERIFY(!dialog.isVisible());
}

void UiTest::operatorBoxesShowExactTexts() {
    tessaly::QtOperator op;

    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    auto record = [&](QMessageBox* box) {
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
    };

    AnswerNextMessageBox(record, QMessageBox::Ok);
    op.message("Done.", "QX Tessaly", tessaly::MessageIcon::Information);
    QCOMPARE(text, QStringLiteral("Done."));
    QCOMPARE(title, QStringLiteral("QX Tessaly"));
    QCOMPARE(icon, QMessageBox::Information);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    AnswerNextMessageBox(record, QMessageBox::Ok);
    op.message(tessaly::kMissingDefaultFolderText, "", tessaly::MessageIcon::None);
    QCOMPARE(text, QStringLiteral("Error loss  \"eModuleSave\\default\"  folder !"));
    QCOMPARE(title, QString());
    QCOMPARE(icon, QMessageBox::NoIcon);

    AnswerNextMessageBox(record, QMessageBox::Yes);
    QVERIFY(op.question("Into Default Mode ?", "Special Mode", tessaly::QuestionButtons::YesNo));
    QCOMPARE(text, QStringLiteral("Into Default Mode ?"));
    QCOMPARE(title, QStringLiteral("Special Mode"));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);

    AnswerNextMessageBox(record, QMessageBox::No);
    QVERIFY(!op.question("Into Default Mode ?", "Special Mode", tessaly::QuestionButtons::YesNo));

    AnswerNextMessageBox(record, QMessageBox::Cancel);
    QVERIFY(!op.question("Continue <now>?", "Warnning", tessaly::QuestionButtons::OkCancel));
    QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(text, QStringLiteral("Continue <now>?"));
}


namespace {

// The QMenu's entries against the description's: captions, submenus, and the enabled state the
// rules give, less the commands the frame does not carry out yet.
void CompareWithDescription(const QMenu* menu, const std::vector<tessaly::MenuEntry>& entries, const QString& where) {
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), qsizetype(entries.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const tessaly::MenuEntry& e = entries[static_cast<std::size_t>(i)];
        const QString here = where + QStringLiteral(" > ") + QString::fromStdString(e.caption);
        QCOMPARE(items[i]->text(), QString::fromStdString(e.caption));
        if (e.command == tessaly::MenuCommand::None) {
            QVERIFY2(items[i]->menu() != nullptr, qPrintable(here));
            CompareWithDescription(items[i]->menu(), e.submenu, here);
            continue;
        }
        QVERIFY2(items[i]->isEnabled() == (e.enabled && CMainFrame::MenuCommandWired(e.command)), qPrintable(here));
    }
}

}  // namespace

// Every command of the table is an action of the frame: in its menu at its place, with its text
// after the menu initialisation, its shortcuts, hidden where the table hides it, and enabled
// only with a handler (without a display, only those that need none). A hidden command still
// runs from code.
void UiTest::frameMenusHoldTheCommandTable() {
    FrameFixture f;
    QCOMPARE(f.create(), 0);
    f.program.settings.setSnapToGrid(true);
    f.program.settings.setLockAllObjects(true);
    f.program.settings.setShowSourceNumbers(false);
    QStringList tops;
    for (const QAction* a : f.frame->menuBar()->actions()) tops << a->text();
    QCOMPARE(tops, (QStringList{"&File", "&System", "&Workspace", "&Help"}));
    QMetaObject::invokeMethod(f.frame->workspaceMenu(), "aboutToShow");

    std::map<QString, QStringList> expectedOrder;
    for (const tessaly::FrameCommand& c : tessaly::FrameCommands()) {
        const QString name = QString::fromUtf8(c.name.data(), qsizetype(c.name.size()));
        QAction* item = f.frame->commandAction(c.id);
        QVERIFY2(item != nullptr, qPrintable(name));
        QCOMPARE(item->objectName(), name);
        QCOMPARE(f.frame->findChild<QAction*>(name), item);
        const tessaly::FrameItemState state =
            tessaly::PrepareFrameItem(c, tessaly::FrameMenuInputs{&f.program.settings, true});
        QCOMPARE(item->text(), QString::fromUtf8(state.caption.data(), qsizetype(state.caption.size())));
        QList<QKeySequence> keys;
        for (std::string_view k : c.shortcuts)
            if (!k.empty())
                keys << QKeySequence(QString::fromUtf8(k.data(), qsizetype(k.size())), QKeySequence::PortableText);
        QCOMPARE(item->shortcuts(), keys);
        if (!f.frame->hasHandler(c.id)) QVERIFY2(!item->isEnabled(), qPrintable(name));
        QCOMPARE(item->isChecked(), state.checked);
        if (c.menu.empty()) continue;
        const QString path = QString::fromUtf8(c.menu.data(), qsizetype(c.menu.size()));
        QMenu* menu = f.frame->menuAt(path);
        QVERIFY2(menu != nullptr, qPrintable(path));
        QVERIFY2(menu->actions().contains(item), qPrintable(name));
        QCOMPARE(item->isVisible(), !c.hidden);
        expectedOrder[path] << item->text();
    }
    // Within a menu, the commands stand in table order.
    for (const auto& [path, texts] : expectedOrder) {
        QStringList commandsOnly;
        for (const QAction* a : f.frame->menuAt(path)->actions())
            if (a->menu() == nullptr) commandsOnly << a->text();
        QCOMPARE(commandsOnly, texts);
    }
    namespace fc = tessaly::frame_command;
    QVERIFY(f.frame->commandAction(fc::kSnapToGrid)->isChecked());
    QVERIFY(f.frame->commandAction(fc::kLockAllObjects)->isChecked());
    QVERIFY(!f.frame->commandAction(fc::kSourceNumbers)->isChecked());
    QCOMPARE(f.frame->commandAction(fc::kSetTslAddress)->text(),
             QStringLiteral("Set Window Dynamic Name Status and Tally..."));
    // Work of later parts of the program is present and disabled.
    for (int id : {fc::kOutputManager, fc::kGpiTallySettings, fc::kExternRouterSettings, fc::kSetAllWindowLabels,
                   fc::kShowDisplayOverview, fc::kCopy, fc::kPaste})
        QVERIFY(!f.frame->commandAction(id)->isEnabled());
    // No display: the commands on it wait; the others work.
    QVERIFY(!f.frame->commandAction(fc::kUpdateToModule)->isEnabled());
    QVERIFY(f.frame->commandAction(fc::kAbout)->isEnabled());
    QVERIFY(f.frame->commandAction(fc::kSaveConfigurationsToFlash)->isEnabled());

    // A hidden command runs from code, traced like any other.
    QAction* hidden = f.frame->commandAction(fc::kSaveAllDisplayLayouts);
    QVERIFY(!hidden->isVisible());
    QString asked;
    QTimer::singleShot(0, [&asked] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            asked = dialog->windowTitle();
            dialog->reject();
        }
    });
    QVERIFY(f.frame->runCommand(fc::kSaveAllDisplayLayouts));
    QVERIFY(!asked.isEmpty());  // its name prompt came up
    QVERIFY(!f.frame->runCommand(fc::kOutputManager));  // no handler
    QVERIFY(!f.frame->runCommand(12345));
    // While a long operation runs (the progress window is up), no command starts, from code or
    // from its menu.
    f.frame->progressWindow()->show();
    asked.clear();
    QVERIFY(!f.frame->runCommand(fc::kSaveAllDisplayLayouts));
    QVERIFY(asked.isEmpty());
    const bool snap = f.program.settings.snapToGrid();
    f.frame->commandAction(fc::kSnapToGrid)->trigger();
    QCOMPARE(f.program.settings.snapToGrid(), snap);
    f.frame->progressWindow()->hide();
    f.frame->commandAction(fc::kSnapToGrid)->trigger();
    QCOMPARE(f.program.settings.snapToGrid(), !snap);

    // The tool bar's buttons follow their commands.
    for (const QAction* button : f.frame->mainToolBar()->actions()) {
        if (button->isSeparator()) continue;
        if (button->toolTip() == QStringLiteral("About")) QVERIFY(button->isEnabled());
        if (button->toolTip() == QStringLiteral("Update to Module")) QVERIFY(!button->isEnabled());
    }
}

// Each kind of item on display 1 of the virtual modules opens the menu its description gives.
void UiTest::canvasMenusFollowTheirDescription() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    QCoreApplication::processEvents();
    tessaly::DisplayLayout& d = *f.frame->canvas()->editor()->display();
    const auto first = [&](std::function<bool(const tessaly::LayoutItem&)> pick) -> tessaly::LayoutItem* {
        for (int i = 0; i < d.itemCount(); ++i)
            if (d.item(i).shown && pick(d.item(i))) return &d.item(i);
        return nullptr;
    };
    using K = tessaly::ItemKind;
    tessaly::LayoutItem* w0 = first([](const auto& it) { return it.kind == K::Window; });
    tessaly::LayoutItem* w1 = first([&](const auto& it) { return it.kind == K::Window && &it != w0; });
    QVERIFY(w0 != nullptr && w1 != nullptr);
    struct Case {
        QString name;
        tessaly::LayoutItem* item;
        bool multi;
        QString title;
    };
    const std::vector<Case> cases = {
        {"window", w0, false, "Window Menu"},
        {"label", first([](const auto& it) { return it.kind == K::ShortLabel || it.kind == K::LongLabel; }), false,
         "Window Menu"},
        {"lamp", first([](const auto& it) { return it.kind == K::Indicator && it.isLamp; }), false, "LED"},
        {"meter bar", first([](const auto& it) { return it.kind == K::AudioMeter; }), false, "METER Menu"},
        {"clock", first([](const auto& it) { return it.kind == K::DigitalClock || it.kind == K::AnalogClock; }),
         false, "TIME-CLOCK"},
        {"temperature", first([](const auto& it) { return it.kind == K::Temperature; }), false, "TP_MENU"},
        {"logo", first([](const auto& it) { return it.kind == K::Logo; }), false, "SimpleMenu"},
        {"two windows", w0, true, "Selection"},
        {"nothing", nullptr, false, "Display Menu"},
    };
    for (const Case& c : cases) {
        if (c.item == nullptr && c.name != QStringLiteral("nothing")) QFAIL(qPrintable("no " + c.name));
        d.clearSelection();
        if (c.multi) {
            QVERIFY(d.addToMultiSelection(w0->id));
            QVERIFY(d.addToMultiSelection(w1->id));
        }
        d.selectedItem = c.item != nullptr ? c.item->id : tessaly::ItemId{};
        QMenu* menu = f.frame->prepareCanvasMenu();
        QVERIFY2(menu != nullptr, qPrintable(c.name));
        QCOMPARE(menu->title(), c.title);
        const tessaly::OpenedMenu described = tessaly::OpenContextMenu(d, f.frame->menuFacts());
        CompareWithDescription(menu, described.menu.entries, c.name);
    }
    // A right press on a window of the canvas selects it and shows its menu at the pointer.
    d.clearSelection();
    tessaly::CChildView* canvas = f.frame->canvas();
    const tessaly::Point origin = canvas->editor()->session().origin;
    // A point of the window that none of its own objects covers.
    std::optional<tessaly::Point> onWindow;
    for (int y = w1->canvasRect.top; y < w1->canvasRect.bottom && !onWindow; y += 4)
        for (int x = w1->canvasRect.left; x < w1->canvasRect.right && !onWindow; x += 4)
            if (tessaly::ItemAt(d, tessaly::Point{x, y}).item == w1->id) onWindow = tessaly::Point{x, y};
    QVERIFY(onWindow.has_value());
    const QPoint at(origin.x + onWindow->x, origin.y + onWindow->y);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &press);
    QCOMPARE(d.selectedItem, w1->id);
    QVERIFY(f.frame->canvasMenu() != nullptr);
    QTRY_VERIFY(f.frame->canvasMenu()->isVisible());
    QCOMPARE(f.frame->canvasMenu()->title(), QStringLiteral("Window Menu"));
    f.frame->canvasMenu()->close();
    f.program->link.connections().closeAll();
}

// "Fullscreen" and back from the Window Menu through the write-out, and "Reset ALL" from the
// Display Menu under the progress window, ending in "Done.".
void UiTest::fullScreenAndResetAllRunFromTheCanvasMenus() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    QCoreApplication::processEvents();
    tessaly::DisplayLayout& d = *f.frame->canvas()->editor()->display();
    tessaly::LayoutItem* window = nullptr;
    for (int i = 0; i < d.itemCount() && window == nullptr; ++i)
        if (d.item(i).kind == tessaly::ItemKind::Window && d.item(i).shown) window = &d.item(i);
    QVERIFY(window != nullptr);
    const tessaly::Rect before = window->moduleRect;
    d.clearSelection();
    d.selectedItem = window->id;
    QMenu* menu = f.frame->prepareCanvasMenu();
    QAction* fullScreen = menu->findChild<QAction*>(QStringLiteral("FullScreen"));
    QVERIFY(fullScreen != nullptr && fullScreen->isEnabled());
    QCOMPARE(fullScreen->text(), QStringLiteral("Fullscreen"));
    fullScreen->trigger();
    QVERIFY(window->fullScreen);
    QCOMPARE(window->moduleRect, (tessaly::Rect{0, 0, d.resolutionRect.width(), d.resolutionRect.height()}));

    d.selectedItem = window->id;
    menu = f.frame->prepareCanvasMenu();
    QAction* resume = menu->findChild<QAction*>(QStringLiteral("FullScreen"));
    QCOMPARE(resume->text(), QStringLiteral("Resume to Previous Layout"));
    QVERIFY(!menu->findChild<QAction*>(QStringLiteral("Close"))->isEnabled());
    resume->trigger();
    QVERIFY(!window->fullScreen);
    QCOMPARE(window->moduleRect, before);

    d.clearSelection();
    menu = f.frame->prepareCanvasMenu();
    QCOMPARE(menu->title(), QStringLiteral("Display Menu"));
    const std::size_t messages = f.op.messages.size();
    menu->findChild<QAction*>(QStringLiteral("ResetAll"))->trigger();
    QCOMPARE(f.op.messages.size(), messages + 1);
    QCOMPARE(f.op.messages.back().text, std::string("Done."));
    QCOMPARE(f.op.messages.back().caption, std::string("QX Tessaly"));
    QVERIFY(!f.frame->progressWindow()->isVisible());
    f.program->link.connections().closeAll();
}

void UiTest::layoutCopyAndPasteRunFromTheCanvasMenus() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    QCoreApplication::processEvents();
    tessaly::DisplayLayout& d = *f.frame->canvas()->editor()->display();
    std::vector<tessaly::LayoutItem*> windows;
    for (tessaly::ModuleRecord* m : d.modules())
        for (tessaly::LayoutItem* w : m->windowItems)
            if (w != nullptr && w->shown) windows.push_back(w);
    QVERIFY(windows.size() >= 2);

    // "Layout" "3 x 3" from the Display Menu: the first window fills the first cell.
    d.clearSelection();
    QMenu* menu = f.frame->prepareCanvasMenu();
    QCOMPARE(menu->title(), QStringLiteral("Display Menu"));
    QAction* grid = menu->findChild<QAction*>(QStringLiteral("Layout3x3"));
    QVERIFY(grid != nullptr && grid->isEnabled());
    grid->trigger();
    const int cellWidth = d.resolutionRect.width() / 3 / 8 * 8;
    const int cellHeight = d.resolutionRect.height() / 3;
    QVERIFY(windows[0]->moduleRect.left >= 0 && windows[0]->moduleRect.right <= cellWidth);
    QVERIFY(windows[0]->moduleRect.top >= 0 && windows[0]->moduleRect.bottom <= cellHeight);
    QVERIFY(windows[1]->moduleRect.left >= cellWidth);

    // "Copy" on the first window, "Paste" on the second: the second takes the first's size.
    tessaly::CanvasEditor& editor = *f.frame->canvas()->editor();
    (void)editor.dragItem(windows[0]->id, tessaly::DragHandle::BottomRight, tessaly::Point{-40, -24});
    const tessaly::Rect source = windows[0]->moduleRect;
    d.clearSelection();
    d.selectedItem = windows[0]->id;
    menu = f.frame->prepareCanvasMenu();
    QCOMPARE(menu->title(), QStringLiteral("Window Menu"));
    menu->findChild<QAction*>(QStringLiteral("Copy"))->trigger();
    d.clearSelection();
    d.selectedItem = windows[1]->id;
    menu = f.frame->prepareCanvasMenu();
    QAction* paste = menu->findChild<QAction*>(QStringLiteral("Paste"));
    QVERIFY(paste != nullptr && paste->isEnabled());
    paste->trigger();
    QCOMPARE(windows[1]->moduleRect.width(), source.width());
    QCOMPARE(windows[1]->moduleRect.height(), source.height());

    // "Window Paste" under System > Global, now that a window is copied: every window of every
    // display takes its size, each display written out, then "Done.".
    namespace fc = tessaly::frame_command;
    f.frame->initialiseMenus();
    QVERIFY(f.frame->commandAction(fc::kGlobalWindowPaste)->isEnabled());
    QVERIFY(f.frame->runCommand(fc::kGlobalWindowPaste));
    for (int i = 0; i < f.program->displays.count(); ++i) {
        const tessaly::DisplayLayout& shown = f.program->displays.at(i);
        for (const tessaly::ModuleRecord* m : shown.modules())
            for (const tessaly::LayoutItem* w : m->windowItems)
                if (w != nullptr && w->shown) {
                    // The size of the copied window, or as much of it as the display holds
                    // from the window's own corner.
                    const tessaly::Rect& r = w->moduleRect;
                    QVERIFY(r.width() == source.width() || r.right == shown.resolutionRect.right);
                    QVERIFY(r.height() == source.height() || r.bottom == shown.resolutionRect.bottom);
                }
    }
    QCOMPARE(f.op.messages.back().text, std::string("Done."));

    // "Display Layout" "2 x 2" lays out every display in turn; the last stays on the canvas,
    // named in the title.
    QVERIFY(f.frame->runCommand(fc::kGlobalLayout2x2));
    const int last = f.program->displays.count() - 1;
    QCOMPARE(f.program->displays.currentIndex(), last);
    QVERIFY(f.frame->windowTitle().startsWith(QStringLiteral("QX Tessaly - (Display: %1)").arg(last + 1)));
    QCOMPARE(f.op.messages.back().text, std::string("Done."));
    f.program->link.connections().closeAll();
}

// The selector, the tool palette and the display overview as the operator uses them. While a
// long operation runs (the progress window is open) none of them reacts: a click must never
// switch the display under a running write-out. Then the overview opens beside the palette, a
// click marks a display and a double click shows it; a tool dragged from the palette shows its
// drop rectangle on the canvas and, released there, its object where it was released; a display
// whose main module's connection went down shows icon 213 on its tile. With TESSALY_UI_SHOTS
// naming a folder, pictures of the frame go there.
void UiTest::selectorPaletteAndOverviewWaitForLongOperations() {
    namespace fc = tessaly::frame_command;
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    {
        // Display 2 is a 16-inch 16:9 screen right of and a little below display 1.
        tessaly::GuiSettings settings;
        settings.setDisplayName(0, u"Studio A");
        settings.setDisplayName(1, u"Studio B");
        settings.setOverviewPosition(1, tessaly::GuiSettings::OverviewPosition{720, 80});
        settings.bytes()[tessaly::GuiSettings::kDisplaySizes + 1] = 6;
        settings.bytes()[tessaly::GuiSettings::kDisplayAspects + 1] = 2;
        QVERIFY(settings.save(f.dir.path() / "QX_GUI.set"));
    }
    QCOMPARE(f.create(), 0);
    QVERIFY(QTest::qWaitForWindowExposed(f.frame.get()));
    tessaly::DisplayTable& displays = f.program->displays;
    QCOMPARE(displays.count(), 2);
    tessaly::gui_SelectDisplay* selector = f.frame->displaySelector();
    tessaly::gui_ToolWin* palette = f.frame->toolPalette();
    tessaly::CChildView* canvas = f.frame->canvas();
    tessaly::tool_Preview_ALL_Displays* preview = f.frame->displayOverview();
    const QString shots = qEnvironmentVariable("TESSALY_UI_SHOTS");
    const auto shoot = [&](const QString& name) {
        if (!shots.isEmpty()) QVERIFY(f.frame->grab().save(shots + QLatin1Char('/') + name));
    };
    const auto send = [](QWidget* target, QEvent::Type type, QPoint at, QPoint global, Qt::MouseButtons held) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    const auto click = [&](QWidget* target, QPoint at) {
        send(target, QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton);
        send(target, QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::NoButton);
    };

    // A shown slot of the palette, the analog clock's when it is free.
    int slot = -1;
    for (int s : {3, 4, 2, 0, 1, 5})
        if (slot < 0 && tessaly::PaletteSlotShown(&displays.at(0), s)) slot = s;
    QVERIFY(slot >= 0);
    const tessaly::PaletteSlot& tool = tessaly::PaletteSlots()[static_cast<std::size_t>(slot)];
    const QPoint slotCentre((tool.rect.left + tool.rect.right) / 2, (tool.rect.top + tool.rect.bottom) / 2);
    const tessaly::Rect secondRect = selector->model().tiles()[1];
    const QPoint secondTile(40, secondRect.top + 20 - selector->model().scroll().position());
    QVERIFY(f.frame->runCommand(fc::kShowDisplayOverview));
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->layout().displays.size(), std::size_t{2});
    const tessaly::Rect overviewSecond = preview->layout().displays[1];
    const QPoint inSecond((overviewSecond.left + overviewSecond.right) / 2,
                          (overviewSecond.top + overviewSecond.bottom) / 2);

    // ---- A long operation runs: nothing reacts.
    f.frame->progressWindow()->show();
    QVERIFY(f.frame->busy());
    click(selector->viewport(), secondTile);
    QCOMPARE(displays.currentIndex(), 0);
    send(palette, QEvent::MouseButtonPress, slotCentre, palette->mapToGlobal(slotCentre), Qt::LeftButton);
    QVERIFY(!palette->drag().dragging());
    send(palette, QEvent::MouseButtonRelease, slotCentre, palette->mapToGlobal(slotCentre), Qt::NoButton);
    click(preview, inSecond);
    QCOMPARE(preview->selectedDisplay(), 0);
    f.frame->progressWindow()->hide();
    QVERIFY(!f.frame->busy());

    // ---- The overview: inside the canvas beside the palette; a click marks display 2 and
    // scrolls the selector to it, a double click shows it.
    const int paletteRight = palette->geometry().right() + 1 - canvas->x();
    const tessaly::Rect placed =
        tessaly::OverviewPlacement(tessaly::Size{canvas->width(), canvas->height()}, paletteRight);
    QCOMPARE(preview->geometry(), QRect(placed.left, placed.top, placed.width(), placed.height()));
    QCOMPARE(preview->selectedDisplay(), 0);
    click(preview, inSecond);
    QCOMPARE(preview->selectedDisplay(), 1);
    QCOMPARE(displays.currentIndex(), 0);
    QCOMPARE(selector->model().scroll().position(),
             std::min(secondRect.top, selector->model().scroll().maximum()));
    const QColor yellow = preview->grab().toImage().pixelColor(inSecond.x(), overviewSecond.top + 2);
    QCOMPARE(yellow, QColor(255, 255, 0));
    shoot(QStringLiteral("display-overview.png"));
    send(preview, QEvent::MouseButtonDblClick, inSecond, preview->mapToGlobal(inSecond), Qt::LeftButton);
    QCOMPARE(displays.currentIndex(), 1);
    QVERIFY(!preview->isVisible());
    QVERIFY2(f.frame->windowTitle().startsWith(QStringLiteral("QX Tessaly - (Display: 2) (Output: ")),
             qPrintable(f.frame->windowTitle()));
    QVERIFY(f.frame->SelectDisplay(0, true));
    QCOMPARE(selector->model().scroll().position(), std::min(selector->model().tiles()[0].top,
                                                             selector->model().scroll().maximum()));

    // ---- A tool dragged onto the middle of display 1 and released there.
    tessaly::DisplayLayout& display = displays.at(0);
    tessaly::LayoutItem* object = tessaly::FreePaletteObject(display, *tool.tool);
    QVERIFY(object != nullptr);
    const tessaly::ItemId id = object->id;
    const tessaly::Point origin = canvas->editor()->session().origin;
    const QPoint drop(origin.x + display.canvasRect.width() / 2, origin.y + display.canvasRect.height() / 2);
    const QPoint dropGlobal = canvas->mapToGlobal(drop);
    send(palette, QEvent::MouseButtonPress, slotCentre, palette->mapToGlobal(slotCentre), Qt::LeftButton);
    QVERIFY(palette->drag().dragging());
    send(palette, QEvent::MouseMove, palette->mapFromGlobal(dropGlobal), dropGlobal, Qt::LeftButton);
    const tessaly::Size size = tessaly::PaletteDropSize(*tool.tool);
    QCOMPARE(canvas->painter().pixelAt(tessaly::Point{drop.x() - size.width / 2, drop.y()}),
             tessaly::canvas_colour::kDropFrame);
    shoot(QStringLiteral("palette-mid-drag.png"));
    send(palette, QEvent::MouseButtonRelease, palette->mapFromGlobal(dropGlobal), dropGlobal, Qt::NoButton);
    QVERIFY(!palette->drag().dragging());
    object = display.find(id);
    QVERIFY(object != nullptr && object->shown);
    QCOMPARE(display.selectedItem.value, id.value);
    const tessaly::Rect r = object->canvasRect;
    QVERIFY2(std::abs((r.left + r.right) / 2 - (drop.x() - origin.x)) <= 2 &&
                 std::abs((r.top + r.bottom) / 2 - (drop.y() - origin.y)) <= 2,
             qPrintable(QStringLiteral("%1,%2 %3,%4").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom)));
    // The drop rectangle is gone with the release.
    QVERIFY(canvas->painter().pixelAt(tessaly::Point{drop.x() - size.width / 2, drop.y()}) !=
            tessaly::canvas_colour::kDropFrame);

    // ---- Display 2's main module's connection goes down: icon 213 on its tile, and the display
    // is unreachable.
    const int downSlot = displays.at(1).mainModule()->slot();
    f.program->link.connections().closeSlot(downSlot);
    selector->scrollToDisplay(0);
    selector->viewport()->repaint();
    QVERIFY(displays.at(1).offline);
    QVERIFY(!displays.at(0).offline);
    const tessaly::Rect tile = selector->model().tiles()[1];
    const int scroll = selector->model().scroll().position();
    // Icon 213 stands 32 pixels left of and above the tile's centre; its red disc 8 pixels below
    // the icon's top edge.
    const QPoint iconTop(tile.left + tile.width() / 2, tile.top + tile.height() / 2 - scroll - 32 + 8);
    const QImage tiles = selector->viewport()->grab().toImage();
    QCOMPARE(tiles.pixelColor(iconTop), QColor(190, 40, 40));
    shoot(QStringLiteral("selector-connection-down.png"));
    f.program->link.connections().closeAll();
}

// A label's name dialog (a double click on the label): a name over the label's limit asks first
// (No keeps the dialog open), then the name reaches the label and the module's image.
void UiTest::aLabelsNameDialogAsksBeforeCuttingAndTheNameReachesTheModule() {
    ModulesFixture f;
    if (!f.start()) QSKIP("127.0.0.2 and 127.0.0.3 cannot be bound here");
    QCOMPARE(f.create(), 0);
    tessaly::DisplayLayout& d = *f.frame->canvas()->editor()->display();
    const tessaly::LayoutItem* label = nullptr;
    for (int i = 0; i < d.itemCount() && label == nullptr; ++i)
        if (d.item(i).kind == tessaly::ItemKind::ShortLabel && d.item(i).shown) label = &d.item(i);
    QVERIFY(label != nullptr);

    f.op.answers = {false, true};  // No to the first question, Yes to the second
    int oks = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<tessaly::D_FastEDIT_Name*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("NEWS DESK CAMERA 12"));  // 19 > 18
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) {
                ++oks;
                b->click();
            }
    });
    typing.start(10);
    f.frame->editLabelName(label->id);
    typing.stop();
    QCOMPARE(oks, 2);
    QCOMPARE(f.op.questions.size(), std::size_t{2});
    QCOMPARE(f.op.questions[0].text, std::string("Label will be truncated to 18 characters., Continue ?"));
    QCOMPARE(tessaly::LabelTextOf(*label), std::string("NEWS DESK CAMERA 1"));
    // The write-out took it to the unit that draws the label: its last-written copy, which moves
    // only when the unit accepted, holds the name.
    const auto& written = label->module->lastWrittenImage.bytes;
    QCOMPARE(std::string(reinterpret_cast<const char*>(written.data() + label->labelTextOffset)),
             std::string("NEWS DESK CAMERA 1"));
    f.program->link.connections().closeAll();
}

QTEST_MAIN(UiTest)
#include "ui_tests.moc"
