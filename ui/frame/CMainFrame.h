#pragma once
// The main window: menu, two tool bars in one tool bar area, the canvas, the status bar, and
// the display selector and tool palette as children laid over the canvas's left edge.
//
// The frame drives start-up and close through the shell's procedures; it only builds and shows
// widgets itself. Sizes are in screen pixels; the side windows are placed relative to the frame's
// top-left corner.

#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "common/ports.h"
#include "layout/canvas_editor.h"
#include "layout/context_menus.h"
#include "layout/layout_writer.h"
#include "link/ping.h"
#include "shell/close_sequence.h"
#include "shell/frame_commands.h"
#include "shell/module_search.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "transfer/display_presets.h"
#include "transfer/global_presets.h"
#include "transfer/layout_write_out.h"

class QAction;
class QMenu;
class QToolBar;

namespace tessaly {

class CChildView;
class D_Process_Information;
class D_ProcessCtrl_Module;
class StatusBar;
enum class SearchDialogOutcome;
class gui_SelectDisplay;
class gui_ToolWin;
class tool_Preview_ALL_Displays;

class CMainFrame : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr QSize kCreationSize{1024, 600};
    // A resize below this is answered by growing the frame back to at least this size.
    static constexpr QSize kMinimumSize{800, 600};
    static constexpr QPoint kSelectorOffset{8, 80};
    static constexpr QSize kSelectorSize{150, 265};
    static constexpr QPoint kPaletteOffset{8, 350};
    static constexpr int kPaletteWidth = 150;
    // The tool palette is as tall as the frame minus this.
    static constexpr int kPaletteHeightAllowance = 378;

