// The main frame's commands: the menu bar, the keys and the tool bars built from the command
// table (shell/frame_commands.h), and the canvas's context menus built from their description
// (layout/context_menus.h). Both run their commands through one dispatch each: a command number
// to its handler, a MenuCommand to its editor or write-out call. What has no handler yet is
// shown disabled; the handlers are the only place that says what works.

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QToolBar>
#include <functional>

#include "layout/object_commands.h"
#include "link/link.h"
#include "shell/gui_size.h"
#include "shell/startup.h"
#include "ui/canvas/CChildView.h"
#include "ui/dialogs/D_Process_Information.h"
#include "ui/frame/CMainFrame.h"
#include "ui/frame/gui_ToolWin.h"
#include "ui/resources/icons.h"

namespace tessaly {

namespace {

namespace fc = frame_command;

// Builds the QString from the view's pointer and explicit length, so the view needs no terminating
// null and may point into a longer buffer.
QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Tool bar icons are drawn at 16 by 16 screen pixels.
constexpr QSize kToolIconSize{16, 16};

// Picks the icon of a tool bar button's command; a command with no case here falls to the program
// icon, so a new button always gets some icon.
IconId IconOf(int command) {
    switch (command) {
        case fc::kCopy: return IconId::Copy;
        case fc::kPaste: return IconId::Paste;
        case fc::kPresetLoad: return IconId::PresetLoad;
        case fc::kPresetSave: return IconId::PresetSave;
        case fc::kAlignLeft: return IconId::AlignLeft;
        case fc::kAlignCenter: return IconId::AlignCenter;
        case fc::kAlignRight: return IconId::AlignRight;
        case fc::kAlignTop: return IconId::AlignTop;
        case fc::kAlignBottom: return IconId::AlignBottom;
        case fc::kUndo: return IconId::Undo;
        case fc::kCanvasCommand: return IconId::CanvasCommand;
        case fc::kUpdateToModule: return IconId::UpdateToModule;
        case fc::kOneToOne: return IconId::OneToOne;
        case fc::kAbout: return IconId::About;
        case fc::kShowDisplayOverview: return IconId::DisplayOverview;
        case fc::kCanvasCommand1: return IconId::CanvasToolA;
        case fc::kCanvasCommand2: return IconId::CanvasToolB;
        default: return IconId::Program;
    }
}

// The context menu commands the frame carries out today. The others (their commands and dialogs
// come later) are shown disabled; adding a command here and a case to runMenuCommand enables it.
constexpr MenuCommand kWiredMenuCommands[] = {
    MenuCommand::AlignTop,         MenuCommand::AlignLeft,       MenuCommand::AlignRight,
    MenuCommand::AlignCenter,      MenuCommand::AlignBottom,     MenuCommand::ArrangeHorizontal,
    MenuCommand::ArrangeVertical,  MenuCommand::Close,           MenuCommand::Undo,
    MenuCommand::Redo,             MenuCommand::FullScreen,      MenuCommand::ResetAll,
    MenuCommand::Group,            MenuCommand::UnGroup,         MenuCommand::StandAloneOn,
    MenuCommand::StandAloneOff,    MenuCommand::Swap,            MenuCommand::SendToBack,
    MenuCommand::SetSize4,         MenuCommand::SetSize9,        MenuCommand::SetSize16,
    MenuCommand::SetSize25,        MenuCommand::SetSize36,       MenuCommand::Ratio16x9,
    MenuCommand::Ratio4x3,         MenuCommand::ReturnObjectsToDefault, MenuCommand::ReturnMetersToDefault,
    MenuCommand::ResetAllWindowObjects, MenuCommand::Layout2x2,  MenuCommand::Layout3x3,
    MenuCommand::Layout4x4,        MenuCommand::Layout5x5,       MenuCommand::Layout6x6,
    MenuCommand::Layout8x8,        MenuCommand::PbpA,            MenuCommand::PbpB,
    MenuCommand::CopyLayoutToAllDisplays, MenuCommand::FullScreenToBackground, MenuCommand::TallySkinNone,
    MenuCommand::TallySkinGreen1,  MenuCommand::TallySkinGreen2, MenuCommand::TallySkinGreen3,
    MenuCommand::TallySkinGreen4,  MenuCommand::TallySkinRed1,   MenuCommand::TallySkinRed2,
    MenuCommand::TallySkinRed3,    MenuCommand::TallySkinRed4,   MenuCommand::AdjustSize,
    MenuCommand::Copy,             MenuCommand::Paste,
};

// The last-modified time of a file as a ProgramStamp. No stamp when the file does not exist or its
// time is invalid; showAbout passes that on as it is.
std::optional<ProgramStamp> StampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    const QDateTime t = info.lastModified();
    if (!t.isValid()) return std::nullopt;
    return ProgramStamp{t.date().year(), t.date().month(), t.date().day(),
                        t.time().hour(), t.time().minute(), t.time().second()};
}

}  // namespace

