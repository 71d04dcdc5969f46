#include "ui/frame/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QScreen>
#include <QToolBar>
#include <algorithm>
#include <cstddef>
#include <optional>

#include "common/text_format.h"
#include "gfx/canvas_metrics.h"
#include "layout/hdmi_routing.h"
#include "link/inventory_blocks.h"
#include "link/liveness.h"
#include "link/module_name.h"
#include "shell/debug_viewer.h"
#include "shell/write_out_hooks.h"
#include "shell/flash_commands.h"
#include "shell/gui_size.h"
#include "shell/load_module_data.h"
#include "ui/canvas/CChildView.h"
#include "ui/dialogs/D_1SearchModules.h"
#include "ui/dialogs/D_Change_IP_Address.h"
#include "ui/dialogs/D_ModuleOSD_Manager.h"
#include "ui/dialogs/D_ProcessCtrl_Module.h"
#include "ui/dialogs/D_Process_Information.h"
#include "ui/dialogs/D_Quit.h"
#include "ui/frame/gui_SelectDisplay.h"
#include "ui/frame/gui_ToolWin.h"
#include "ui/resources/icons.h"
#include "ui/version.h"
#include "ui/widgets/StatusBar.h"

namespace tessaly {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One tool bar button: its icon and the command name shown as its tooltip.
struct ToolButton {
    IconId icon;
    const char* name;
};

// The main tool bar, left to right; a null name is a separator.
constexpr ToolButton kSeparator{IconId::Program, nullptr};
constexpr ToolButton kMainToolBar[] = {
    {IconId::Copy, "Copy"},
    {IconId::Paste, "Paste"},
    {IconId::PresetLoad, "Preset Load"},
    {IconId::PresetSave, "Preset Save"},
    {IconId::AlignLeft, "Align Left"},
    {IconId::AlignCenter, "Align Center"},
    {IconId::AlignRight, "Align Right"},
    {IconId::AlignTop, "Align Top"},
    {IconId::AlignBottom, "Align Bottom"},
    {IconId::Undo, "Undo"},
    {IconId::CanvasCommand, "Canvas Command"},
    {IconId::UpdateToModule, "Update to Module"},
    kSeparator,
    {IconId::OneToOne, "1:1"},
    kSeparator,
    {IconId::About, "About"},
    {IconId::DisplayOverview, "Show Display Overview"},
};

// The second tool bar: two canvas commands.
constexpr ToolButton kCanvasToolBar[] = {
    {IconId::CanvasToolA, "Canvas Command 1"},
    {IconId::CanvasToolB, "Canvas Command 2"},
};

constexpr QSize kToolIconSize{16, 16};
// The side windows are created at this size and placed once the frame has its own size.
constexpr QSize kSideWindowCreationSize{150, 500};

}  // namespace

