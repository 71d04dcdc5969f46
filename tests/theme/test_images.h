/*
 * Builds test pictures that come out the same on every run: each generator seeds its own Mersenne
 * Twister, so one pattern, size and seed always give the same bytes. patternValue makes one
 * channel value at a time. greyImage asks for channel 0 only, while colourImage asks for red,
 * green and blue in turn and packs them as 0xFFRRGGBB. Random and Photo draw from the shared
 * generator, so changing the loop order or the channel order changes every such image.
 */
#pragma once
// Deterministic test images for the codecs: random, striped and photographic-like (smooth
// gradients with a little noise), as grey bytes or 32-bit pixels.

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "theme/picture.h"

namespace tessaly::testing {

enum class Pattern { Flat, Random, Striped, Photo };

inline std::uint8_t patternValue(Pattern p, int x, int y, int channel, std::mt19937& rng) {
    switch (p) {
        case Pattern::Flat:
            return 0x5A;
        case Pattern::Random:
            return static_cast<std::uint8_t>(rng() & 0xFF);
        case Pattern::Striped:
            // Cells 3 columns wide and 5 rows high alternate like a checkerboard. Odd cells are
            // 0xFF in every channel; even cells give 0, 40 and 80 for red, green and blue. At x=3,
            // y=0, 3/3 + 0/5 = 1 is odd, so the value is 0xFF.
            return ((x / 3 + y / 5) % 2) != 0 ? 0xFF : static_cast<std::uint8_t>(channel * 40);
        case Pattern::Photo: {
            const double v =
                128 + 90 * std::sin(x * 0.02 + channel) * std::cos(y * 0.015) + 20.0 * x / (x + 50.0);
            // Every Photo value takes two draws, even when the noise is not used, so the generator
            // always advances by the same amount. Only a draw whose low two bits are zero (about
            // one in four) adds the -2..2 noise, and the sum is then clamped to 0..255.
            const int noise = static_cast<int>(rng() % 5) - 2;
            const int q = static_cast<int>(v) + ((rng() & 3) == 0 ? noise : 0);
            return static_cast<std::uint8_t>(q < 0 ? 0 : (q > 255 ? 255 : q));
        }
    }
    return 0;
}

inline std::vector<std::uint8_t> greyImage(Pattern p, int width, int height, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px[static_cast<std::size_t>(y) * width + x] = patternValue(p, x, y, 0, rng);
    return px;
}

inline PixelImage colourImage(Pattern p, int width, int height, unsigned seed = 7) {
    std::mt19937 rng(seed);
    PixelImage img{width, height, {}};
    img.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t r = patternValue(p, x, y, 0, rng);
            const std::uint32_t g = patternValue(p, x, y, 1, rng);
            const std::uint32_t b = patternValue(p, x, y, 2, rng);
            img.pixels[static_cast<std::size_t>(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return img;
}

inline PixelImage flatImage(int width, int height, std::uint32_t argb) {
    return PixelImage{
        width, height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), argb)};
}

}  // namespace tessaly::testing
