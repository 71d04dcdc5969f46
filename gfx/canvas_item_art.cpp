/*
 * Paints each layout item of a display into its canvas rectangle, using the module's layout image
 * records and theme pictures, with built-in pictures where a module holds none. ItemArtist::draw
 * fills the rectangle, hands it to the drawer for the item's kind, then lays the item frame, the
 * HDMI routing frame and the selection marks over the result. Decoded theme pictures, their scaled
 * copies, built-in glyph sets and whole rendered labels, tags and previews are kept in four maps
 * keyed by a source buffer's address or by the item id. forget() empties all four, so the next
 * draw rebuilds everything from the current records. The scaled and rendered caches are emptied
 * whole once they reach their limit.
 */
#include "gfx/canvas_item_art.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QRadialGradient>
#include <QString>
#include <QtMath>
#include <algorithm>
#include <cstddef>

#include "common/bytes.h"
#include "gfx/canvas_metrics.h"
#include "gfx/qt_font.h"
#include "gfx/qt_text_renderer.h"
#include "layout/handles.h"
#include "layout/hdmi_routing.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "layout/status_text.h"
#include "theme/clock_preview.h"
#include "theme/eod_file.h"
#include "theme/picture.h"
#include "theme/skin_parts.h"
#include "theme/vtf_font.h"

namespace tessaly {

namespace {

namespace li = layout_image;

// Window attribute block (offsets within the block): the colour border.
constexpr std::uint32_t kColourBorderBits = 0x1800;  // bits 11 and 12
constexpr std::size_t kBorderSize = 36;              // module pixels, 0..20
constexpr std::size_t kBorderColour = 40;            // Windows colour value
// The window block's detection group: the two safe areas, insets in thousandths of the video
// area (left, right, top, bottom, 16-bit each).
constexpr std::size_t kDetectionFlags = 416;
constexpr std::uint32_t kSafeArea1On = 1u << 29;
constexpr std::uint32_t kSafeArea2On = 1u << 27;
constexpr std::size_t kSafeArea1Insets = 424;
constexpr std::size_t kSafeArea2Insets = 436;
// An inset is a share of the video size: with a video 400 pixels wide, an inset of 50 moves that
// edge in by 400 × 50 / 1000 = 20 pixels.
constexpr std::int64_t kPerMille = 1000;
// Label records.
constexpr std::uint32_t kLabelSkinOn = 1u << 9;
constexpr std::size_t kLabelSkinLetter = 4;  // "0" + 3 × skin number
constexpr std::size_t kLabelTextColour = 28;
constexpr std::size_t kLabelBackground = 32;  // top byte: opacity 1..128
// A label background whose top byte is 0, or is at least this value, is drawn fully opaque.
constexpr int kFullOpacity = 128;
constexpr int kLabelSkins = 6;
constexpr std::uint8_t kUnicodeFontLetter = 'S';
// Status tags: the system file's default tag colours, white on blue.
const QColor kTagFill(0, 0, 128);
// Source numbers: a fixed small font, the alternative numbering's first line raised and its
// second line below it (client pixels).
constexpr int kSourceFontPixels = 14;
constexpr int kRaised = 9;
constexpr int kSecondLine = 15;
// The fallback pictures, drawn once and scaled like theme pictures.
constexpr int kFallbackSide = 256;
// Theme picture kinds, for the picture cache.
enum PictureKind : int {
    kBorderSkinKind,
    kLabelSkinKind,
    kAnalogClockKind,
    kLogoKind,
    kTallyKind,
    kMeterKind
};
// When one of these limits is reached, the whole map is cleared rather than one entry being
// evicted, so every entry is rebuilt lazily afterwards.
constexpr std::size_t kScaledCacheLimit = 4096;
constexpr std::size_t kRenderedCacheLimit = 8192;
constexpr double kTextFill = 0.6;  // text height in a box drawn with a Qt font

// Gives a null image when the picture is absent or its buffer is not exactly width × height × 3
// bytes. For example, 10 × 4 needs 120 bytes with a row stride of 30. The format conversion
// produces its own pixel buffer, so the result no longer points into picture.rgb.
QImage fromRgb(const ThemePicture& picture) {
    if (!picture.present || picture.width <= 0 || picture.height <= 0) return {};
    const auto expected =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
    if (picture.rgb.size() != expected) return {};
    return QImage(picture.rgb.data(), picture.width, picture.height, picture.width * 3, QImage::Format_RGB888)
        .convertToFormat(QImage::Format_RGB32);
}

// The decoded pixels are four bytes each and are read as RGB32. copy() is needed because d, and
// with it d.pixels, is destroyed on return, and the wrapping QImage would otherwise refer to freed
// memory.
QImage fromRecord(ConstBytes record) {
    const DecodedPicture d = DecodePictureRecord(record);
    if (d.status != ReadStatus::Ok || d.width <= 0 || d.height <= 0) return {};
    return QImage(reinterpret_cast<const uchar*>(d.pixels.data()), d.width, d.height, d.width * 4,
                  QImage::Format_RGB32)
        .copy();
}

// Pixel sizes below kMinPreviewCell are raised to it, so a tiny box still gets readable text.
QFont boxFont(int pixels) {
    QFont f(QString::fromLatin1(kPreviewFace));
    f.setPixelSize(std::max(kMinPreviewCell, pixels));
    f.setBold(true);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The fallbacks of what a module may not hold.
const QImage& fallbackLamp() {
    // Each fallback is drawn once, on the first call, into a function-local static and then shared
    // by reference. The lamp is a green disc with its highlight placed above and left of centre.
    static const QImage image = [] {
        QImage i(kFallbackSide, kFallbackSide, QImage::Format_RGB32);
        i.fill(Qt::black);
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient g(QPointF(kFallbackSide * 0.4, kFallbackSide * 0.35), kFallbackSide * 0.6);
        g.setColorAt(0, QColor(180, 255, 180));
        g.setColorAt(1, QColor(0, 140, 0));
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(8, 8, kFallbackSide - 16, kFallbackSide - 16));
        return i;
    }();
    return image;
}

const QImage& fallbackMeter() {
    static const QImage image = [] {
        // A strip 16 pixels wide, graded from green at the bottom through yellow at 70% of its
        // height to red at the top. It is stretched to whatever size the meter has.
        QImage i(16, kFallbackSide, QImage::Format_RGB32);
        QPainter p(&i);
        QLinearGradient g(0, kFallbackSide, 0, 0);
        g.setColorAt(0, QColor(0, 200, 0));
        g.setColorAt(0.7, QColor(230, 230, 0));
        g.setColorAt(1, QColor(230, 0, 0));
        p.fillRect(i.rect(), g);
        return i;
    }();
    return image;
}

const QImage& fallbackClockFace() {
    static const QImage image = [] {
        QImage i(kFallbackSide, kFallbackSide, QImage::Format_RGB32);
        i.fill(Qt::black);
        QPainter p(&i);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(kFallbackSide / 2.0, kFallbackSide / 2.0);
        const double radius = kFallbackSide / 2.0 - 6;
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(60, 60, 60), 6));
        p.drawEllipse(c, radius, radius);
        // Twelve hour marks, each every 30 degrees, drawn thicker at 12, 3, 6 and 9, where h % 3
        // == 0.
        for (int h = 0; h < 12; ++h) {
            const double a = h * M_PI / 6;
            p.setPen(QPen(Qt::black, h % 3 == 0 ? 8 : 4));
            p.drawLine(c + QPointF(std::sin(a), -std::cos(a)) * radius * 0.78,
                       c + QPointF(std::sin(a), -std::cos(a)) * radius * 0.92);
        }
        // Ten past ten.
        p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::RoundCap));
        // The hour hand lies at -60 degrees and is half the radius long. The minute hand lies at
        // +60 degrees and is three quarters of the radius long.
        p.drawLine(c, c + QPointF(std::sin(-M_PI / 3), -std::cos(-M_PI / 3)) * radius * 0.5);
        p.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, c + QPointF(std::sin(M_PI / 3), -std::cos(M_PI / 3)) * radius * 0.75);
        return i;
    }();
    return image;
}

