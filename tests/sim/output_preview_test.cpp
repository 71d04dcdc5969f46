/*
 * Tests the PNG encoder, the output preview renderer and the preview files the virtual module
 * writes. The file's own reader walks each PNG chunk by chunk, checks every CRC, joins the IDAT
 * data, accepts only stored deflate blocks with a correct Adler-32, and returns the RGB picture or
 * the first problem found. The PreviewImage fixture writes a layout image byte by byte: output
 * size, full-screen slot, stacking numbers, window blocks and object records. Each preview case
 * then checks colours at chosen pixels, or that a colour stays inside a rectangle. Odd and random
 * images check only the picture size. An end-to-end case moves a window over the network and waits
 * for the redrawn file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "raw_client.h"
#include "sim/layout_items.h"
#include "sim/output_preview.h"
#include "sim/png_writer.h"
#include "sim/virtual_module.h"
#include "support/case_name.h"
#include "support/temp_dir.h"

namespace tessaly::sim {
namespace {

using preview::Rgb;
using tessaly::testing::CaseName;
using tessaly::testing::TempDir;

// --- A PNG reader of the test's own, for the files the module writes: it checks every chunk's
// CRC and the zlib stream's Adler-32 with its own bitwise sums, and inflates stored blocks
// only (what the encoder promises to write). Any other content is a failure.

std::uint32_t be32(const std::vector<Byte>& b, std::size_t at) {
    // PNG stores its lengths and CRCs big-endian, so the first byte is the most significant.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           b[at + 3];
}

std::uint32_t bitwiseCrc(const Byte* data, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= data[i];
        // Reflected CRC-32 with polynomial 0xEDB88320. The term 0u - (c & 1) is all ones when the
        // low bit is set and zero otherwise, so the polynomial is XORed in only for a set bit.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

std::uint32_t plainAdler(const std::vector<Byte>& data) {
    std::uint64_t a = 1;
    std::uint64_t b = 0;
    for (Byte x : data) {
        // Both sums are reduced modulo 65521 on every byte, the slow form against which the
        // encoder's adler32 is compared.
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return static_cast<std::uint32_t>((b << 16) | a);
}

// The decoded picture, or the first problem found.
struct Decoded {
    std::optional<RgbImage> picture;
    std::string problem;
};

Decoded decodePng(const std::vector<Byte>& png) {
    // Each check returns at once with a short reason, which the tests print beside a failed
    // assertion.
    auto fail = [](std::string why) { return Decoded{std::nullopt, std::move(why)}; };
    static const std::vector<Byte> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin()))
        return fail("signature");
    std::size_t at = 8;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Byte> z;
    bool sawHeader = false;
    bool sawEnd = false;
    while (at < png.size()) {
        // Each chunk is 12 bytes of length, type and CRC plus its data. Both subtractions keep
        // every bound check free of overflow on a huge length.
        if (png.size() - at < 12) return fail("chunk cut short");
        const std::uint32_t length = be32(png, at);
        if (png.size() - at - 12 < length) return fail("chunk longer than the file");
        const std::string type(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // The CRC covers the type and data, not the length. Chunks of any other type are checked
        // and skipped.
        if (bitwiseCrc(png.data() + at + 4, length + 4) != be32(png, at + 8 + length))
            return fail("CRC of " + type);
        const std::size_t data = at + 8;
        if (type == "IHDR") {
            if (length != 13) return fail("IHDR length");
            width = be32(png, data);
            height = be32(png, data + 4);
            // The five IHDR bytes must read bit depth 8, colour type 2 (RGB), and compression,
            // filter and interlace all 0.
            if (png[data + 8] != 8 || png[data + 9] != 2 || png[data + 10] != 0 || png[data + 11] != 0 ||
                png[data + 12] != 0)
                return fail("not 8-bit RGB without interlace");
            sawHeader = true;
        } else if (type == "IDAT") {
            z.insert(z.end(), png.begin() + static_cast<std::ptrdiff_t>(data),
                     png.begin() + static_cast<std::ptrdiff_t>(data + length));
        } else if (type == "IEND") {
            sawEnd = true;
            // IEND must be the last chunk. Advancing past it here lets the check below reject any
            // bytes that follow.
            at += 12 + length;
            break;
        }
        at += 12 + length;
    }
    if (!sawHeader || !sawEnd || at != png.size()) return fail("chunk order");
    // A zlib header starting 0x78, whose two bytes read as a big-endian number are a multiple of
    // 31, and with no preset dictionary. Six bytes are the least that can hold the header and the
    // Adler-32.
    if (z.size() < 6 || z[0] != 0x78 || ((z[0] << 8) | z[1]) % 31 != 0 || (z[1] & 0x20) != 0)
        return fail("zlib header");
    std::vector<Byte> raw;
    std::size_t p = 2;
    for (bool last = false; !last;) {
        if (z.size() - p < 5) return fail("stored block header");
        last = (z[p] & 1) != 0;
        // A stored block keeps only BFINAL in bit 0. Any other set bit, whether a compressed block
        // type or nonzero padding, is refused.
        if ((z[p] >> 1) != 0) return fail("not a stored block");
        const std::uint32_t len = z[p + 1] | (z[p + 2] << 8);
        const std::uint32_t nlen = z[p + 3] | (z[p + 4] << 8);
        // LEN and NLEN are little-endian and NLEN must be LEN's ones' complement, for example LEN
        // 0x0005 with NLEN 0xFFFA.
        if ((len ^ 0xFFFFu) != nlen) return fail("NLEN");
        p += 5;
        if (z.size() - p < len) return fail("stored block past the stream");
        raw.insert(raw.end(), z.begin() + static_cast<std::ptrdiff_t>(p),
                   z.begin() + static_cast<std::ptrdiff_t>(p + len));
        p += len;
    }
    // Exactly the four Adler-32 bytes must follow the final block.
    if (z.size() - p != 4) return fail("bytes after the last block");
    if (be32(z, p) != plainAdler(raw)) return fail("Adler-32");
    // Each row is one filter byte plus three bytes per pixel: a 7-pixel row takes 22 bytes.
    const std::size_t row = std::size_t{width} * 3 + 1;
    if (raw.size() != row * height) return fail("picture size");
    RgbImage picture(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y) {
        // Only filter type 0 is accepted, so the row bytes after it are copied unchanged into the
        // picture.
        if (raw[y * row] != 0) return fail("filter type");
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(y * row + 1), width * 3,
                    picture.pixels.begin() + static_cast<std::ptrdiff_t>(picture.at(0, static_cast<int>(y))));
    }
    return Decoded{std::move(picture), {}};
}

std::vector<Byte> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Rgb pixel(const RgbImage& p, int x, int y) {
    const std::size_t at = p.at(x, y);
    return {p.pixels[at], p.pixels[at + 1], p.pixels[at + 2]};
}

std::string show(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// --- The encoder ---------------------------------------------------------------------------

TEST(PngChecksums, KnownCheckValues) {
    const std::string nine = "123456789";
    const ConstBytes digits(reinterpret_cast<const Byte*>(nine.data()), nine.size());
    EXPECT_EQ(crc32(digits), 0xCBF43926u);
    // crc32 takes the CRC so far as its second argument. Running it over "1234" and then "56789"
    // must give the same value as one pass.
    EXPECT_EQ(crc32(digits.subspan(4), crc32(digits.first(4))), 0xCBF43926u) << "a CRC continues over pieces";
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(adler32(ConstBytes(reinterpret_cast<const Byte*>(wiki.data()), wiki.size())), 0x11E60398u);
    // Long runs of 0xFF reach the point where the sums must be reduced.
    const std::vector<Byte> ones(100000, 0xFF);
    EXPECT_EQ(adler32(ones), plainAdler(ones));
}

struct PngSize {
    const char* what;
    int width;
    int height;
};

class PngRoundTrip : public ::testing::TestWithParam<PngSize> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    RgbImage image(GetParam().width, GetParam().height);
    // A fixed seed keeps the random pixels the same on every run.
    std::mt19937 random(7);
    for (Byte& b : image.pixels) b = static_cast<Byte>(random());
    const Decoded d = decodePng(encodePng(image));
    // The decoder's problem text says which check the encoder's output failed.
    ASSERT_TRUE(d.picture) << d.problem;
    EXPECT_EQ(d.picture->width, image.width);
    EXPECT_EQ(d.picture->height, image.height);
    EXPECT_EQ(d.picture->pixels, image.pixels);
}

INSTANTIATE_TEST_SUITE_P(Table, PngRoundTrip,
                         ::testing::Values(PngSize{"one pixel", 1, 1}, PngSize{"odd sides", 7, 5},
                                           // 150 rows of 601 bytes: the stream needs two stored blocks.
                                           PngSize{"several stored blocks", 200, 150},
                                           // 65535 bytes exactly: one full block.
                                           PngSize{"one full block", 4369, 5}),
                         CaseName<::testing::TestParamInfo<PngSize>>);

TEST(PngRoundTrip, EmptyPictureHasNoFile) {
    // A picture with no width or no height encodes to no bytes at all.
    EXPECT_TRUE(encodePng(RgbImage(0, 10)).empty());
    EXPECT_TRUE(encodePng(RgbImage(10, 0)).empty());
}

// --- What the preview draws ------------------------------------------------------------------

constexpr std::uint16_t kW = 640;
constexpr std::uint16_t kH = 360;

// A layout image of a 640 × 360 output, no window full screen, windows and objects set by the test.
class PreviewImage : public ::testing::Test {
  protected:
    // Offsets 1352 and 1354 take the output width and height. Byte 1 set to 254 leaves every
    // window out of full screen. The four bytes from 1344 give slots 0 to 3 the stacking numbers 0
    // to 3.
    PreviewImage() : image(kLayoutImageSize, 0) {
        setLe16(image, 1352, kW);
        setLe16(image, 1354, kH);
        image[1] = 254;
        for (Byte s = 0; s < 4; ++s) image[1344 + s] = s;
    }
    // Window slots follow one another in blocks of 476 bytes starting at offset 5816.
    static std::size_t block(int slot) { return 5816 + 476 * static_cast<std::size_t>(slot); }
    void geometry(std::size_t at, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
        setLe16(image, at, x);
        setLe16(image, at + 2, y);
        setLe16(image, at + 4, w);
        setLe16(image, at + 6, h);
    }
    void window(int slot, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
        // A window's geometry lies 44 bytes into its block.
        geometry(block(slot) + 44, x, y, w, h);
    }
    // A shown object record with its geometry.
    void object(std::size_t record, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
        // A record with the high bit of its first 32-bit word set is drawn. Its geometry follows
        // 16 bytes in.
        setLe32(image, record, 0x80000000u);
        geometry(record + 16, x, y, w, h);
    }
    RgbImage render() const { return renderOutputPreview(image); }
    // Every pixel of `colour` lies inside the rectangle; returns how many there are.
    static std::size_t countInside(const RgbImage& p, Rgb colour, int x, int y, int w, int h, bool& outside) {
        std::size_t inside = 0;
        outside = false;
        for (int py = 0; py < p.height; ++py)
            for (int px = 0; px < p.width; ++px) {
                if (!(pixel(p, px, py) == colour)) continue;
                if (px >= x && px < x + w && py >= y && py < y + h)
                    ++inside;
                else
                    outside = true;
            }
        return inside;
    }
    std::vector<Byte> image;
};

TEST_F(PreviewImage, WindowIsAFramedRectangleOnTheBackground) {
    // The window covers x 100 to 299 and y 50 to 169. Each edge pixel is checked, and so is the
    // pixel just beyond it.
    window(0, 100, 50, 200, 120);
    const RgbImage p = render();
    ASSERT_EQ(p.width, kW);
    ASSERT_EQ(p.height, kH);
    // Its four edges, and the pixels just outside them.
    EXPECT_EQ(pixel(p, 100, 110), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 299, 110), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 200, 50), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 200, 169), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 99, 110), preview::kBackground);
    EXPECT_EQ(pixel(p, 300, 110), preview::kBackground);
    EXPECT_EQ(pixel(p, 200, 49), preview::kBackground);
    EXPECT_EQ(pixel(p, 200, 170), preview::kBackground);
    EXPECT_EQ(pixel(p, 110, 60), preview::kWindowFill);
    EXPECT_EQ(pixel(p, 0, 0), preview::kBackground);
    // Its input number, 1, drawn inside it.
    bool outside = false;
    EXPECT_GT(countInside(p, preview::kWindowNumber, 100, 50, 200, 120, outside), 0u);
    EXPECT_FALSE(outside);
}

TEST_F(PreviewImage, SwitchedOffOrUnusedWindowIsNotDrawn) {
    // Setting 0x1000 in the x word switches the window off. The tally lamp record at block offset
    // 52 goes with it. A zero width leaves slot 1 unused, so the whole picture must equal plain
    // background.
    window(0, 100 | 0x1000, 50, 200, 120);
    object(block(0) + 52, 110, 60, 20, 20);  // its tally lamp goes with it
    window(1, 300, 50, 0, 120);              // no width: a slot not in use
    const RgbImage p = render();
    const std::vector<Byte> blank = [&] {
        RgbImage b(kW, kH);
        for (std::size_t i = 0; i < b.pixels.size(); i += 3) {
            b.pixels[i] = preview::kBackground.r;
            b.pixels[i + 1] = preview::kBackground.g;
            b.pixels[i + 2] = preview::kBackground.b;
        }
        return b.pixels;
    }();
    EXPECT_EQ(p.pixels, blank);
}

TEST_F(PreviewImage, FullScreenWindowFillsTheOutputInFrontOfTheOthers) {
    window(0, 100, 50, 200, 120);
    window(2, 10, 10, 50, 50);
    // Byte 1 names the full-screen slot. Here slot 2 covers the whole output, border at both
    // corners, and hides window 0 although window 0 has the lower stacking number.
    image[1] = 2;  // slot 2 full screen, although its stacking number puts it behind slot 0
    const RgbImage p = render();
    EXPECT_EQ(pixel(p, 0, 0), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, kW - 1, kH - 1), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 20, 20), preview::kWindowFill);
    EXPECT_EQ(pixel(p, 100, 110), preview::kWindowFill) << "window 1 lies behind the full-screen window";
    // The full-screen window shows its number, 3, in the middle of the output.
    bool outside = false;
    // The full-screen window's number must appear, and appear only, in the middle half of the
    // output in each direction.
    EXPECT_GT(countInside(p, preview::kWindowNumber, kW / 4, kH / 4, kW / 2, kH / 2, outside), 0u);
    EXPECT_FALSE(outside);
}

struct StackCase {
    const char* what;
    Byte order0;
    Byte order1;
    bool firstInFront;
};

class PreviewStacking : public PreviewImage, public ::testing::WithParamInterface<StackCase> {};

TEST_P(PreviewStacking, FrontWindowCoversTheOther) {
    // The windows overlap between 150 and 299 on both axes. A lower stacking number puts a window
    // in front, and equal numbers leave the lower slot in front.
    window(0, 100, 100, 200, 200);
    window(1, 150, 150, 200, 200);
    image[1344] = GetParam().order0;
    image[1345] = GetParam().order1;
    const RgbImage p = render();
    // Window 1's left edge, inside window 0 away from its number: the edge shows only when
    // window 1 lies in front.
    EXPECT_EQ(pixel(p, 150, 280), GetParam().firstInFront ? preview::kWindowFill : preview::kWindowBorder);
    // Window 0's bottom edge inside window 1.
    EXPECT_EQ(pixel(p, 200, 298), GetParam().firstInFront ? preview::kWindowBorder : preview::kWindowFill);
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewStacking,
                         ::testing::Values(StackCase{"window 0 in front", 0, 1, true},
                                           StackCase{"window 1 in front", 1, 0, false},
                                           StackCase{"equal numbers, lower slot in front", 3, 3, true}),
                         CaseName<::testing::TestParamInfo<StackCase>>);

struct LabelCase {
    const char* what;
    std::size_t record;
    std::size_t size;
};

class PreviewLabels : public PreviewImage, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(PreviewLabels, TextIsDrawnInsideTheLabel) {
    const auto [what, record, size] = GetParam();
    // The label box runs from (50, 300) over 300 × 40, the last 40 rows of the 360-row output.
    object(record, 50, 300, 300, 40);
    // The text field starts 36 bytes into the record and fills the rest of it. The byte 0xE9 tests
    // a letter outside ASCII.
    setFixedText(image, record + 36, size - 36, "Cam 1 + \xE9");
    const RgbImage p = render();
    EXPECT_EQ(pixel(p, 50, 300), preview::kLabelBorder) << what;
    bool outside = false;
    // More than 20 pixels are required, so the text is actually drawn rather than a stray pixel.
    EXPECT_GT(countInside(p, preview::kLabelText, 50, 300, 300, 40, outside), 20u) << what;
    EXPECT_FALSE(outside) << what;

    // A hidden label is not drawn.
    setLe32(image, record, 0);
    EXPECT_EQ(countInside(render(), preview::kLabelText, 0, 0, kW, kH, outside), 0u) << what;
}

INSTANTIATE_TEST_SUITE_P(Table, PreviewLabels,
                         ::testing::Values(LabelCase{"first short label", 256, 56},
                                           LabelCase{"last short label", 256 + 7 * 56, 56},
                                           LabelCase{"first long label", 704, 72},
                                           LabelCase{"last long label", 704 + 7 * 72, 72}),
                         CaseName<::testing::TestParamInfo<LabelCase>>);

TEST_F(PreviewImage, LabelTextStopsAtTheRecordEnd) {
    // No NUL in the text field: the text ends with the record, not in the next record, whose
    // first byte would read as one more letter. Twenty-one letters would still fit the label.
    object(256, 0, 0, 600, 40);
    // Fills all 20 bytes of the first short label's text field, bytes 292 to 311.
    for (std::size_t i = 256 + 36; i < 256 + 56; ++i) image[i] = 'W';
    // The next record, at 312, is made shown, so its flag word really is the following bytes.
    object(256 + 56, 0, 100, 10, 10);
    const RgbImage plain = render();
    // Changing byte 312 to 'W' leaves the record shown, since its high bit sits in byte 315. Only
    // a run past the field could change the count.
    image[256 + 56] = 'W';
    const RgbImage runOn = render();
    bool outside = false;
    const std::size_t drawn = countInside(plain, preview::kLabelText, 0, 0, 600, 40, outside);
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(countInside(runOn, preview::kLabelText, 0, 0, 600, 40, outside), drawn);
    EXPECT_FALSE(outside);
}

struct ObjectCase {
    const char* what;
    std::size_t record;  // 0 with a window slot: a record of window 0's block, by offset
    std::size_t inBlock;
    Rgb colour;
};

class PreviewObjects : public PreviewImage, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(PreviewObjects, ShownObjectIsABoxOfItsColour) {
    const auto [what, record, inBlock, colour] = GetParam();
    // Window 0 covers the whole output, so objects in its block are drawn over its fill.
    window(0, 0, 0, 640, 360);
    // A nonzero record is an absolute offset in the image. Zero means inBlock counts from the
    // start of window 0's block.
    const std::size_t at = record != 0 ? record : block(0) + inBlock;
    object(at, 200, 100, 120, 40);
    const RgbImage p = render();
    // The pixel one inside the top-left corner must already carry the object's own colour.
    EXPECT_EQ(pixel(p, 201, 101), colour) << what;
    bool outside = false;
    EXPECT_GT(countInside(p, colour, 200, 100, 120, 40, outside), 0u) << what;
    EXPECT_FALSE(outside) << what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewObjects,
    ::testing::Values(ObjectCase{"tally lamp", 0, 52, preview::kTallyLamp},
                      ObjectCase{"fourth tally lamp", 0, 52 + 3 * 44, preview::kTallyLamp},
                      ObjectCase{"first status tag", 0, 228, preview::kStatusTag},
                      ObjectCase{"last status tag", 0, 228 + 4 * 36, preview::kStatusTag},
                      ObjectCase{"digital clock", 1280, 0, preview::kClockFill}),
    CaseName<::testing::TestParamInfo<ObjectCase>>);

TEST_F(PreviewImage, DigitalClockReadsTwelveOClock) {
    // The clock record at 1280 is given geometry but no text. The comparison below shows it draws
    // 12:00:00.
    object(1280, 100, 100, 400, 60);
    const RgbImage p = render();
    bool outside = false;
    EXPECT_GT(countInside(p, preview::kClockText, 100, 100, 400, 60, outside), 0u);
    EXPECT_FALSE(outside);
    // The same text as a label draws the same glyphs.
    std::vector<Byte> asLabel(kLayoutImageSize, 0);
    setLe16(asLabel, 1352, kW);
    setLe16(asLabel, 1354, kH);
    // The same flag and geometry, written by hand at the first short label record, 256, with
    // "12:00:00" as its text.
    setLe32(asLabel, 256, 0x80000000u);
    setLe16(asLabel, 256 + 16, 100);
    setLe16(asLabel, 256 + 18, 100);
    setLe16(asLabel, 256 + 20, 400);
    setLe16(asLabel, 256 + 22, 60);
    setFixedText(asLabel, 256 + 36, 20, "12:00:00");
    const RgbImage label = renderOutputPreview(asLabel);
    for (int y = 100; y < 160; ++y)
        for (int x = 100; x < 500; ++x)
            ASSERT_EQ(pixel(p, x, y) == preview::kClockText, pixel(label, x, y) == preview::kLabelText)
                << "at " << x << "," << y;
}

// --- Odd bytes: the preview is drawn from whatever a unit was sent ------------------------------

struct OddCase {
    const char* what;
    std::vector<Byte> image;
    int width;
    int height;
};

std::vector<Byte> filled(Byte b) {
    // Full-size images of one repeated byte. With 0x80 every record's flag word has its high bit
    // set, so every object is drawn.
    return std::vector<Byte>(kLayoutImageSize, b);
}
std::vector<Byte> sized(std::uint16_t w, std::uint16_t h, Byte fill = 0) {
    std::vector<Byte> image = filled(fill);
    setLe16(image, 1352, w);
    setLe16(image, 1354, h);
    return image;
}
std::vector<Byte> randomImage(unsigned seed, std::uint16_t w, std::uint16_t h) {
    std::vector<Byte> image(kLayoutImageSize);
    std::mt19937 random(seed);
    for (Byte& b : image) b = static_cast<Byte>(random());
    setLe16(image, 1352, w);
    setLe16(image, 1354, h);
    return image;
}

class PreviewOddBytes : public ::testing::TestWithParam<OddCase> {};

TEST_P(PreviewOddBytes, DrawsWithinThePicture) {
    // Random bytes and degenerate sizes must still give a picture exactly width × height × 3 bytes
    // long.
    const RgbImage p = renderOutputPreview(GetParam().image);
    EXPECT_EQ(p.width, GetParam().width);
    EXPECT_EQ(p.height, GetParam().height);
    EXPECT_EQ(p.pixels.size(), static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PreviewOddBytes,
    ::testing::Values(
        OddCase{"all zero: the fallback size", filled(0), preview::kFallbackWidth, preview::kFallbackHeight},
        OddCase{"zero width", sized(0, 480, 0x81), preview::kFallbackWidth, preview::kFallbackHeight},
        OddCase{"zero height", sized(720, 0, 0x81), preview::kFallbackWidth, preview::kFallbackHeight},
        OddCase{"all 0xFF: huge sizes are cut", filled(0xFF), preview::kMaxSide, preview::kMaxSide},
        OddCase{"one pixel output, every object shown", sized(1, 1, 0x80), 1, 1},
        OddCase{"short image", std::vector<Byte>(10, 0x80), preview::kFallbackWidth,
                preview::kFallbackHeight},
        OddCase{"random bytes", randomImage(1, 800, 600), 800, 600},
        OddCase{"random bytes, tiny output", randomImage(2, 3, 2), 3, 2},
        OddCase{"random bytes, wide output", randomImage(3, 4000, 16), 4000, 16}),
    CaseName<::testing::TestParamInfo<OddCase>>);

// --- Files -----------------------------------------------------------------------------------

TEST(PreviewFiles, NameTellsModuleAndUnitApart) {
    // The unit index counts from 0 while the name counts from 1, so unit 7 gives "unit-8".
    EXPECT_EQ(previewFileName("127.0.0.2", 0), "module-127.0.0.2-unit-1.png");
    EXPECT_EQ(previewFileName("127.0.0.50", 7), "module-127.0.0.50-unit-8.png");
}

TEST(PreviewFiles, WrittenWholeUnderItsNameOnly) {
    TempDir dir;
    RgbImage picture(4, 3);
    picture.pixels[5] = 200;
    // The file must be complete and the only entry in the directory afterwards.
    ASSERT_TRUE(writePreviewFile(dir.path(), "module-127.0.0.2-unit-1.png", picture));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"module-127.0.0.2-unit-1.png"}) << "no temporary file is left";
    const Decoded d = decodePng(readFile(dir.path() / "module-127.0.0.2-unit-1.png"));
    ASSERT_TRUE(d.picture) << d.problem;
    EXPECT_EQ(d.picture->pixels, picture.pixels);

    // A missing directory makes the write fail, and the directory is not created.
    EXPECT_FALSE(writePreviewFile(dir.path() / "missing", "x.png", picture));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

// --- End to end: the module redraws a unit's preview when the program moves a window -----------

TEST(PreviewModule, ItemListMovingAWindowRedrawsTheUnitsPreview) {
    TempDir dir;
    ModuleOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    // latestLayouts and previewDir make the module write one preview per unit as it starts.
    options.latestLayouts = true;
    options.previewDir = dir.path();
    VirtualModule module(options);
    module.start();

    // The unit's latest layout as it starts: window 0 at (16, 24), 448 × 252 (lower half for the
    // only unit, which ends the display: y = 540 + 24).
    const std::filesystem::path file = dir.path() / "module-127.0.0.2-unit-1.png";
    ASSERT_TRUE(std::filesystem::exists(file)) << "the module draws its output as it starts";
    const std::vector<Byte> before = readFile(file);
    const Decoded first = decodePng(before);
    ASSERT_TRUE(first.picture) << first.problem;
    // (16, 664) lies on window 0's left edge, 100 rows below its top at 564.
    EXPECT_EQ(pixel(*first.picture, 16, 564 + 100), preview::kWindowBorder);

    // Item 21 (window 0's geometry): to (1000, 100), 400 × 300.
    testing::ByteVec list{1, 0, 21, 0, 8, 0};
    for (int v : {1000, 100, 400, 300}) {
        list.push_back(static_cast<Byte>(v));
        list.push_back(static_cast<Byte>(v >> 8));
    }
    testing::RawClient client(module.address(), module.port());
    client.send(testing::requestFrame(0, kCmdItemList, 0, list));
    const testing::ByteVec reply = client.receive(kReplyFrameSize);
    ASSERT_EQ(reply.size(), kReplyFrameSize);
    ASSERT_EQ(reply[kReplyStatus], kStatusAccepted);
    // The module draws once it has answered and before it reads the next request: the answer to
    // a second request means the picture is on disk. Drawing a whole output can take long in an
    // instrumented build on a busy machine; the wait is a synchronisation, not a timing check.
    client.send(testing::requestFrame(0, kCmdStoreLatest));
    // The one-minute timeout only bounds the wait for the second answer. Reaching that answer is
    // what guarantees the file was rewritten.
    ASSERT_EQ(client.receive(kReplyFrameSize, std::chrono::minutes(1)).size(), kReplyFrameSize);

    const std::vector<Byte> after = readFile(file);
    EXPECT_NE(after, before);
    const Decoded moved = decodePng(after);
    ASSERT_TRUE(moved.picture) << moved.problem;
    const RgbImage& p = *moved.picture;
    // The moved window spans x 1000 to 1399 and y 100 to 399. The pixel at 999 must be background.
    EXPECT_EQ(pixel(p, 1000, 250), preview::kWindowBorder) << show(pixel(p, 1000, 250));
    EXPECT_EQ(pixel(p, 1399, 250), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 1200, 100), preview::kWindowBorder);
    EXPECT_EQ(pixel(p, 1010, 110), preview::kWindowFill);
    EXPECT_EQ(pixel(p, 999, 250), preview::kBackground);
    // The old left edge at (16, 664) must now be background, so the preview was redrawn from the
    // changed layout and not painted over the old one.
    EXPECT_EQ(pixel(p, 16, 564 + 100), preview::kBackground) << "the window left its old place";
    module.stop();
}

}  // namespace
}  // namespace tessaly::sim
