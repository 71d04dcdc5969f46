// Image files for the picture and bitmap codecs: what is written reads back pixel for pixel,
// transparency is drawn over black, and what cannot be read or written says so.

#include "gfx/image_io.h"

#include <gtest/gtest.h>
#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace tessaly {
namespace {

using testing::TempDir;

// The alpha byte is not kept: 0x1200FF00 reads back as 0xFF00FF00 and the fully transparent
// 0x00123456 as 0xFF123456, so only the colour bytes round-trip.
TEST(ImageIo, PngRoundTripKeepsEveryPixelAndDropsAlpha) {
    TempDir dir;
    const PixelImage image{
        3, 2, {0x00FF0000u, 0x1200FF00u, 0xFF0000FFu, 0x00123456u, 0xFFFFFFFFu, 0x00000000u}};
    const auto path = dir.path() / "round.png";
    ASSERT_TRUE(SavePng(image, path));
    const auto read = LoadImageFile(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->width, 3);
    EXPECT_EQ(read->height, 2);
    const std::vector<std::uint32_t> opaque{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                            0xFF123456u, 0xFFFFFFFFu, 0xFF000000u};
    EXPECT_EQ(read->pixels, opaque);
}

// Each channel is scaled by alpha over a black ground. Alpha 0 gives 0xFF000000, alpha 255 keeps
// 200, 100, 50 as C8, 64, 32, and alpha 128 gives about 100, 50 and 25, where a tolerance of 2
// absorbs rounding.
TEST(ImageIo, TransparentPixelsAreDrawnOverBlack) {
    TempDir dir;
    QImage source(3, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(200, 100, 50, 0));
    source.setPixel(1, 0, qRgba(200, 100, 50, 255));
    source.setPixel(2, 0, qRgba(200, 100, 50, 128));
    const auto path = dir.path() / "alpha.png";
    ASSERT_TRUE(source.save(QString::fromStdString(path.string()), "PNG"));

    const auto read = LoadImageFile(path);
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->pixels.size(), 3u);
    EXPECT_EQ(read->pixels[0], 0xFF000000u);
    EXPECT_EQ(read->pixels[1], 0xFFC86432u);
    const std::uint32_t half = read->pixels[2];
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 100, 2);
    EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 50, 2);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 25, 2);
}

TEST(ImageIo, WhatCannotBeReadOrWrittenSaysSo) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(LoadImageFile(dir.path() / "missing.png", &error).has_value());
    EXPECT_FALSE(error.empty());

    const auto garbage = dir.path() / "garbage.png";
    std::ofstream(garbage) << "not an image";
    // Cleared so the second check cannot pass on the message left by the missing file.
    error.clear();
    EXPECT_FALSE(LoadImageFile(garbage, &error).has_value());
    EXPECT_FALSE(error.empty());

    const auto out = dir.path() / "out.png";
    // An empty image, and one whose three pixels fall short of width times height (4), are both
    // refused without leaving a file behind.
    EXPECT_FALSE(SavePng(PixelImage{}, out));
    EXPECT_FALSE(SavePng(PixelImage{2, 2, {0, 0, 0}}, out));
    EXPECT_FALSE(std::filesystem::exists(out));
    // Writing into a folder that does not exist fails rather than creating it.
    EXPECT_FALSE(SavePng(PixelImage{1, 1, {0}}, dir.path() / "no-such-folder" / "out.png"));
}

}  // namespace
}  // namespace tessaly
