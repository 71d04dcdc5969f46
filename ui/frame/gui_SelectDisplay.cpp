/*
 * Qt side of the display selector. The widget owns a DisplaySelector model that lays out the
 * tiles, keeps the scroll position, hit-tests points and describes each tile. This code forwards
 * resizes, scroll-bar moves, the wheel and left clicks to the model and paints what describe()
 * returns. bind() stores the display table and callbacks, then relays out the tiles. Each scroll
 * change goes through the model first and is then mirrored into the vertical scroll bar by
 * syncScrollBar; syncing_ keeps that mirroring from feeding back through scrollContentsBy.
 * SelectDisplay asks the frame through switchCanvas_ before scrolling.
 */
#include "ui/frame/gui_SelectDisplay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

#include "ui/resources/icons.h"

namespace tessaly {

namespace {

// Unpacks 0xRRGGBB; for example 0x336699 gives red 0x33, green 0x66, blue 0x99.
QColor ColourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// A one-pixel frame along the inside of the rectangle.
void Frame(QPainter& p, const Rect& r, const QColor& colour) {
    // Empty or inverted rectangles draw nothing.
    if (r.width() <= 0 || r.height() <= 0) return;
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::NoBrush);
    // A 1-pixel pen outlines one pixel past a QRect's width, so width-1 keeps the frame inside r:
    // a 10-pixel-wide r spans left..left+9.
    p.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

}  // namespace

gui_SelectDisplay::gui_SelectDisplay(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("gui_SelectDisplay"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);
    // The bar is always shown so the viewport width, and the tile layout, do not change when the
    // range does.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(SelectorScroll::kLine);
    verticalScrollBar()->setPageStep(SelectorScroll::kPage);
    // Before bind() the bar shows the range and position of the unbound model.
    syncScrollBar();

    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, ColourOf(selector_colour::kBackground));
    viewport()->setPalette(pal);
    viewport()->setBackgroundRole(QPalette::Window);
    // Autofill paints the background colour, so paintEvent draws only the tiles.
    viewport()->setAutoFillBackground(true);
}

void gui_SelectDisplay::bind(Binding binding) {
    binding_ = std::move(binding);
    // The tiles are laid out at once for the new displays.
    layoutTiles();
}

void gui_SelectDisplay::layoutTiles() {
    // The tiles follow the selector's own width (W in the tile formula), scroll bar included.
    if (binding_.displays != nullptr)
        model_.layoutTiles(width(), *binding_.displays);
    else
        model_.layoutTiles(width(), DisplayTable{});
    syncScrollBar();
    viewport()->update();
}

void gui_SelectDisplay::scrollToDisplay(int index) {
    // The model places the tile; the scroll bar then takes the resulting position.
    model_.scrollToTile(index);
    syncScrollBar();
    viewport()->update();
}

QStringList gui_SelectDisplay::displayLabels() const {
    QStringList labels;
    const int count = binding_.displays != nullptr ? binding_.displays->count() : 0;
    for (int i = 0; i < count; ++i)
        labels << QString::fromStdU16String(SelectorLabel(i, binding_.displayName ? binding_.displayName(i) : u""));
    return labels;
}

int gui_SelectDisplay::currentDisplay() const {
    // -1 when unbound or empty; otherwise the table's own current index.
    if (binding_.displays == nullptr || binding_.displays->count() == 0) return -1;
    return binding_.displays->currentIndex();
}

bool gui_SelectDisplay::SelectDisplay(int index, bool updateCanvas) {
    const int count = binding_.displays != nullptr ? binding_.displays->count() : 0;
    if (index < 0 || index >= count) return false;
    // With updateCanvas, an unset switch callback counts as a refusal. Without it, the selector
    // only scrolls.
    if (updateCanvas && !(switchCanvas_ && switchCanvas_(index))) return false;
    scrollToDisplay(index);
    return true;
}