// ---- Command table -----------------------------------------------------------------------------

QMenu* CMainFrame::menuAt(const QString& path) const {
    // Exact match on the stored path key, which never carries the '&' mnemonic marks:
    // "File/Preset", not "&File/Preset".
    const auto it = menus_.find(path);
    return it == menus_.end() ? nullptr : it->second;
}

// Finds or makes the menu of a path, making its parents first: for "Workspace/GUI SIZE" it finds
// or makes "Workspace", then adds "GUI SIZE" to it. Each path is made once and kept in menus_.
QMenu* CMainFrame::menuFor(const QString& path) {
    if (QMenu* m = menuAt(path)) return m;
    // -1 for a top-level path; otherwise the position of the last '/', which splits the parent
    // path from the menu's own title.
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    QMenu* menu = nullptr;
    if (cut < 0) {
        // A top-level menu: its text with the mnemonic the menu bar list gives it.
        QString text = path;
        // Compares each menu bar entry with its '&' removed against the path. "&File" becomes
        // "File", and its marked text is used. A path with no match gets its plain text and no
        // mnemonic.
        for (std::string_view top : FrameMenuBar()) {
            QString t = ToQString(top);
            if (QString(t).remove(QLatin1Char('&')) == path) text = t;
        }
        menu = menuBar()->addMenu(text);
    } else {
        // Recursion builds the parent chain, so any depth of "a/b/c" works.
        menu = menuFor(path.left(cut))->addMenu(path.mid(cut + 1));
    }
    // Named after its own title, each word capitalised: "GUI SIZE" is "GuiSizeMenu".
    QString name;
    // For a top-level path cut is -1, so mid(0) is the whole path and "Workspace" becomes
    // "WorkspaceMenu". Empty words from doubled spaces are skipped.
    for (const QString& word : path.mid(cut + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        name += word.left(1).toUpper() + word.mid(1).toLower();
    menu->setObjectName(name + QStringLiteral("Menu"));
    // The menu initialisation runs each time a menu opens.
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::initialiseMenus);
    menus_[path] = menu;
    return menu;
}

// Makes one table command's action, either in its menu or held by the frame, adds its shortcuts
// and records it in commands_ under its number.
QAction* CMainFrame::addTableCommand(const FrameCommand& command) {
    const int id = command.id;
    // The handler is looked up when the command runs, not when it is made. A command whose number
    // has no handler does nothing when triggered.
    auto run = [this, id] {
        // While a long operation runs, no command starts: it would act under the operation's
        // feet (a display switched or a write-out started in the middle of another).
        if (longOperationRunning()) return;
        const auto it = handlers_.find(id);
        if (it != handlers_.end()) it->second();
    };
    QAction* item = nullptr;
    // A command with a menu path goes through addMenuCommand, which gives the trace. The branch
    // below traces by hand, so both kinds log alike.
    if (!command.menu.empty()) {
        item = addMenuCommand(menuFor(ToQString(command.menu)), ToQString(command.caption), std::move(run));
    } else {
        // Keys and tool bar only: the frame holds the action so that its shortcuts work
        // wherever the focus is in the frame; it is traced as every menu command.
        item = new QAction(ToQString(command.caption), this);
        // The lambda holds the raw item pointer. The frame is the action's parent, so the action
        // lives exactly as long as the connection.
        connect(item, &QAction::triggered, this, [this, item, run = std::move(run)] {
            logMenuCommand(item);
            run();
        });
        addAction(item);
    }
    item->setObjectName(ToQString(command.name));
    // Only the checkable flag is set here. The check mark itself comes from the settings in
    // initialiseMenus.
    item->setCheckable(command.check != FrameCheck::None);
    QList<QKeySequence> keys;
    for (std::string_view k : command.shortcuts)
        if (!k.empty()) keys << QKeySequence(ToQString(k), QKeySequence::PortableText);
    if (!keys.isEmpty()) {
        item->setShortcuts(keys);
        // With WindowShortcut the keys fire wherever the focus is inside the frame's window.
        item->setShortcutContext(Qt::WindowShortcut);
        // A menu item is also added to the frame so its keys work while its menu is closed.
        // Menu-less actions were already added above, so they are not added twice.
        if (!command.menu.empty()) addAction(item);
    }
    // A number that appears twice in the table would keep only the last action here, because
    // operator[] replaces the earlier one.
    commands_[id] = item;
    return item;
}

QAction* CMainFrame::commandAction(int id) const {
    const auto it = commands_.find(id);
    return it == commands_.end() ? nullptr : it->second;
}

// The handlers must exist before initialiseMenus computes enabled states. The top-level menus are
// made in menu bar order before any command creates one through its path, so the bar keeps that
// order.
void CMainFrame::createMenus() {
    installCommandHandlers();
    // The '&' is removed so the key matches the form the commands' menu paths use.
    for (std::string_view top : FrameMenuBar()) menuFor(ToQString(top).remove(QLatin1Char('&')));
    for (const FrameCommand& c : FrameCommands()) addTableCommand(c);
    if (QAction* about = commandAction(fc::kAbout)) about->setIcon(MakeIcon(IconId::About));
    initialiseMenus();
}

void CMainFrame::installCommandHandlers() {
    auto& h = handlers_;
    // File
    h[fc::kPresetLoad] = [this] { openPresetDialog(PresetMode::Load); };
    h[fc::kPresetSave] = [this] { openPresetDialog(PresetMode::Save); };
    h[fc::kRestorePresets] = [this] { restorePresetsToModules(); };
    h[fc::kSaveAllDisplayLayouts] = [this] { saveAllDisplayLayouts(); };
    h[fc::kDeleteCommonFiles] = [this] { deleteCommonFiles(); };
    h[fc::kGlobalPresetLoad] = [this] { openGlobalPresetDialog(PresetMode::Load); };
    h[fc::kGlobalPresetSave] = [this] { openGlobalPresetDialog(PresetMode::Save); };
    h[fc::kSaveConfigurationsToFlash] = [this] { saveConfigurationsToFlash(); };
    h[fc::kSaveThemeElementsToFlash] = [this] { saveThemeElementsToFlash(); };
    h[fc::kExit] = [this] { close(); };
    // System
    h[fc::kThemeElementsManager] = [this] { openThemeElementsManager(); };
    // The grid commands are numbered in a row. n is the offset plus 2: kGlobalLayout2x2 gives 2,
    // the next gives 3, and so on up to kGlobalLayout5x5.
    for (int id = fc::kGlobalLayout2x2; id <= fc::kGlobalLayout5x5; ++id)
        h[id] = [this, n = id - fc::kGlobalLayout2x2 + 2] {
            runGlobalCommand([n](CanvasEditor& e) { return e.globalLayoutGrid(n); });
        };
    h[fc::kGlobalWindowPaste] = [this] { runGlobalCommand([](CanvasEditor& e) { return e.globalWindowPaste(); }); };
    h[fc::kBorderCrop] = [this] { toggleBorderCrop(); };
    h[fc::kSetAllWindowLabels] = [this] { openWindowLabels(); };
    // Workspace
    h[fc::kSnapToGrid] = [this] { toggleSnapToGrid(); };
    for (int id = fc::kGuiSizeFirst; id <= fc::kGuiSizeLast; ++id)
        h[id] = [this, id] { applyGuiSize(id - kGuiSizeFirstCommand); };
    h[fc::kOneToOne] = [this] {
        // Flips the canvas between one-to-one and its other scale. Nothing happens before the
        // canvas exists.
        if (canvas_ != nullptr) canvas_->setOneToOne(!canvas_->oneToOne());
    };
    h[fc::kLockAllObjects] = [this] { toggleLockAllObjects(); };
    h[fc::kSourceNumbers] = [this] { toggleSourceNumbers(); };
    h[fc::kDisableWindowSizeLimit] = [this] {
        if (CanvasEditor* editor = canvas_ != nullptr ? canvas_->editor() : nullptr) editor->disableWindowSizeLimit();
    };
    // Help
    h[fc::kShowDisplayOverview] = [this] { showDisplayOverview(); };
    h[fc::kConnectDebugViewer] = [this] { connectDebugViewer(); };
    h[fc::kAbout] = [this] { showAbout(); };
    // Keys and tool bars.
    h[fc::kUpdateToModule] = [this] { updateToModule(); };
    h[fc::kUndo] = [this] { runMenuCommand(MenuCommand::Undo); };
    h[fc::kRedo] = [this] { runMenuCommand(MenuCommand::Redo); };
    h[fc::kAlignLeft] = [this] { runMenuCommand(MenuCommand::AlignLeft); };
    h[fc::kAlignCenter] = [this] { runMenuCommand(MenuCommand::AlignCenter); };
    h[fc::kAlignRight] = [this] { runMenuCommand(MenuCommand::AlignRight); };
    h[fc::kAlignTop] = [this] { runMenuCommand(MenuCommand::AlignTop); };
    h[fc::kAlignBottom] = [this] { runMenuCommand(MenuCommand::AlignBottom); };
    h[fc::kCopy] = [this] { runMenuCommand(MenuCommand::Copy); };
    h[fc::kPaste] = [this] { runMenuCommand(MenuCommand::Paste); };
    // Moves the keyboard focus to the next or previous child widget of the frame, as Tab and
    // Shift+Tab would.
    h[fc::kNextPane] = [this] { focusNextPrevChild(true); };
    h[fc::kPreviousPane] = [this] { focusNextPrevChild(false); };
    // These act on the current display: enabled only while there is one.
    needsDisplay_ = {fc::kGlobalLayout2x2, fc::kGlobalLayout2x2 + 1, fc::kGlobalLayout2x2 + 2, fc::kGlobalLayout5x5,
                     fc::kGlobalWindowPaste, fc::kBorderCrop, fc::kSetAllWindowLabels, fc::kPresetLoad, fc::kPresetSave, fc::kOneToOne, fc::kUpdateToModule, fc::kUndo,
                     fc::kRedo,       fc::kAlignLeft,  fc::kAlignCenter, fc::kAlignRight, fc::kAlignTop,
                     fc::kAlignBottom, fc::kCopy, fc::kPaste, fc::kShowDisplayOverview};
}

// The second value is true when there is no editor or the editor holds no copied window.
// PrepareFrameItem reads it together with the settings.
FrameMenuInputs CMainFrame::menuInputs() const {
    // The window clipboard is the copy source when it is a window.
    CanvasEditor* editor = canvas_ != nullptr ? canvas_->editor() : nullptr;
    return FrameMenuInputs{&program_.settings, editor == nullptr || !editor->windowCopied()};
}

// Runs an editor command that may touch every display, then brings the selector, the canvas and
// the title in line with whichever display is current afterwards.
void CMainFrame::runGlobalCommand(const std::function<CanvasUpdate(CanvasEditor&)>& command) {
    if (canvas_ == nullptr || canvas_->editor() == nullptr) return;
    // While a long operation runs, no command starts.
    if (progress_ != nullptr && progress_->isVisible()) return;
    canvas_->runEditorCommand(command);
    // The command may have left another display current: the selector and the title follow.
    (void)selectDisplay(program_.displays.currentIndex());
}

// Flips the border crop setting, then writes the changes of every display with the flag false.
// Each write's result is dropped.
void CMainFrame::toggleBorderCrop() {
    if (progress_ != nullptr && progress_->isVisible()) return;
    program_.settings.setBorderCropVideo(!program_.settings.borderCropVideo());
    // Every display's changes go out at once; a module that does not take them is told by the
    // write-out itself.
    for (int i = 0; i < program_.displays.count(); ++i)
        (void)layoutWriteOut().WriteLayoutChanges(program_.displays.at(i), false);
}

// Example: kUndo with no displays is off because it is in needsDisplay_; kAbout stays on unless
// the table greys it, because it has a handler and needs no display.
bool CMainFrame::commandAvailable(int id) const {
    const bool display = canvas_ != nullptr && canvas_->editor() != nullptr && program_.displays.count() > 0;
    bool on = hasHandler(id) && (display || needsDisplay_.count(id) == 0);
    if (const FrameCommand* c = FindFrameCommand(id))
        on = on && !PrepareFrameItem(*c, menuInputs()).greyed;
    return on;
}

// Every tool bar button takes its action's enabled state. A button whose command has no table
// action keeps whatever state it had.
void CMainFrame::updateCommandStates() {
    for (const auto& [id, item] : commands_) item->setEnabled(commandAvailable(id));
    for (const auto& [button, id] : toolButtons_)
        if (QAction* item = commandAction(id)) button->setEnabled(item->isEnabled());
}

// Keys-only commands are skipped because they have no menu item to show. Visibility, caption and
// check mark come from the table's prepared state on every opening.
void CMainFrame::initialiseMenus() {
    const FrameMenuInputs inputs = menuInputs();
    for (const FrameCommand& c : FrameCommands()) {
        QAction* item = commandAction(c.id);
        if (item == nullptr || c.menu.empty()) continue;
        const FrameItemState state = PrepareFrameItem(c, inputs);
        item->setVisible(state.visible);
        item->setText(ToQString(state.caption));
        if (item->isCheckable()) item->setChecked(state.checked);
    }
    updateCommandStates();
}

// The progress window being visible is the one sign of a long operation that every command checks.
bool CMainFrame::longOperationRunning() const { return progress_ != nullptr && progress_->isVisible(); }

// Runs a command as if chosen, hidden items included. handlers_.at cannot throw here, because
// commandAvailable already required a handler.
bool CMainFrame::runCommand(int id) {
    const QAction* item = commandAction(id);
    if (item == nullptr || !commandAvailable(id) || longOperationRunning()) return false;
    // A hidden item (whose action Qt keeps disabled) runs as a shown one: the same trace, the
    // same handler.
    logMenuCommand(item);
    handlers_.at(id)();
    return true;
}

// Both bars are fixed: they cannot be moved or floated, and they show icons only, with their text
// kept for tooltips.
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
    // A button runs its command's action (and is traced as it); it is enabled with it.
    auto addButtons = [this](QToolBar* bar, std::span<const FrameToolButton> buttons) {
        for (const FrameToolButton& b : buttons) {
            // A command number of 0 in a button list marks a separator.
            if (b.command == 0) {
                bar->addSeparator();
                continue;
            }
            QAction* button = bar->addAction(MakeIcon(IconOf(b.command)), ToQString(b.tooltip));
            button->setToolTip(ToQString(b.tooltip));
            if (QAction* item = commandAction(b.command))
                connect(button, &QAction::triggered, item, &QAction::trigger);
            // The button is recorded even without an action. updateCommandStates then leaves its
            // state alone.
            toolButtons_.emplace_back(button, b.command);
        }
    };
    mainToolBar_ = makeBar(QStringLiteral("MainToolBar"));
    addButtons(mainToolBar_, MainToolBarButtons());
    canvasToolBar_ = makeBar(QStringLiteral("CanvasToolBar"));
    addButtons(canvasToolBar_, CanvasToolBarButtons());
    updateCommandStates();
}

