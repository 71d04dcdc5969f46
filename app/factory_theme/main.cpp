// tessaly-factory-theme: draws the factory theme elements that the program installs as
// "eModuleSave/default" and builds every unit's element files from at start-up.
//
//   tessaly-factory-theme OUTDIR
//
// Everything is drawn here, with QPainter, and encoded with the theme core: six border skins of
// eight pictures and six label skins of three (".osd": u32 length + picture record, repeated),
// four fonts (".vtf", glyphs rendered from the DejaVu fonts), the green and red tally lamps 1 to
// 4, the start logo, three analog clock faces and six audio meter skins (".omp": u32 length +
// picture record). Pictures are opaque; black is the background the modules draw over.
//
// Runs without a display: when no Qt platform is chosen, the offscreen platform is used.
// Exit status: 0 every file written, 1 a file could not be drawn or written, 2 usage.

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <QtMath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/paths.h"
#include "theme/picture.h"
#include "theme/skin_parts.h"
#include "theme/vtf_font.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Byte;
using tessaly::PixelImage;

// Returned when the output folder cannot be created, or when any write failed; in the second case
// it is returned only after every file has been tried, so one bad file does not stop the others
// from being written.
constexpr int kExitFailed = 1;
// Returned when the program is not given exactly one argument, unless that argument is --help.
constexpr int kExitUsage = 2;

// Where the machine keeps the DejaVu fonts (Debian's fonts-dejavu-core).
constexpr const char* kFontFolders[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                                        "/usr/local/share/fonts/dejavu"};
// Every folder is tried with every file name, and pairs that do not exist are skipped, so fonts
// may come from several folders at once.
constexpr const char* kFontFiles[] = {"DejaVuSans.ttf",      "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                      "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf",  "DejaVuSerif-Bold.ttf"};

// Gathers the result of each write: a failed write is reported on stderr and clears the ok flag,
// and main goes on writing the rest.
class Writer {
  public:
    explicit Writer(fs::path folder) : folder_(std::move(folder)) {}
    bool ok() const { return ok_; }

    // An empty byte vector counts as a failure, because the encoding helpers below return an empty
    // vector when the theme core refuses a picture; nothing is written for that name.
    void write(const std::string& name, const std::vector<Byte>& bytes) {
        if (bytes.empty() || !tessaly::WriteFileAtomically(folder_ / name, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "tessaly-factory-theme: cannot write %s\n", name.c_str());
            ok_ = false;
            return;
        }
        // Only successful writes are counted, and main prints this count when every write
        // succeeded.
        ++count_;
    }
    int count() const { return count_; }

  private:
    fs::path folder_;
    bool ok_ = true;
    int count_ = 0;
};

// Turns a Qt image into the core's pixel list, one 32-bit value per pixel, row by row from the top
// left; for example, a 24×24 lamp gives 576 values.
PixelImage toPixels(const QImage& image) {
    // Converting to RGB32 first makes each scanline hold one QRgb per pixel, whatever format the
    // image was drawn in, so the reinterpret_cast below reads whole pixels.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    PixelImage out;
    out.width = rgb.width();
    out.height = rgb.height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // The mask keeps red, green and blue and sets the top byte to 0xFF, so every pixel handed
        // to the core is opaque.
        for (int x = 0; x < rgb.width(); ++x) out.pixels.push_back(0xFF000000u | (line[x] & 0x00FFFFFFu));
    }
    return out;
}

// The picture record of an image; empty when the core refuses it.
std::vector<Byte> pictureRecord(const QImage& image) {
    // Gives the bare record, without the length prefix, for the skin databases that add their own
    // prefix per picture.
    const tessaly::EncodedPicture encoded = tessaly::EncodePictureRecord(toPixels(image));
    if (encoded.status != tessaly::PictureEncodeStatus::Ok) return {};
    return encoded.bytes;
}

// An ".omp" file: u32 length, then the record.
std::vector<Byte> pictureFile(const QImage& image) {
    // Unlike pictureRecord, the core's file form already includes the u32 length, so the result is
    // written out as it stands.
    const tessaly::EncodedPicture encoded = tessaly::EncodePictureFile(toPixels(image));
    if (encoded.status != tessaly::PictureEncodeStatus::Ok) return {};
    return encoded.bytes;
}

