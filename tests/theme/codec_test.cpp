// The two run-length codecs: the worked cases, round trips over varied images, and decoders fed
// truncated or lying input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_images.h"
#include "theme/bitmap_codec.h"
#include "theme/picture.h"

namespace tessaly {
namespace {

using testing::Pattern;
using ByteVec = std::vector<Byte>;

// ---------------------------------------------------------------- bitmap (column order, bytes)

TEST(BitmapCodec, OneColour10x20IsTwoRuns) {
    // 200 equal bytes. A run header is 0x80 plus a count of at most 127, so the bytes give runs of
    // 127 and 73, each a header and one value byte.
    const ByteVec px(10 * 20, 0x33);
    ByteVec out;
    // Without an output vector the call only returns the compressed length.
    EXPECT_EQ(CompressBitmap(10, 20, px), 4u);  // measuring only
    EXPECT_EQ(CompressBitmap(10, 20, px, &out), 4u);
    EXPECT_EQ(out, (ByteVec{0x80 | 127, 0x33, 0x80 | 73, 0x33}));
}

// One column of pixels and the exact bytes the encoder must produce for it.
struct GroupCase {
    std::string name;
    ByteVec pixels;    // one column (width 1)
    ByteVec expected;  // compressed
};

class BitmapGroups : public ::testing::TestWithParam<GroupCase> {};

// Checks the exact bytes first, then decodes them back to the input to close the round trip.
TEST_P(BitmapGroups, EncodesAsTheModulesDo) {
    const GroupCase& c = GetParam();
    ByteVec out;
    // ASSERT stops the case before the byte comparison when the length is already wrong.
    ASSERT_EQ(CompressBitmap(1, static_cast<int>(c.pixels.size()), c.pixels, &out), c.expected.size());
    EXPECT_EQ(out, c.expected);
    ByteVec back(c.pixels.size());
    EXPECT_EQ(DecodeBitmap(1, static_cast<int>(back.size()), out, back).status, ReadStatus::Ok);
    EXPECT_EQ(back, c.pixels);
}

// n consecutive values from `from`, wrapping at 256; for n up to 256 no two neighbours are equal.
ByteVec distinct(int n, int from = 0) {
    ByteVec v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<Byte>((from + i) % 256));
    return v;
}
ByteVec concat(std::initializer_list<ByteVec> parts) {
    ByteVec v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// A literal header is a count of 1 to 127 followed by that many bytes. A run header is 0x80 plus a
// count, followed by one byte. {7, 7, 1, 2} becomes a run of two 7s (0x82 7) and a literal of two
// (0x02 1 2). A run of 128 becomes 0xFF 5 for 127 and 0x81 5 for the last one.
INSTANTIATE_TEST_SUITE_P(
    Cases, BitmapGroups,
    ::testing::Values(GroupCase{"TwoEqualThenDifferent", {7, 7, 1, 2}, {0x82, 7, 0x02, 1, 2}},
                      GroupCase{"SinglePixel", {9}, {0x01, 9}},
                      GroupCase{"LiteralStretchOf200",
                                // 200 different values (0..199): literal 127, literal 73
                                distinct(200), concat({{127}, distinct(127), {73}, distinct(73, 127)})},
                      GroupCase{"EqualPairEndsALiteral", {1, 2, 3, 3, 4}, {0x02, 1, 2, 0x82, 3, 0x01, 4}},
                      GroupCase{"LiteralOfOneGivesWayToARun", {1, 2, 2}, {0x01, 1, 0x82, 2}},
                      GroupCase{"RunOf127ThenDifferent", concat({ByteVec(127, 5), {6}}), {0xFF, 5, 0x01, 6}},
                      GroupCase{"RunOf128", ByteVec(128, 5), {0xFF, 5, 0x81, 5}},
                      GroupCase{"FullLiteralThenPair", concat({distinct(127), {200, 200}}),
                                concat({{127}, distinct(127), {0x82, 200}})}),
    [](const auto& p) { return p.param.name; });

// Pixels are taken column by column. Column 0 gives the run 0x83 1 and column 1 the literal 0x03 2
// 3 4.
TEST(BitmapCodec, ColumnOrder) {
    // 2 x 3, row-major: the columns are (1, 1, 1) and (2, 3, 4).
    const ByteVec px{1, 2, 1, 3, 1, 4};
    ByteVec out;
    CompressBitmap(2, 3, px, &out);
    EXPECT_EQ(out, (ByteVec{0x83, 1, 0x03, 2, 3, 4}));
}

// A record is the width and height as little-endian u16 followed by the compressed bytes. 0xFF and
// 0xC9 are 0x80 plus 127 and 73.
TEST(BitmapCodec, RecordCarriesSizes) {
    const ByteVec px(10 * 20, 0x33);
    const ByteVec record = BuildBitmapRecord(10, 20, px);
    EXPECT_EQ(record, (ByteVec{10, 0, 20, 0, 0xFF, 0x33, 0xC9, 0x33}));
    const DecodedBitmap back = DecodeBitmapRecord(record);
    ASSERT_EQ(back.status, ReadStatus::Ok);
    EXPECT_EQ(back.width, 10);
    EXPECT_EQ(back.height, 20);
    EXPECT_EQ(back.pixels, px);
}

// ---------------------------------------------------------------- picture (row order, 4-byte units)

TEST(PictureCodec, OneColour100x100Is79Groups) {
    // 10000 equal pixels: 78 groups of 127 plus one of 94. Each group is a header and one 4-byte
    // unit, so 79 × 5 = 395 bytes.
    const PixelImage img = testing::flatImage(100, 100, 0xFF102030);
    // The groups below show each pixel as four bytes: red, green, blue, then 0x80.
    const ByteVec units = PixelUnits(img);
    ByteVec out;
    ASSERT_EQ(CompressPicture(units, 10000, &out), 395u);
    for (int g = 0; g < 79; ++g) {
        const Byte expectedCount = g < 78 ? 127 : 94;
        ASSERT_EQ(out[static_cast<std::size_t>(g) * 5], 0x80 | expectedCount) << "group " << g;
        ASSERT_EQ(ByteVec(out.begin() + g * 5 + 1, out.begin() + g * 5 + 5),
                  (ByteVec{0x10, 0x20, 0x30, 0x80}));
    }

    // Eight header bytes: a zero byte, a 24-bit data length, then the width and height. The data
    // length is 396, the 395 compressed bytes rounded up to a multiple of four, so 8 + 396 = 404.
    const EncodedPicture record = EncodePictureRecord(img);
    ASSERT_EQ(record.status, PictureEncodeStatus::Ok);
    ASSERT_EQ(record.bytes.size(), 404u);
    EXPECT_EQ(record.bytes[0], 0);
    EXPECT_EQ(record.bytes[1] | (record.bytes[2] << 8) | (record.bytes[3] << 16), 396);
    EXPECT_EQ(le16(record.bytes, picturerecord::kWidth), 100);
    EXPECT_EQ(le16(record.bytes, picturerecord::kHeight), 100);
    EXPECT_EQ(record.bytes[403], 0);  // the padding byte behind 395 compressed bytes
}

TEST(PictureCodec, StartsWithARunWhenTheFirstTwoPixelsAreEqual) {
    // Equal first pixels open with the run 0x82 and one unit. The two different pixels follow as
    // literal 0x02 with two units.
    const PixelImage img{4, 1, {0xFF010203, 0xFF010203, 0xFF0A0B0C, 0xFF0D0E0F}};
    ByteVec out;
    CompressPicture(PixelUnits(img), 4, &out);
    EXPECT_EQ(out, (ByteVec{0x82, 1, 2, 3, 0x80, 0x02, 10, 11, 12, 0x80, 13, 14, 15, 0x80}));

    // Two different pixels start with a literal header instead of a run.
    const PixelImage differ{2, 1, {0xFF010203, 0xFF040506}};
    out.clear();
    CompressPicture(PixelUnits(differ), 2, &out);
    EXPECT_EQ(out[0], 0x02);  // literal
}

TEST(PictureCodec, RowOrderAndAlphaIgnored) {
    // Pixels go row by row. Each row's pixels share RGB but differ in alpha, so each row becomes
    // one run of two.
    const PixelImage img{2, 2, {0x00112233, 0x7F112233, 0xFF445566, 0x12445566}};
    ByteVec out;
    CompressPicture(PixelUnits(img), 4, &out);
    EXPECT_EQ(out, (ByteVec{0x82, 0x11, 0x22, 0x33, 0x80, 0x82, 0x44, 0x55, 0x66, 0x80}));
}

// The step measurer is called until it yields a length. It takes one call per pixel plus the call
// that returns the length, and that length must equal a full compression.
TEST(PictureCodec, StepwiseMeasureEqualsCompression) {
    for (Pattern p : {Pattern::Flat, Pattern::Random, Pattern::Striped, Pattern::Photo}) {
        for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{37, 23}, std::pair{130, 3}}) {
            const ByteVec units = PixelUnits(testing::colourImage(p, w, h));
            const std::size_t count = static_cast<std::size_t>(w * h);
            PictureMeasure state;
            std::size_t position = 0;
            std::optional<std::size_t> length;
            std::size_t calls = 0;
            while (!length) {
                length = MeasurePictureStep(units, position, count, state);
                ++calls;
            }
            EXPECT_EQ(calls, count + 1);
            EXPECT_EQ(*length, CompressPicture(units, count)) << w << "x" << h;
        }
    }
}

