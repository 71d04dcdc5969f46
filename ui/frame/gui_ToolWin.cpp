#include "ui/frame/gui_ToolWin.h"

#include <QPalette>

namespace tessaly {

gui_ToolWin::gui_ToolWin(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("gui_ToolWin"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

}  // namespace tessaly
