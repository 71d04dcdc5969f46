#include "ui/frame/gui_SelectDisplay.h"

#include <QPalette>
#include <QScrollBar>

namespace tessaly {

gui_SelectDisplay::gui_SelectDisplay(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("gui_SelectDisplay"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, 0);

    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
}

}  // namespace tessaly
