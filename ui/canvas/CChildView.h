#pragma once
// The canvas pane of the main frame: it will show the current display as a scaled picture of
// what the modules draw. Until the layout model is drawn here it is an empty dark area.

#include <QWidget>

namespace tessaly {

class CChildView : public QWidget {
    Q_OBJECT
  public:
    explicit CChildView(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tessaly
