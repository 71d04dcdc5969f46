// The two run-length codecs beside a plain copy of the same bytes, in the same run: a 1024 x 768
// photographic-like colour picture (smooth gradients with noise, as a logo or clock skin) and a
// label-sized grey bitmap (anti-aliased text strokes on black). Counters are bytes of raw pixels
// per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "theme/bitmap_codec.h"
#include "theme/picture.h"

namespace {

using namespace tessaly;

// Builds a 32-bit pixel with top byte 0xFF from seed 11, so every run codes the same picture;
// channel c lands at bit 16 - 8c. For example, at x = 0, y = 0, c = 0, v = 128 + 90·sin 0·cos 0 +
// 0 = 128.
PixelImage PhotoPicture(int width, int height) {
    std::mt19937 rng(11);
    PixelImage img{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = 0xFF000000u;
            for (int c = 0; c < 3; ++c) {
                double v = 128 + 90 * std::sin(x * 0.01 + c) * std::cos(y * 0.008 - c) + 30.0 * y / height;
                // About one sample in eight gets noise: rng() & 7 is zero one time in eight, and
                // rng() % 7 - 3 spans -3 to +3.
                if ((rng() & 7) == 0) v += static_cast<int>(rng() % 7) - 3;
                // Clamps to 0..255 before the shift, so no channel spills into the next byte.
                const int q = v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
                p |= static_cast<std::uint32_t>(q) << (16 - 8 * c);
            }
            img.pixels[static_cast<std::size_t>(y) * width + x] = p;
        }
    }
    return img;
}

// Text-like: 9-pixel character cells with a few anti-aliased vertical and horizontal strokes.
std::vector<Byte> LabelBitmap(int width, int height) {
    // Seed 5 fixes the strokes across runs. The height must be at least 16 so that bottom - top
    // stays positive for the modulo at the bar row, since top reaches 9 and bottom is height - 6.
    std::mt19937 rng(5);
    std::vector<Byte> px(static_cast<std::size_t>(width) * height, 0);
    // One cell per 9 columns: a 480-wide label gets 54 cells, because 53 × 9 = 477 < 480.
    for (int cell = 0; cell * 9 < width; ++cell) {
        const int x0 = cell * 9 + 1 + static_cast<int>(rng() % 3);
        const int top = 4 + static_cast<int>(rng() % 6);
        const int bottom = height - 6;
        // Each stroke is two columns, full (255) and half (96), and x0 + 1 < width keeps the
        // second column inside the row.
        for (int y = top; y < bottom && x0 + 1 < width; ++y) {
            px[static_cast<std::size_t>(y) * width + x0] = 255;
            px[static_cast<std::size_t>(y) * width + x0 + 1] = 96;
        }
        // The horizontal bar falls on a row from top to bottom - 1 and is clipped at the right
        // edge.
        const int bar = top + static_cast<int>(rng() % static_cast<unsigned>(bottom - top));
        for (int x = x0; x < x0 + 6 && x < width; ++x) px[static_cast<std::size_t>(bar) * width + x] = 200;
    }
    return px;
}

// These statics are built on first use, which comes before each benchmark's timed loop, so
// building the pictures is never timed.
const PixelImage& Photo() {
    static const PixelImage img = PhotoPicture(1024, 768);
    return img;
}
const std::vector<Byte>& PhotoUnits() {
    static const std::vector<Byte> units = PixelUnits(Photo());
    return units;
}
constexpr int kLabelWidth = 480;
constexpr int kLabelHeight = 40;
const std::vector<Byte>& Label() {
    static const std::vector<Byte> px = LabelBitmap(kLabelWidth, kLabelHeight);
    return px;
}

void BM_PictureEncode(benchmark::State& state) {
    // units.size() / 4 is passed as the pixel count, so the units are read as four bytes each.
    const auto& units = PhotoUnits();
    std::vector<Byte> out;
    for (auto _ : state) {
        out.clear();
        // out is cleared but keeps its capacity, so later iterations time the coding rather than
        // growth. The ratio below comes from the last iteration's output.
        benchmark::DoNotOptimize(CompressPicture(units, units.size() / 4, &out));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
    state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(units.size());
}
BENCHMARK(BM_PictureEncode);

void BM_PictureMeasure(benchmark::State& state) {
    const auto& units = PhotoUnits();
    // The same call without an output vector.
    for (auto _ : state) benchmark::DoNotOptimize(CompressPicture(units, units.size() / 4));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}
BENCHMARK(BM_PictureMeasure);

void BM_PictureDecodeRgb(benchmark::State& state) {
    const auto& units = PhotoUnits();
    // The record is built and parsed once, outside the timed loop.
    const std::vector<Byte> record = BuildPictureRecord(1024, 768, units);
    const PictureRecordView view = ParsePictureRecord(record);
    // Three bytes per pixel: 1024 × 768 × 3 = 2,359,296 bytes. Throughput still counts the raw
    // units so it stays comparable with the plain copy.
    std::vector<Byte> rgb(units.size() / 4 * 3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodePicture(units.size() / 4, view.data, rgb).status);
        // ClobberMemory keeps the decoded bytes from being treated as unused.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}
BENCHMARK(BM_PictureDecodeRgb);

void BM_PictureMemcpy(benchmark::State& state) {
    const auto& units = PhotoUnits();
    std::vector<Byte> copy(units.size());
    for (auto _ : state) {
        // The plain copy of the same raw bytes is the ceiling the codec rates are read against.
        std::memcpy(copy.data(), units.data(), units.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units.size()));
}
BENCHMARK(BM_PictureMemcpy);

void BM_BitmapEncode(benchmark::State& state) {
    const auto& px = Label();
    std::vector<Byte> out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(CompressBitmap(kLabelWidth, kLabelHeight, px, &out));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
    state.counters["ratio"] = static_cast<double>(out.size()) / static_cast<double>(px.size());
}
BENCHMARK(BM_BitmapEncode);

void BM_BitmapDecode(benchmark::State& state) {
    const auto& px = Label();
    std::vector<Byte> compressed;
    // Compressed once, untimed; each iteration decodes the same bytes.
    CompressBitmap(kLabelWidth, kLabelHeight, px, &compressed);
    std::vector<Byte> out(px.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeBitmap(kLabelWidth, kLabelHeight, compressed, out).status);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(BM_BitmapDecode);

void BM_BitmapMemcpy(benchmark::State& state) {
    const auto& px = Label();
    std::vector<Byte> copy(px.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), px.data(), px.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * px.size()));
}
BENCHMARK(BM_BitmapMemcpy);

}  // namespace