CMainFrame::CMainFrame(Program& program, Operator& op, const Clock& clock, QWidget* parent)
    : QMainWindow(parent), program_(program), op_(op), clock_(clock) {
    WriteOutContext writeOutContext(program_.link, program_.addresses, program_.modules, program_.mirror(), op_,
                                    clock_);
    writeOutContext.offline = [this] { return program_.settings.offlineMode(); };
    writeOutContext.currentMirror = [this] { return program_.mirror(); };
    writeOut_ = std::make_unique<LayoutWriteOut>(std::move(writeOutContext));
    InstallLayoutWriteOut(program_, *writeOut_);
    setObjectName(QStringLiteral("CMainFrame"));
    // Title, system menu, minimise and close; no maximise box. There is no sizing border either:
    // the program sets the size (at creation and with the GUI size command).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(MakeIcon(IconId::Program));
    runQuitDialog_ = [this](const QuitDialogSetup& setup) { return D_Quit::Run(setup, this); };
    runSearchDialog_ = [this](const ModuleSearchEnvironment& environment) {
        return D_1SearchModules::Run(program_, op_, environment, this);
    };
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::setQuitDialogRunner(QuitDialogRunner runner) {
    runQuitDialog_ = std::move(runner);
}

void CMainFrame::setSearchDialogRunner(SearchDialogRunner runner) {
    runSearchDialog_ = std::move(runner);
}

void CMainFrame::setSearchEnvironment(ModuleSearchEnvironment environment) {
    searchEnvironment_ = std::move(environment);
}

void CMainFrame::setModuleStartupOptions(ModuleStartupOptions options) {
    startupOptions_ = std::move(options);
}

int CMainFrame::create(const std::filesystem::path& workingFolder) {
    createMenus();
    setWindowTitle(ToQString(kProgramCaption));
    program_.frameClosing = false;

    readMonitorMetrics();

    canvas_ = new CChildView(this);
    setCentralWidget(canvas_);
    createToolBars();
    createStatusBar();
    connect(canvas_, &CChildView::statusTextChanged, this,
            [this](const QString& text) { status_->setPaneText(StatusBar::MessagePane, text); });
    connect(canvas_, &CChildView::contextMenuRequested, this,
            [this](CChildView::ContextMenu menu, QPoint at) { showCanvasMenu(static_cast<int>(menu), at); });

    // The echo of the liveness check; the waits of the link report to the operator (the
    // progress window) from now on.
    if (!searchEnvironment_.ping)
        echo_ = std::make_unique<EchoService>(
            EchoOptions::forLink(program_.link.timing(), program_.link.connections().port()),
            &program_.link.debugLog());
    program_.link.setOperator(&op_);
    InitialiseProgramState(program_, clock_);

    createSideWindows();
    createProgressWindow();

    setMinimumSize(kMinimumSize);
    resize(kCreationSize);
    show();
    placeSideWindows();

    if (PrepareWorkingFolder(program_, op_, workingFolder) == StartupStep::Abort) return -1;

    // The module search decides which modules the program works with. Quit ends the program
    // (the frame goes without its close sequence: nothing was loaded that could be saved).
    switch (runSearchDialog_(searchEnvironment_)) {
        case SearchDialogOutcome::Ok:
            break;
        case SearchDialogOutcome::Quit:
            operatorQuit_ = true;
            hide();
            return -1;
        case SearchDialogOutcome::EndProgram:
            hide();
            return -1;
    }
    // Every module's data, the displays and "Done.", with the step texts in the progress window.
    // The frame takes its title and size while "Done." is still to come, so the operator reads
    // them with it.
    ModuleStartupOptions options = startupOptions_;
    options.displaysReady = [this](const ModuleStartupResult& result) { showStartupResult(result); };
    startupResult_ = RunModuleStartup(program_, op_, options);
    return 0;
}

void CMainFrame::showStartupResult(const ModuleStartupResult& result) {
    // The selector lists the displays with display 1 current; the canvas shows it.
    QStringList labels;
    for (int d = 0; d < program_.displays.count(); ++d) {
        labels << QStringLiteral("Display %1:\n  %2")
                      .arg(d + 1)
                      .arg(QString::fromStdU16String(program_.settings.displayName(d)));
    }
    selector_->setDisplayLabels(labels, program_.displays.currentIndex());
    attachCanvas();
    setWindowTitle(ToQString(result.title));
    palette_->update();
    applyGuiSize(result.guiSize);
    // The display overview window (result.showPreview, 640 x 480, hidden until "Show Display
    // Overview") comes with the overview's drawing; start-up creates none until then.
}

void CMainFrame::attachCanvas() {
    CChildView::Binding binding;
    binding.displays = &program_.displays;
    binding.clock = &clock_;
    binding.editor.op = &op_;
    binding.editor.writer = writeOut_.get();
    binding.editor.progressWindowOpen = [this] { return progress_ != nullptr && progress_->isVisible(); };
    binding.editor.borderSkins = [](const ModuleRecord& m, int skin) {
        return BorderSkinThicknessOf(m, skin);
    };
    binding.editor.statusSources.modelName = [this](const ModuleRecord& m) {
        std::vector<ModuleInventory> records;
        for (int i = 0; i < program_.addresses.count(); ++i)
            records.push_back(InventoryFromEntry(program_.addresses[i].bytes()));
        return Module_Name(records, m.key, false);
    };
    binding.editor.statusSources.address = [this](const ModuleRecord& m) {
        const int slot = m.slot();
        return slot >= 0 && slot < program_.addresses.count() ? program_.addresses[slot].address()
                                                              : std::string();
    };
    binding.editor.isSlotConnected = [this](int slot) { return program_.link.connections().connected(slot); };
    binding.editor.offlineMode = [this] { return program_.settings.offlineMode(); };
    // A meter bar's HDMI audio routing goes to its unit at once: the write-out never carries it.
    binding.editor.sendHdmiRouting = [this](ModuleRecord& m) { (void)SendHdmiRouting(program_.link, m); };
    // The label text editor comes with the label properties; a double click on a label selects
    // it until then (binding.editor.openLabelEditor stays empty).
    binding.look.showSourceNumbers = program_.settings.showSourceNumbers();
    binding.look.numbering = [this](const ModuleRecord& m) {
        WindowNumbering n;
        for (int k = 0; k < program_.modules.count(); ++k)
            if (&program_.modules.at(k) == &m) n.moduleNumber = k;
        return n;
    };
    // The selector lies over the canvas's left edge; the display is fitted right of it.
    binding.selectorRight = [this] {
        return selector_ != nullptr && selector_->isVisible()
                   ? selector_->geometry().right() + 1 - canvas_->x()
                   : 0;
    };
    canvas_->attach(std::move(binding));
    if (CanvasEditor* editor = canvas_->editor()) {
        editor->switches.snapToGrid = program_.settings.snapToGrid();
        editor->switches.lockAllObjects = program_.settings.lockAllObjects();
    }
    undoAction_->setEnabled(program_.displays.count() > 0);
    for (QAction* button : canvasButtons_) button->setEnabled(program_.displays.count() > 0);
}

void CMainFrame::applyGuiSize(int index) {
    const std::optional<FrameSize> size = GuiSizeFrame(index);
    if (!size) return;
    program_.settings.setGuiSize(index);
    // resize() keeps the top-left corner where it is; the side windows follow in resizeEvent.
    resize(size->width, size->height);
}

void CMainFrame::checkGuiSizeItem() {
    const QList<QAction*> items = guiSizeMenu_->actions();
    const int stored = program_.settings.guiSize();
    for (int i = 0; i < items.size(); ++i) items[i]->setChecked(i == stored);
}

void CMainFrame::openThemeElementsManager() {
    D_ModuleOSD_Manager dialog(program_, op_, this);
    // The manager closes with OK when it wrote an element: every unit then takes all its theme
    // elements again and its flash keeps them.
    if (dialog.exec() == QDialog::Accepted) ApplyThemeElementsToModules(program_, op_, startupOptions_.load);
}

void CMainFrame::saveConfigurationsToFlash() {
    SaveConfigurationsToFlash(program_, op_);
}

void CMainFrame::saveThemeElementsToFlash() {
    SaveThemeElementsToFlash(program_, op_);
}

void CMainFrame::createProgressWindow() {
    moduleProcess_ = new D_ProcessCtrl_Module(this);
    progress_ = new D_Process_Information(this);
    progress_->setPollLimit(program_.link.timing().replyPolls);
    progress_->setSuppression([this] { return program_.heartbeatSuppressed; });
    progress_->setStatusSink([this](const QString& text) { status_->setPaneText(StatusBar::MessagePane, text); });
    // STOP ends the wait that is running: every wait of the link watches this flag.
    progress_->setStopAction([this] { program_.link.buffer().requestAbort(); });
    progress_->setLivenessCheck([this] { runLivenessCheck(); });
}

void CMainFrame::runLivenessCheck() {
    // Closing, the connections are about to go (or the modules to reboot): none is watched.
    if (program_.frameClosing) return;
    // Only connections the search left connected are watched; offline there are none. Without
    // an ICMP echo the check watches the connections alone.
    const PingFunction ping = searchEnvironment_.ping ? searchEnvironment_.ping
                              : echo_                 ? echo_->livenessEcho()
                                                      : PingFunction{};
    CheckLiveness(program_.liveness, program_.addresses, program_.link, op_, ping, clock_,
                  [this] { canvas_->update(); });
}

void CMainFrame::connectDebugViewer() {
    const auto value = D_Change_IP_Address::AskAddressAndPort(QStringLiteral("Connect to remote debug viewer"),
                                                              program_.debugViewer.address,
                                                              program_.debugViewer.port, this);
    if (!value) return;
    ReconnectDebugViewer(program_, op_, value->address, value->port);
}

void CMainFrame::readMonitorMetrics() {
    MonitorMetrics& m = program_.monitors;
    m.count = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize size = screen->size();
        m.largestWidth = std::max(m.largestWidth, size.width());
        m.largestHeight = std::max(m.largestHeight, size.height());
        ++m.count;
    }
}