// Sends the current display to the modules through the link, reporting to the operator. The result
// is dropped and the palette is repainted afterwards.
void CMainFrame::updateToModule() {
    // Not while a long operation runs.
    if (progress_ != nullptr && progress_->isVisible()) return;
    DisplayLayout* display = program_.displays.current();
    if (display == nullptr) return;
    (void)UpdateToModule(program_.link, *display, op_);
    palette_->update();
}

void CMainFrame::showAbout() {
    const QString program = QCoreApplication::applicationFilePath();
    // The stamp is the modification time of the running executable file, or none when it cannot be
    // read.
    const std::string line = AboutVersionLine(StampOf(program), program.toStdString());
    QMessageBox box(QMessageBox::NoIcon, ToQString(kAboutCaption), ToQString(line), QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setTextFormat(Qt::PlainText);
    box.setIconPixmap(MakeIcon(IconId::Program).pixmap(QSize(32, 32)));
    box.exec();
}

// ---- Context menus -----------------------------------------------------------------------------

bool CMainFrame::MenuCommandWired(MenuCommand command) {
    // A linear search over kWiredMenuCommands. A command missing from that list stays disabled in
    // every context menu, even when runMenuCommand has a case for it.
    return std::find(std::begin(kWiredMenuCommands), std::end(kWiredMenuCommands), command) !=
           std::end(kWiredMenuCommands);
}

MenuFacts CMainFrame::menuFacts() const {
    MenuFacts facts;
    facts.lockAllObjects = program_.settings.lockAllObjects();
    facts.offlineMode = program_.settings.offlineMode();
    // The connection's alternative numbering, its VGA mark and the units' tally mode byte are not
    // read from the modules yet: their defaults stand. The dynamic-name switch is the
    // connection's dynamic name mode.
    facts.module = [this](const ModuleRecord& m) {
        ModuleFacts f;
        const int slot = m.slot();
        if (slot >= 0 && slot < GuiSettings::kDynamicNameSlots) f.dynamicNames = program_.settings.dynamicNameMode(slot) != 0;
        return f;
    };
    return facts;
}

QMenu* CMainFrame::prepareCanvasMenu() {
    if (canvasMenu_ != nullptr) {
        // deleteLater defers deletion to the event loop. That lets the old menu finish any signal
        // it is still delivering, such as the trigger that led here.
        canvasMenu_->deleteLater();
        canvasMenu_ = nullptr;
    }
    DisplayLayout* display = program_.displays.current();
    if (display == nullptr) return nullptr;
    const OpenedMenu opened = OpenContextMenu(*display, menuFacts());
    // The old menu is already released, so a selection with no fitting menu leaves canvasMenu_
    // null.
    if (opened.choice.kind == ContextMenuKind::None) return nullptr;
    // The text goes through "%s" so a '%' in it is not read as a format directive.
    if (!opened.choice.logText.empty()) program_.link.logf("%s", opened.choice.logText.c_str());

    canvasMenu_ = new QMenu(ToQString(opened.menu.title), this);
    canvasMenu_->setObjectName(QStringLiteral("CanvasMenu"));
    // Held in a std::function so the lambda can call itself for submenus. It captures by
    // reference, which is fine because it runs only inside this call.
    const std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* menu,
                                                                                const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
            // An entry with no command is a submenu. Its enabled state comes from the description,
            // and its own entries are filled recursively.
            if (e.command == MenuCommand::None) {
                QMenu* sub = menu->addMenu(ToQString(e.caption));
                sub->setEnabled(e.enabled);
                fill(sub, e.submenu);
                continue;
            }
            const MenuCommand command = e.command;
            QAction* item = addMenuCommand(menu, ToQString(e.caption), [this, command] { runMenuCommand(command); });
            item->setObjectName(ToQString(MenuCommandName(command)));
            // An item is enabled only when the description allows it and the frame wires its
            // command.
            item->setEnabled(e.enabled && MenuCommandWired(command));
        }
    };
    fill(canvasMenu_, opened.menu.entries);
    return canvasMenu_;
}