// A skin database: (u32 length, picture record) for each picture.
std::vector<Byte> skinFile(const std::vector<QImage>& pictures) {
    // The pictures are stored in the order of the vector, which is the skin part order set by the
    // part enums.
    std::vector<Byte> file;
    for (const QImage& picture : pictures) {
        const std::vector<Byte> record = pictureRecord(picture);
        // One refused picture empties the whole result, so the Writer reports the file instead of
        // writing a database with a picture missing.
        if (record.empty()) return {};
        const auto length = static_cast<std::uint32_t>(record.size());
        // The length goes out least significant byte first; for example, a record of 300 bytes
        // (0x12C) gives the bytes 0x2C, 0x01, 0x00, 0x00.
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<Byte>((length >> (8 * i)) & 0xFF));
        file.insert(file.end(), record.begin(), record.end());
    }
    return file;
}

// Every picture below starts from this image, so whatever a drawing leaves unpainted stays black.
QImage blackImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Fills the one %d of the pattern; for example, "border_skin_%d.osd" with 3 gives
// "border_skin_3.osd".
QString numbered(const char* pattern, int n) {
    return QString::asprintf(pattern, n);
}

// --- Border skins -------------------------------------------------------------------------------

// One ring of the border per colour, outermost first. A bevelled border lights its top and left
// sides and shades its bottom and right sides; a rounded one rounds its outer corners, with a
// radius of at most the border's thickness so that every curve lies inside the corner pictures.
struct BorderStyle {
    // The number of colours sets the border's thickness in pixels, because each colour draws one
    // ring one pixel wide.
    std::vector<QColor> lit;
    // When it is not empty, it is indexed with the same ring number as lit, so it must hold at
    // least as many colours.
    std::vector<QColor> shaded;  // empty: as lit
    // Zero selects the square, bevelled drawing; any larger value selects the rounded drawing,
    // which uses only the lit colours.
    int radius = 0;
};

// Also sets the size of the frame's empty middle, because the frame is drawn 2t + kEdgeLength
// pixels square.
constexpr int kEdgeLength = 8;  // length of an edge picture along its side

// Draws the whole border around an 8×8 middle; for example, the five-ring silver style gives an
// 18×18 frame.
QImage drawBorderFrame(const BorderStyle& style) {
    const int t = static_cast<int>(style.lit.size());
    const int size = 2 * t + kEdgeLength;
    QImage frame = blackImage(size, size);
    QPainter p(&frame);
    // In this branch the rings are filled rounded rectangles, each one inset a pixel more than the
    // last and painted over it, so only a one-pixel band of each colour stays visible.
    if (style.radius > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < t; ++i) {
            p.setBrush(style.lit[static_cast<std::size_t>(i)]);
            const QRectF r = QRectF(0, 0, size, size).adjusted(i, i, -i, -i);
            // The radius is clamped to the thickness and shrinks by one per ring, and it never
            // goes below zero; for example, style 4 (t 8, radius 8) gives radii 8 down to 1, and
            // style 6 (t 4, radius 4) gives 4, 3, 2, 1.
            const qreal radius = std::max<qreal>(std::min(style.radius, t) - i, 0);
            p.drawRoundedRect(r, radius, radius);
        }
        p.setBrush(Qt::black);
        p.drawRect(QRectF(t, t, kEdgeLength, kEdgeLength));
        return frame;
    }
    // Ring i is drawn as four one-pixel lines at inset i, with the lit colour on top and left and
    // the shaded colour on bottom and right.
    for (int i = 0; i < t; ++i) {
        const QColor lit = style.lit[static_cast<std::size_t>(i)];
        const QColor shaded = style.shaded.empty() ? lit : style.shaded[static_cast<std::size_t>(i)];
        const int lo = i;
        const int hi = size - 1 - i;
        p.setPen(lit);
        p.drawLine(lo, lo, hi, lo);  // top
        p.drawLine(lo, lo, lo, hi);  // left
        p.setPen(shaded);
        // The bottom and right lines start one pixel past the corner, so the bottom-left and
        // top-right corner pixels keep the lit colour of the left and top lines.
        p.drawLine(lo + 1, hi, hi, hi);  // bottom
        p.drawLine(hi, lo + 1, hi, hi);  // right
    }
    return frame;
}

