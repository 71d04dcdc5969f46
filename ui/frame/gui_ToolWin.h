#pragma once
// The tool palette ("tool"): a child of the frame below the display selector holding the
// overlay objects an operator drags onto the canvas: the label of each label set, the digital
// and analog clocks, the simple object (logo) and the temperature readout, each shown while the
// current display has one of its kind free.
//
// A view over the core's palette table and drag gesture (layout/palette_tools.h). A left press
// on a shown slot starts the drag (not while a long operation runs); while the button is held
// the canvas shows the object's drop rectangle under the pointer; the release over the canvas
// asks the canvas to create the object there, a release anywhere else forgets it. Before bind()
// it is an empty white pane.

#include <QFrame>
#include <QPoint>
#include <cstdint>
#include <functional>
#include <optional>

#include "layout/display_layout.h"
#include "layout/palette_tools.h"

namespace tessaly {

class CChildView;

class gui_ToolWin : public QFrame {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "tool";
    // The pressed slot's frame (colour reference 0x0AC80A).
    static constexpr std::uint32_t kPressedFrame = 0x0AC80A;
    // While dragged, the tool's icon is drawn this far left of and below the pointer.
    static constexpr int kDragIconOffset = 20;
    static constexpr int kIconSize = 32;

    struct Binding {
        DisplayTable* displays = nullptr;
        CChildView* canvas = nullptr;  // where the tools are dropped
        std::function<bool()> busy;    // a long operation runs (the progress window is open)
    };

    explicit gui_ToolWin(QWidget* parent = nullptr);

    void bind(Binding binding);
    const PaletteDrag& drag() const { return drag_; }

  signals:
    // A tool was dropped on the canvas (whether or not an object was free); the frame comes to
    // the foreground.
    void toolReleased();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    DisplayLayout* display() const { return binding_.displays != nullptr ? binding_.displays->current() : nullptr; }
    // The pointer in canvas client pixels when it is over the canvas where no other window
    // covers it; none elsewhere.
    std::optional<QPoint> overCanvas(QPoint globalPos) const;

    Binding binding_;
    PaletteDrag drag_;
    std::optional<QPoint> pointer_;  // palette pixels, while dragging
};

}  // namespace tessaly
