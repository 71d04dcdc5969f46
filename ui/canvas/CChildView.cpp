#include "ui/canvas/CChildView.h"

#include <QPainter>

namespace tessaly {

namespace {
const QColor kCanvasBackground(48, 48, 52);
}

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CChildView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void CChildView::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.fillRect(rect(), kCanvasBackground);
}

}  // namespace tessaly
