/*
 * Qt widget that shows a canvas of display layouts and passes mouse and key input to a
 * CanvasEditor, turning each CanvasUpdate it returns into a cursor shape, a status text and a
 * repaint. attach installs a Binding and rebuilds the editor; refit, run on attach, resize and
 * display change, sizes the painter, fits the editor's display to the widget area and measures
 * previews. Drawing has two stages: painter_ renders into an image, either whole through paintAll
 * or only the moving part through paintMoving, and paintEvent copies the dirty rectangle of that
 * image to the screen. While a palette tool is dragged in, drop_ holds a ghost drawn over the
 * picture.
 */
#include "ui/canvas/CChildView.h"

#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "gfx/canvas_metrics.h"
#include "gfx/qt_text_renderer.h"
#include "layout/status_text.h"

namespace tessaly {

namespace {

// Fallback clock for measuring previews when the binding supplies none; it is at namespace scope,
// so the reference handed out stays valid.
const SystemClock kSystemClock;

// Maps the editor's cursor kinds to Qt shapes; the return after the switch covers a value outside
// the listed enumerators and falls back to the arrow.
Qt::CursorShape shapeOf(CursorKind kind) {
    switch (kind) {
        case CursorKind::Arrow:
            return Qt::ArrowCursor;
        case CursorKind::DiagonalNwSe:
            return Qt::SizeFDiagCursor;
        case CursorKind::DiagonalNeSw:
            return Qt::SizeBDiagCursor;
        case CursorKind::Vertical:
            return Qt::SizeVerCursor;
        case CursorKind::Horizontal:
            return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

// Only Ctrl and Shift reach the editor, in that order; Alt and other modifiers are dropped.
KeyModifiers modifiersOf(Qt::KeyboardModifiers m) {
    return KeyModifiers{(m & Qt::ControlModifier) != 0, (m & Qt::ShiftModifier) != 0};
}

// Keys not listed become Other, which keyPressEvent hands to QWidget instead of the editor.
EditKey editKeyOf(int key) {
    switch (key) {
        case Qt::Key_Left:
            return EditKey::Left;
        case Qt::Key_Up:
            return EditKey::Up;
        case Qt::Key_Right:
            return EditKey::Right;
        case Qt::Key_Down:
            return EditKey::Down;
        case Qt::Key_Delete:
            return EditKey::Delete;
        case Qt::Key_Control:
            return EditKey::Control;
        // Ctrl+C / Ctrl+Insert copy, Ctrl+V / Shift+Insert paste (the editor checks the modifiers).
        case Qt::Key_C:
            return EditKey::C;
        case Qt::Key_V:
            return EditKey::V;
        case Qt::Key_Insert:
            return EditKey::Insert;
        default:
            return EditKey::Other;
    }
}

}  // namespace

CChildView::CChildView(QWidget* parent) : QWidget(parent), renderer_(std::make_unique<QtTextRenderer>()) {
    setObjectName(QStringLiteral("CChildView"));
    // The whole picture is copied in one block; nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without a button held the cursor follows the handles of the selected item.
    setMouseTracking(true);
}

CChildView::~CChildView() = default;

// The look is copied before the editor is built, and the binding's clock fills it only when the
// look has none. With no displays the editor stays null, and every input and command below becomes
// a no-op.
void CChildView::attach(Binding binding) {
    binding_ = std::move(binding);
    painter_.look = binding_.look;
    if (painter_.look.clock == nullptr) painter_.look.clock = binding_.clock;
    editor_.reset();
    if (binding_.displays != nullptr)
        editor_ = std::make_unique<CanvasEditor>(*binding_.displays, binding_.editor);
    refit();
    setStatus(QString::fromLatin1(kNoneSelectText.data(), static_cast<qsizetype>(kNoneSelectText.size())));
}

CanvasArea CChildView::area() const {
    // selectorRight is an optional callback; without it the selector value is 0.
    const int selector = binding_.selectorRight ? binding_.selectorRight() : 0;
    return CanvasArea{Rect{0, 0, width(), height()}, selector};
}

void CChildView::refit() {
    // The painter is sized in every case, so the redraw below yields a picture matching the widget
    // even when there is no editor or display.
    painter_.setSize(Size{width(), height()});
    DisplayLayout* display = editor_ ? editor_->display() : nullptr;
    if (display != nullptr) {
        editor_->fit(area());
        measurePreviews();
    }
    redraw();
}

void CChildView::measurePreviews() {
    if (DisplayLayout* display = editor_ ? editor_->display() : nullptr)
        MeasurePreviewExtents(*display, *renderer_,
                              binding_.clock != nullptr ? *binding_.clock : kSystemClock);
}

// Asking for the mode already in force does nothing. Entering uses the whole widget rectangle,
// while leaving fits to area(), which carries the selector value.
void CChildView::setOneToOne(bool on) {
    if (!editor_ || editor_->display() == nullptr || on == oneToOne()) return;
    if (on)
        editor_->enterOneToOne(Rect{0, 0, width(), height()});
    else
        editor_->leaveOneToOne(area());
    measurePreviews();
    redraw();
}

bool CChildView::showDisplay(int index) {
    // When the index is refused, nothing is refitted and false is returned.
    if (binding_.displays == nullptr || !binding_.displays->setCurrentIndex(index)) return false;
    refit();
    // Nothing is selected on the display shown now: the status bar names its resolution.
    if (editor_) setStatus(QString::fromStdString(editor_->statusText()));
    return true;
}

// Repaints the whole picture, with a null display when there is no editor, then invalidates the
// whole widget.
void CChildView::redraw() {
    if (editor_) {
        painter_.paintAll(editor_->display(), editor_->session(), drop_);
    } else {
        painter_.paintAll(nullptr, CanvasSession{}, drop_);
    }
    update();
}

void CChildView::undo() {
    if (editor_) apply(editor_->undo());
}

void CChildView::redo() {
    if (editor_) apply(editor_->redo());
}

void CChildView::align(AlignEdge edge) {
    if (editor_) apply(editor_->align(edge));
}

void CChildView::autoArrange(ArrangeDirection direction, int spacing) {
    if (editor_) apply(editor_->autoArrange(direction, spacing));
}

void CChildView::closeSelection() {
    if (editor_) apply(editor_->closeSelection());
}

void CChildView::runEditorCommand(const std::function<CanvasUpdate(CanvasEditor&)>& command) {
    if (editor_) apply(command(*editor_));
}

void CChildView::setShowSourceNumbers(bool on) {
    binding_.look.showSourceNumbers = on;
    painter_.look.showSourceNumbers = on;
    redraw();
}

void CChildView::showDropGhost(QPoint centre, PaletteTool tool) {
    // The ghost's size comes from the tool. Only the moving layer is repainted and only its
    // rectangle invalidated; without an editor the ghost is stored but shows only at the next full
    // redraw.
    drop_ = DropGhost{Point{centre.x(), centre.y()}, PaletteDropSize(tool)};
    if (editor_) {
        const Rect r = painter_.paintMoving(editor_->display(), editor_->session(), drop_);
        update(QRect(r.left, r.top, r.width(), r.height()));
    }
}

void CChildView::hideDropGhost() {
    drop_.reset();
    redraw();
}

void CChildView::dropPaletteObject(PaletteTool tool, QPoint client) {
    // The ghost is cleared first, so any repaint triggered by apply draws without it.
    drop_.reset();
    if (!editor_) {
        redraw();
        return;
    }
    const CanvasUpdate update = editor_->dropPaletteObject(tool, canvasPoint(client));
    apply(update);
    // The ghost is gone whether or not an object was shown.
    if (update.repaint != Repaint::All) redraw();
}

void CChildView::setStatus(const QString& text) {
    // Equal text emits nothing, so listeners see only changes.
    if (text == statusText_) return;
    statusText_ = text;
    emit statusTextChanged(text);
}

Point CChildView::canvasPoint(QPoint client) const {
    // Client coordinates minus the session origin: with origin (40,10), client (100,50) becomes
    // canvas (60,40).
    const Point origin = editor_ ? editor_->session().origin : Point{};
    return Point{client.x() - origin.x, client.y() - origin.y};
}

// pointer is true only for mouse input, so keys and commands leave the cursor as it is. The Moving
// case dereferences editor_, so callers reach it only when an editor exists.
void CChildView::apply(const CanvasUpdate& update, bool pointer) {
    if (pointer) setCursor(shapeOf(update.cursor));
    if (update.statusText) setStatus(QString::fromStdString(*update.statusText));
    switch (update.repaint) {
        case Repaint::None:
            break;
        case Repaint::Moving: {
            const Rect r = painter_.paintMoving(editor_->display(), editor_->session(), drop_);
            // An empty rectangle means nothing moved on screen, so nothing is invalidated.
            if (r.width() > 0 && r.height() > 0) this->update(QRect(r.left, r.top, r.width(), r.height()));
            break;
        }
        case Repaint::All:
            redraw();
            break;
    }
}

void CChildView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QImage& picture = painter_.picture();
    const QRect dirty = event->rect();
    // Source and target use the same rectangle, since the picture maps one to one onto the widget.
    p.drawImage(dirty.topLeft(), picture, dirty);
    // A resize not yet followed by the picture's: the rest is canvas colour.
    if (picture.width() < width() || picture.height() < height()) {
        // kOutside is packed as 0xRRGGBB; the shifts take out red, green and blue.
        const QColor outside((canvas_colour::kOutside >> 16) & 0xFF, (canvas_colour::kOutside >> 8) & 0xFF,
                             canvas_colour::kOutside & 0xFF);
        // A right strip at full height and a bottom strip at full width; their shared corner is
        // filled twice.
        p.fillRect(QRect(picture.width(), 0, width() - picture.width(), height()), outside);
        p.fillRect(QRect(0, picture.height(), width(), height() - picture.height()), outside);
    }
}

void CChildView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new window size fits the display again (which clears the selection and the history).
    refit();
}

void CChildView::mousePressEvent(QMouseEvent* event) {
    // Focus is taken for every button, before the editor check, so keys reach this widget
    // afterwards.
    setFocus(Qt::MouseFocusReason);
    if (!editor_) return;
    if (event->button() == Qt::RightButton) {
        rightPress(event);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    apply(editor_->press(canvasPoint(event->position().toPoint()), modifiersOf(event->modifiers())), true);
}

void CChildView::rightPress(QMouseEvent* event) {
    // It selects as a left press would, as a click without a move (no undo level); an offline
    // display or an open progress window opens no menu.
    const Point at = canvasPoint(event->position().toPoint());
    const KeyModifiers mods = modifiersOf(event->modifiers());
    const CanvasUpdate pressed = editor_->press(at, mods);
    // If the press left no button down in the session, its update is applied unchanged and no menu
    // opens; otherwise the press is released at the same point at once.
    if (!editor_->session().buttonDown) {
        apply(pressed, true);
        return;
    }
    apply(editor_->release(at, mods), true);
    const ContextMenuKind menu = ChooseContextMenu(*editor_->display()).kind;
    // The menu kind comes from the display after the release, and the position is global so the
    // menu opens under the cursor.
    if (menu != ContextMenuKind::None) emit contextMenuRequested(menu, event->globalPosition().toPoint());
}

void CChildView::mouseMoveEvent(QMouseEvent* event) {
    if (!editor_) return;
    // buttons() reports held buttons, so the drag flag stays true for the whole move, not just for
    // the event that started it.
    apply(editor_->move(canvasPoint(event->position().toPoint()), (event->buttons() & Qt::LeftButton) != 0),
          true);
}

void CChildView::mouseReleaseEvent(QMouseEvent* event) {
    if (!editor_ || event->button() != Qt::LeftButton) return;
    apply(editor_->release(canvasPoint(event->position().toPoint()), modifiersOf(event->modifiers())), true);
}

void CChildView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!editor_ || event->button() != Qt::LeftButton) return;
    apply(editor_->doubleClick(canvasPoint(event->position().toPoint()), modifiersOf(event->modifiers())), true);
}

void CChildView::keyPressEvent(QKeyEvent* event) {
    if (!editor_) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Redo (Ctrl+Y or Ctrl+Shift+Z) is checked before undo, so Ctrl+Shift+Z is not taken as
    // Ctrl+Z.
    if (ctrl && (event->key() == Qt::Key_Y || (shift && event->key() == Qt::Key_Z))) {
        redo();
        return;
    }
    if (ctrl && event->key() == Qt::Key_Z) {
        undo();
        return;
    }
    const EditKey key = editKeyOf(event->key());
    if (key == EditKey::Other) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Applied without the pointer flag, so a key never changes the cursor.
    apply(editor_->keyPress(key, modifiersOf(event->modifiers())));
}

void CChildView::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats its press and release; only the real release writes out.
    if (!editor_ || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    // Applied without the pointer flag, like the key press.
    apply(editor_->keyRelease());
}

}  // namespace tessaly
