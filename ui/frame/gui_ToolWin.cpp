/*
 * A framed palette widget paints the palette slots shown for the current display and lets the
 * operator drag a slot's object onto the canvas. A left press goes to drag_ with display() and the
 * busy flag. While a tool is held, each move shows or hides the canvas's drop ghost depending on
 * whether the pointer is over an uncovered part of the canvas, and painting frames the pressed
 * slot with its icon following the pointer. A left release ending a drag either drops the tool on
 * the canvas or forgets the drag, then clears the pointer and emits toolReleased.
 */
#include "ui/frame/gui_ToolWin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "shell/display_selector.h"
#include "ui/canvas/CChildView.h"
#include "ui/resources/icons.h"

namespace tessaly {

namespace {

// The colour reference is converted to 0xRRGGBB by RgbOfColorRef before its bytes are unpacked.
QColor ColourOfRef(std::uint32_t colorRef) {
    const std::uint32_t rgb = RgbOfColorRef(colorRef);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

}  // namespace

gui_ToolWin::gui_ToolWin(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("gui_ToolWin"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);
    // Over the palette the pointer is always the arrow.
    setCursor(Qt::ArrowCursor);

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

void gui_ToolWin::bind(Binding binding) {
    binding_ = std::move(binding);
    // Repainted because the shown slots depend on the bound display.
    update();
}

std::optional<QPoint> gui_ToolWin::overCanvas(QPoint globalPos) const {
    CChildView* canvas = binding_.canvas;
    // A missing or hidden canvas is never a drop target.
    if (canvas == nullptr || !canvas->isVisible()) return std::nullopt;
    // The palette and the selector lie over the canvas's left edge, the overview over its middle:
    // the pointer is over the canvas only where nothing covers it.
    QWidget* top = canvas->window();
    // childAt returns the deepest widget under the point, so a child of the canvas or any covering
    // widget counts as not over the canvas.
    if (top->childAt(top->mapFromGlobal(globalPos)) != canvas) return std::nullopt;
    // The result is in canvas client coordinates, as the ghost and the drop expect.
    return canvas->mapFromGlobal(globalPos);
}

void gui_ToolWin::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const bool busy = binding_.busy && binding_.busy();
    // When drag_ does not accept the press, nothing changes and no repaint happens.
    if (!drag_.press(display(), Point{at.x(), at.y()}, busy)) return;
    // Kept in palette coordinates for drawing the dragged icon.
    pointer_ = at;
    update();
}

void gui_ToolWin::mouseMoveEvent(QMouseEvent* event) {
    // The press grabbed the pointer: the moves come here wherever the pointer is.
    const std::optional<PaletteTool> tool = drag_.tool();
    // Moves without a held tool are ignored.
    if (!tool) return;
    pointer_ = event->position().toPoint();
    if (CChildView* canvas = binding_.canvas) {
        // The global position is used because the pointer may be far outside the palette.
        if (const std::optional<QPoint> client = overCanvas(event->globalPosition().toPoint()))
            canvas->showDropGhost(*client, *tool);
        else
            canvas->hideDropGhost();
    }
    update();
}

void gui_ToolWin::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release that ends a drag is handled.
    if (event->button() != Qt::LeftButton || !drag_.dragging()) return;
    const std::optional<QPoint> client = overCanvas(event->globalPosition().toPoint());
    CChildView* canvas = binding_.canvas;
    if (client && canvas != nullptr) {
        if (const std::optional<PaletteTool> tool = drag_.dropOnCanvas()) canvas->dropPaletteObject(*tool, *client);
    } else {
        // A release off the canvas forgets the drag and removes any ghost.
        drag_.forget();
        if (canvas != nullptr) canvas->hideDropGhost();
    }
    pointer_.reset();
    update();
    // Emitted for every handled release, whether or not anything was dropped.
    emit toolReleased();
}

void gui_ToolWin::paintEvent(QPaintEvent* event) {
    // The frame is drawn before any slot.
    QFrame::paintEvent(event);
    const DisplayLayout* d = display();
    // With no display, or with palette objects hidden, only the frame is painted.
    if (d == nullptr || d->hidePaletteObjects) return;
    QPainter p(this);
    const auto& table = PaletteSlots();
    for (int i = 0; i < kPaletteSlotCount; ++i) {
        // Hidden slots are skipped, while shown ones keep their fixed table positions, so gaps
        // remain.
        if (!PaletteSlotShown(d, i)) continue;
        const PaletteSlot& s = table[static_cast<std::size_t>(i)];
        p.drawPixmap(s.rect.left, s.rect.top, IconPixmap(IconOfResource(s.icon), kIconSize));
    }
    if (const std::optional<int> pressed = drag_.pressedSlot()) {
        const Rect& r = table[static_cast<std::size_t>(*pressed)].rect;
        p.setPen(QPen(ColourOfRef(kPressedFrame), 1));
        p.setBrush(Qt::NoBrush);
        // The same width-1 and height-1 inset keeps the 1-pixel frame inside the slot.
        p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
        // The dragged icon is drawn left of and below the pointer by kDragIconOffset.
        if (pointer_)
            p.drawPixmap(pointer_->x() - kDragIconOffset, pointer_->y() + kDragIconOffset,
                         IconPixmap(IconOfResource(table[static_cast<std::size_t>(*pressed)].icon), kIconSize));
    }
}

}  // namespace tessaly