// The logo fallback is twice as wide as it is high, so a wide logo rectangle distorts the
// lettering less.
const QImage& fallbackLogo() {
    static const QImage image = [] {
        QImage i(kFallbackSide, kFallbackSide / 2, QImage::Format_RGB32);
        i.fill(QColor(40, 40, 40));
        QPainter p(&i);
        p.setPen(QColor(200, 200, 200));
        p.setFont(boxFont(kFallbackSide / 4));
        p.drawText(i.rect(), Qt::AlignCenter, QStringLiteral("LOGO"));
        return i;
    }();
    return image;
}

}  // namespace

// Each pixel of the one-pixel outline is painted once. A rectangle 1 high gets only its top row,
// one 2 high gets its top and bottom rows, and the sides are added only for the rows between them.
// A rectangle 1 wide gets no separate right side.
void FrameRect(QPainter& p, const QRect& r, const QColor& colour) {
    if (r.width() <= 0 || r.height() <= 0) return;
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    if (r.height() > 1) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    if (r.height() > 2) {
        p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), colour);
        if (r.width() > 1) p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), colour);
    }
}

// Builds the text shown over a window's video in one of three numberings. The alternative
// numbering uses the window's number within the chain, raised, with the held source number on a
// second line. A negative inputNumbering gives one flat number across modules. Otherwise the text
// is "module.input", with an optional group letter in front.
SourceNumberText WindowSourceNumber(const LayoutItem& window, const WindowNumbering& n,
                                    std::optional<int> heldSourceNumber) {
    SourceNumberText t;
    const int input = window.inputIndex + 1;
    if (n.alternative) {
        // The display is the chain: its windows are numbered through all of its modules.
        t.first = std::to_string(window.windowNumber + 1);
        t.raised = true;
        if (heldSourceNumber) t.second = std::to_string(*heldSourceNumber);
    } else if (n.inputNumbering < 0) {
        // For module number 1 and input index 0 this gives kInputWindows + 1: each module's
        // windows continue after the previous module's.
        t.first = std::to_string(window.inputIndex + n.moduleNumber * ModuleRecord::kInputWindows + 1);
    } else {
        // Module number 0 with input index 2 gives "1.3". With groupValue 2 the next line makes it
        // "B1.3".
        t.first = std::to_string(n.moduleNumber + 1) + "." + std::to_string(input);
        if (n.groupValue >= 1 && n.groupValue <= 26)
            t.first.insert(t.first.begin(), static_cast<char>('A' + n.groupValue - 1));
    }
    // Group B takes its own colour in every numbering, the alternative one included.
    t.groupB = n.groupValue == 2;
    return t;
}