// The eight pictures in skin order, cut from one drawn frame so that they join seamlessly.
std::vector<QImage> borderPictures(const BorderStyle& style) {
    // far is where the right column and the bottom row of the frame begin.
    const int t = static_cast<int>(style.lit.size());
    const QImage frame = drawBorderFrame(style);
    const int far = t + kEdgeLength;
    // Each part is stored at its enum value, so the order of the put calls below does not affect
    // the order in the file.
    std::vector<QImage> parts(tessaly::kBorderSkinParts);
    using Part = tessaly::BorderSkinPart;
    const auto put = [&](Part part, int x, int y, int w, int h) {
        parts[static_cast<std::size_t>(part)] = frame.copy(x, y, w, h);
    };
    // For example, with t 5 and far 13, TopLeft is the 5×5 block at (0,0), Top the 8×5 block at
    // (5,0), and TopRight the 5×5 block at (13,0).
    put(Part::TopLeft, 0, 0, t, t);
    put(Part::Top, t, 0, kEdgeLength, t);
    put(Part::TopRight, far, 0, t, t);
    put(Part::Right, far, t, t, kEdgeLength);
    put(Part::BottomRight, far, far, t, t);
    put(Part::Bottom, t, far, kEdgeLength, t);
    put(Part::BottomLeft, 0, far, t, t);
    put(Part::Left, 0, t, t, kEdgeLength);
    return parts;
}

// The position in this list gives the file number, 1 to 6; the thicknesses, one per lit colour,
// are 5, 7, 8, 8, 6 and 4.
std::vector<BorderStyle> borderStyles() {
    const auto c = [](int r, int g, int b) { return QColor(r, g, b); };
    return {
        // 1: silver bevel
        {{c(250, 250, 250), c(220, 220, 220), c(190, 190, 190), c(160, 160, 160), c(120, 120, 120)},
         {c(70, 70, 70), c(90, 90, 90), c(110, 110, 110), c(130, 130, 130), c(120, 120, 120)},
         0},
        // 2: blue ridge
        {{c(10, 30, 90), c(30, 80, 170), c(70, 140, 240), c(120, 180, 255), c(70, 140, 240), c(30, 80, 170),
          c(10, 30, 90)},
         {},
         0},
        // 3: gold double line
        {{c(140, 100, 20), c(230, 190, 70), c(250, 220, 120), c(20, 20, 20), c(20, 20, 20), c(250, 220, 120),
          c(230, 190, 70), c(140, 100, 20)},
         {},
         0},
        // 4: rounded graphite with a white inner line
        {{c(60, 60, 66), c(80, 80, 88), c(90, 90, 98), c(90, 90, 98), c(90, 90, 98), c(80, 80, 88),
          c(240, 240, 240), c(240, 240, 240)},
         {},
         8},
        // 5: on-air red bevel
        {{c(255, 120, 110), c(240, 60, 50), c(220, 30, 25), c(200, 20, 15), c(180, 10, 10), c(160, 0, 0)},
         {c(90, 0, 0), c(120, 0, 0), c(150, 5, 5), c(170, 10, 10), c(180, 10, 10), c(160, 0, 0)},
         0},
        // 6: thin green rounded
        {{c(20, 120, 40), c(60, 200, 90), c(120, 240, 140), c(60, 200, 90)}, {}, 4},
    };
}

// --- Label skins --------------------------------------------------------------------------------

constexpr int kLabelHeight = 28;
// With the middle width, the drawn label is 12 + 8 + 12 = 32 pixels wide.
constexpr int kLabelCap = 12;
constexpr int kLabelMiddle = 8;

// radius is the corner radius in pixels; 0 gives square corners.
struct LabelStyle {
    QColor top;
    QColor bottom;
    QColor outline;
    int radius;
};