void CMainFrame::showCanvasMenu(QPoint globalPos) {
    if (QMenu* menu = prepareCanvasMenu()) menu->popup(globalPos);
}

// Align, arrange, close, undo, redo, full screen and reset all have their own calls. Every other
// command goes to runObjectCommand.
void CMainFrame::runMenuCommand(MenuCommand command) {
    if (canvas_ == nullptr || canvas_->editor() == nullptr) return;
    // While a long operation runs, no command starts.
    if (progress_ != nullptr && progress_->isVisible()) return;
    switch (command) {
        case MenuCommand::AlignTop: canvas_->align(AlignEdge::Top); break;
        case MenuCommand::AlignLeft: canvas_->align(AlignEdge::Left); break;
        case MenuCommand::AlignRight: canvas_->align(AlignEdge::Right); break;
        case MenuCommand::AlignCenter: canvas_->align(AlignEdge::Center); break;
        case MenuCommand::AlignBottom: canvas_->align(AlignEdge::Bottom); break;
        case MenuCommand::ArrangeHorizontal: autoArrange(true); break;
        case MenuCommand::ArrangeVertical: autoArrange(false); break;
        case MenuCommand::Close: canvas_->closeSelection(); break;
        case MenuCommand::Undo: canvas_->undo(); break;
        case MenuCommand::Redo: canvas_->redo(); break;
        case MenuCommand::FullScreen: toggleFullScreen(); break;
        case MenuCommand::ResetAll: resetAll(); break;
        default: runObjectCommand(command); break;
    }
}

