#include "sim/png_writer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessaly::sim {

namespace {

constexpr std::array<Byte, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr Byte kBitDepth = 8;
constexpr Byte kColourTypeRgb = 2;
// Stored deflate blocks hold at most 65535 bytes each.
constexpr std::size_t kStoredBlockMax = 65535;
// The largest n for which 255 n (n + 1) / 2 + (n + 1)(65520) stays below 2^32: Adler-32 can sum
// this many bytes before reducing.
constexpr std::size_t kAdlerRun = 5552;
constexpr std::uint32_t kAdlerModulus = 65521;

std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

void putBe32(std::vector<Byte>& out, std::uint32_t v) {
    out.push_back(static_cast<Byte>(v >> 24));
    out.push_back(static_cast<Byte>(v >> 16));
    out.push_back(static_cast<Byte>(v >> 8));
    out.push_back(static_cast<Byte>(v));
}

// Length, type, data, CRC over type and data.
void putChunk(std::vector<Byte>& out, std::string_view type, ConstBytes data) {
    putBe32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    putBe32(out, crc32(ConstBytes(out).subspan(typeAt)));
}

}  // namespace

std::uint32_t crc32(ConstBytes bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = makeCrcTable();
    std::uint32_t c = ~crc;
    for (Byte b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::uint32_t adler32(ConstBytes bytes, std::uint32_t adler) {
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kAdlerRun);
        for (std::size_t i = 0; i < n; ++i) {
            a += bytes[i];
            b += a;
        }
        a %= kAdlerModulus;
        b %= kAdlerModulus;
        bytes = bytes.subspan(n);
    }
    return (b << 16) | a;
}

std::vector<Byte> encodePng(const RgbImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    // The filtered picture: a filter-type byte (0, none) in front of every row.
    std::vector<Byte> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(image.at(0, y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }

    // zlib: CMF 0x78 (deflate, 32 KiB window), FLG 0x01 (no dictionary, fastest; 0x7801 is a
    // multiple of 31), stored blocks, Adler-32 of the raw bytes, big-endian.
    std::vector<Byte> z;
    const std::size_t blocks = (raw.size() + kStoredBlockMax - 1) / kStoredBlockMax;
    z.reserve(raw.size() + 5 * blocks + 6);
    z.push_back(0x78);
    z.push_back(0x01);
    for (std::size_t at = 0; at < raw.size(); at += kStoredBlockMax) {
        const std::size_t n = std::min(kStoredBlockMax, raw.size() - at);
        const bool last = at + n == raw.size();
        // Block header bits: BFINAL, then BTYPE 00; the rest of the byte pads to the boundary.
        z.push_back(last ? 1 : 0);
        const auto len = static_cast<std::uint16_t>(n);
        const auto nlen = static_cast<std::uint16_t>(~len);
        z.push_back(static_cast<Byte>(len));
        z.push_back(static_cast<Byte>(len >> 8));
        z.push_back(static_cast<Byte>(nlen));
        z.push_back(static_cast<Byte>(nlen >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    putBe32(z, adler32(raw));

    std::vector<Byte> png(kSignature.begin(), kSignature.end());
    std::vector<Byte> header;
    putBe32(header, static_cast<std::uint32_t>(image.width));
    putBe32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});  // compression, filter, interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", {});
    return png;
}

}  // namespace tessaly::sim