QAction* CMainFrame::addMenuCommand(QMenu* menu, const QString& text, std::function<void()> run) {
    QAction* item = menu->addAction(text);
    connect(item, &QAction::triggered, this, [this, item, run = std::move(run)] {
        logMenuCommand(item);
        run();
    });
    return item;
}

void CMainFrame::logMenuCommand(const QAction* item) {
    // The text as the operator reads it: without the mnemonic marks.
    QString text = item->text();
    text.remove(QLatin1Char('&'));
    program_.link.logf("  do  System menu:  %s", text.toUtf8().constData());
}

void CMainFrame::createMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* module = file->addMenu(QStringLiteral("Module"));
    addMenuCommand(module, QStringLiteral("Save configurations to flash ..."), [this] { saveConfigurationsToFlash(); })
        ->setObjectName(QStringLiteral("SaveConfigurationsToFlash"));
    addMenuCommand(module, QStringLiteral("Save theme elements to flash ..."), [this] { saveThemeElementsToFlash(); })
        ->setObjectName(QStringLiteral("SaveThemeElementsToFlash"));
    createPresetMenus(file);
    exitAction_ = addMenuCommand(file, QStringLiteral("E&xit"), [this] { close(); });

    QMenu* system = menuBar()->addMenu(QStringLiteral("&System"));
    addMenuCommand(system, QStringLiteral("Theme elements manager..."), [this] { openThemeElementsManager(); })
        ->setObjectName(QStringLiteral("ThemeElementsManager"));

    QMenu* workspace = menuBar()->addMenu(QStringLiteral("&Workspace"));
    workspaceMenu_ = workspace;
    workspace->setObjectName(QStringLiteral("WorkspaceMenu"));
    snapItem_ = addMenuCommand(workspace, QStringLiteral("Snap to grid"), [this] { toggleSnapToGrid(); });
    snapItem_->setCheckable(true);
    guiSizeMenu_ = workspace->addMenu(QStringLiteral("GUI SIZE"));
    guiSizeMenu_->setObjectName(QStringLiteral("GuiSizeMenu"));
    for (int i = 0; i < kGuiSizeCount; ++i) {
        QAction* item = addMenuCommand(guiSizeMenu_, QString::fromLatin1(kGuiSizeLabels[static_cast<std::size_t>(i)]),
                                       [this, i] { applyGuiSize(i); });
        item->setCheckable(true);
    }
    // The check mark follows the stored size each time the menu opens.
    connect(guiSizeMenu_, &QMenu::aboutToShow, this, &CMainFrame::checkGuiSizeItem);
    QMenu* guiMode = workspace->addMenu(QStringLiteral("GUI Mode"));
    guiMode->setObjectName(QStringLiteral("GuiModeMenu"));
    oneToOneItem_ = addMenuCommand(guiMode, QStringLiteral("1:1"), [this] {
        if (canvas_ != nullptr) canvas_->setOneToOne(!canvas_->oneToOne());
    });
    oneToOneItem_->setObjectName(QStringLiteral("OneToOne"));
    lockItem_ = addMenuCommand(guiMode, QStringLiteral("Lock all objects"), [this] { toggleLockAllObjects(); });
    lockItem_->setCheckable(true);
    sourceNumbersItem_ = addMenuCommand(workspace, QStringLiteral("Show Window Source Numbers"),
                                        [this] { toggleSourceNumbers(); });
    sourceNumbersItem_->setCheckable(true);
    // The switches' check marks follow the settings each time a menu opens.
    connect(workspace, &QMenu::aboutToShow, this, &CMainFrame::checkWorkspaceItems);
    connect(guiMode, &QMenu::aboutToShow, this, &CMainFrame::checkWorkspaceItems);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addMenuCommand(help, QStringLiteral("Connect to remote debug viewer..."), [this] { connectDebugViewer(); })
        ->setObjectName(QStringLiteral("ConnectDebugViewer"));
    aboutAction_ = addMenuCommand(help, QStringLiteral("&About..."), [this] { showAbout(); });
    aboutAction_->setIcon(MakeIcon(IconId::About));

    createCanvasMenus();
}