// Drops every cached picture, glyph set, scaled copy and rendered item, so the next draw decodes
// again from the records as they are now.
void ItemArtist::forget() {
    rendered_.clear();
    pictures_.clear();
    scaled_.clear();
    fonts_.clear();
}

// The first switch checks the index against its array and takes the address of the source buffer.
// That address, the kind and the index together form the cache key, so a buffer at a new address
// gets a new entry. A failed decode is cached as a null image and is reported as nullptr without
// being decoded again.
const QImage* ItemArtist::themePicture(const ModuleRecord& module, int kind, int index) {
    const void* source = nullptr;
    switch (kind) {
        case kBorderSkinKind:
            if (index < 0 || index >= ModuleThemeData::kBorderSkinPictures) return nullptr;
            source = module.theme.borderSkins[static_cast<std::size_t>(index)].rgb.data();
            break;
        case kLabelSkinKind:
            if (index < 0 || index >= ModuleThemeData::kLabelSkinPictures) return nullptr;
            source = module.theme.labelSkins[static_cast<std::size_t>(index)].rgb.data();
            break;
        case kAnalogClockKind:
            if (index < 0 || index >= ModuleThemeData::kAnalogClocks) return nullptr;
            source = module.theme.analogClocks[static_cast<std::size_t>(index)].rgb.data();
            break;
        case kLogoKind:
            source = module.theme.logo.rgb.data();
            break;
        case kTallyKind:
            source = module.tallyImage.data();
            break;
        case kMeterKind:
            if (index < 0 || index >= ModuleRecord::kAudioMeterSkins) return nullptr;
            source = module.audioMeterSkins[static_cast<std::size_t>(index)].data();
            break;
        default:
            return nullptr;
    }
    // The logo and the tally image ignore the index when choosing their source, but the index
    // still takes part in the key.
    if (source == nullptr) return nullptr;
    const auto key = std::make_tuple(kind, source, index);
    auto it = pictures_.find(key);
    if (it == pictures_.end()) {
        QImage image;
        switch (kind) {
            case kBorderSkinKind:
                image = fromRgb(module.theme.borderSkins[static_cast<std::size_t>(index)]);
                break;
            case kLabelSkinKind:
                image = fromRgb(module.theme.labelSkins[static_cast<std::size_t>(index)]);
                break;
            case kAnalogClockKind:
                image = fromRgb(module.theme.analogClocks[static_cast<std::size_t>(index)]);
                break;
            case kLogoKind:
                image = fromRgb(module.theme.logo);
                break;
            case kTallyKind: {
                // The tally element file is parsed only on a cache miss. The index picks one of
                // its records, and a missing or empty record leaves the image null.
                const ParsedEod eod = ParseEodFile(EodKind::Tally, module.tallyImage);
                if (eod.status == ReadStatus::Ok && static_cast<std::size_t>(index) < eod.items.size() &&
                    eod.items[static_cast<std::size_t>(index)])
                    image = fromRecord(*eod.items[static_cast<std::size_t>(index)]);
                break;
            }
            case kMeterKind:
                image = fromRecord(module.audioMeterSkins[static_cast<std::size_t>(index)]);
                break;
            default:
                break;
        }
        it = pictures_.emplace(key, std::move(image)).first;
    }
    return it->second.isNull() ? nullptr : &it->second;
}

// Returns the source itself when no scaling is needed or the size is empty. The returned reference
// points into scaled_, which the next call may clear, so callers draw with it at once. Scaling
// ignores the aspect ratio and always yields RGB32.
const QImage& ItemArtist::scaled(const QImage& source, QSize size) {
    if (size == source.size() || size.isEmpty()) return source;
    const auto key = std::make_tuple(source.cacheKey(), size.width(), size.height());
    auto it = scaled_.find(key);
    if (it != scaled_.end()) return it->second;
    // Clearing before the insert keeps the map within kScaledCacheLimit entries.
    if (scaled_.size() >= kScaledCacheLimit) scaled_.clear();
    QImage s = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (s.format() != QImage::Format_RGB32) s = s.convertToFormat(QImage::Format_RGB32);
    return scaled_.emplace(key, std::move(s)).first->second;
}

