// The TextRenderer port drawn with QtGui: extents as the label bitmaps need them (advance width,
// cell height), the font description's height rules, and white-on-black grey pixels drawn from
// the top of the cell.

#include "gfx/qt_text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {
namespace {

FontDescription dejaVu(int height, int weight = 400) {
    FontDescription f;
    f.faceName = "DejaVu Sans";
    f.height = height;
    f.weight = weight;
    return f;
}

std::uint8_t at(const GreyImage& image, int x, int y) {
    return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                        static_cast<std::size_t>(x)];
}

// Rows [from, to) hold a pixel brighter than half.
bool inkInRows(const GreyImage& image, int from, int to) {
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width; ++x)
            if (at(image, x, y) > 127) return true;
    return false;
}

long long inkSum(const GreyImage& image) {
    long long sum = 0;
    for (std::uint8_t v : image.pixels) sum += v;
    return sum;
}

// The share of columns with ink in the fullest row.
double fullestRowCoverage(const GreyImage& image) {
    int best = 0;
    for (int y = 0; y < image.height; ++y) {
        int covered = 0;
        for (int x = 0; x < image.width; ++x) covered += at(image, x, y) > 127 ? 1 : 0;
        best = std::max(best, covered);
    }
    return image.width == 0 ? 0.0 : static_cast<double>(best) / image.width;
}

class QtTextRendererTest : public ::testing::Test {
  protected:
    QtTextRenderer renderer;
};

struct ExtentCase {
    std::string text;
    FontDescription font;
};

TEST_F(QtTextRendererTest, RenderedImageHasTheMeasuredExtent) {
    FontDescription italicUnderlined = dejaVu(-18);
    italicUnderlined.italic = true;
    italicUnderlined.underline = true;
    FontDescription otherFace = dejaVu(24, 700);
    otherFace.faceName = "DejaVu Serif";
    const std::vector<ExtentCase> cases{
        {"CAM 1", dejaVu(-12)},  {"Studio A - Program", dejaVu(20)}, {"W", dejaVu(-40, 700)},
        {"g", italicUnderlined}, {"Füße 12:00 €", otherFace},        {" ", dejaVu(16)},
    };
    for (const ExtentCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TextRenderer::Extent extent = renderer.measure(c.text, c.font);
        const GreyImage image = renderer.render(c.text, c.font);
        EXPECT_GT(extent.width, 0);
        EXPECT_EQ(image.width, extent.width);
        EXPECT_EQ(image.height, extent.height);
        EXPECT_EQ(image.pixels.size(),
                  static_cast<std::size_t>(extent.width) * static_cast<std::size_t>(extent.height));
    }
}

TEST_F(QtTextRendererTest, PositiveHeightIsTheCellNegativeTheCharacter) {
    for (const int height : {12, 16, 20, 27, 40, 64}) {
        SCOPED_TRACE(height);
        const int cell = renderer.measure("Ag", dejaVu(height)).height;
        // The largest font whose cell does not exceed the asked height: a pixel size step changes
        // the cell by at most two pixels at these sizes.
        EXPECT_LE(cell, height);
        EXPECT_GE(cell, height - 2);
        // A character height leaves room for the font's leading: its cell is taller.
        EXPECT_GT(renderer.measure("Ag", dejaVu(-height)).height, height);
    }
    EXPECT_EQ(renderer.measure("Ag", dejaVu(0)).height,
              renderer.measure("Ag", dejaVu(kDefaultCellHeight)).height);
}

TEST_F(QtTextRendererTest, EmptyTextHasNoWidthButTheCellHeight) {
    const FontDescription font = dejaVu(20);
    const TextRenderer::Extent extent = renderer.measure("", font);
    EXPECT_EQ(extent.width, 0);
    EXPECT_EQ(extent.height, renderer.measure("x", font).height);
    const GreyImage image = renderer.render("", font);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.pixels.empty());
}