// The file form is the record behind a u32 prefix that holds the record's length. ParsePictureFile
// accepts both forms and reports which one it saw.
TEST(PictureCodec, PictureFileFormsBothRead) {
    const EncodedPicture record = EncodePictureRecord(testing::colourImage(Pattern::Striped, 33, 17));
    const EncodedPicture file = EncodePictureFile(testing::colourImage(Pattern::Striped, 33, 17));
    ASSERT_EQ(file.bytes.size(), record.bytes.size() + 4);
    EXPECT_EQ(le32(file.bytes, 0), record.bytes.size());

    const PictureFileView prefixed = ParsePictureFile(file.bytes);
    ASSERT_EQ(prefixed.status, ReadStatus::Ok);
    EXPECT_TRUE(prefixed.lengthPrefixed);
    EXPECT_TRUE(
        std::equal(prefixed.record.begin(), prefixed.record.end(), record.bytes.begin(), record.bytes.end()));

    const PictureFileView bare = ParsePictureFile(record.bytes);  // as "LOGO.omp" holds it
    ASSERT_EQ(bare.status, ReadStatus::Ok);
    EXPECT_FALSE(bare.lengthPrefixed);
    EXPECT_EQ(bare.record.size(), record.bytes.size());

    // Both forms decode to the same pixels.
    EXPECT_EQ(DecodePictureFile(file.bytes).pixels, DecodePictureFile(record.bytes).pixels);
}

