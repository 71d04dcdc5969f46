#pragma once
// The tool palette ("tool"): a child of the frame below the display selector that will hold the
// overlay objects an operator drags onto the canvas. Until displays exist it is an empty white
// pane.

#include <QFrame>

namespace tessaly {

class gui_ToolWin : public QFrame {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "tool";

    explicit gui_ToolWin(QWidget* parent = nullptr);
};

}  // namespace tessaly