void CMainFrame::createCanvasMenus() {
    selectionMenu_ = new QMenu(QStringLiteral("Selection"), this);
    selectionMenu_->setObjectName(QStringLiteral("SelectionMenu"));
    QMenu* align = selectionMenu_->addMenu(QStringLiteral("Align"));
    const struct {
        const char* text;
        AlignEdge edge;
    } edges[] = {{"Top", AlignEdge::Top},
                 {"Left", AlignEdge::Left},
                 {"Right", AlignEdge::Right},
                 {"Center", AlignEdge::Center},
                 {"Bottom", AlignEdge::Bottom}};
    for (const auto& e : edges) {
        const AlignEdge edge = e.edge;
        alignItems_[static_cast<int>(edge)] = addMenuCommand(align, QString::fromLatin1(e.text), [this, edge] {
            if (canvas_ != nullptr) canvas_->align(edge);
        });
    }
    QMenu* arrange = selectionMenu_->addMenu(QStringLiteral("Auto Arrange"));
    addMenuCommand(arrange, QStringLiteral("Horizontal"), [this] { autoArrange(true); });
    addMenuCommand(arrange, QStringLiteral("Vertical"), [this] { autoArrange(false); });

    displayMenu_ = new QMenu(QStringLiteral("Display Menu"), this);
    displayMenu_->setObjectName(QStringLiteral("DisplayMenu"));
    undoItem_ = addMenuCommand(displayMenu_, QStringLiteral("Undo"), [this] {
        if (canvas_ != nullptr) canvas_->undo();
    });
    // Redo is this program's own addition beside Undo.
    redoItem_ = addMenuCommand(displayMenu_, QStringLiteral("Redo"), [this] {
        if (canvas_ != nullptr) canvas_->redo();
    });
    // The keys work wherever the focus is in the frame.
    undoItem_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    redoItem_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (QAction* item : {undoItem_, redoItem_}) {
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
    }
}

