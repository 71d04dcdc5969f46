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

namespace tessaly {

namespace {

constexpr int kNormalWeight = 400;
constexpr int kLightestWeight = 1;
constexpr int kHeaviestWeight = 1000;

int cellHeight(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}

// A font description as a QFont. The height's sign says what it measures: negative is the
// character height (the em, what Qt calls the pixel size), positive the cell height (ascent +
// descent). For a cell height the largest pixel size whose cell does not exceed it is taken (1 at
// least); 0 asks for the default cell height.
QFont toQFont(const FontDescription& description) {
    QFont font;
    if (!description.faceName.empty()) font.setFamily(QString::fromStdString(description.faceName));
    const int weight = description.weight == 0
                           ? kNormalWeight
                           : std::clamp(description.weight, kLightestWeight, kHeaviestWeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(description.italic);
    font.setUnderline(description.underline);
    // The modules take grey levels, so no colour fringes; integral advances, so that what is
    // measured is what is drawn.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);

    if (description.height < 0) {
        font.setPixelSize(-description.height);
        return font;
    }
    const int wantedCell = description.height == 0 ? kDefaultCellHeight : description.height;
    int low = 1;  // always taken, even when its cell is taller than asked
    int high = wantedCell;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (cellHeight(font, mid) <= wantedCell)
            low = mid;
        else
            high = mid - 1;
    }
    font.setPixelSize(low);
    return font;
}

TextRenderer::Extent extentOf(const QFontMetrics& metrics, const QString& text) {
    return {metrics.horizontalAdvance(text), metrics.height()};
}

}  // namespace

TextRenderer::Extent QtTextRenderer::measure(std::string_view utf8Text, const FontDescription& font) {
    std::lock_guard lock(mutex_);
    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    return extentOf(QFontMetrics(toQFont(font)), text);
}

GreyImage QtTextRenderer::render(std::string_view utf8Text, const FontDescription& font) {
    std::lock_guard lock(mutex_);
    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    const QFont qfont = toQFont(font);
    const QFontMetrics metrics(qfont);
    const Extent extent = extentOf(metrics, text);

    GreyImage out;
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
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
        std::uint8_t* row =
            out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) row[x] = static_cast<std::uint8_t>(qRed(line[x]));
    }
    return out;
}

}  // namespace tessaly