// Draws one complete 32×28 label and cuts it into a left cap, a middle and a right cap, so the
// three pieces join without a seam.
std::vector<QImage> labelPictures(const LabelStyle& style) {
    const int width = 2 * kLabelCap + kLabelMiddle;
    QImage label = blackImage(width, kLabelHeight);
    {
        QPainter p(&label);
        p.setRenderHint(QPainter::Antialiasing);
        // The stops at 0.45 and 0.55 (about rows 12.6 and 15.4 of 28) make a sharp change of tone
        // across the middle of the label.
        QLinearGradient fill(0, 0, 0, kLabelHeight);
        fill.setColorAt(0.0, style.top);
        fill.setColorAt(0.45, style.top.darker(115));
        fill.setColorAt(0.55, style.bottom.lighter(110));
        fill.setColorAt(1.0, style.bottom);
        p.setBrush(fill);
        // The two-pixel pen is centred on a path inset by one pixel, so the outline reaches the
        // image edge without being clipped.
        p.setPen(QPen(style.outline, 2));
        p.drawRoundedRect(QRectF(1, 1, width - 2, kLabelHeight - 2), style.radius, style.radius);
    }
    std::vector<QImage> parts(tessaly::kLabelSkinParts);
    using Part = tessaly::LabelSkinPart;
    parts[static_cast<std::size_t>(Part::Left)] = label.copy(0, 0, kLabelCap, kLabelHeight);
    parts[static_cast<std::size_t>(Part::Middle)] = label.copy(kLabelCap, 0, kLabelMiddle, kLabelHeight);
    parts[static_cast<std::size_t>(Part::Right)] = label.copy(kLabelCap + kLabelMiddle, 0, kLabelCap, kLabelHeight);
    return parts;
}

// The position in this list gives the label file number, 1 to 6.
std::vector<LabelStyle> labelStyles() {
    return {
        {QColor(90, 90, 96), QColor(30, 30, 34), QColor(160, 160, 170), 10},     // 1: charcoal gloss
        {QColor(70, 130, 230), QColor(15, 45, 120), QColor(150, 190, 255), 10},  // 2: blue
        {QColor(230, 70, 60), QColor(120, 10, 10), QColor(255, 160, 150), 10},   // 3: red
        {QColor(80, 200, 100), QColor(10, 90, 30), QColor(160, 240, 170), 10},   // 4: green
        {QColor(255, 200, 60), QColor(170, 110, 0), QColor(80, 50, 0), 6},       // 5: amber
        {QColor(250, 250, 250), QColor(210, 210, 210), QColor(20, 20, 20), 0},   // 6: plain white
    };
}

// --- Fonts --------------------------------------------------------------------------------------

struct FontStyle {
    QString family;
    int pixelSize;
    bool bold;
};

// The glyphs of codes 32 to 126, each as wide as the character advances and as high as the
// font's line, drawn white on black; the grey value is the red component.
std::vector<tessaly::VtfGlyph> renderGlyphs(const FontStyle& style) {
    // Full hinting and greyscale antialiasing without subpixel colour make each glyph pixel a
    // shade of grey, which is why reading a single channel below is enough.
    QFont font(style.family);
    font.setPixelSize(style.pixelSize);
    font.setBold(style.bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    const QFontMetrics metrics(font);
    // Every glyph has this one height, ascent plus descent, so all glyphs of a font stack on a
    // common line.
    const int height = metrics.height();
    std::vector<tessaly::VtfGlyph> glyphs;
    for (int code = 32; code <= 126; ++code) {
        const QString text(QChar(static_cast<char16_t>(code)));
        // The width is at least 1, so a character with zero advance still gets an image of one
        // column.
        const int width = std::max(1, metrics.horizontalAdvance(text));
        QImage surface = blackImage(width, height);
        {
            QPainter p(&surface);
            p.setFont(font);
            p.setPen(Qt::white);
            // Drawing at x 0 with the baseline at the ascent places the top of the line at row 0
            // of the glyph image.
            p.drawText(0, metrics.ascent(), text);
        }
        tessaly::VtfGlyph glyph;
        glyph.code = code;
        glyph.width = width;
        glyph.height = height;
        glyph.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(surface.constScanLine(y));
            // The text is white on black and antialiased in grey, so red equals green and blue and
            // serves as the coverage value from 0 to 255.
            for (int x = 0; x < width; ++x) glyph.pixels.push_back(static_cast<Byte>(qRed(line[x])));
        }
        glyphs.push_back(std::move(glyph));
    }
    return glyphs;
}