    // The frame keeps references to the program state, the operator and the clock; they must
    // outlive it.
    CMainFrame(Program& program, Operator& op, const Clock& clock, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the window's parts, shows the frame at its creation size, prepares the working
    // folder, runs the module search and, after its OK, the module start-up up to "Done.": the
    // title names display 1, the frame takes the stored GUI size and the selector lists the
    // displays. Returns 0 when the window stays open, -1 when the program must end: the
    // operator quit the search (operatorQuit()), or the operator has been told why.
    int create(const std::filesystem::path& workingFolder);
    // True when create() ended because the operator chose "Quit" in the module search: a
    // deliberate end, not a failure.
    bool operatorQuit() const { return operatorQuit_; }

    // Replaces the quit dialog (tests answer it without a window).
    void setQuitDialogRunner(QuitDialogRunner runner);
    // Replaces the module search dialog (tests of the frame answer it without a window).
    using SearchDialogRunner = std::function<SearchDialogOutcome(const ModuleSearchEnvironment&)>;
    void setSearchDialogRunner(SearchDialogRunner runner);
    // What the module search and the liveness check reach the modules with: addresses, ports,
    // the echo and the discovery networks. Set before create(); tests and demos give loopback.
    void setSearchEnvironment(ModuleSearchEnvironment environment);
    // Bounds and pauses of the module data loads (start-up and the theme elements manager's
    // write to the modules). Set before create(); tests give short ones.
    void setModuleStartupOptions(ModuleStartupOptions options);

    // The GUI size command (index 0..3, Workspace > GUI SIZE): stores the index in the settings
    // record and resizes the frame without moving it. An index outside 0..3 changes nothing.
    void applyGuiSize(int index);
    // What the module start-up reported (empty before it ran).
    const ModuleStartupResult& startupResult() const { return startupResult_; }

    CChildView* canvas() const { return canvas_; }
    gui_SelectDisplay* displaySelector() const { return selector_; }
    gui_ToolWin* toolPalette() const { return palette_; }
    StatusBar* statusPanes() const { return status_; }
    D_Process_Information* progressWindow() const { return progress_; }
    D_ProcessCtrl_Module* moduleProcessWindow() const { return moduleProcess_; }
    QToolBar* mainToolBar() const { return mainToolBar_; }
    QToolBar* canvasToolBar() const { return canvasToolBar_; }
    QAction* exitAction() const { return commandAction(frame_command::kExit); }
    QMenu* guiSizeMenu() const { return menuAt(QStringLiteral("Workspace/GUI SIZE")); }
    QMenu* workspaceMenu() const { return menuAt(QStringLiteral("Workspace")); }
    // A menu of the menu bar by its path ("File/Preset"); null for none.
    QMenu* menuAt(const QString& path) const;

    // ---- The command table (shell/frame_commands.h) ----
    // The action of a command number: in its menu, or (commands without a menu entry) held by the
    // frame with its shortcuts. Null for a number the table does not hold.
    QAction* commandAction(int id) const;
    // Runs a command as if it were chosen, hidden ones included (traced as every menu command).
    // False when the command is unknown or cannot run now (no handler, no display).
    // False also while a long operation runs (the progress window is up): no command starts then.
    bool runCommand(int id);
    bool longOperationRunning() const;
    // True when the frame has a handler for the command; the others are shown disabled.
    bool hasHandler(int id) const { return handlers_.count(id) != 0; }
    // A handler, and a display for the commands that act on one, and not greyed.
    bool commandAvailable(int id) const;
    // The menu initialisation of every menu: hidden items, check marks from the settings, the
    // greyed "Window Paste", the TSL item's text, and the enabled state of every command.
    void initialiseMenus();

    // ---- The canvas's context menus (layout/context_menus.h) ----
    // Builds the menu that fits the canvas's current selection (null when none fits) and sends
    // its text to the debug log channel; the menu stays the frame's until the next one.
    QMenu* prepareCanvasMenu();
    QMenu* canvasMenu() const { return canvasMenu_; }
    // What the menus read beyond the layout model.
    MenuFacts menuFacts() const;
    // Whether the frame carries a context menu command out; the others are shown disabled.
    static bool MenuCommandWired(MenuCommand command);
    // Runs a context menu command on the canvas's current selection.
    void runMenuCommand(MenuCommand command);

    // Makes display `index` (from 0) current, as a click on its tile in the display selector
    // does: the canvas shows it fitted (no selection, no undo levels), the title names it and
    // the selector marks it. False (nothing changes) for no such display.
    bool selectDisplay(int index);
    // The selector's SelectDisplay: with `updateCanvas` as selectDisplay(); then the selector
    // scrolls the display's tile to its top. Without it only the selector scrolls: the current
    // display is always the one the canvas shows, so that no edit lands on a display the
    // operator does not see.
    bool SelectDisplay(int index, bool updateCanvas);
    // "Show Display Overview": the preview window marks the current display and shows inside
    // the canvas area beside the tool palette.
    void showDisplayOverview();
    tool_Preview_ALL_Displays* displayOverview() const { return preview_; }
    // A long operation runs: the progress window is open. The selector, the palette and the
    // preview ignore the pointer meanwhile.
    bool busy() const;

    // The name dialog of one label (a double click on it): the text reaches the label and the
    // display is written out.
    void editLabelName(ItemId label);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The one way a menu command is added: the item with its text, and what choosing it does.
    // Every command chosen is traced to the debug log channel as "  do  System menu:  %s" with
    // the item's text before it runs.
    QAction* addMenuCommand(QMenu* menu, const QString& text, std::function<void()> run);
    void logMenuCommand(const QAction* item);
    void readMonitorMetrics();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void createSideWindows();
    void placeSideWindows();
    void showAbout();
    // The progress window and the module process window, both modeless and hidden.
    void createProgressWindow();
    void saveConfigurationsToFlash();
    void saveThemeElementsToFlash();
    void runLivenessCheck();
    void connectDebugViewer();
    void showStartupResult(const ModuleStartupResult& result);
    // The canvas takes the displays start-up formed and shows the current one.
    void attachCanvas();
    void openThemeElementsManager();
    // File > Preset and File > Global Preset (CMainFrame_presets.cpp).
    // The layout write-out the preset commands save and load through.
    LayoutWriteOut& layoutWriteOut();
    PresetContext presetContext();
    void openPresetDialog(PresetMode mode);
    void restorePresetsToModules();
    void saveAllDisplayLayouts();
    void deleteCommonFiles();
    void openGlobalPresetDialog(PresetMode mode);
    void showCanvasMenu(QPoint globalPos);
    // The handlers of the command table, by command number.
    void installCommandHandlers();
    // Adds the command's action: to its menu (through addMenuCommand) or to the frame.
    QAction* addTableCommand(const FrameCommand& command);
    QMenu* menuFor(const QString& path);
    // Enables the commands and their tool bar buttons for what is there now (handlers, displays).
    void updateCommandStates();
    void resetAll();
    // The object commands, copy and paste of the context menus, through the canvas's editor.
    void runObjectCommand(MenuCommand command);
    void toggleFullScreen();
    void updateToModule();
    void toggleSnapToGrid();
    void toggleLockAllObjects();
    void toggleSourceNumbers();
    void toggleBorderCrop();
    // "Set all window labels...": the window label list dialog.
    void openWindowLabels();

    // A command over every display; the display it leaves current is shown with its title.
    void runGlobalCommand(const std::function<CanvasUpdate(CanvasEditor&)>& command);
    FrameMenuInputs menuInputs() const;
    // "Horizontal" / "Vertical": the spacing from the "Set Auto Arrange" dialog, then the
    // arrangement; nothing when the dialog is cancelled.
    void autoArrange(bool horizontal);

    Program& program_;
    Operator& op_;
    const Clock& clock_;
    QuitDialogRunner runQuitDialog_;
    SearchDialogRunner runSearchDialog_;
    ModuleSearchEnvironment searchEnvironment_;
    ModuleStartupOptions startupOptions_;
    ModuleStartupResult startupResult_;
    // The echo of the liveness check, opened at creation unless the environment brings one.
    std::unique_ptr<EchoService> echo_;
    bool closeSequenceRunning_ = false;
    bool operatorQuit_ = false;

    CChildView* canvas_ = nullptr;
    gui_SelectDisplay* selector_ = nullptr;
    gui_ToolWin* palette_ = nullptr;
    tool_Preview_ALL_Displays* preview_ = nullptr;
    StatusBar* status_ = nullptr;
    D_Process_Information* progress_ = nullptr;
    D_ProcessCtrl_Module* moduleProcess_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* canvasToolBar_ = nullptr;
    // Every edit of the canvas, every save and load of a layout goes through this one write-out.
    std::unique_ptr<LayoutWriteOut> writeOut_;
    CommonFileNames commonFileNames_;
    // The command table's actions and what runs them; commands that act on the current display
    // are enabled only while there is one.
    std::map<int, QAction*> commands_;
    std::map<int, std::function<void()>> handlers_;
    std::set<int> needsDisplay_;
    std::map<QString, QMenu*> menus_;  // by path
    // Tool bar buttons by the command they run.
    std::vector<std::pair<QAction*, int>> toolButtons_;
    QMenu* canvasMenu_ = nullptr;
};

}  // namespace tessaly
