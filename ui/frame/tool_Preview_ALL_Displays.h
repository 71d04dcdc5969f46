#pragma once
// The preview of all displays ("Tool Preview All Displays"): a bordered child window, hidden
// until "Show Display Overview" places it over the canvas, that shows every display in its
// physical arrangement from the display overview tables of the settings record, the selected
// one in yellow with a red-blue frame.
//
// A view over the core's overview layout (shell/display_overview.h): it paints the mapped
// rectangles and forwards the pointer. A click on a display selects it in the preview
// (displayPicked: the frame scrolls the selector to it); a double click asks the frame to make
// the selected display current on the canvas (applyRequested) and hides the window. While a
// long operation runs the pointer is ignored.

#include <QFrame>
#include <functional>
#include <string>

#include "layout/display_layout.h"
#include "settings/gui_settings.h"
#include "shell/display_overview.h"

namespace tessaly {

class tool_Preview_ALL_Displays : public QFrame {
    Q_OBJECT
  public:
    static constexpr const char* kWindowName = "Tool Preview All Displays";
    static constexpr int kCreationWidth = 640;
    static constexpr int kCreationHeight = 480;

    struct Binding {
        const DisplayTable* displays = nullptr;
        const GuiSettings* settings = nullptr;
        std::function<bool()> busy;  // a long operation runs (the progress window is open)
    };

    explicit tool_Preview_ALL_Displays(QWidget* parent = nullptr);

    void bind(Binding binding);
    // The display shown as selected (from 0); repaints.
    void setSelectedDisplay(int index);
    int selectedDisplay() const { return selected_; }
    // The rectangles as last drawn (client pixels), by display.
    const OverviewLayout& layout() const { return layout_; }

  signals:
    void displayPicked(int index);
    void applyRequested(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void relayout();
    bool busy() const { return binding_.busy && binding_.busy(); }

    Binding binding_;
    int selected_ = 0;
    OverviewLayout layout_;
};

}  // namespace tessaly