void CMainFrame::showCanvasMenu(int menu, QPoint globalPos) {
    if (menu == static_cast<int>(CChildView::ContextMenu::Selection)) {
        program_.link.logf("        is Select Obj Menu ");
        selectionMenu_->popup(globalPos);
    } else if (menu == static_cast<int>(CChildView::ContextMenu::Display)) {
        program_.link.logf("  ~~~~~   is  Display Menu  ~~~~~");
        displayMenu_->popup(globalPos);
    }
}

void CMainFrame::checkWorkspaceItems() {
    snapItem_->setChecked(program_.settings.snapToGrid());
    lockItem_->setChecked(program_.settings.lockAllObjects());
    sourceNumbersItem_->setChecked(program_.settings.showSourceNumbers());
}

void CMainFrame::toggleSnapToGrid() {
    program_.settings.setSnapToGrid(!program_.settings.snapToGrid());
    if (CanvasEditor* editor = canvas_ != nullptr ? canvas_->editor() : nullptr)
        editor->switches.snapToGrid = program_.settings.snapToGrid();
}

void CMainFrame::toggleLockAllObjects() {
    program_.settings.setLockAllObjects(!program_.settings.lockAllObjects());
    if (CanvasEditor* editor = canvas_ != nullptr ? canvas_->editor() : nullptr)
        editor->switches.lockAllObjects = program_.settings.lockAllObjects();
}

void CMainFrame::toggleSourceNumbers() {
    program_.settings.setShowSourceNumbers(!program_.settings.showSourceNumbers());
    if (canvas_ != nullptr) canvas_->setShowSourceNumbers(program_.settings.showSourceNumbers());
}

void CMainFrame::autoArrange(bool horizontal) {
    CanvasEditor* editor = canvas_ != nullptr ? canvas_->editor() : nullptr;
    if (editor == nullptr) return;
    QStringList choices;
    for (const std::string& text : AutoArrangeSpacingTexts()) choices << QString::fromStdString(text);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, ToQString(kAutoArrangeCaption), QString(), choices,
                                                 editor->arrangeMemory.spacing, false, &ok);
    if (!ok) return;
    canvas_->autoArrange(horizontal ? ArrangeDirection::Horizontal : ArrangeDirection::Vertical,
                         static_cast<int>(choices.indexOf(chosen)));
}

bool CMainFrame::selectDisplay(int index) {
    if (canvas_ == nullptr || index < 0 || index >= program_.displays.count()) return false;
    // The selection of the display left goes; the fit of the new one empties its undo levels.
    if (DisplayLayout* left = program_.displays.current()) left->clearSelection();
    if (!canvas_->showDisplay(index)) return false;
    const DisplayLayout& shown = program_.displays.at(index);
    const ModuleRecord* last = shown.modules().empty() ? nullptr : shown.modules().back();
    setWindowTitle(ToQString(FormatText(gui_SelectDisplay::kTitleFormat, index + 1,
                                        last != nullptr ? last->key.unit() + 1 : 0, shown.resolutionRect.width(),
                                        shown.resolutionRect.height())));
    selector_->setDisplayLabels(selector_->displayLabels(), index);
    activateWindow();
    raise();
    return true;
}

