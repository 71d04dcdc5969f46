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
#include "shell/display_overview.h"
#include "shell/display_selector.h"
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
#include "ui/frame/tool_Preview_ALL_Displays.h"
#include "ui/resources/icons.h"
#include "ui/version.h"
#include "ui/widgets/StatusBar.h"

namespace tessaly {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The side windows are created at this size and placed once the frame has its own size.
constexpr QSize kSideWindowCreationSize{150, 500};

}  // namespace

CMainFrame::CMainFrame(Program& program, Operator& op, const Clock& clock, QWidget* parent)
    : QMainWindow(parent), program_(program), op_(op), clock_(clock) {
    writeOut_ = std::make_unique<LayoutWriteOut>(ProgramWriteOutContext(program_, op_, clock_));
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
            [this](ContextMenuKind, QPoint at) { showCanvasMenu(at); });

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
    attachCanvas();
    selector_->layoutTiles();
    selector_->scrollToDisplay(program_.displays.currentIndex());
    setWindowTitle(ToQString(result.title));
    palette_->update();
    applyGuiSize(result.guiSize);
    // The display overview window waits hidden (640 x 480) until "Show Display Overview".
    preview_->setSelectedDisplay(program_.displays.currentIndex());
}

bool CMainFrame::busy() const { return progress_ != nullptr && progress_->isVisible(); }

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
    // A double click on a label opens its name dialog.
    binding.editor.openLabelEditor = [this](ItemId label) { editLabelName(label); };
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
    updateCommandStates();
}

void CMainFrame::applyGuiSize(int index) {
    const std::optional<FrameSize> size = GuiSizeFrame(index);
    if (!size) return;
    program_.settings.setGuiSize(index);
    // resize() keeps the top-left corner where it is; the side windows follow in resizeEvent.
    resize(size->width, size->height);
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
    setWindowTitle(ToQString(SelectDisplayTitle(program_.displays.at(index), index)));
    selector_->viewport()->update();
    palette_->update();
    activateWindow();
    raise();
    return true;
}

bool CMainFrame::SelectDisplay(int index, bool updateCanvas) {
    return selector_ != nullptr && selector_->SelectDisplay(index, updateCanvas);
}

void CMainFrame::showDisplayOverview() {
    if (canvas_ == nullptr || preview_ == nullptr) return;
    preview_->setSelectedDisplay(program_.displays.currentIndex());
    // The palette lies over the canvas's left edge: the window starts right of it.
    const int paletteRight = palette_ != nullptr && palette_->isVisible()
                                 ? palette_->geometry().right() + 1 - canvas_->x()
                                 : 0;
    const Rect placed = OverviewPlacement(Size{canvas_->width(), canvas_->height()}, paletteRight);
    preview_->setGeometry(placed.left, placed.top, placed.width(), placed.height());
    preview_->show();
    preview_->raise();
}

void CMainFrame::createStatusBar() {
    status_ = new StatusBar(this);
    setStatusBar(status_);
    status_->setPaneIcon(StatusBar::IconPane, MakeIcon(IconId::ModuleStatus));
}

void CMainFrame::createSideWindows() {
    const auto busyNow = [this] { return busy(); };
    palette_ = new gui_ToolWin(this);
    palette_->resize(kSideWindowCreationSize);
    palette_->bind(gui_ToolWin::Binding{&program_.displays, canvas_, busyNow});
    selector_ = new gui_SelectDisplay(this);
    selector_->resize(kSideWindowCreationSize);
    gui_SelectDisplay::Binding selection;
    selection.displays = &program_.displays;
    selection.displayName = [this](int d) { return program_.settings.displayName(d); };
    selection.isSlotConnected = [this](int slot) { return program_.link.connections().connected(slot); };
    selection.offlineMode = [this] { return program_.settings.offlineMode(); };
    selection.busy = busyNow;
    selector_->bind(std::move(selection));
    connect(selector_, &gui_SelectDisplay::displayClicked, this, [this](int index) { selectDisplay(index); });
    selector_->setCanvasSwitch([this](int index) { return selectDisplay(index); });
    // A dropped object changes what the palette offers and the display's thumbnail.
    connect(palette_, &gui_ToolWin::toolReleased, this, [this] {
        selector_->viewport()->update();
        activateWindow();
        raise();
    });
    // The preview lies over the canvas, hidden until "Show Display Overview".
    preview_ = new tool_Preview_ALL_Displays(canvas_);
    preview_->bind(tool_Preview_ALL_Displays::Binding{&program_.displays, &program_.settings, busyNow});
    connect(preview_, &tool_Preview_ALL_Displays::displayPicked, this,
            [this](int index) { SelectDisplay(index, false); });
    connect(preview_, &tool_Preview_ALL_Displays::applyRequested, this,
            [this](int index) { SelectDisplay(index, true); });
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

}  // namespace tessaly
