#pragma once
// The canvas pane of the main frame: the current display as a scaled picture of what the
// modules draw, edited with the mouse and the keyboard.
//
// A thin view over the core's CanvasEditor: it turns mouse and key events into the editor's
// calls (client positions minus the canvas origin), shows what each returned CanvasUpdate asks
// for (the cursor, the status bar text, a repaint of the moving layer or of everything) and
// draws through the one CanvasPainter of gfx/ that the command-line tool draws with. The
// painter's surfaces follow the widget's size. All of it runs on the user-interface thread.
//
// Keys: the arrows move the selection (or scroll in 1:1 mode), Ctrl adds the selected item to
// the multi-selection, Delete closes the selection, Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo;
// every key release runs the write-out. A double click goes to CanvasEditor::doubleClick (a meter
// bar's channel group to the HDMI audio output, sent by the editor context's sender; a label's
// editor through its hook); the release that ends it does not write out.
//
// Until attach() the view shows the canvas colour alone and ignores input.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "common/ports.h"
#include "gfx/canvas_painter.h"
#include "layout/canvas_editor.h"
#include "layout/context_menus.h"
#include "layout/display_layout.h"

namespace tessaly {

class ModuleRecord;
class QtTextRenderer;

class CChildView : public QWidget {
    Q_OBJECT
  public:
    // What the view works on; everything it refers to must outlive the view (or the next attach).
    struct Binding {
        DisplayTable* displays = nullptr;
        CanvasEditorContext editor;
        CanvasLook look;
        const Clock* clock = nullptr;  // the clock previews; null: the system clock
        // The client x of the display selector's right edge (the selector lies over the
        // canvas's left edge); empty: no selector.
        std::function<int()> selectorRight;
    };

    explicit CChildView(QWidget* parent = nullptr);
    ~CChildView() override;

    // Binds the view to the displays and fits the current display; the status text becomes
    // "NONE Select".
    void attach(Binding binding);
    bool attached() const { return editor_ != nullptr; }

    // The editor (null before attach()): the frame's switches and commands act through it.
    CanvasEditor* editor() { return editor_.get(); }
    const CanvasPainter& painter() const { return painter_; }
    CanvasPainter& painter() { return painter_; }
    const QString& statusText() const { return statusText_; }

    // Fits the current display into the canvas again (display change, GUI size) and redraws.
    void refit();
    // Makes display `index` (from 0) current and fits it; false when there is no such display.
    bool showDisplay(int index);
    // Redraws everything (a switch or an object's look changed).
    void redraw();

    // "GUI Mode" 1:1: module pixels one to one, the display (or the selected item) centred, the
    // arrow keys scrolling while nothing is selected. Leaving fits the display again and keeps
    // the selected item.
    void setOneToOne(bool on);
    bool oneToOne() const { return editor_ != nullptr && editor_->session().oneToOne; }

    // Undo and Redo from the menu or the tool bar: both write out.
    void undo();
    void redo();
    // The multi-selection's commands ("Align", "Auto Arrange"); each writes out when it changed
    // something.
    void align(AlignEdge edge);
    void autoArrange(ArrangeDirection direction, int spacing);
    // "Close" (and the Delete key): hides the selection; writes out when it changed something.
    void closeSelection();
    // Runs one editor command (an object command, copy, paste) and shows what it changed.
    void runEditorCommand(const std::function<CanvasUpdate(CanvasEditor&)>& command);
    // "Show Window Source Numbers": redraws the display with or without them.
    void setShowSourceNumbers(bool on);

    // The object being dragged from the tool palette, centred on `centre` (client pixels), at
    // its tool's drop size.
    void showDropGhost(QPoint centre, PaletteTool tool);
    void hideDropGhost();
    // The tool released over the canvas at `client`: the editor shows its free object there
    // (CanvasEditor::dropPaletteObject) and the view shows what changed.
    void dropPaletteObject(PaletteTool tool, QPoint client);

  signals:
    void statusTextChanged(const QString& text);
    // A right press selected as a left press would; `menu` is the context menu that fits what
    // it selected (ChooseContextMenu; never None), `globalPos` where the press was.
    void contextMenuRequested(tessaly::ContextMenuKind menu, QPoint globalPos);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    // Shows what the editor asks for; the cursor only for the pointer's events.
    void apply(const CanvasUpdate& update, bool pointer = false);
    void rightPress(QMouseEvent* event);
    void setStatus(const QString& text);
    // Client position to canvas pixels of the display.
    Point canvasPoint(QPoint client) const;
    CanvasArea area() const;
    // The preview extents belong to the scale they were measured at: after every change of it.
    void measurePreviews();

    Binding binding_;
    std::unique_ptr<CanvasEditor> editor_;
    std::unique_ptr<QtTextRenderer> renderer_;
    CanvasPainter painter_;
    std::optional<DropGhost> drop_;
    QString statusText_;
};

}  // namespace tessaly
