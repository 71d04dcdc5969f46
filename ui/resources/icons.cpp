/*
 * Draws the program's icons with painter strokes and fills instead of image files. Draw paints one
 * IconId in a 16 x 16 space. Render scales the painter to the requested pixel size and draws onto
 * a transparent pixmap, MakeIcon packs the 16 and 32 px renders into one QIcon, and IconOfResource
 * maps numeric resource ids to icons. One-pixel outlines use half-pixel coordinates so that each
 * stroke covers whole pixels at 16 px, where antialiasing is off.
 */
#include "ui/resources/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Every icon is drawn in a 16 x 16 coordinate space; the painter is scaled for larger sizes.
constexpr int kBase = 16;

// The shared palette; individual icons add their own one-off colours inline.
const QColor kInk(30, 30, 30);
const QColor kPaper(255, 255, 255);
const QColor kBlue(40, 90, 190);
const QColor kGreen(20, 140, 60);
const QColor kAmber(220, 150, 20);
const QColor kRed(190, 40, 40);

// A 1 px ink outline around a filled rectangle; callers pass .5 coordinates so the outline lands
// on pixel centres.
void Page(QPainter& p, QRectF r, const QColor& fill) {
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(fill);
    p.drawRect(r);
}

// Bars of an alignment icon: three bars of different lengths against a guide line.
void AlignBars(QPainter& p, bool horizontalBars, int anchor) {
    // anchor: 0 start, 1 centre, 2 end.
    const int lengths[3] = {11, 6, 9};
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    for (int i = 0; i < 3; ++i) {
        const int len = lengths[i];
        // The start of a bar along its axis for each anchor. For anchor 0 it is always 2. For
        // anchor 1 it is (16 - len) / 2, so lengths 11, 6 and 9 give 2, 5 and 3 (integer
        // division). For anchor 2 it is 14 - len, giving 3, 8 and 5, so every bar ends at 14.
        const int along = anchor == 0 ? 2 : anchor == 1 ? (kBase - len) / 2 : kBase - 2 - len;
        // The bars are 3 px thick and start at 2, 6 and 10 across, leaving a 1 px gap between
        // them.
        const int across = 2 + i * 4;
        if (horizontalBars)
            p.drawRect(QRect(along, across, len, 3));
        else
            p.drawRect(QRect(across, along, 3, len));
    }
    p.setPen(QPen(kRed, 1.0));
    // The red guide sits on the shared edge. A line at 1.5 fills pixel column 1, just before bars
    // that start at 2, and a line at 14.5 fills column 14, just past bars that end at 14.
    const qreal line = anchor == 0 ? 1.5 : anchor == 1 ? 8.0 : 14.5;
    // Horizontal bars get a vertical guide line, and vertical bars get a horizontal one.
    if (horizontalBars)
        p.drawLine(QPointF(line, 0.5), QPointF(line, 15.5));
    else
        p.drawLine(QPointF(0.5, line), QPointF(15.5, line));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
    p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    // The length is floored at 1, so an arrow with from equal to to does not divide by zero.
    const qreal len = std::max(1.0, std::hypot(d.x(), d.y()));
    const QPointF u = d / len;
    // u is the unit direction and n is its perpendicular. The head's tip lies 1.5 beyond to, and
    // its base is 3.5 back with a half-width of 3.5. For (12,9)→(12,2.5), u is (0,-1) and n is
    // (1,0), so the tip is (12,1) and the base corners are (15.5,6) and (8.5,6).
    const QPointF n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(to + u * 1.5);
    head.lineTo(to - u * 3.5 + n * 3.5);
    head.lineTo(to - u * 3.5 - n * 3.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(head);
}

void Monitor(QPainter& p, QRectF r, const QColor& screen) {
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(screen);
    p.drawRect(r);
}

// Draw expects the painter to be scaled to the 16-unit space already. The switch has no default,
// so an id that is not listed leaves the pixmap transparent.
void Draw(QPainter& p, IconId id) {
    switch (id) {
        case IconId::Copy:
            Page(p, QRectF(1.5, 1.5, 8, 10), kPaper);
            Page(p, QRectF(6.5, 4.5, 8, 10), QColor(220, 232, 255));
            break;
        case IconId::Paste:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kAmber);
            p.drawRect(QRectF(1.5, 2.5, 10, 12));
            p.setBrush(QColor(120, 120, 120));
            p.drawRect(QRectF(4.5, 1.5, 4, 2));
            Page(p, QRectF(7.5, 6.5, 7, 8), kPaper);
            break;
        case IconId::PresetLoad:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kAmber);
            p.drawRect(QRectF(0.5, 6.5, 12, 8));
            p.drawRect(QRectF(0.5, 4.5, 5, 2));
            // The arrow rises from the folder's right side to show loading.
            Arrow(p, QPointF(12, 9), QPointF(12, 2.5), kGreen);
            break;
        case IconId::PresetSave:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kBlue);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(3.5, 9.5, 9, 5));
            break;
        case IconId::AlignLeft:
            AlignBars(p, true, 0);
            break;
        case IconId::AlignCenter:
            AlignBars(p, true, 1);
            break;
        case IconId::AlignRight:
            AlignBars(p, true, 2);
            break;
        case IconId::AlignTop:
            AlignBars(p, false, 0);
            break;
        case IconId::AlignBottom:
            AlignBars(p, false, 2);
            break;
        case IconId::Undo: {
            p.setPen(QPen(kBlue, 2.0, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Arc angles are in sixteenths of a degree. The arc starts at 90° (the top) and sweeps
            // 240° clockwise, because the span is negative.
            p.drawArc(QRectF(3, 4, 10, 9), 90 * 16, -240 * 16);
            QPainterPath head;
            // A filled triangle pointing left at the arc's start forms the head of the undo arrow.
            head.moveTo(1, 6);
            head.lineTo(7, 2);
            head.lineTo(7, 10);
            head.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawPath(head);
            break;
        }
        case IconId::CanvasCommand:
            // A dashed frame with a cross: a canvas action that has no command of its own yet.
            p.setPen(QPen(kInk, 1.0, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(kBlue, 2.0));
            p.drawLine(QPointF(8, 4), QPointF(8, 12));
            p.drawLine(QPointF(4, 8), QPointF(12, 8));
            break;
        case IconId::UpdateToModule:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(QColor(90, 90, 90));
            p.drawRect(QRectF(1.5, 10.5, 13, 4));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRect(QRectF(3, 12, 2, 1));
            // The arrow points down onto the device body drawn above it.
            Arrow(p, QPointF(8, 1), QPointF(8, 7.5), kGreen);
            break;
        case IconId::OneToOne:
            // "1:1" drawn with strokes, so it never depends on a font.
            p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::FlatCap));
            // Two thick vertical strokes form the two "1"s.
            p.drawLine(QPointF(3, 3), QPointF(3, 13));
            p.drawLine(QPointF(13, 3), QPointF(13, 13));
            p.setPen(QPen(kInk, 1.0));
            // The thin diagonal strokes are the flags on top of each "1".
            p.drawLine(QPointF(1, 5), QPointF(3, 3));
            p.drawLine(QPointF(11, 5), QPointF(13, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            // Two 2 x 2 squares between the strokes form the colon.
            p.drawRect(QRectF(7, 5, 2, 2));
            p.drawRect(QRectF(7, 10, 2, 2));
            break;
        case IconId::About:
            // A darker outline of the same blue keeps the disc's edge visible.
            p.setPen(QPen(kBlue.darker(130), 1.0));
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setPen(Qt::NoPen);
            p.setBrush(kPaper);
            // The white dot and the white stem form an "i".
            p.drawRect(QRectF(7, 3, 2, 2));
            p.drawRect(QRectF(7, 6.5, 2, 6.5));
            break;
        case IconId::DisplayOverview:
            Monitor(p, QRectF(0.5, 1.5, 7, 5), QColor(60, 60, 60));
            Monitor(p, QRectF(8.5, 1.5, 7, 5), QColor(60, 60, 60));
            Monitor(p, QRectF(0.5, 8.5, 7, 5), QColor(60, 60, 60));
            // Three screens are dark and the lower right one is highlighted.
            Monitor(p, QRectF(8.5, 8.5, 7, 5), QColor(240, 210, 40));
            break;
        case IconId::CanvasToolA:
            // A 2 x 2 grid.
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(QColor(220, 232, 255));
            p.drawRect(QRectF(1.5, 1.5, 6, 6));
            p.drawRect(QRectF(8.5, 1.5, 6, 6));
            p.drawRect(QRectF(1.5, 8.5, 6, 6));
            p.drawRect(QRectF(8.5, 8.5, 6, 6));
            break;
        case IconId::CanvasToolB:
            // One window filling its frame.
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(0.5, 0.5, 15, 15));
            p.setBrush(QColor(220, 232, 255));
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            // The arrow points from lower left to upper right, inside the filled window.
            Arrow(p, QPointF(6, 10), QPointF(11, 5), kBlue);
            break;
        case IconId::ModuleStatus:
            Monitor(p, QRectF(1.5, 2.5, 13, 9), QColor(20, 20, 20));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRect(QRectF(3, 4, 5, 3));
            p.setBrush(kBlue);
            p.drawRect(QRectF(8, 4, 5, 3));
            p.setBrush(kAmber);
            p.drawRect(QRectF(3, 7, 10, 3));
            p.setBrush(kInk);
            p.drawRect(QRectF(6, 12, 4, 2));
            p.drawRect(QRectF(4, 14, 8, 1));
            break;
        case IconId::Program:
            Monitor(p, QRectF(0.5, 1.5, 15, 11), QColor(20, 20, 20));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawRect(QRectF(2, 3, 6, 4));
            p.setBrush(kBlue);
            p.drawRect(QRectF(8, 3, 6, 4));
            p.setBrush(kRed);
            p.drawRect(QRectF(2, 7, 6, 4));
            p.setBrush(kAmber);
            p.drawRect(QRectF(8, 7, 6, 4));
            p.setBrush(kInk);
            p.drawRect(QRectF(5, 13, 6, 2));
            break;
        case IconId::PaletteFirstSetLabel:
        case IconId::PaletteSecondSetLabel: {
            // A label plate with text strokes; the second set's plate is longer and amber.
            const bool second = id == IconId::PaletteSecondSetLabel;
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(second ? kAmber : QColor(220, 232, 255));
            p.drawRect(QRectF(0.5, 4.5, 15, 7));
            p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::FlatCap));
            // The text stroke ends at 8.5 on the first set's plate and at 13.5 on the second's.
            p.drawLine(QPointF(2.5, 8), QPointF(second ? 13.5 : 8.5, 8));
            p.setPen(Qt::NoPen);
            p.setBrush(kInk);
            // The first plate has one tab, at x 3; the second has two, at x 7 and 10.
            p.drawRect(QRectF(second ? 7 : 3, 1, 2, 3));
            if (second) p.drawRect(QRectF(10, 1, 2, 3));
            break;
        }
        case IconId::PaletteDigitalClock:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(QColor(20, 20, 20));
            p.drawRect(QRectF(0.5, 3.5, 15, 9));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen.lighter(160));
            // Four digit bars sit on the dark face. The two 1 px squares that follow form the
            // colon between the second and third bars.
            for (const qreal x : {2.0, 5.0, 9.0, 12.0}) p.drawRect(QRectF(x, 5, 2, 5));
            p.drawRect(QRectF(7.5, 6, 1, 1));
            p.drawRect(QRectF(7.5, 8, 1, 1));
            break;
        case IconId::PaletteAnalogClock:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kPaper);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(kInk, 1.5, Qt::SolidLine, Qt::RoundCap));
            // Both hands start at the centre (8,8): one points up and the other to the lower
            // right.
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
            break;
        case IconId::PaletteSimpleObject:
            // A picture: a frame with a hill and a sun.
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(QColor(220, 232, 255));
            p.drawRect(QRectF(0.5, 2.5, 15, 11));
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            {
                QPainterPath hill;
                hill.moveTo(1, 13);
                hill.lineTo(6, 7);
                hill.lineTo(10, 11);
                hill.lineTo(12, 9);
                hill.lineTo(15, 13);
                hill.closeSubpath();
                p.drawPath(hill);
            }
            p.setBrush(kAmber);
            p.drawEllipse(QRectF(10, 4, 3, 3));
            break;
        case IconId::PaletteTemperature:
            p.setPen(QPen(kInk, 1.0));
            p.setBrush(kPaper);
            // A rounded tube with a red bulb overlapping its foot.
            p.drawRoundedRect(QRectF(6.5, 0.5, 3, 11), 1.5, 1.5);
            p.setBrush(kRed);
            p.drawEllipse(QRectF(5, 10, 6, 5.5));
            p.setPen(Qt::NoPen);
            // The red column has no pen and uses the red brush that is still set, so it reads as a
            // fill rising from the bulb.
            p.drawRect(QRectF(7.5, 5, 1, 6));
            break;
        case IconId::ConnectionDown:
            // A broken link on a red disc.
            p.setPen(QPen(kRed.darker(130), 1.0));
            p.setBrush(kRed);
            p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
            p.setPen(QPen(kPaper, 1.5, Qt::SolidLine, Qt::RoundCap));
            // The two horizontal segments are separated by a gap, and the diagonal slash crosses
            // that gap.
            p.drawLine(QPointF(3.5, 8), QPointF(6.5, 8));
            p.drawLine(QPointF(9.5, 8), QPointF(12.5, 8));
            p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 4.5));
            break;
    }
}