TEST(PictureCodec, TooLargeRecordIsRefused) {
    // Random pixels do not compress: 1024 x 800 x 4 bytes is far above 3 MiB.
    const EncodedPicture e = EncodePictureRecord(testing::colourImage(Pattern::Random, 1024, 800));
    EXPECT_EQ(e.status, PictureEncodeStatus::TooLarge);
    EXPECT_GT(e.recordLength, kPictureRecordLimit);
    EXPECT_TRUE(e.bytes.empty());
    // A width of 70000 is refused. So is a 3 × 3 image with only 8 pixels.
    EXPECT_EQ(EncodePictureRecord(PixelImage{70000, 1, std::vector<std::uint32_t>(70000)}).status,
              PictureEncodeStatus::BadSize);
    EXPECT_EQ(EncodePictureRecord(PixelImage{3, 3, std::vector<std::uint32_t>(8)}).status,
              PictureEncodeStatus::BadSize);
}

// ---------------------------------------------------------------- round trips

struct RoundTrip {
    std::string name;
    Pattern pattern;
    int width;
    int height;
};

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecRoundTrip, BitmapDecodesToItsInput) {
    const RoundTrip& c = GetParam();
    const ByteVec px = testing::greyImage(c.pattern, c.width, c.height);
    const ByteVec record = BuildBitmapRecord(c.width, c.height, px);
    // The record is the 4 size bytes plus the compressed stream.
    EXPECT_EQ(record.size(), CompressBitmap(c.width, c.height, px) + 4);
    const DecodedBitmap back = DecodeBitmapRecord(record);
    ASSERT_EQ(back.status, ReadStatus::Ok);
    EXPECT_EQ(back.pixels, px);
}

