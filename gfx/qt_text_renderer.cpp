/*
 * Turns UTF-8 text and a font description into either a measured extent or a grey image. Both
 * paths go through the same ToQFont mapping and the shared extentOf helper, so a rendered image is
 * exactly as large as measure reports, up to the surface clamp. Each method holds the renderer's
 * mutex for its whole run, so calls from several threads run one after another.
 */
#include "gfx/qt_text_renderer.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gfx/qt_font.h"

namespace tessaly {

namespace {

// The width is the advance of the whole string and the height is the font's cell height whatever
// the text, so an empty string still gets a nonzero height here.
TextRenderer::Extent extentOf(const QFontMetrics& metrics, const QString& text) {
    return {metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace

TextRenderer::Extent QtTextRenderer::measure(std::string_view utf8Text, const FontDescription& font) {
    std::lock_guard lock(mutex_);
    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    return extentOf(QFontMetrics(ToQFont(font)), text);
}

GreyImage QtTextRenderer::render(std::string_view utf8Text, const FontDescription& font) {
    std::lock_guard lock(mutex_);
    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    const QFont qfont = ToQFont(font);
    const QFontMetrics metrics(qfont);
    const Extent extent = extentOf(metrics, text);

    GreyImage out;
    // Clamped to the text surface: a text 3000 pixels wide comes out 2048 wide with its right part
    // cut. An empty text has advance 0, so the image collapses to 0 × 0 below although its height
    // was positive.
    out.width = std::clamp(extent.width, 0, kTextSurfaceWidth);
    out.height = std::clamp(extent.height, 0, kTextSurfaceHeight);
    if (out.width == 0 || out.height == 0) {
        out.width = 0;
        out.height = 0;
        return out;
    }

    QImage surface(out.width, out.height, QImage::Format_RGB32);
    surface.fill(Qt::black);
    {
        QPainter painter(&surface);
        painter.setFont(qfont);
        painter.setPen(Qt::white);
        // (0, 0) is the top of the cell; Qt draws on the baseline, an ascent below it.
        painter.drawText(0, metrics.ascent(), text);
    }

    // A pixel's value is the red of the surface there; white on black keeps the three equal.
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // Row by row, because a QImage scanline may be padded, while the output is packed at exactly
    // width bytes per row.
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
        std::uint8_t* row =
            out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) row[x] = static_cast<std::uint8_t>(qRed(line[x]));
    }
    return out;
}

}  // namespace tessaly