// The pixmap is cleared to transparent first, so only the drawn shapes are opaque.
QPixmap Render(IconId id, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Antialiasing is used only above 16 px, so the 16 px render keeps the crisp half-pixel
    // strokes.
    p.setRenderHint(QPainter::Antialiasing, size > kBase);
    // The scale factor is size / 16: a 32 px icon draws at 2×, and a 24 px icon at 1.5×.
    p.scale(static_cast<qreal>(size) / kBase, static_cast<qreal>(size) / kBase);
    Draw(p, id);
    return pixmap;
}

}  // namespace

// Sizes below 1 are raised to 1, so a zero or negative request still yields a 1 x 1 pixmap rather
// than an empty one.
QPixmap IconPixmap(IconId id, int size) { return Render(id, std::max(1, size)); }

// Only the listed resource numbers have their own icons; every other number falls back to the
// Program icon.
IconId IconOfResource(int resource) {
    switch (resource) {
        case 134: return IconId::PaletteFirstSetLabel;
        case 135: return IconId::PaletteSecondSetLabel;
        case 167: return IconId::PaletteSimpleObject;
        case 213: return IconId::ConnectionDown;
        case 1017: return IconId::PaletteDigitalClock;
        case 1018: return IconId::PaletteAnalogClock;
        case 1019: return IconId::PaletteTemperature;
        default: return IconId::Program;
    }
}

// A QIcon holding 16 and 32 px renders; Qt chooses between them for the size asked for, so a 32 px
// request gets the 2× drawing instead of a stretched 16 px one.
QIcon MakeIcon(IconId id) {
    QIcon icon;
    icon.addPixmap(Render(id, kBase));
    icon.addPixmap(Render(id, 2 * kBase));
    return icon;
}

}  // namespace tessaly
