#pragma once
// Font files (".vtf"): the glyph sets the modules draw their own texts with (clocks, readouts,
// ASCII labels). A font file has the form of the modules' text tables, little-endian:
//
//   0     u8          table type: 6
//   1     u24         length of the table: header, offsets and glyph records
//   4     u16         0
//   6     u16         font height in pixels: the height of the first glyph (code 32)
//   8     u16         0
//   10    u16         number of offset entries: 256
//   12    u8          1
//   13    3 bytes     0
//   16    u32 x 256   offset of the glyph record of code c (from the file's start) in entry c;
//                     entries 0 to 31 are 0
//   1040              glyph records, each a label bitmap record (u16 width, u16 height, grey
//                     pixels compressed column by column), on even offsets (one padding byte
//                     behind a record of odd length). A code without a glyph has an empty record
//                     (width 0, height 0).
//
// The character count the theme elements manager shows is the number of codes whose record
// holds a glyph (width and height above 0).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "theme/bitmap_codec.h"

namespace tessaly {

namespace vtffont {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kLength = 1;  // 24 bits
inline constexpr std::size_t kHeight = 6;
inline constexpr std::size_t kEntryCount = 10;
inline constexpr std::size_t kFlag = 12;
inline constexpr std::size_t kEntries = 16;
inline constexpr std::size_t kHeaderSize = 1040;
inline constexpr Byte kTypeValue = 6;
inline constexpr Byte kFlagValue = 1;
inline constexpr int kEntryCountValue = 256;
inline constexpr int kFirstCode = 32;
inline constexpr int kLastCode = 255;
// A table's length lives in 24 bits.
inline constexpr std::size_t kLengthLimit = 0xFFFFFF;
}  // namespace vtffont

// One glyph: a code (32 to 255) and its 8-bit grey image (0 background, 255 full ink).
struct VtfGlyph {
    int code = 0;
    int width = 0;
    int height = 0;
    std::vector<Byte> pixels;  // row-major, width * height bytes
};

// The font file of the glyphs; codes 32 to 255 without a glyph get empty records. Empty when a
// glyph's code is outside 32 to 255, appears twice, its pixels do not match its size, its size
// exceeds 16 bits or the table would outgrow its 24-bit length.
std::vector<Byte> BuildVtfFont(const std::vector<VtfGlyph>& glyphs);

struct VtfFontInfo {
    ReadStatus status = ReadStatus::Ok;
    int height = 0;
    int characters = 0;  // codes with a glyph
};

// Checks a font file from outside: the header, every offset inside the stated length, every
// record decoding to its full size. Bytes behind the stated length (the padding of an element
// file) are ignored. Short: the file ends before its stated length or a record; Malformed: a
// header field or offset that cannot be right, or a record that does not decode.
VtfFontInfo ParseVtfFont(ConstBytes file);

// The glyph of one code; Malformed for a code outside 32 to 255, else as ParseVtfFont judges the
// record. An empty record decodes to a 0 x 0 bitmap.
DecodedBitmap DecodeVtfGlyph(ConstBytes file, int code);

// All glyphs of a font laid out for a person to look at: codes 32 to 255 that have a glyph, in
// rows of `columns` cells, each cell as large as the largest glyph plus a 2-pixel gap (grey 0).
// Status as ParseVtfFont; an empty image for a font without glyphs.
DecodedBitmap VtfGlyphSheet(ConstBytes file, int columns = 16);

}  // namespace tessaly