// Decodes one .vtf font from the module's font element file into a glyph image for each character
// code. A code without a usable glyph keeps a null image of width 0, which callers treat as an
// empty glyph. A font that fails is cached with height 0 and is reported as nullptr.
const ItemArtist::Glyphs* ItemArtist::builtInFont(const ModuleRecord& module, int fontIndex) {
    if (module.fontImage.empty()) return nullptr;
    const auto key = std::make_tuple(static_cast<const void*>(module.fontImage.data()),
                                     module.fontImage.size(), fontIndex);
    auto it = fonts_.find(key);
    if (it == fonts_.end()) {
        Glyphs glyphs;
        const ParsedEod eod = ParseEodFile(EodKind::Font, module.fontImage);
        if (eod.status == ReadStatus::Ok && fontIndex >= 0 &&
            static_cast<std::size_t>(fontIndex) < eod.items.size() &&
            eod.items[static_cast<std::size_t>(fontIndex)]) {
            const std::vector<Byte>& file = *eod.items[static_cast<std::size_t>(fontIndex)];
            const VtfFontInfo info = ParseVtfFont(file);
            if (info.status == ReadStatus::Ok && info.height > 0) {
                glyphs.height = info.height;
                for (int code = vtffont::kFirstCode; code <= vtffont::kLastCode; ++code) {
                    const DecodedBitmap b = DecodeVtfGlyph(file, code);
                    if (b.status != ReadStatus::Ok || b.width <= 0 || b.height <= 0) continue;
                    QImage g(b.width, b.height, QImage::Format_Alpha8);
                    // The decoded glyph rows are tightly packed, while QImage rows are padded to a
                    // 4-byte boundary. The glyph is therefore copied one row at a time, not as one
                    // block.
                    for (int y = 0; y < b.height; ++y)
                        std::copy_n(
                            b.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width),
                            b.width, g.scanLine(y));
                    glyphs.glyph[static_cast<std::size_t>(code)] = std::move(g);
                }
            }
        }
        it = fonts_.emplace(key, std::move(glyphs)).first;
    }
    return it->second.height > 0 ? &it->second : nullptr;
}

// The drawing order matters, because each step paints over the previous one: the black fill, the
// content, the grey item frame, the double red frame of an HDMI-routed meter, the green selection
// frame with its handles, and the magenta multi-selection frame. The magenta frame also reaches
// one pixel outside r.
void ItemArtist::draw(QPainter& p, const DisplayLayout& display, const LayoutItem& item, const QRect& r,
                      ItemMarks marks) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // Black first; the kinds other than windows cover their whole rectangle with their picture,
    // so only a window (its video) or an item without a module needs the fill.
    if (item.kind == ItemKind::Window || item.module == nullptr) p.fillRect(r, Qt::black);
    switch (item.kind) {
        case ItemKind::Window:
            drawWindow(p, display, item, r);
            break;
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
            drawLabel(p, item, r);
            break;
        case ItemKind::Indicator:
            drawIndicator(p, item, r);
            break;
        case ItemKind::DigitalClock:
        case ItemKind::Temperature:
            drawPreview(p, display, item, r);
            break;
        case ItemKind::AudioMeter:
            drawMeter(p, item, r);
            break;
        case ItemKind::AnalogClock:
            drawAnalogClock(p, item, r);
            break;
        case ItemKind::Logo:
            drawLogo(p, item, r);
            break;
    }
    // Drawn after the content, so a skin or picture never hides the item's edge.
    FrameRect(p, r, CanvasColour(canvas_colour::kItemFrame));
    if (item.kind == ItemKind::AudioMeter && MeterRoutedToHdmi(item)) {
        const QColor red = CanvasColour(canvas_colour::kHdmiRouted);
        FrameRect(p, r, red);
        FrameRect(p, r.adjusted(1, 1, -1, -1), red);
    }
    if (marks.selected) {
        const QColor green = CanvasColour(canvas_colour::kSelected);
        FrameRect(p, r, green);
        if (marks.handles) {
            // The handle points of HandlePoints, for the rectangle drawn (a tentative one too).
            const int w = r.width();
            const int h = r.height();
            const std::array<QPoint, kHandleCount> at = {QPoint(0, 0),
                                                         QPoint(w / 2 - 3, 0),
                                                         QPoint(w - kHandleSize, 0),
                                                         QPoint(0, h / 2 - 3),
                                                         QPoint(w - kHandleSize, h / 2 - 3),
                                                         QPoint(0, h - kHandleSize),
                                                         QPoint(w / 2 - 3, h - kHandleSize),
                                                         QPoint(w - kHandleSize, h - kHandleSize)};
            // Bit i of the mask enables handle i in the order of the array above. Each square is
            // filled with the handle colour and then refilled green inside, leaving a one-pixel
            // edge.
            const HandleMask offered = OfferedHandles(item);
            for (int i = 0; i < kHandleCount; ++i) {
                if ((offered & (1u << i)) == 0) continue;
                const QRect square(r.topLeft() + at[static_cast<std::size_t>(i)],
                                   QSize(kHandleSize, kHandleSize));
                p.fillRect(square, CanvasColour(canvas_colour::kHandleSquare));
                p.fillRect(square.adjusted(1, 1, -1, -1), green);
            }
        }
    }
    if (marks.multi) {
        const QColor magenta = CanvasColour(canvas_colour::kMultiSelection);
        FrameRect(p, r, magenta);
        FrameRect(p, r.adjusted(-1, -1, 1, 1), magenta);
    }
}