// --- Tally lamps --------------------------------------------------------------------------------

QImage drawLamp(int type, bool red) {
    // Each lamp uses three tones of its colour: a bright highlight, a body and a dark edge.
    const QColor hot = red ? QColor(255, 150, 140) : QColor(170, 255, 160);
    const QColor body = red ? QColor(230, 20, 20) : QColor(20, 200, 40);
    const QColor deep = red ? QColor(110, 0, 0) : QColor(0, 90, 10);
    const auto glow = [&](const QRectF& r) {
        // The highlight centre is moved up and to the left of the middle; for example, the 22×22
        // rect at (1,1) gives a centre at (8.7, 8.04) and a radius of 13.2.
        QRadialGradient g(r.center() - QPointF(r.width() * 0.15, r.height() * 0.18), std::max(r.width(), r.height()) * 0.6);
        g.setColorAt(0.0, hot);
        g.setColorAt(0.45, body);
        g.setColorAt(1.0, deep);
        return g;
    };
    QImage lamp;
    // Types 1 to 3 are drawn by their own cases, and any other value gets the bezel lamp; main
    // asks for types 1 to 4.
    switch (type) {
        case 1: {  // round lamp
            lamp = blackImage(24, 24);
            QPainter p(&lamp);
            p.setRenderHint(QPainter::Antialiasing);
            // The one-pixel inset keeps the 1.2-pixel outline inside the 24×24 image.
            const QRectF r(1, 1, 22, 22);
            p.setPen(QPen(deep.darker(150), 1.2));
            p.setBrush(glow(r));
            p.drawEllipse(r);
            break;
        }
        case 2: {  // square lamp with a bevel
            lamp = blackImage(24, 24);
            QPainter p(&lamp);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(200, 200, 200), 2));
            p.setBrush(QColor(60, 60, 60));
            p.drawRoundedRect(QRectF(1, 1, 22, 22), 4, 4);
            p.setPen(Qt::NoPen);
            // The lit square sits 5 pixels inside the bezel, leaving a grey ring around it.
            const QRectF inner(5, 5, 14, 14);
            p.setBrush(glow(inner));
            p.drawRoundedRect(inner, 2, 2);
            break;
        }
        case 3: {  // bar lamp
            lamp = blackImage(48, 16);
            QPainter p(&lamp);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient g(0, 0, 0, 16);
            g.setColorAt(0.0, hot);
            g.setColorAt(0.4, body);
            g.setColorAt(1.0, deep);
            p.setPen(QPen(deep.darker(150), 1));
            p.setBrush(g);
            // The half-pixel offset centres the one-pixel pen on pixel rows, and a radius of half
            // the 15-pixel height makes both ends semicircles.
            p.drawRoundedRect(QRectF(0.5, 0.5, 47, 15), 7.5, 7.5);
            break;
        }
        default: {  // large round lamp in a bezel
            lamp = blackImage(32, 32);
            QPainter p(&lamp);
            p.setRenderHint(QPainter::Antialiasing);
            // The diagonal gradient runs from light at the top left to dark at the bottom right,
            // which gives the bezel its bevel.
            QLinearGradient bezel(0, 0, 32, 32);
            bezel.setColorAt(0.0, QColor(220, 220, 220));
            bezel.setColorAt(1.0, QColor(70, 70, 70));
            p.setPen(Qt::NoPen);
            p.setBrush(bezel);
            p.drawEllipse(QRectF(0.5, 0.5, 31, 31));
            const QRectF r(5, 5, 22, 22);
            p.setBrush(glow(r));
            p.drawEllipse(r);
            break;
        }
    }
    return lamp;
}

// --- Start logo ---------------------------------------------------------------------------------

