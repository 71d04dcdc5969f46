#pragma once
// Label bitmaps: 8-bit grey images (0 background to 255 full ink) compressed column by column
// with the modules' run-length code, and the bitmap record that carries one of them.
//
// Bitmap record, little-endian: u16 width, u16 height, then the compressed pixels; its length is
// the compressed length plus 4.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"

namespace tessaly {

namespace bitmaprecord {
inline constexpr std::size_t kWidth = 0;
inline constexpr std::size_t kHeight = 2;
inline constexpr std::size_t kData = 4;
inline constexpr std::size_t kHeaderSize = 4;
}  // namespace bitmaprecord

// A rendered text's record is produced only below this length.
inline constexpr std::size_t kBitmapRecordLimit = 8192;
// One slot of a Unicode label area; a longer label record is refused.
inline constexpr std::size_t kUnicodeLabelSlotSize = 7168;

// Compresses a width x height row-major image (pixels.size() must be width * height; otherwise
// nothing is written and 0 is returned). Pixels are taken column by column: x from 0, and in
// each column y from 0. Appends to *output when it is given; without it only measures. Returns
// the compressed length.
std::size_t CompressBitmap(int width, int height, ConstBytes pixels, std::vector<Byte>* output = nullptr);

struct BitmapDecodeResult {
    ReadStatus status = ReadStatus::Ok;
    std::size_t consumed = 0;  // compressed bytes read
};

// Expands compressed pixels into a width x height row-major image. `pixels` must hold
// width * height bytes (else Malformed, nothing written). Short: the compressed bytes ran out
// before the image was full; Malformed: a group count of 0 or a group running past the image.
// Pixels not reached keep their value. Bytes behind the last needed group are not read.
BitmapDecodeResult DecodeBitmap(int width, int height, ConstBytes compressed, Bytes pixels);

struct DecodedBitmap {
    ReadStatus status = ReadStatus::Ok;
    int width = 0;
    int height = 0;
    std::vector<Byte> pixels;  // row-major; empty unless status is Ok
};

// The record of an image: width, height, compressed pixels. Width and height must fit 16 bits.
std::vector<Byte> BuildBitmapRecord(int width, int height, ConstBytes pixels);

// Decodes a bitmap record from outside. A record whose sizes promise more pixels than its bytes
// could ever hold is Short before anything is allocated.
DecodedBitmap DecodeBitmapRecord(ConstBytes record);

}  // namespace tessaly