int gui_SelectDisplay::displayAt(QPoint viewportPos) const {
    // Hit-tests in viewport pixels against the tiles at the model's current scroll position.
    const std::optional<int> tile = SelectorTileAt(model_.tiles(), model_.scroll().position(),
                                                    Point{viewportPos.x(), viewportPos.y()});
    return tile ? *tile : -1;
}

void gui_SelectDisplay::syncScrollBar() {
    // setRange can clamp the value and setValue can move it, and either may call scrollContentsBy.
    // The flag keeps those intermediate values from moving the model.
    syncing_ = true;
    verticalScrollBar()->setRange(0, model_.scroll().maximum());
    verticalScrollBar()->setValue(model_.scroll().position());
    syncing_ = false;
}

void gui_SelectDisplay::scrollContentsBy(int, int) {
    // Lines, pages and the thumb arrive here through the scroll bar's value; the core keeps the
    // position within its range.
    if (syncing_) return;
    // The model takes the bar's value, and syncScrollBar writes back the position the model kept.
    model_.scroll().moveTo(verticalScrollBar()->value());
    syncScrollBar();
    viewport()->update();
}

void gui_SelectDisplay::wheelEvent(QWheelEvent* event) {
    // The raw vertical angle delta goes to the model, which turns it into a scroll distance.
    model_.scroll().wheel(event->angleDelta().y());
    syncScrollBar();
    viewport()->update();
    // Accepted so the wheel event does not reach the parent as well.
    event->accept();
}

void gui_SelectDisplay::resizeEvent(QResizeEvent* event) {
    // The base handler runs first, then the tiles follow the new width.
    QAbstractScrollArea::resizeEvent(event);
    layoutTiles();
}

void gui_SelectDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // The press comes from the viewport, in its coordinates. A click outside every tile, or
    // while a long operation runs, does nothing.
    const bool busy = binding_.busy && binding_.busy();
    const QPoint at = event->position().toPoint();
    // The model returns nothing for a point outside every tile or while busy; only a hit emits the
    // signal.
    if (const std::optional<int> index = model_.clickAt(Point{at.x(), at.y()}, busy)) emit displayClicked(*index);
}

void gui_SelectDisplay::paintEvent(QPaintEvent*) {
    if (binding_.displays == nullptr) return;
    DisplayTable& displays = *binding_.displays;
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(displays.count()));
    // Names are collected on each paint, indexed like the displays.
    for (int i = 0; i < displays.count(); ++i) names.push_back(binding_.displayName ? binding_.displayName(i) : u"");
    // Without an offline callback the selector is treated as online.
    const bool offline = binding_.offlineMode && binding_.offlineMode();
    const std::vector<SelectorTileView> views = model_.describe(displays, names, binding_.isSlotConnected, offline);

    QPainter p(viewport());
    const QColor frame = ColourOf(selector_colour::kFrame);
    // The connection-down pixmap is made once per paint at twice its offset and reused for every
    // tile.
    const QPixmap downIcon = IconPixmap(IconId::ConnectionDown, 2 * kConnectionDownIconOffset);
    for (const SelectorTileView& v : views) {
        if (v.current) p.fillRect(ToQRect(v.band), ColourOf(selector_colour::kCurrentFill));
        p.setPen(ColourOf(v.current ? selector_colour::kCurrentText : selector_colour::kText));
        // The label text is inset 4 pixels on the left and 2 on the other sides.
        p.drawText(ToQRect(v.label).adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdU16String(v.labelText));
        // The picture's fill and frame are drawn only when it has area.
        if (v.picture.width() > 0 && v.picture.height() > 0) {
            p.fillRect(ToQRect(v.picture), ColourOf(selector_colour::kPicture));
            Frame(p, v.picture, frame);
        }
        for (const Rect& object : v.objects) Frame(p, object, frame);
        if (v.connectionDown) p.drawPixmap(v.connectionDown->x, v.connectionDown->y, downIcon);
    }
}

}  // namespace tessaly