// The numbered families come first: set size, layout grid and tally skin. Each helper returns a
// value only for its family's commands, and that value becomes the editor call's argument.
void CMainFrame::runObjectCommand(MenuCommand command) {
    using M = MenuCommand;
    std::function<CanvasUpdate(CanvasEditor&)> run;
    if (const auto divisor = SetSizeDivisor(command)) {
        run = [n = *divisor](CanvasEditor& e) { return e.setSize(n); };
    } else if (const auto grid = LayoutGridSize(command)) {
        run = [n = *grid](CanvasEditor& e) { return e.layoutGrid(n); };
    } else if (const auto skin = TallySkinNumber(command)) {
        run = [n = *skin](CanvasEditor& e) { return e.tallySkin(n); };
    } else {
        switch (command) {
            case M::Group: run = [](CanvasEditor& e) { return e.group(); }; break;
            case M::UnGroup: run = [](CanvasEditor& e) { return e.ungroup(); }; break;
            case M::StandAloneOn: run = [](CanvasEditor& e) { return e.standAlone(true); }; break;
            case M::StandAloneOff: run = [](CanvasEditor& e) { return e.standAlone(false); }; break;
            case M::Swap: run = [](CanvasEditor& e) { return e.swap(); }; break;
            case M::SendToBack: run = [](CanvasEditor& e) { return e.sendToBack(); }; break;
            case M::Ratio16x9: run = [](CanvasEditor& e) { return e.ratio(WindowRatio::Ratio16x9); }; break;
            case M::Ratio4x3: run = [](CanvasEditor& e) { return e.ratio(WindowRatio::Ratio4x3); }; break;
            case M::ReturnObjectsToDefault: run = [](CanvasEditor& e) { return e.returnObjectsToDefault(); }; break;
            case M::ReturnMetersToDefault: run = [](CanvasEditor& e) { return e.returnMetersToDefault(); }; break;
            case M::ResetAllWindowObjects: run = [](CanvasEditor& e) { return e.resetAllWindowObjects(); }; break;
            case M::PbpA: run = [](CanvasEditor& e) { return e.pictureByPicture(PbpMode::A); }; break;
            case M::PbpB: run = [](CanvasEditor& e) { return e.pictureByPicture(PbpMode::B); }; break;
            case M::CopyLayoutToAllDisplays: run = [](CanvasEditor& e) { return e.copyLayoutToAllDisplays(); }; break;
            case M::FullScreenToBackground: run = [](CanvasEditor& e) { return e.fullScreenToBackground(); }; break;
            case M::AdjustSize: run = [](CanvasEditor& e) { return e.adjustLampSize(); }; break;
            case M::Copy: run = [](CanvasEditor& e) { return e.copy(); }; break;
            case M::Paste: run = [](CanvasEditor& e) { return e.paste(); }; break;
            // An unwired command does nothing. Its menu entry is disabled anyway.
            default: return;  // not wired yet: its entry is disabled
        }
    }
    // Every object command goes through the canvas's runEditorCommand.
    canvas_->runEditorCommand(run);
}

void CMainFrame::toggleFullScreen() {
    DisplayLayout* display = program_.displays.current();
    if (display == nullptr) return;
    // Only a selected window toggles. No selection, or a selected item of another kind, changes
    // nothing.
    const LayoutItem* window = display->find(display->selectedItem);
    if (window == nullptr || window->kind != ItemKind::Window) return;
    layoutWriteOut().ToggleWindowFullScreen(*display, window->id, false);
    canvas_->redraw();
}

void CMainFrame::resetAll() {
    DisplayLayout* display = program_.displays.current();
    if (display == nullptr) return;
    // The progress steps are set to the display's module count before the full write. The progress
    // window is then hidden again before the report is shown.
    op_.progressSetSteps(display->moduleCount());
    // Writes the whole current display to its modules, passing 1 as the write's second argument.
    const LayoutWriteResult result = layoutWriteOut().WriteLayoutFull(*display, 1);
    op_.progressShowStop(false);
    op_.progressHide();
    canvas_->redraw();
    // The report's text and icon come from the write's result, and the operator sees them in a
    // message under the program caption.
    const ResetAllReport report = ReportResetAll(result);
    op_.message(report.text, kProgramCaption, report.icon);
}

}  // namespace tessaly
