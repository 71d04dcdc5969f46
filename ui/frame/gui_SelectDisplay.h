#pragma once
// The display selector ("Sel Group"): a child of the frame at the left of the canvas that will
// list every display as a thumbnail tile. The frame gives it its rectangle; until the displays
// exist it shows an empty white list with its vertical scroll bar.

#include <QAbstractScrollArea>

namespace tessaly {

class gui_SelectDisplay : public QAbstractScrollArea {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "Sel Group";

    explicit gui_SelectDisplay(QWidget* parent = nullptr);
};

}  // namespace tessaly
