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

#include "common/ports.h"
#include "shell/close_sequence.h"
#include "shell/program.h"

class QAction;
class QToolBar;

namespace tessaly {

class CChildView;
class StatusBar;
class gui_SelectDisplay;
class gui_ToolWin;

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

    // Builds the window's parts, shows the frame at its creation size and prepares the working
    // folder. Returns 0 when the window stays open, -1 when the program must end (the operator
    // has been told why).
    int create(const std::filesystem::path& workingFolder);

    // Replaces the quit dialog (tests answer it without a window).
    void setQuitDialogRunner(QuitDialogRunner runner);

    CChildView* canvas() const { return canvas_; }
    gui_SelectDisplay* displaySelector() const { return selector_; }
    gui_ToolWin* toolPalette() const { return palette_; }
    StatusBar* statusPanes() const { return status_; }
    QToolBar* mainToolBar() const { return mainToolBar_; }
    QToolBar* canvasToolBar() const { return canvasToolBar_; }
    QAction* exitAction() const { return exitAction_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void readMonitorMetrics();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void createSideWindows();
    void placeSideWindows();
    void showAbout();

    Program& program_;
    Operator& op_;
    const Clock& clock_;
    QuitDialogRunner runQuitDialog_;
    bool closeSequenceRunning_ = false;

    CChildView* canvas_ = nullptr;
    gui_SelectDisplay* selector_ = nullptr;
    gui_ToolWin* palette_ = nullptr;
    StatusBar* status_ = nullptr;
    QToolBar* mainToolBar_ = nullptr;
    QToolBar* canvasToolBar_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* exitAction_ = nullptr;
};

}  // namespace tessaly