TEST_P(CodecRoundTrip, PictureDecodesToItsInput) {
    const RoundTrip& c = GetParam();
    const PixelImage img = testing::colourImage(c.pattern, c.width, c.height);
    const EncodedPicture file = EncodePictureFile(img);
    ASSERT_EQ(file.status, PictureEncodeStatus::Ok);
    // Whole files stay a multiple of four bytes long.
    EXPECT_EQ(file.bytes.size() % 4, 0u);
    const DecodedPicture back = DecodePictureFile(file.bytes);
    ASSERT_EQ(back.status, ReadStatus::Ok);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, img.pixels);

    // The RGB decoder gives three bytes per pixel in red, green, blue order. Every 97th pixel is
    // checked.
    const RgbPicture rgb = DecodePictureRecordRgb(ParsePictureFile(file.bytes).record);
    ASSERT_EQ(rgb.status, ReadStatus::Ok);
    ASSERT_EQ(rgb.rgb.size(), img.pixels.size() * 3);
    for (std::size_t i = 0; i < img.pixels.size(); i += 97) {
        EXPECT_EQ(rgb.rgb[i * 3], (img.pixels[i] >> 16) & 0xFF);
        EXPECT_EQ(rgb.rgb[i * 3 + 1], (img.pixels[i] >> 8) & 0xFF);
        EXPECT_EQ(rgb.rgb[i * 3 + 2], img.pixels[i] & 0xFF);
    }
}

// Several dimensions exceed 127, the largest count a group holds, so long stretches must be split
// across groups.
INSTANTIATE_TEST_SUITE_P(Images, CodecRoundTrip,
                         ::testing::Values(RoundTrip{"Flat1x1", Pattern::Flat, 1, 1},
                                           RoundTrip{"Random3x5", Pattern::Random, 3, 5},
                                           RoundTrip{"Random129x131", Pattern::Random, 129, 131},
                                           RoundTrip{"Striped17x9", Pattern::Striped, 17, 9},
                                           RoundTrip{"Striped301x77", Pattern::Striped, 301, 77},
                                           RoundTrip{"Photo255x1", Pattern::Photo, 255, 1},
                                           RoundTrip{"Photo1x255", Pattern::Photo, 1, 255},
                                           RoundTrip{"Photo213x151", Pattern::Photo, 213, 151},
                                           RoundTrip{"Flat257x3", Pattern::Flat, 257, 3}),
                         [](const auto& p) { return p.param.name; });

// ---------------------------------------------------------------- truncated and lying input

TEST(CodecDecoders, EveryTruncationIsShortNeverOk) {
    // Every strict prefix of a valid stream must be Short, never Ok, and never claim more bytes
    // than it was given.
    const ByteVec px = testing::greyImage(Pattern::Striped, 23, 19);
    ByteVec compressed;
    CompressBitmap(23, 19, px, &compressed);
    ByteVec out(px.size());
    for (std::size_t n = 0; n < compressed.size(); ++n) {
        const auto r =
            DecodeBitmap(23, 19, ByteVec(compressed.begin(), compressed.begin() + static_cast<long>(n)), out);
        ASSERT_EQ(r.status, ReadStatus::Short) << "prefix " << n;
        ASSERT_LE(r.consumed, n);
    }

    const ByteVec file = EncodePictureFile(testing::colourImage(Pattern::Photo, 31, 7)).bytes;
    // Every prefix of a valid picture file must fail and leave no pixels.
    for (std::size_t n = 0; n < file.size(); ++n) {
        const DecodedPicture d =
            DecodePictureFile(ByteVec(file.begin(), file.begin() + static_cast<long>(n)));
        ASSERT_NE(d.status, ReadStatus::Ok) << "prefix " << n;
        ASSERT_TRUE(d.pixels.empty());
    }
}

