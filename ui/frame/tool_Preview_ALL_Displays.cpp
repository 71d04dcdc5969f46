/*
 * Paints the preview of all displays and turns left clicks into selection and apply requests. The
 * layout is recomputed from the settings' overview entries and the widget's current size on every
 * resize, paint and press, so the rectangles that are painted and the ones that are hit-tested
 * always come from the same computation. Painting draws every display, then draws the selected one
 * again on top. Presses and double clicks are dropped while the bound busy callback reports a long
 * operation.
 */
#include "ui/frame/tool_Preview_ALL_Displays.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace tessaly {

namespace {

// Unpacks a 0xRRGGBB value into its three channels, for example 0x102030 gives red 0x10, green
// 0x20, blue 0x30; anything above the low 24 bits is ignored.
QColor ColourOf(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// The display's number in its body, and its name centred on a grey band at its bottom.
void DrawDisplay(QPainter& p, const QRect& body, const QColor& fill, const QColor& number, int index,
                 const QString& name) {
    p.fillRect(body, fill);
    QFont numberFont = p.font();
    numberFont.setBold(true);
    // The number's pixel size is a quarter of the body height, kept between 8 and 28. A 60 px body
    // gives 15 px, and a 200 px body gives 50, which is clamped to 28.
    numberFont.setPixelSize(std::clamp(body.height() / 4, 8, 28));
    p.setFont(numberFont);
    p.setPen(number);
    p.drawText(body.adjusted(4, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, QString::number(index + 1));
    // An empty name draws no band at all, so only the number remains.
    if (name.isEmpty()) return;
    QFont nameFont = p.font();
    nameFont.setBold(false);
    // The name font is an eighth of the body height, clamped to 8..14. A 60 px body gives 7, which
    // is raised to 8.
    nameFont.setPixelSize(std::clamp(body.height() / 8, 8, 14));
    p.setFont(nameFont);
    const QFontMetrics metrics(nameFont);
    // The band is never taller or wider than the body, so a long name is clipped inside it. Its
    // width is the text advance plus 6 px of padding.
    const int bandHeight = std::min(body.height(), metrics.height() + 2);
    const int textWidth = std::min(body.width(), metrics.horizontalAdvance(name) + 6);
    // The band is centred horizontally and sits on the body's last row; QRect::bottom() is top +
    // height - 1, hence the +1. With a body at left 0 and 100 wide and a textWidth of 40, the band
    // starts at x 30.
    const QRect band(body.left() + (body.width() - textWidth) / 2, body.bottom() + 1 - bandHeight, textWidth, bandHeight);
    p.fillRect(band, ColourOf(overview_colour::kNameBackground));
    p.setPen(ColourOf(overview_colour::kNameText));
    p.drawText(band, Qt::AlignCenter, name);
}

}  // namespace

tool_Preview_ALL_Displays::tool_Preview_ALL_Displays(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("tool_Preview_ALL_Displays"));
    setWindowTitle(QString::fromLatin1(kWindowName));
    setFrameShape(QFrame::Box);
    setCursor(Qt::ArrowCursor);
    resize(kCreationWidth, kCreationHeight);
    hide();
}

void tool_Preview_ALL_Displays::bind(Binding binding) {
    binding_ = std::move(binding);
    relayout();
    update();
}

void tool_Preview_ALL_Displays::setSelectedDisplay(int index) {
    selected_ = index;
    update();
}

void tool_Preview_ALL_Displays::relayout() {
    // The display count comes from the table, so the overview entries are limited to the displays
    // that exist.
    const int count = binding_.displays != nullptr ? binding_.displays->count() : 0;
    if (binding_.settings == nullptr) {
        // Without settings the layout is computed from an empty entry list. Painting and
        // hit-testing then work only from that result.
        layout_ = LayoutOverview({}, Size{width(), height()});
        return;
    }
    layout_ = LayoutOverview(OverviewEntries(*binding_.settings, count), Size{width(), height()});
}

void tool_Preview_ALL_Displays::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    relayout();
}

void tool_Preview_ALL_Displays::paintEvent(QPaintEvent*) {
    // The layout is rebuilt here as well, because the display count or the settings can change
    // without any resize.
    relayout();
    QPainter p(this);
    p.fillRect(rect(), ColourOf(overview_colour::kBackground));
    const auto nameOf = [this](int i) {
        return binding_.settings != nullptr ? QString::fromStdU16String(binding_.settings->displayName(i)) : QString();
    };
    // The loop bound is the layout's own rectangle count, not the table's, so indexing
    // layout_.displays stays in range.
    const int count = static_cast<int>(layout_.displays.size());
    for (int i = 0; i < count; ++i)
        DrawDisplay(p, ToQRect(layout_.displays[static_cast<std::size_t>(i)]), ColourOf(overview_colour::kDisplay),
                    ColourOf(overview_colour::kNumber), i, nameOf(i));
    // The selected display on top: its frame, then its body in yellow.
    if (selected_ >= 0 && selected_ < count) {
        // The selection is checked against the same layout count before its rectangle is used.
        const Rect& r = layout_.displays[static_cast<std::size_t>(selected_)];
        // The frame is filled first and the body is drawn over it, so the body covers any part of
        // the frame that lies under it.
        p.fillRect(ToQRect(OverviewSelectedFrame(r)), ColourOf(overview_colour::kSelectedFrame));
        DrawDisplay(p, ToQRect(r), ColourOf(overview_colour::kSelectedBody), ColourOf(overview_colour::kSelectedNumber),
                    selected_, nameOf(selected_));
    }
    // The border of the bordered child window.
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    // The rectangle is shrunk by one pixel so the 1 px pen stays inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void tool_Preview_ALL_Displays::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || busy()) return;
    // The rectangles are recomputed so the hit test matches the current size and count.
    relayout();
    const QPoint at = event->position().toPoint();
    const std::optional<int> hit = OverviewDisplayAt(layout_, Point{at.x(), at.y()}, selected_);
    // A press outside every display leaves the selection as it is and emits nothing.
    if (!hit) return;
    selected_ = *hit;
    update();
    emit displayPicked(*hit);
}

void tool_Preview_ALL_Displays::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || busy()) return;
    const int count = binding_.displays != nullptr ? binding_.displays->count() : 0;
    // Unlike painting, this bound is the table's count. The first press of the double click has
    // already gone through mousePressEvent and selected the display under the pointer.
    if (selected_ < 0 || selected_ >= count) return;
    emit applyRequested(selected_);
    hide();
}

}  // namespace tessaly
