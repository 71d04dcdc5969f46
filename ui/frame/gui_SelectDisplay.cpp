#include "ui/frame/gui_SelectDisplay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <algorithm>

namespace tessaly {

namespace {

// The current display's band and text.
const QColor kCurrentFill(0x00, 0x64, 0x00);
const QColor kCurrentText(0xFF, 0xFF, 0x00);

}  // namespace

gui_SelectDisplay::gui_SelectDisplay(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("gui_SelectDisplay"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(20);

    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
}

void gui_SelectDisplay::setDisplayLabels(const QStringList& labels, int current) {
    labels_ = labels;
    current_ = current;
    updateScrollRange();
    viewport()->update();
}

void gui_SelectDisplay::updateScrollRange() {
    const int contentBottom = kFirstTileTop + static_cast<int>(labels_.size()) * kLabelBandHeight;
    verticalScrollBar()->setRange(0, std::max(0, contentBottom - viewport()->height()));
}

void gui_SelectDisplay::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

QRect gui_SelectDisplay::tileRect(int index) const {
    const int tileWidth = std::max(0, width() - kTileWidthAllowance);
    return QRect(kTileLeft, kFirstTileTop + index * kLabelBandHeight - verticalScrollBar()->value(), tileWidth,
                 kLabelBandHeight);
}

int gui_SelectDisplay::displayAt(QPoint viewportPos) const {
    for (int i = 0; i < labels_.size(); ++i)
        if (tileRect(i).contains(viewportPos)) return i;
    return -1;
}

void gui_SelectDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The press comes from the viewport, in its coordinates. A click outside every tile does
    // nothing.
    const int index = displayAt(event->position().toPoint());
    if (index >= 0) emit displayClicked(index);
}

void gui_SelectDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    for (int i = 0; i < labels_.size(); ++i) {
        const QRect band = tileRect(i);
        if (i == current_) {
            // Widened by 2 pixels left, right and up, 3 shorter at the bottom.
            painter.fillRect(band.adjusted(-2, -2, 2, -3), kCurrentFill);
            painter.setPen(kCurrentText);
        } else {
            painter.setPen(Qt::black);
        }
        painter.drawText(band.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, labels_.at(i));
    }
}

}  // namespace tessaly
