#pragma once
// A PNG encoder for the output preview, small enough to check by eye: 8-bit RGB, no
// interlace, filter 0 on every row, and a zlib stream of stored (uncompressed) deflate blocks.
// The files are large (about 3 bytes a pixel) but exact, and need no library.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

// An RGB picture, rows top to bottom, 3 bytes a pixel (red, green, blue).
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Byte> pixels;

    RgbImage() = default;
    RgbImage(int w, int h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3) {}
    std::size_t at(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
               3;
    }
};

// CRC-32 (the PNG and zlib polynomial 0xEDB88320, reflected) of `bytes`, continued from `crc`
// (0 to start).
std::uint32_t crc32(ConstBytes bytes, std::uint32_t crc = 0);
// Adler-32 of `bytes`, continued from `adler` (1 to start).
std::uint32_t adler32(ConstBytes bytes, std::uint32_t adler = 1);

// The whole PNG file of `image`. An image with a zero side gives an empty vector (PNG has no
// empty pictures).
std::vector<Byte> encodePng(const RgbImage& image);

}  // namespace tessaly::sim
