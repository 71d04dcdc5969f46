#pragma once
// Colour pictures of the modules (".omp"): 4-byte pixel units (red, green, blue, 0x80) in row
// order, compressed with the modules' run-length code, behind an 8-byte header.
//
// Picture record, little-endian:
//   0  u8   0
//   1  u24  data length: the record's length minus 8 (counts the zero padding)
//   4  u16  width in pixels
//   6  u16  height in pixels
//   8       compressed pixels, then zero bytes up to a multiple of 4
// Picture file (".omp"): u32 length L, then a picture record of L bytes. "LOGO.omp", which the
// logo conversion writes, holds the bare record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "theme/run_length.h"

namespace tessaly {

namespace picturerecord {
inline constexpr std::size_t kZero = 0;
inline constexpr std::size_t kDataLength = 1;  // 24 bits
inline constexpr std::size_t kWidth = 4;
inline constexpr std::size_t kHeight = 6;
inline constexpr std::size_t kData = 8;
inline constexpr std::size_t kHeaderSize = 8;
}  // namespace picturerecord

inline constexpr std::size_t kPixelUnitSize = 4;
inline constexpr Byte kPixelUnitFill = 0x80;  // fourth byte of every unit
// A picture record may not exceed 3 MiB (shown as 3072k).
inline constexpr std::size_t kPictureRecordLimit = 3145728;
// A picture record of this many bytes or fewer is not worth a download: refused.
inline constexpr std::size_t kPictureMinimumLength = 108;

// Pixels as the program receives them from an image: width x height 32-bit values 0xAARRGGBB
// (the alpha byte is ignored), row-major from the top-left corner.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A row-major 8-bit grey image as opaque grey pixels (width x height values expected).
PixelImage PixelsFromGrey(int width, int height, ConstBytes grey);

// The 4-byte units of an image: red, green, blue, 0x80 per pixel, row by row.
std::vector<Byte> PixelUnits(const PixelImage& image);

// Compresses `count` 4-byte units (pixels.size() must be at least 4 * count; otherwise nothing
// is written and 0 returned). Appends to *output when given; without it only measures. Returns
// the compressed length.
std::size_t CompressPicture(ConstBytes pixels, std::size_t count, std::vector<Byte>* output = nullptr);

// The measurement one pixel at a time, to drive a progress display.
struct PictureMeasure {
    rle::Encoder<kPixelUnitSize> encoder;
    rle::CountSink sink;
};
// Each call with position < count consumes pixel `position` and advances it, returning nothing;
// the call with position == count returns the compressed length (equal to CompressPicture's).
std::optional<std::size_t> MeasurePictureStep(ConstBytes pixels, std::size_t& position, std::size_t count,
                                              PictureMeasure& state);

struct PictureDecodeResult {
    ReadStatus status = ReadStatus::Ok;
    std::size_t consumed = 0;  // compressed bytes read
};
// Expands compressed pixels into 3 bytes per pixel (red, green, blue) for the canvas preview.
// `destination` must hold 3 * count bytes (else Malformed, nothing written). Short: the source
// ran out; Malformed: a group count of 0 or a group running past `count` pixels.
PictureDecodeResult DecodePicture(std::size_t count, ConstBytes source, Bytes destination);

// The record of width x height units (units.size() must be 4 * width * height, sizes within
// 16 bits): header, compressed pixels, zero padding. Empty when the sizes are out of range.
std::vector<Byte> BuildPictureRecord(int width, int height, ConstBytes units);
// The record's length for those units without building it: compressed length + 8, raised to a
// multiple of 4.
std::size_t PictureRecordLength(std::size_t compressedLength);

struct PictureRecordView {
    ReadStatus status = ReadStatus::Ok;
    int width = 0;
    int height = 0;
    ConstBytes data;  // the data-length bytes behind the header (compressed pixels and padding)
};
// Reads a record's header. Short: fewer bytes than the header or than its data length states.
// Malformed: a first byte other than 0.
PictureRecordView ParsePictureRecord(ConstBytes record);

struct PictureFileView {
    ReadStatus status = ReadStatus::Ok;
    ConstBytes record;            // the picture record the file holds
    bool lengthPrefixed = true;   // false for a bare record such as "LOGO.omp"
    std::uint32_t announced = 0;  // the u32 length of a prefixed file
};
// Finds the record in an ".omp" file: a u32 length and that many bytes (bytes behind them are
// ignored), or a bare record whose data length matches the file's size. Short: the length
// promises more than the file holds.
PictureFileView ParsePictureFile(ConstBytes file);

// u32 length + record: the form of the ".omp" files the operator picks.
std::vector<Byte> BuildPictureFile(ConstBytes record);

struct DecodedPicture {
    ReadStatus status = ReadStatus::Ok;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xFFRRGGBB, row-major; empty unless status is Ok
};
// Decodes a picture record from outside. A record whose sizes promise more pixels than its
// bytes could ever hold is Short before anything is allocated.
DecodedPicture DecodePictureRecord(ConstBytes record);

struct RgbPicture {
    ReadStatus status = ReadStatus::Ok;
    int width = 0;
    int height = 0;
    std::vector<Byte> rgb;  // 3 bytes per pixel; empty unless status is Ok
};
// The canvas's decoded colour copy of a picture record.
RgbPicture DecodePictureRecordRgb(ConstBytes record);

// What the encoder of whole ".omp" files can answer.
enum class PictureEncodeStatus { Ok, BadSize, TooLarge };
struct EncodedPicture {
    PictureEncodeStatus status = PictureEncodeStatus::Ok;
    std::vector<Byte> bytes;
    std::size_t recordLength = 0;  // also set for TooLarge
};
// Pixels to a picture record (bare) or an ".omp" file (prefixed); records above 3 MiB are
// refused (TooLarge, nothing built), as are sizes beyond 16 bits or a pixel count that does
// not match (BadSize).
EncodedPicture EncodePictureRecord(const PixelImage& image);
EncodedPicture EncodePictureFile(const PixelImage& image);
// ".omp" bytes (prefixed or bare) to pixels.
DecodedPicture DecodePictureFile(ConstBytes file);

}  // namespace tessaly
