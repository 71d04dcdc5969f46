/*
 * Draws a unit's layout image into an RGB picture and saves it as a PNG file. renderOutputPreview
 * pads the image to full size and paints the windows back to front through a Painter that clips
 * every fill to the picture. It then overlays meters, the tags and lamps of drawn windows, labels
 * and the clock and other objects. previewFileName and writePreviewFile name the result and put it
 * in place with a rename.
 */
#include "sim/output_preview.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "sim/bitmap_font.h"
#include "sim/layout_items.h"
#include "sim/layout_offsets.h"

namespace tessaly::sim {

namespace {

using namespace layout;


using preview::Rgb;


// Window blocks follow the header block back to back; slot 0 starts right at kHeaderBlockLength.
constexpr std::size_t windowBlock(int slot) {
    return kHeaderBlockLength + kWindowBlockSize * static_cast<std::size_t>(slot);
}

// A rectangle in output pixels; wide enough that no sum of 16-bit values overflows.
struct Rect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t w = 0;
    std::int64_t h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
};

// The overlap of two rectangles. When they do not meet, the width or height comes out 0, so a fill
// over the result paints nothing.
Rect intersect(const Rect& a, const Rect& b) {
    const std::int64_t x0 = std::max(a.x, b.x);
    const std::int64_t y0 = std::max(a.y, b.y);
    const std::int64_t x1 = std::min(a.x + a.w, b.x + b.w);
    const std::int64_t y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max<std::int64_t>(0, x1 - x0), std::max<std::int64_t>(0, y1 - y0)};
}

Rect geometryAt(ConstBytes image, std::size_t at) {
    return {le16(image, at), le16(image, at + 2), le16(image, at + 4), le16(image, at + 6)};
}

bool shown(ConstBytes image, std::size_t record) {
    return (le32(image, record) & kShown) != 0;
}

// Text of a record's text field up to its NUL, never past the record's end.
std::string recordText(ConstBytes image, std::size_t record, std::size_t recordSize) {
    return fixedText(image, record + kRecordText, recordSize - kRecordText);
}

// Paints into a picture it holds by reference, so the picture must outlive it. Every fill is
// clipped to the whole picture before any pixel is written.
class Painter {
  public:
    explicit Painter(RgbImage& picture) : picture_(picture), whole_{0, 0, picture.width, picture.height} {}

    const Rect& whole() const { return whole_; }

    void fill(const Rect& r, Rgb colour) {
        const Rect c = intersect(r, whole_);
        for (std::int64_t y = c.y; y < c.y + c.h; ++y)
            for (std::int64_t x = c.x; x < c.x + c.w; ++x) put(x, y, colour);
    }

    // A frame `thickness` pixels wide inside the rectangle's edge.
    void frame(const Rect& r, std::int64_t thickness, Rgb colour) {
        // The thickness is cut to the rectangle's width and height so a band never reaches past
        // the opposite edge. The four bands overlap at the corners.
        const std::int64_t t = std::min({thickness, r.w, r.h});
        if (t <= 0) return;
        fill({r.x, r.y, r.w, t}, colour);
        fill({r.x, r.y + r.h - t, r.w, t}, colour);
        fill({r.x, r.y, t, r.h}, colour);
        fill({r.x + r.w - t, r.y, t, r.h}, colour);
    }

    // A box with a frame, and a text centred in it as large as it fits (at most `maxScale`
    // font pixels to a glyph pixel). The text never leaves the box.
    void box(const Rect& r, Rgb fillColour, Rgb frameColour, std::int64_t frameWidth, std::string_view text,
             Rgb textColour, std::int64_t maxScale) {
        if (r.empty()) return;
        fill(r, fillColour);
        frame(r, frameWidth, frameColour);
        if (text.empty()) return;
        const auto chars = static_cast<std::int64_t>(text.size());
        // The room for text inside the frame, with one spare pixel on each side: a 100-pixel box
        // with a 3-pixel frame leaves 92.
        const std::int64_t inner = r.w - 2 * frameWidth - 2;
        std::int64_t scale = std::min(
            {maxScale, (r.h - 2 * frameWidth) / font::kLineHeight, inner / (chars * font::kAdvance)});
        // The scale is at least 1 even when the text does not fit; the text is then cut rather
        // than shrunk.
        scale = std::max<std::int64_t>(scale, 1);
        const std::int64_t textW = (chars * font::kAdvance - 1) * scale;
        const std::int64_t textH = font::kGlyphHeight * scale;
        // Centred; a text wider than its box starts at the box's left edge and is cut on the right.
        const std::int64_t x = textW <= inner ? r.x + (r.w - textW) / 2 : r.x + frameWidth + 1;
        const std::int64_t y = r.y + (r.h - textH) / 2;
        text_(x, y, scale, text, textColour, intersect(r, whole_));
    }

