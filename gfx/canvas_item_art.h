#pragma once
// Inside gfx/: how one canvas item is drawn (fill, the content of its kind, its frames, its
// selection marks), with the pictures the drawing keeps between paints. CanvasPainter is the
// only user.
//
// Every item fills its canvas rectangle: black, then its content, then the item frame. The
// content comes from the module's image and theme elements:
// - windows: the colour border or the border skin (corners as they are, edges along their side,
//   scaled), both safe areas on the video area, the source number and the reported video format;
// - labels: the label skin or the background colour (with its opacity over the black video),
//   the text in the module's built-in font and the text colour, laid out at module size and
//   scaled into the item;
// - tally lamps: the first green tally picture; status tags: the tag's name on the tags' blue;
// - digital clocks and the temperature readout: their preview text (gfx/canvas_metrics.h);
// - meter bars: the first audio meter skin, stretched, inside the scale box;
// - analog clocks: the first clock face; logos: the start logo.
// What a module does not hold is drawn plainly (a lamp disc, a meter gradient, a clock face, a
// "LOGO" box), so the canvas never shows an empty black box where the module draws something.
//
// Rendered labels and previews are kept per item and drawn again while what they show (text,
// colours, font, size) stays the same; theme pictures are decoded once per module and kept scaled
// per size. Canvas pixels throughout; the QPainter is placed at the display's origin.

#include <QColor>
#include <QImage>
#include <QRect>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "gfx/canvas_painter.h"
#include "layout/display_layout.h"
#include "layout/layout_item.h"

class QPainter;

namespace tessaly {

// The selection marks an item carries.
struct ItemMarks {
    bool selected = false;  // green frame
    bool handles = false;   // the handles the item offers (not in a multi-selection)
    bool multi = false;     // magenta frame and a second one a pixel larger
};

inline QColor CanvasColour(std::uint32_t rgb) {
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                  static_cast<int>(rgb & 0xFF));
}
// A Windows colour value as the records hold it: red in the low byte, then green and blue.
inline QColor RecordColour(std::uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// A one-pixel frame along the inside of `r`.
void FrameRect(QPainter& p, const QRect& r, const QColor& colour);

// QRect of a layout rectangle (right and bottom exclusive).
inline QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, r.width(), r.height());
}

class ItemArtist {
  public:
    explicit ItemArtist(const CanvasLook& look) : look_(look) {}

    // The item at `r` with its marks.
    void draw(QPainter& p, const DisplayLayout& display, const LayoutItem& item, const QRect& r,
              ItemMarks marks);
    void forget();

  private:
    void drawWindow(QPainter& p, const DisplayLayout& display, const LayoutItem& item, const QRect& r);
    void drawLabel(QPainter& p, const LayoutItem& item, const QRect& r);
    void drawIndicator(QPainter& p, const LayoutItem& item, const QRect& r);
    void drawPreview(QPainter& p, const DisplayLayout& display, const LayoutItem& item, const QRect& r);
    void drawMeter(QPainter& p, const LayoutItem& item, const QRect& r);
    void drawAnalogClock(QPainter& p, const LayoutItem& item, const QRect& r);
    void drawLogo(QPainter& p, const LayoutItem& item, const QRect& r);
    void drawSourceNumber(QPainter& p, const LayoutItem& item, const QRect& video);
    // Draws the border skin into `r`; returns the video area inside it, or `r` when the module
    // holds no such skin.
    QRect drawBorderSkin(QPainter& p, const ModuleRecord& module, int skin, const QRect& r, float scale);

    // Theme pictures, decoded once; null when the module holds none (or it does not decode).
    const QImage* themePicture(const ModuleRecord& module, int kind, int index);
    // `source` scaled to `size`, kept per size.
    const QImage& scaled(const QImage& source, QSize size);
    QImage renderLabel(const LayoutItem& item, QSize canvasSize);

    struct Rendered {
        std::string signature;
        QImage image;
    };

    const CanvasLook& look_;
    std::unordered_map<std::uint64_t, Rendered> rendered_;  // by item id: labels, tags, previews
    // Decoded theme pictures by kind, the bytes they come from and their index: a replaced element
    // comes in new bytes and is decoded again.
    std::map<std::tuple<int, const void*, int>, QImage> pictures_;
    std::map<std::tuple<qint64, int, int>, QImage> scaled_;  // by source image and size
    // Built-in fonts by the font element file's bytes and font index: 256 glyph coverages (Alpha8)
    // and the font's cell height, module pixels.
    struct Glyphs {
        std::array<QImage, 256> glyph;
        int height = 0;
    };
    std::map<std::tuple<const void*, std::size_t, int>, Glyphs> fonts_;
    const Glyphs* builtInFont(const ModuleRecord& module, int fontIndex);
};

}  // namespace tessaly
