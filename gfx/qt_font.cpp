#include "gfx/qt_font.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

#include "gfx/qt_text_renderer.h"

namespace tessaly {

namespace {

constexpr int kNormalWeight = 400;
constexpr int kLightestWeight = 1;
constexpr int kHeaviestWeight = 1000;

int cellHeight(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return QFontMetrics(font).height();
}

}  // namespace

QFont ToQFont(const FontDescription& description) {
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

}  // namespace tessaly