  private:
    void put(std::int64_t x, std::int64_t y, Rgb colour) {
        const std::size_t at = picture_.at(static_cast<int>(x), static_cast<int>(y));
        picture_.pixels[at] = colour.r;
        picture_.pixels[at + 1] = colour.g;
        picture_.pixels[at + 2] = colour.b;
    }

    void text_(std::int64_t x, std::int64_t y, std::int64_t scale, std::string_view text, Rgb colour,
               const Rect& clip) {
        for (char ch : text) {
            const auto c = static_cast<Byte>(ch);
            // A character with no glyph in the font is drawn as the box glyph. Each glyph column
            // is a bit mask, with bit n for row n.
            const font::Glyph g = font::glyph(c).value_or(font::boxGlyph());
            for (int col = 0; col < font::kGlyphWidth; ++col)
                for (int row = 0; row < font::kGlyphHeight; ++row)
                    if ((g[static_cast<std::size_t>(col)] >> row) & 1)
                        fill(intersect({x + col * scale, y + row * scale, scale, scale}, clip), colour);
            x += font::kAdvance * scale;
            // Stops once the pen passes the clip's right edge, since nothing further could show.
            if (x >= clip.x + clip.w) return;
        }
    }

    RgbImage& picture_;
    Rect whole_;
};

int outputSide(std::uint16_t value, int fallback) {
    if (value == 0) return fallback;
    return std::min<int>(value, preview::kMaxSide);
}

}  // namespace