// A skin has kBorderSkinParts pictures, stored at skin × kBorderSkinParts + part. If any part is
// missing, nothing is drawn and r comes back unchanged, so the video fills the whole rectangle. On
// success the return is the area inside the four edges.
QRect ItemArtist::drawBorderSkin(QPainter& p, const ModuleRecord& module, int skin, const QRect& r,
                                 float scale) {
    std::array<const QImage*, kBorderSkinParts> part{};
    for (int k = 0; k < kBorderSkinParts; ++k) {
        part[static_cast<std::size_t>(k)] =
            themePicture(module, kBorderSkinKind, skin * kBorderSkinParts + k);
        if (part[static_cast<std::size_t>(k)] == nullptr) return r;
    }
    // Scales an edge thickness by the display scale but keeps any non-zero edge at least one pixel
    // thick. A picture 20 high at scale 0.5 gives 10. If the rectangle is 16 high, the next lines
    // cap that at 8.
    const auto sized = [scale](int v) {
        return v > 0 ? std::max(1, static_cast<int>(static_cast<float>(v) * scale)) : 0;
    };
    const auto at = [&](BorderSkinPart k) -> const QImage& { return *part[static_cast<std::size_t>(k)]; };
    const int top = std::min(sized(at(BorderSkinPart::Top).height()), r.height() / 2);
    const int bottom = std::min(sized(at(BorderSkinPart::Bottom).height()), r.height() / 2);
    const int left = std::min(sized(at(BorderSkinPart::Left).width()), r.width() / 2);
    const int right = std::min(sized(at(BorderSkinPart::Right).width()), r.width() / 2);
    const auto drawPart = [&](BorderSkinPart k, const QRect& where) {
        if (where.width() > 0 && where.height() > 0)
            p.drawImage(where.topLeft(), scaled(at(k), where.size()));
    };
    const int midW = r.width() - left - right;
    const int midH = r.height() - top - bottom;
    drawPart(BorderSkinPart::TopLeft, QRect(r.left(), r.top(), left, top));
    drawPart(BorderSkinPart::Top, QRect(r.left() + left, r.top(), midW, top));
    // QRect::right() is left + width - 1, so the right-hand parts start at right() + 1 - right to
    // end exactly on the rectangle's last column.
    drawPart(BorderSkinPart::TopRight, QRect(r.right() + 1 - right, r.top(), right, top));
    drawPart(BorderSkinPart::Right, QRect(r.right() + 1 - right, r.top() + top, right, midH));
    drawPart(BorderSkinPart::BottomRight,
             QRect(r.right() + 1 - right, r.bottom() + 1 - bottom, right, bottom));
    drawPart(BorderSkinPart::Bottom, QRect(r.left() + left, r.bottom() + 1 - bottom, midW, bottom));
    drawPart(BorderSkinPart::BottomLeft, QRect(r.left(), r.bottom() + 1 - bottom, left, bottom));
    drawPart(BorderSkinPart::Left, QRect(r.left(), r.top() + top, left, midH));
    return r.adjusted(left, top, -right, -bottom);
}

// The video area is what remains inside either border, a skin or a plain colour, and the safe-area
// frames and the source number are placed relative to it. Slots at or beyond the image's window
// slots are not drawn at all.
void ItemArtist::drawWindow(QPainter& p, const DisplayLayout& display, const LayoutItem& item,
                            const QRect& r) {
    if (item.module == nullptr) return;
    const ModuleLayoutImage& image = item.module->image;
    const int slot = item.inputIndex;
    if (slot >= li::kWindowSlots) return;
    const ConstBytes attributes = image.windowAttributes(slot);
    const std::uint32_t flags = le32(attributes, 0);
    QRect video = r;
    if ((flags & li::kBorderSkinOnBit) != 0) {
        video = drawBorderSkin(p, *item.module, image.borderSkinNumber(slot), r, display.scale);
    } else if ((flags & kColourBorderBits) != 0 && attributes[kBorderSize] > 0) {
        // The colour border is scaled like the skin and capped at half the rectangle. A 6-pixel
        // border at scale 0.5 becomes 3 pixels on every side.
        int t = std::max(1, static_cast<int>(static_cast<float>(attributes[kBorderSize]) * display.scale));
        t = std::min({t, r.width() / 2, r.height() / 2});
        const QColor colour = RecordColour(le32(attributes, kBorderColour));
        p.fillRect(QRect(r.left(), r.top(), r.width(), t), colour);
        p.fillRect(QRect(r.left(), r.bottom() + 1 - t, r.width(), t), colour);
        p.fillRect(QRect(r.left(), r.top() + t, t, r.height() - 2 * t), colour);
        p.fillRect(QRect(r.right() + 1 - t, r.top() + t, t, r.height() - 2 * t), colour);
        video = r.adjusted(t, t, -t, -t);
    }

    const ConstBytes block = image.windowBlock(slot);
    const std::uint32_t detection = le32(block, kDetectionFlags);
    for (int area = 1; area <= 2; ++area) {
        if ((detection & (area == 1 ? kSafeArea1On : kSafeArea2On)) == 0) continue;
        const std::size_t at = area == 1 ? kSafeArea1Insets : kSafeArea2Insets;
        const std::int64_t w = video.width();
        const std::int64_t h = video.height();
        // Computed in 64 bits, because width × a 16-bit inset can exceed an int. For a video at x
        // 100 and 400 wide, with a left inset of 50 and a right inset of 100, the frame runs from
        // 120 to 460.
        const auto left = static_cast<int>(video.left() + w * le16(block, at) / kPerMille);
        const auto right = static_cast<int>(video.left() + w - w * le16(block, at + 2) / kPerMille);
        const auto top = static_cast<int>(video.top() + h * le16(block, at + 4) / kPerMille);
        const auto bottom = static_cast<int>(video.top() + h - h * le16(block, at + 6) / kPerMille);
        // When the insets meet or cross, as when they add up to 1000 or more, no frame is drawn.
        if (right > left && bottom > top)
            FrameRect(p, QRect(left, top, right - left, bottom - top),
                      RecordColour(image.safeAreaColour(area, slot)));
    }
    if (look_.showSourceNumbers) drawSourceNumber(p, item, video);
}