QImage drawStartLogo() {
    // The blue fill covers the black start, so the logo has no black background.
    QImage logo = blackImage(360, 120);
    logo.fill(QColor(12, 24, 56));
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Four tiles: the four windows a module composes.
    const QColor tiles[] = {QColor(230, 60, 50), QColor(60, 190, 80), QColor(50, 120, 230), QColor(240, 190, 40)};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(tiles[i]);
        // i % 2 picks the column and i / 2 the row; a step of 38 with 34-pixel tiles leaves
        // 4-pixel gaps, so for example tile 3 lies at (58, 62).
        p.drawRoundedRect(QRectF(20 + (i % 2) * 38, 24 + (i / 2) * 38, 34, 34), 4, 4);
    }
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(48);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(110, 14, 240, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QX"));
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(30);
    p.setFont(name);
    p.setPen(QColor(190, 210, 255));
    p.drawText(QRect(110, 64, 240, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tessaly"));
    p.setPen(QPen(QColor(240, 190, 40), 3));
    p.drawLine(190, 44, 340, 44);
    return logo;
}

// --- Analog clock faces -------------------------------------------------------------------------

constexpr int kClockSize = 200;

// Angles run clockwise from twelve o'clock, and y grows downward, hence the minus sign; for
// example, 90 degrees at radius 10 lands 10 pixels to the right of the centre.
QPointF polar(QPointF centre, qreal radius, qreal degreesFromTwelve) {
    const qreal a = qDegreesToRadians(degreesFromTwelve);
    return {centre.x() + radius * std::sin(a), centre.y() - radius * std::cos(a)};
}

QImage drawClock(int type) {
    QImage face = blackImage(kClockSize, kClockSize);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c(kClockSize / 2.0, kClockSize / 2.0);
    // R is 98, which leaves a 2-pixel margin inside the 200-pixel image.
    const qreal R = kClockSize / 2.0 - 2;
    if (type == 1) {  // white dial, black rim, Arabic numerals
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(c, R, R);
        p.setBrush(QColor(250, 250, 245));
        p.drawEllipse(c, R - 7, R - 7);
        // There are 60 ticks, 6 degrees apart; every fifth is an hour tick, 4 wide and reaching R
        // − 24, while the others are 1.5 wide and reach R − 16.
        for (int m = 0; m < 60; ++m) {
            const bool hour = m % 5 == 0;
            p.setPen(QPen(QColor(20, 20, 20), hour ? 4 : 1.5, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(polar(c, R - 10, m * 6), polar(c, R - (hour ? 24 : 16), m * 6));
        }
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        for (int h = 1; h <= 12; ++h) {
            // Each numeral is centred in a 30×24 box at 58 pixels from the centre, with h × 30
            // degrees putting 12 at the top.
            const QPointF at = polar(c, R - 40, h * 30);
            p.drawText(QRectF(at.x() - 15, at.y() - 12, 30, 24), Qt::AlignCenter, QString::number(h));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(c, 5, 5);
    } else if (type == 2) {  // dark dial, bar markers, orange quarters
        p.setPen(QPen(QColor(150, 150, 150), 3));
        p.setBrush(QColor(28, 28, 32));
        p.drawEllipse(c, R - 2, R - 2);
        // There are twelve bars; hours 0, 3, 6 and 9 are the orange quarter bars, wider and longer
        // than the rest.
        for (int h = 0; h < 12; ++h) {
            const bool quarter = h % 3 == 0;
            p.setPen(QPen(quarter ? QColor(255, 140, 0) : QColor(235, 235, 235), quarter ? 8 : 5, Qt::SolidLine,
                          Qt::FlatCap));
            p.drawLine(polar(c, R - 10, h * 30), polar(c, R - (quarter ? 36 : 28), h * 30));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 140, 0));
        p.drawEllipse(c, 6, 6);
    } else {  // studio clock: a ring of sixty seconds dots, quarter numerals
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(8, 16, 48));
        p.drawEllipse(c, R, R);
        // Sixty dots lie on a circle 9 pixels inside the face's edge, and every fifth one is
        // larger and brighter.
        for (int s = 0; s < 60; ++s) {
            const bool five = s % 5 == 0;
            p.setBrush(five ? QColor(255, 60, 40) : QColor(200, 30, 20));
            p.drawEllipse(polar(c, R - 9, s * 6), five ? 4.5 : 2.5, five ? 4.5 : 2.5);
        }
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(230, 230, 255));
        const char* numerals[] = {"XII", "III", "VI", "IX"};
        for (int q = 0; q < 4; ++q) {
            // q × 90 degrees puts XII, III, VI and IX at the top, right, bottom and left.
            const QPointF at = polar(c, R - 38, q * 90);
            p.drawText(QRectF(at.x() - 30, at.y() - 15, 60, 30), Qt::AlignCenter, QString::fromLatin1(numerals[q]));
        }
        p.setBrush(QColor(255, 60, 40));
        p.drawEllipse(c, 5, 5);
    }
    return face;
}

// --- Audio meter skins --------------------------------------------------------------------------

constexpr int kMeterHeight = 200;

// width is the full image width; a scale takes 5 of its columns.
struct MeterStyle {
    int width;
    bool segmented;
    QColor low, mid, high;
    bool scale;  // tick marks on the right edge
};

// A segmented meter uses three flat bands: low below 0.6, mid below 0.85 and high above; a smooth
// meter blends the colours instead.
QColor meterColour(const MeterStyle& s, qreal level) {  // level 0 (bottom) to 1 (top)
    if (s.segmented) return level < 0.6 ? s.low : (level < 0.85 ? s.mid : s.high);
    const auto mix = [](QColor a, QColor b, qreal t) {
        return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                                static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                                static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
    };
    // The smooth meter blends low into mid over 0 to 0.6 and mid into high over 0.6 to 1; for
    // example, level 0.8 gives (0.8 − 0.6) / 0.4 = 0.5, halfway between mid and high.
    return level < 0.6 ? mix(s.low, s.mid, level / 0.6) : mix(s.mid, s.high, (level - 0.6) / 0.4);
}

QImage drawMeter(const MeterStyle& s) {
    QImage meter = blackImage(s.width, kMeterHeight);
    QPainter p(&meter);
    // With a scale, the bar stops 5 columns short; for example, style 4 (width 20) gives bar
    // columns 0 to 14, a dark column 15, and ticks in columns 16 to 19.
    const int barWidth = s.scale ? s.width - 5 : s.width;
    constexpr int kSegment = 5;  // 4 lit rows and 1 dark
    for (int y = 0; y < kMeterHeight; ++y) {
        // The level is taken at the middle of the row: row 0 gives 0.9975, and row 199 gives
        // 0.0025.
        const qreal level = 1.0 - (y + 0.5) / kMeterHeight;
        // Rows are counted from the bottom, and every fifth row stays black; the rows 4, 9, 14 and
        // so on from the bottom are dark, which makes 40 segments of 4 lit rows in 200.
        if (s.segmented && (kMeterHeight - 1 - y) % kSegment == kSegment - 1) continue;
        p.setPen(meterColour(s, level));
        p.drawLine(0, y, barWidth - 1, y);
    }
    if (s.scale) {
        p.setPen(QColor(220, 220, 220));
        // A tick is drawn every 20 rows, 11 in all; the last one, at y 200, is moved to row 199 so
        // that it stays inside the image.
        for (int y = 0; y <= kMeterHeight; y += kMeterHeight / 10) {
            const int row = std::min(y, kMeterHeight - 1);
            p.drawLine(barWidth + 1, row, s.width - 1, row);
        }
    }
    return meter;
}

// The position in this list gives the meter file number, 1 to 6.
std::vector<MeterStyle> meterStyles() {
    const QColor green(30, 210, 60), yellow(250, 220, 30), red(240, 30, 30);
    return {
        {12, true, green, yellow, red, false},                                         // 1: LED bar
        {12, false, green, yellow, red, false},                                        // 2: smooth bar
        {12, true, QColor(60, 140, 255), QColor(240, 240, 240), red, false},           // 3: blue / white / red
        {20, true, green, yellow, red, true},                                          // 4: LED bar with scale
        {8, false, QColor(0, 200, 120), QColor(120, 230, 60), QColor(255, 60, 0), false},  // 5: narrow
        {12, true, QColor(255, 170, 0), QColor(255, 120, 0), red, false},              // 6: amber
    };
}

// Registers each DejaVu file that is found with Qt; if the DejaVu Sans family is still unknown
// afterwards, only a warning is given and drawing goes on.
void loadFonts() {
    for (const char* folder : kFontFolders) {
        for (const char* file : kFontFiles) {
            const fs::path path = fs::path(folder) / file;
            std::error_code ec;
            // The error_code form makes a folder that cannot be read count as a missing file
            // instead of throwing.
            if (fs::is_regular_file(path, ec)) QFontDatabase::addApplicationFont(QString::fromStdString(path.string()));
        }
    }
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")))
        std::fprintf(stderr, "tessaly-factory-theme: DejaVu fonts not found; drawing with the default font\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    // --help is recognised only as the sole argument; it prints to stdout and exits 0, while any
    // other number of arguments prints to stderr and exits 2.
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fprintf(argc == 2 ? stdout : stderr, "usage: tessaly-factory-theme OUTDIR\n");
        return argc == 2 ? 0 : kExitUsage;
    }
    // The platform must be set before the application object is created, because the platform is
    // chosen when it is constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Only the program name is passed to Qt, so OUTDIR is never read as a Qt option; qtArgc lives
    // as long as app, which keeps a reference to it.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // This comes after the application object is created, because Qt's font database needs it.
    loadFonts();

    const fs::path folder = argv[1];
    std::error_code ec;
    // create_directories also succeeds when the folder already exists, so ec is set only on a real
    // failure.
    fs::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "tessaly-factory-theme: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
        return kExitFailed;
    }
    Writer out(folder);

    // Border skin files are numbered from 1 in the order of borderStyles.
    const std::vector<BorderStyle> borders = borderStyles();
    for (std::size_t i = 0; i < borders.size(); ++i)
        out.write(numbered("border_skin_%d.osd", static_cast<int>(i) + 1).toStdString(),
                  skinFile(borderPictures(borders[i])));

    const std::vector<LabelStyle> labels = labelStyles();
    for (std::size_t i = 0; i < labels.size(); ++i)
        out.write(numbered("label_skin_%d.osd", static_cast<int>(i) + 1).toStdString(),
                  skinFile(labelPictures(labels[i])));

    // There are four fonts: Sans at 16, bold Sans at 22, Mono at 20 and bold Serif at 28 pixels,
    // written as Font_type_1 to Font_type_4.
    const FontStyle fonts[] = {{QStringLiteral("DejaVu Sans"), 16, false},
                               {QStringLiteral("DejaVu Sans"), 22, true},
                               {QStringLiteral("DejaVu Sans Mono"), 20, false},
                               {QStringLiteral("DejaVu Serif"), 28, true}};
    // The bound of 4 matches the four entries of fonts.
    for (int i = 0; i < 4; ++i)
        out.write(numbered("Font_type_%d.vtf", i + 1).toStdString(), tessaly::BuildVtfFont(renderGlyphs(fonts[i])));

    // Each lamp type writes a green file and then a red file, 8 files in all.
    for (int type = 1; type <= 4; ++type) {
        out.write(numbered("TallyG_%d.omp", type).toStdString(), pictureFile(drawLamp(type, false)));
        out.write(numbered("TallyR_%d.omp", type).toStdString(), pictureFile(drawLamp(type, true)));
    }

    out.write("start_logo.omp", pictureFile(drawStartLogo()));

    // Types 1 to 3 match the three faces drawClock draws.
    for (int type = 1; type <= 3; ++type)
        out.write(numbered("AnalogClock_skin_%d.omp", type).toStdString(), pictureFile(drawClock(type)));

    const std::vector<MeterStyle> meters = meterStyles();
    for (std::size_t i = 0; i < meters.size(); ++i)
        out.write(numbered("AudioMeter_Skin_%d.omp", static_cast<int>(i) + 1).toStdString(),
                  pictureFile(drawMeter(meters[i])));

    // When every write succeeds, 6 + 6 + 4 + 8 + 1 + 3 + 6 = 34 files are written; any failure
    // returns 1 instead, and the count is not printed.
    if (!out.ok()) return kExitFailed;
    std::printf("tessaly-factory-theme: %d files in %s\n", out.count(), folder.c_str());
    return 0;
}
