#pragma once
// The display selector ("Sel Group"): a child of the frame at the left of the canvas that lists
// every display as a tile: a thumbnail of its shown objects, the connection-down icon when its
// main module's connection is down, and its label ("Display %d:" and its name), the current
// display on a dark green band. The frame gives it its rectangle.
//
// A view over the core's DisplaySelector (shell/display_selector.h): the tiles, the scrolling,
// the hit test and what each tile shows are decided there; this class paints them and forwards
// the scroll bar, the wheel and the left click. A left click on a tile asks the frame to switch
// the canvas to that display (displayClicked); while a long operation runs the click is ignored.
// Before bind() (or without displays) it is an empty white list with its vertical scroll bar.

#include <QAbstractScrollArea>
#include <QPoint>
#include <QStringList>
#include <functional>
#include <string>

#include "layout/display_layout.h"
#include "layout/layout_model.h"
#include "shell/display_selector.h"

namespace tessaly {

class gui_SelectDisplay : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "Sel Group";

    // What the selector shows; everything referred to must outlive the selector.
    struct Binding {
        DisplayTable* displays = nullptr;
        std::function<std::u16string(int display)> displayName;  // empty: no names
        SlotConnected isSlotConnected;                           // empty: every connection down
        std::function<bool()> offlineMode;                       // empty: online
        std::function<bool()> busy;  // a long operation runs (the progress window is open)
    };

    explicit gui_SelectDisplay(QWidget* parent = nullptr);

    void bind(Binding binding);
    // LayoutTiles: the tiles again after the displays (or the selector's width) changed; repaints.
    void layoutTiles();
    // The tile of display `index` at the top of the viewport (as far as the scroll range
    // allows); repaints.
    void scrollToDisplay(int index);
    // SelectDisplay, from outside: with `updateCanvas` the frame makes the display current on the
    // canvas and names it in the title (canvasSwitchRequested); then its tile scrolls to the top.
    // False for no such display or a switch the frame refused.
    bool SelectDisplay(int index, bool updateCanvas);
    // How the frame answers canvasSwitchRequested: true when the canvas shows the display now.
    void setCanvasSwitch(std::function<bool(int index)> switchCanvas) { switchCanvas_ = std::move(switchCanvas); }

    const DisplaySelector& model() const { return model_; }
    // The label of every tile, in display order, as painted ("Display %d:\n  %s"); empty
    // without displays.
    QStringList displayLabels() const;
    // The display painted as the current one; -1 without displays.
    int currentDisplay() const;
    // The display whose tile holds `viewportPos` (viewport pixels); -1 outside every tile.
    int displayAt(QPoint viewportPos) const;

  signals:
    // A left click inside display `index`'s tile; the frame makes it current.
    void displayClicked(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // The scroll bar shows the core's range and position.
    void syncScrollBar();

    Binding binding_;
    std::function<bool(int index)> switchCanvas_;
    DisplaySelector model_;
    bool syncing_ = false;
};

}  // namespace tessaly