// Writes the window's number centred in the video area, with up to two lines below it: the held
// source number and the name of the video format.
void ItemArtist::drawSourceNumber(QPainter& p, const LayoutItem& item, const QRect& video) {
    if (video.width() <= 0 || video.height() <= 0 || item.module == nullptr) return;
    WindowNumbering numbering;
    // Without a numbering callback, only the module's chain position, when it has one, is taken
    // over into the default numbering.
    if (look_.numbering)
        numbering = look_.numbering(*item.module);
    else if (item.module->chainPosition != ModuleRecord::kNoChainPosition)
        numbering.moduleNumber = item.module->chainPosition;
    const std::optional<int> held = look_.heldSourceNumber ? look_.heldSourceNumber(item) : std::nullopt;
    const SourceNumberText text = WindowSourceNumber(item, numbering, held);
    const int format = look_.videoFormat ? look_.videoFormat(item).value_or(-1) : -1;

    static const QFont font = boxFont(kSourceFontPixels);
    p.save();
    // The clip keeps the text inside the video, so it never spills over a border skin or colour
    // border. The painter state is restored at the end.
    p.setClipRect(video, Qt::IntersectClip);
    p.setFont(font);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(Qt::black);
    // Each extra line moves a further kSecondLine pixels down from the position of the first line,
    // which the alternative numbering raises.
    int y = text.raised ? -kRaised : 0;
    p.setPen(CanvasColour(text.groupB ? canvas_colour::kSourceNumberGroupB : canvas_colour::kSourceNumber));
    p.drawText(video.translated(0, y), Qt::AlignCenter, QString::fromStdString(text.first));
    p.setPen(CanvasColour(canvas_colour::kSourceSecondLine));
    if (text.second) {
        y += kSecondLine;
        p.drawText(video.translated(0, y), Qt::AlignCenter, QString::fromStdString(*text.second));
    }
    // A format index outside the table of names, or -1 when there is no callback or no value, adds
    // no line.
    if (format >= 0 && format < static_cast<int>(kVideoFormatNames.size())) {
        y += kSecondLine;
        const std::string_view name = kVideoFormatNames[static_cast<std::size_t>(format)];
        p.drawText(video.translated(0, y), Qt::AlignCenter,
                   QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    p.restore();
}

// Requires item.module to be non-null, which drawLabel checks. The label is drawn at its size on
// the module, clamped to the text surface limits, and the finished surface is stretched to the
// canvas size and returned without alpha.
QImage ItemArtist::renderLabel(const LayoutItem& item, QSize canvasSize) {
    const ModuleRecord& module = *item.module;
    const ModuleLayoutImage& image = module.image;
    const std::size_t record = item.recordOffset;
    const std::size_t textSize =
        item.kind == ItemKind::ShortLabel ? li::kShortLabelTextSize : li::kLongLabelTextSize;
    const std::string text = image.recordText(record, textSize);
    const std::uint32_t flags = image.recordFlags(record);
    const std::uint32_t textColour = le32(image.span(), record + kLabelTextColour);
    const std::uint32_t background = le32(image.span(), record + kLabelBackground);
    const std::uint8_t fontLetter = image.bytes[record + li::kRecordFontLetter];

    // Laid out at module size, as the module draws it, then scaled into the canvas rectangle.
    const int w = std::clamp(item.moduleRect.width(), 1, kTextSurfaceWidth);
    const int h = std::clamp(item.moduleRect.height(), 1, kTextSurfaceHeight);
    QImage surface(w, h, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::black);
    QPainter lp(&surface);
    bool skinned = false;
    if ((flags & kLabelSkinOn) != 0) {
        const std::uint8_t letter = image.bytes[record + kLabelSkinLetter];
        // The skin letter is "0" plus three times the skin number, so "6" gives skin 2. Letters
        // below "0" give skin 0, and numbers past the last skin are clamped to kLabelSkins - 1.
        const int skin = std::clamp(letter < '0' ? 0 : (letter - '0') / 3, 0, kLabelSkins - 1);
        const QImage* left = themePicture(module, kLabelSkinKind,
                                          skin * kLabelSkinParts + static_cast<int>(LabelSkinPart::Left));
        const QImage* middle = themePicture(module, kLabelSkinKind,
                                            skin * kLabelSkinParts + static_cast<int>(LabelSkinPart::Middle));
        const QImage* right = themePicture(module, kLabelSkinKind,
                                           skin * kLabelSkinParts + static_cast<int>(LabelSkinPart::Right));
        if (left != nullptr && middle != nullptr && right != nullptr) {
            // The end pieces keep their aspect at the label's height but never take more than half
            // the width. A left piece 10 × 40 in a label 20 high is 5 wide.
            const int lw = std::min(w / 2, left->width() * h / std::max(1, left->height()));
            const int rw = std::min(w / 2, right->width() * h / std::max(1, right->height()));
            lp.setRenderHint(QPainter::SmoothPixmapTransform);
            lp.drawImage(QRect(0, 0, lw, h), *left);
            lp.drawImage(QRect(lw, 0, w - lw - rw, h), *middle);
            lp.drawImage(QRect(w - rw, 0, rw, h), *right);
            skinned = true;
        }
    }
    if (!skinned) {
        // The opacity (1..128) lets the video show through; a record without one is opaque.
        const int opacity = static_cast<int>(background >> 24);
        // Opacity 64 gives alpha 64 × 255 / 128 = 127.
        const int alpha = opacity <= 0 || opacity >= kFullOpacity ? 255 : opacity * 255 / kFullOpacity;
        QColor fill = RecordColour(background);
        fill.setAlpha(alpha);
        lp.fillRect(surface.rect(), fill);
    }
    const QColor ink = RecordColour(textColour);
    // The letter "S" always uses a Qt font. For any other letter a built-in font is tried, and the
    // Qt font is used when the module has none.
    const Glyphs* font =
        fontLetter == kUnicodeFontLetter ? nullptr : builtInFont(module, FontIndexOfLetter(fontLetter));
    if (font != nullptr) {
        int width = 0;
        // The line is as wide as the sum of its glyphs. Characters without a glyph add no width
        // and draw nothing.
        for (unsigned char c : text) width += font->glyph[c].width();
        QImage line(std::max(1, width), font->height, QImage::Format_ARGB32_Premultiplied);
        line.fill(Qt::transparent);
        int x = 0;
        for (unsigned char c : text) {
            const QImage& g = font->glyph[c];
            // Only covered pixels are written, as the ink colour premultiplied by the coverage.
            // Uncovered pixels stay transparent so the background shows.
            for (int y = 0; y < g.height() && y < line.height(); ++y) {
                const uchar* cover = g.constScanLine(y);
                auto* out = reinterpret_cast<QRgb*>(line.scanLine(y));
                for (int gx = 0; gx < g.width(); ++gx)
                    if (cover[gx] != 0)
                        out[x + gx] = qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), cover[gx]));
            }
            x += g.width();
        }
        // Text wider than the label starts at its left edge and is clipped on the right. A font
        // taller than the label gets a negative y and is clipped top and bottom.
        lp.drawImage(std::max(0, (w - width) / 2), (h - font->height) / 2, line);
    } else if (!text.empty()) {
        lp.setFont(boxFont(static_cast<int>(h * kTextFill)));
        lp.setPen(ink);
        lp.drawText(surface.rect(), Qt::AlignCenter, QString::fromStdString(AnsiPreviewToUtf8(text)));
    }
    lp.end();
    return surface.scaled(canvasSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

void ItemArtist::drawLabel(QPainter& p, const LayoutItem& item, const QRect& r) {
    if (item.module == nullptr) return;
    const ModuleLayoutImage& image = item.module->image;
    const std::size_t record = item.recordOffset;
    const std::size_t textSize =
        item.kind == ItemKind::ShortLabel ? li::kShortLabelTextSize : li::kLongLabelTextSize;
    // Everything the rendered label depends on: the record without its position, the sizes, and
    // the element files it draws with.
    const char* bytes = reinterpret_cast<const char*>(image.bytes.data() + record);
    // The rendered label's signature. It holds the record bytes before its geometry field, skips
    // the 8 position bytes, and holds the rest through the end of the text, so moving a label does
    // not redraw it.
    std::string signature(bytes, li::kRecordGeometry);
    signature.append(bytes + li::kRecordGeometry + 8, li::kRecordText + textSize - li::kRecordGeometry - 8);
    // The addresses of the font and label skin buffers are part of the signature, so a replaced
    // element file at a new address forces the label to render again.
    signature +=
        std::to_string(item.moduleRect.width()) + "x" + std::to_string(item.moduleRect.height()) + ":" +
        std::to_string(r.width()) + "x" + std::to_string(r.height()) + ":" +
        std::to_string(reinterpret_cast<std::uintptr_t>(item.module->fontImage.data())) + ":" +
        std::to_string(reinterpret_cast<std::uintptr_t>(item.module->theme.labelSkins[0].rgb.data()));
    if (rendered_.size() >= kRenderedCacheLimit) rendered_.clear();
    // rendered_ is shared by labels, tags and previews under the item id. Their signatures differ
    // in form, so an item whose kind changes is rendered afresh.
    Rendered& entry = rendered_[item.id.value];
    if (entry.signature != signature || entry.image.isNull()) {
        entry.signature = std::move(signature);
        entry.image = renderLabel(item, r.size());
    }
    p.drawImage(r.topLeft(), entry.image);
}

void ItemArtist::drawIndicator(QPainter& p, const LayoutItem& item, const QRect& r) {
    if (item.isLamp) {
        // A lamp uses the first picture of the module's tally file, or the green fallback.
        const QImage* lamp = item.module != nullptr ? themePicture(*item.module, kTallyKind, 0) : nullptr;
        p.drawImage(r.topLeft(), scaled(lamp != nullptr ? *lamp : fallbackLamp(), r.size()));
        return;
    }
    // A tag depends only on its index and its size, so it is rendered once for each change of
    // either.
    const std::string signature = "tag" + std::to_string(item.tagIndex) + ":" + std::to_string(r.width()) +
                                  "x" + std::to_string(r.height());
    if (rendered_.size() >= kRenderedCacheLimit) rendered_.clear();
    Rendered& entry = rendered_[item.id.value];
    if (entry.signature != signature) {
        entry.signature = signature;
        QImage tag(r.size(), QImage::Format_RGB32);
        tag.fill(kTagFill);
        // Tag indexes are 1-based into kStatusTagNames. Any other index leaves a plain blue box,
        // and a name too long for the width minus 2 pixels is cut with an ellipsis.
        if (item.tagIndex >= 1 && item.tagIndex <= kStatusTagNames.size()) {
            QPainter tp(&tag);
            const QFont font = boxFont(static_cast<int>(r.height() * kTextFill));
            tp.setFont(font);
            tp.setPen(Qt::white);
            const std::string_view name = kStatusTagNames[item.tagIndex - 1u];
            const QString text = QFontMetrics(font).elidedText(
                QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), Qt::ElideRight,
                r.width() - 2);
            tp.drawText(tag.rect(), Qt::AlignCenter, text);
        }
        entry.image = std::move(tag);
    }
    p.drawImage(r.topLeft(), entry.image);
}