// A compressed stream for a 1 × 4 image and the status its decoding must report.
struct LyingCase {
    std::string name;
    ByteVec compressed;
    ReadStatus expected;
};

class LyingBitmap : public ::testing::TestWithParam<LyingCase> {};

TEST_P(LyingBitmap, IsToldApart) {
    // A 1 x 4 image.
    ByteVec out(4, 0xEE);
    // The output is prefilled with 0xEE, and only the returned status is compared.
    EXPECT_EQ(DecodeBitmap(1, 4, GetParam().compressed, out).status, GetParam().expected);
}

// A count of zero, in either header, is Malformed. So is a run of 5, or literals of 3 plus 2, into
// 4 pixels. Bytes that stop mid-group are Short. Bytes after the fourth pixel are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LyingBitmap,
    ::testing::Values(LyingCase{"ZeroCountLiteral", {0x00, 0x84, 1}, ReadStatus::Malformed},
                      LyingCase{"ZeroCountRun", {0x80, 1}, ReadStatus::Malformed},
                      LyingCase{"RunPastTheImage", {0x85, 1}, ReadStatus::Malformed},
                      LyingCase{"LiteralPastTheImage", {0x03, 1, 2, 3, 0x02, 4, 5}, ReadStatus::Malformed},
                      LyingCase{"LiteralCutShort", {0x04, 1, 2}, ReadStatus::Short},
                      LyingCase{"RunWithoutItsByte", {0x84}, ReadStatus::Short},
                      LyingCase{"Exact", {0x84, 1}, ReadStatus::Ok},
                      LyingCase{"TrailingBytesIgnored", {0x84, 1, 0xFF, 0xFF}, ReadStatus::Ok}),
    [](const auto& p) { return p.param.name; });

TEST(CodecDecoders, HugeAnnouncedSizesAllocateNothing) {
    // 65535 x 65535 pixels announced by a few bytes: told short before any allocation.
    const DecodedBitmap b = DecodeBitmapRecord(ByteVec{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x00});
    EXPECT_EQ(b.status, ReadStatus::Short);
    EXPECT_TRUE(b.pixels.empty());

    // Data length 8, a 65535 × 65535 size, and one run of 127 units of (1, 2, 3): far fewer pixels
    // than announced, so Short with no pixels.
    ByteVec record{0, 8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 0x80, 0, 0, 0};
    const DecodedPicture p = DecodePictureRecord(record);
    EXPECT_EQ(p.status, ReadStatus::Short);
    EXPECT_TRUE(p.pixels.empty());
}

TEST(CodecDecoders, PictureRecordHeaderLies) {
    // The data length promises more than the record holds.
    const ByteVec longer{0, 0x10, 0, 0, 1, 0, 1, 0, 0x81, 1, 2, 3, 0x80, 0, 0, 0};
    // A data length of 16 with only 8 data bytes behind the header.
    EXPECT_EQ(ParsePictureRecord(longer).status, ReadStatus::Short);
    // A first byte other than 0 is no picture record.
    const ByteVec flagged{7, 8, 0, 0, 1, 0, 1, 0, 0x81, 1, 2, 3, 0x80, 0, 0, 0};
    EXPECT_EQ(ParsePictureRecord(flagged).status, ReadStatus::Malformed);
    // A prefixed file whose length runs past its end.
    const ByteVec file{0x40, 0, 0, 0, 0, 8, 0, 0, 1, 0, 1, 0};
    // The prefix announces 64 bytes, but only 8 follow. Two bytes do not even hold a prefix.
    EXPECT_EQ(ParsePictureFile(file).status, ReadStatus::Short);
    EXPECT_EQ(ParsePictureFile(ByteVec{1, 2}).status, ReadStatus::Short);
    // The canvas decoder never writes past a destination that is too small.
    ByteVec small(5, 0xAA);
    // A run of two pixels cannot fit in five bytes. The decoder refuses it and leaves the
    // destination untouched.
    EXPECT_EQ(DecodePicture(2, ByteVec{0x82, 1, 2, 3, 0x80}, small).status, ReadStatus::Malformed);
    EXPECT_EQ(small, ByteVec(5, 0xAA));
}

}  // namespace
}  // namespace tessaly