TEST_F(QtTextRendererTest, WhiteTextOnBlackFromTheTopOfTheCell) {
    const FontDescription font = dejaVu(-40, 700);
    // A blank draws nothing: its whole extent is background.
    const GreyImage blank = renderer.render("   ", font);
    ASSERT_GT(blank.width, 0);
    EXPECT_EQ(inkSum(blank), 0);

    // Drawn from the top of the cell (the baseline an ascent below it), an accent reaches into the
    // top quarter and a descender below the baseline into the bottom sixth; neither is cut off.
    const GreyImage accented = renderer.render("É", font);
    const GreyImage descender = renderer.render("g", font);
    EXPECT_TRUE(inkInRows(accented, 0, accented.height / 4));
    EXPECT_FALSE(inkInRows(accented, accented.height * 5 / 6, accented.height));
    EXPECT_TRUE(inkInRows(descender, descender.height * 5 / 6, descender.height));
    EXPECT_FALSE(inkInRows(descender, 0, descender.height / 4));

    // Full ink inside the strokes, grey only where a pixel is partly covered.
    const GreyImage bar = renderer.render("I", font);
    EXPECT_EQ(*std::max_element(bar.pixels.begin(), bar.pixels.end()), 255);
}

TEST_F(QtTextRendererTest, StyleFieldsChangeTheDrawing) {
    const std::string text = "Program";
    const GreyImage plain = renderer.render(text, dejaVu(24));
    const GreyImage bold = renderer.render(text, dejaVu(24, 700));
    EXPECT_GT(inkSum(bold), inkSum(plain));
    EXPECT_GE(bold.width, plain.width);

    FontDescription underlined = dejaVu(24);
    underlined.underline = true;
    // The underline runs under the whole text; no row of the plain text is covered like that.
    EXPECT_GT(fullestRowCoverage(renderer.render(text, underlined)), 0.9);
    EXPECT_LT(fullestRowCoverage(plain), 0.9);

    FontDescription italic = dejaVu(24);
    italic.italic = true;
    EXPECT_NE(renderer.render(text, italic).pixels, plain.pixels);
}

TEST_F(QtTextRendererTest, LongerTextIsWider) {
    const FontDescription font = dejaVu(20);
    const int one = renderer.measure("W", font).width;
    const int two = renderer.measure("WW", font).width;
    EXPECT_GT(one, 0);
    EXPECT_GT(two, one);
    EXPECT_GT(renderer.measure("WWW", font).width, two);
}

TEST_F(QtTextRendererTest, AnyFaceNameAndTextStillDraw) {
    FontDescription unknown = dejaVu(20);
    unknown.faceName = "No Such Face On This Machine";
    EXPECT_GT(inkSum(renderer.render("CAM 1", unknown)), 0);
    FontDescription unnamed = dejaVu(20);
    unnamed.faceName.clear();
    EXPECT_GT(inkSum(renderer.render("CAM 1", unnamed)), 0);
    // Bytes that are not UTF-8 are drawn as replacement characters, never read past.
    const std::string broken =
        "A\xff\xfe"
        "B";
    const GreyImage image = renderer.render(broken, dejaVu(20));
    EXPECT_GT(image.width, renderer.measure("AB", dejaVu(20)).width);
}

TEST_F(QtTextRendererTest, ExtentBeyondTheTextSurfaceIsCut) {
    const std::string wide(200, 'W');
    const FontDescription font = dejaVu(-40);
    ASSERT_GT(renderer.measure(wide, font).width, kTextSurfaceWidth);
    const GreyImage image = renderer.render(wide, font);
    EXPECT_EQ(image.width, kTextSurfaceWidth);
    EXPECT_EQ(image.pixels.size(),
              static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));

    const GreyImage tall = renderer.render("W", dejaVu(-1500));
    EXPECT_EQ(tall.height, kTextSurfaceHeight);
    EXPECT_EQ(tall.pixels.size(),
              static_cast<std::size_t>(tall.width) * static_cast<std::size_t>(tall.height));
}

}  // namespace
}  // namespace tessaly