RgbImage renderOutputPreview(ConstBytes layoutImage) {
    // A zeroed buffer of the full layout size: a short image reads as zeros past its end and a
    // longer one is cut, so every fixed offset below stays in bounds.
    std::vector<Byte> bytes(kLayoutImageSize, 0);
    std::copy_n(layoutImage.begin(), std::min(layoutImage.size(), bytes.size()), bytes.begin());
    const ConstBytes image(bytes);

    const std::uint16_t width = le16(image, kOutputWidth);
    const std::uint16_t height = le16(image, kOutputHeight);
    const bool noSize = width == 0 || height == 0;
    // Either side reading 0 sends both sides to the fallback: a width of 1280 with a height of 0
    // gives a 1920 by 1080 picture.
    RgbImage picture(noSize ? preview::kFallbackWidth : outputSide(width, preview::kFallbackWidth),
                     noSize ? preview::kFallbackHeight : outputSide(height, preview::kFallbackHeight));
    Painter p(picture);
    p.fill(p.whole(), preview::kBackground);

    // Windows, back to front: a higher stacking number lies further back; of two equal numbers
    // the lower slot lies in front. The full-screen window lies in front of every other.
    const Byte fullScreen = image[kFullScreenState];
    std::array<int, kWindowSlots> order{0, 1, 2, 3};
    // True puts a before b, that is, further back. Stacking {0, 0, 1, 2} with no full-screen slot
    // gives the order 3, 2, 1, 0. With the full-screen byte at 1, that slot moves last: 3, 2, 0,
    // 1. A byte outside 0 to 3 matches no slot.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const bool aFull = a == fullScreen;
        const bool bFull = b == fullScreen;
        if (aFull != bFull) return bFull;
        const Byte sa = image[kStacking + static_cast<std::size_t>(a)];
        const Byte sb = image[kStacking + static_cast<std::size_t>(b)];
        return sa != sb ? sa > sb : a > b;
    });
    std::array<bool, kWindowSlots> drawn{};
    for (int slot : order) {
        const std::size_t block = windowBlock(slot);
        Rect r = geometryAt(image, block + kWindowGeometry);
        // The full-screen window covers the whole output whatever its own geometry or switch bit
        // says.
        if (slot == fullScreen) {
            r = p.whole();
        } else if ((static_cast<std::uint16_t>(r.x) & kSwitchedOff) != 0 || r.empty()) {
            continue;
        }
        drawn[static_cast<std::size_t>(slot)] = true;
        const std::string number = std::to_string(slot + 1);
        // The input number a third of the window high.
        p.box(r, preview::kWindowFill, preview::kWindowBorder, preview::kWindowBorderWidth, number,
              preview::kWindowNumber, std::max<std::int64_t>(1, r.h / 3 / font::kGlyphHeight));
    }

    for (int bar = 0; bar < kMeterCount; ++bar) {
        const std::size_t entry = kMeterTable + kMeterEntrySize * static_cast<std::size_t>(bar);
        if (image[entry + kMeterInUse] == 0) continue;
        // The width is a single byte, so a meter bar is at most 255 pixels wide; x, y and height
        // are 16-bit.
        p.fill({le16(image, entry + kMeterX), le16(image, entry + kMeterY), image[entry + kMeterWidth],
                le16(image, entry + kMeterHeight)},
               preview::kMeterBar);
    }
    for (int slot = 0; slot < kWindowSlots; ++slot) {
        if (!drawn[static_cast<std::size_t>(slot)]) continue;
        const std::size_t block = windowBlock(slot);
        for (int tag = 0; tag < kStatusTagCount; ++tag) {
            const std::size_t record = block + kStatusTags + kStatusTagSize * static_cast<std::size_t>(tag);
            if (shown(image, record))
                p.box(geometryAt(image, record + kRecordGeometry), preview::kStatusTag,
                      preview::kObjectBorder, 1, {}, {}, 1);
        }
        for (int lamp = 0; lamp < kTallyLampCount; ++lamp) {
            const std::size_t record = block + kTallyLamps + kTallyLampSize * static_cast<std::size_t>(lamp);
            if (shown(image, record))
                p.box(geometryAt(image, record + kRecordGeometry), preview::kTallyLamp,
                      preview::kObjectBorder, 1, {}, {}, 1);
        }
    }

    // A label draws its record text at up to three quarters of the box height. The record size
    // bounds the text, so a text without a NUL stops at the record's end.
    auto label = [&](std::size_t record, std::size_t size) {
        if (!shown(image, record)) return;
        const Rect r = geometryAt(image, record + kRecordGeometry);
        p.box(r, preview::kLabelFill, preview::kLabelBorder, 1, recordText(image, record, size),
              preview::kLabelText, std::max<std::int64_t>(1, r.h * 3 / 4 / font::kGlyphHeight));
    };
    for (int i = 0; i < kLabelsPerKind; ++i)
        label(kShortLabels + kShortLabelSize * static_cast<std::size_t>(i), kShortLabelSize);
    for (int i = 0; i < kLabelsPerKind; ++i)
        label(kLongLabels + kLongLabelSize * static_cast<std::size_t>(i), kLongLabelSize);

    auto object = [&](std::size_t record, Rgb fillColour, std::string_view caption, Rgb textColour) {
        if (!shown(image, record)) return;
        const Rect r = geometryAt(image, record + kRecordGeometry);
        p.box(r, fillColour, preview::kObjectBorder, 1, caption, textColour,
              std::max<std::int64_t>(1, r.h * 3 / 4 / font::kGlyphHeight));
    };
    // The digital clock always reads kClockText12; the other three objects show only a fixed
    // caption.
    object(kDigitalClock, preview::kClockFill, preview::kClockText12, preview::kClockText);
    object(kAnalogClock, preview::kObjectFill, "CLOCK", preview::kObjectText);
    object(kTemperature, preview::kObjectFill, "TEMP", preview::kObjectText);
    object(kLogo, preview::kObjectFill, "LOGO", preview::kObjectText);
    return picture;
}

std::string previewFileName(const std::string& moduleAddress, int unitPosition) {
    return "module-" + moduleAddress + "-unit-" + std::to_string(unitPosition + 1) + ".png";
}

bool writePreviewFile(const std::filesystem::path& dir, const std::string& fileName,
                      const RgbImage& picture) {
    const std::vector<Byte> png = encodePng(picture);
    // An empty encoding means a picture with a zero side or a pixel buffer that is not width times
    // height times 3 bytes; nothing is written.
    if (png.empty()) return false;
    // Unique among the writers of this process and of other processes sharing the folder.
    static std::atomic<unsigned> serial{0};
    // A hidden name carrying the process id and a per-process counter, so concurrent writers of
    // the same preview never share a temporary file.
    const std::filesystem::path temporary =
        dir / ("." + fileName + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
    std::error_code ec;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // The rename replaces any older preview of that name in one step. On failure the temporary is
    // removed and the remove's own error is ignored.
    std::filesystem::rename(temporary, dir / fileName, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace tessaly::sim