void CMainFrame::createToolBars() {
    // Both tool bars share the top tool bar area, side by side, as bands of one strip.
    auto makeBar = [this](const QString& name) {
        auto* bar = new QToolBar(name, this);
        bar->setObjectName(name);
        bar->setIconSize(kToolIconSize);
        bar->setMovable(false);
        bar->setFloatable(false);
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    // Commands arrive with the features behind them; until then their buttons are shown disabled.
    auto addButtons = [this](QToolBar* bar, const auto& buttons) {
        for (const ToolButton& b : buttons) {
            if (b.name == nullptr) {
                bar->addSeparator();
                continue;
            }
            if (b.icon == IconId::About) {
                bar->addAction(aboutAction_);
                continue;
            }
            QAction* action = bar->addAction(MakeIcon(b.icon), QString::fromLatin1(b.name));
            action->setToolTip(QString::fromLatin1(b.name));
            action->setEnabled(false);
            // Undo, the alignments and 1:1 work once the canvas shows a display; the canvas's
            // buttons run their menu items (and are traced as those).
            if (b.icon == IconId::Undo) {
                undoAction_ = action;
                connect(action, &QAction::triggered, undoItem_, &QAction::trigger);
            }
            QAction* item = nullptr;
            switch (b.icon) {
                case IconId::AlignLeft: item = alignItems_[static_cast<int>(AlignEdge::Left)]; break;
                case IconId::AlignCenter: item = alignItems_[static_cast<int>(AlignEdge::Center)]; break;
                case IconId::AlignRight: item = alignItems_[static_cast<int>(AlignEdge::Right)]; break;
                case IconId::AlignTop: item = alignItems_[static_cast<int>(AlignEdge::Top)]; break;
                case IconId::AlignBottom: item = alignItems_[static_cast<int>(AlignEdge::Bottom)]; break;
                case IconId::OneToOne: item = oneToOneItem_; break;
                default: break;
            }
            if (item != nullptr) {
                canvasButtons_.push_back(action);
                connect(action, &QAction::triggered, item, &QAction::trigger);
            }
        }
    };
    mainToolBar_ = makeBar(QStringLiteral("MainToolBar"));
    addButtons(mainToolBar_, kMainToolBar);
    aboutAction_->setToolTip(QStringLiteral("About"));
    canvasToolBar_ = makeBar(QStringLiteral("CanvasToolBar"));
    addButtons(canvasToolBar_, kCanvasToolBar);
}

void CMainFrame::createStatusBar() {
    status_ = new StatusBar(this);
    setStatusBar(status_);
    status_->setPaneIcon(StatusBar::IconPane, MakeIcon(IconId::ModuleStatus));
}

void CMainFrame::createSideWindows() {
    palette_ = new gui_ToolWin(this);
    palette_->resize(kSideWindowCreationSize);
    selector_ = new gui_SelectDisplay(this);
    selector_->resize(kSideWindowCreationSize);
    connect(selector_, &gui_SelectDisplay::displayClicked, this, [this](int index) { selectDisplay(index); });
}

void CMainFrame::placeSideWindows() {
    if (selector_ == nullptr || palette_ == nullptr || isMinimized()) return;
    selector_->setGeometry(QRect(kSelectorOffset, kSelectorSize));
    palette_->setGeometry(kPaletteOffset.x(), kPaletteOffset.y(), kPaletteWidth,
                          std::max(0, height() - kPaletteHeightAllowance));
    selector_->raise();
    palette_->raise();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    placeSideWindows();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The minimum size normally stops a smaller size before it arrives; a window manager that
    // ignores it still gets the frame back to the minimum.
    const QSize size = event->size();
    if (size.width() < kMinimumSize.width() || size.height() < kMinimumSize.height()) {
        resize(size.expandedTo(kMinimumSize));
        return;
    }
    placeSideWindows();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A close request while the close sequence runs (its waits keep the window alive) is not
    // a second close sequence.
    if (closeSequenceRunning_) {
        event->ignore();
        return;
    }
    closeSequenceRunning_ = true;
    const CloseOutcome outcome = RunCloseSequence(program_, op_, runQuitDialog_);
    closeSequenceRunning_ = false;
    if (outcome == CloseOutcome::KeepRunning) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrame::showAbout() {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("About QX Tessaly"),
                    QStringLiteral("QX Tessaly\nVersion %1").arg(ToQString(kProgramVersion)), QMessageBox::Ok,
                    this);
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(MakeIcon(IconId::Program).pixmap(QSize(32, 32)));
    box.exec();
}

}  // namespace tessaly