void ItemArtist::drawPreview(QPainter& p, const DisplayLayout& display, const LayoutItem& item,
                             const QRect& r) {
    static const SystemClock systemClock;
    // The text comes from the clock, so every change in what the clock or temperature shows
    // changes the signature and renders the picture again.
    const std::string text = PreviewText(item, look_.clock != nullptr ? *look_.clock : systemClock);
    const FontDescription font = PreviewFont(item, display.scale);
    const std::string signature = text + ":" + std::to_string(font.height) + ":" + std::to_string(r.width()) +
                                  "x" + std::to_string(r.height());
    if (rendered_.size() >= kRenderedCacheLimit) rendered_.clear();
    Rendered& entry = rendered_[item.id.value];
    if (entry.signature != signature) {
        entry.signature = signature;
        QImage picture(r.size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QPainter tp(&picture);
        const QFont qfont = ToQFont(font);
        tp.setFont(qfont);
        tp.setPen(Qt::white);
        // The top of the cell at the top of the item, as the extent was measured.
        tp.drawText(0, QFontMetrics(qfont).ascent(), QString::fromStdString(text));
        tp.end();
        entry.image = std::move(picture);
    }
    p.drawImage(r.topLeft(), entry.image);
}

void ItemArtist::drawMeter(QPainter& p, const LayoutItem& item, const QRect& r) {
    const QImage* skin = item.module != nullptr ? themePicture(*item.module, kMeterKind, 0) : nullptr;
    // Rectangles more than 4 pixels in each direction get a one-pixel inset, framed in the meter
    // scale colour. A rectangle 3 × 30 gets the picture over its whole area.
    const QRect inner = r.width() > 4 && r.height() > 4 ? r.adjusted(1, 1, -1, -1) : r;
    p.drawImage(inner.topLeft(), scaled(skin != nullptr ? *skin : fallbackMeter(), inner.size()));
    if (inner != r) FrameRect(p, inner, CanvasColour(canvas_colour::kMeterScaleBox));
}

void ItemArtist::drawAnalogClock(QPainter& p, const LayoutItem& item, const QRect& r) {
    const QImage* face = item.module != nullptr ? themePicture(*item.module, kAnalogClockKind, 0) : nullptr;
    p.drawImage(r.topLeft(), scaled(face != nullptr ? *face : fallbackClockFace(), r.size()));
}

void ItemArtist::drawLogo(QPainter& p, const LayoutItem& item, const QRect& r) {
    const QImage* logo = item.module != nullptr ? themePicture(*item.module, kLogoKind, 0) : nullptr;
    p.drawImage(r.topLeft(), scaled(logo != nullptr ? *logo : fallbackLogo(), r.size()));
}

}  // namespace tessaly
