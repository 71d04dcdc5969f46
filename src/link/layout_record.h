#pragma once
// The 7812-byte layout record: the form in which a module's layout travels to and from the
// module's file store and lives in the local mirror (latest layout, presets, full-screen backup).
// A 92-byte header, then the 7720-byte module layout image (a 5816-byte module block and four
// 476-byte window blocks). All numbers little-endian.
//
// Only the part the file transfer needs lives here: the header fields, the checksum and the
// conversion of a record read from a module (possibly written by an older, shorter format) into
// the current form.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/record_sizes.h"

namespace tessaly {

namespace layout_record {
inline constexpr std::size_t kSize = kLayoutRecordSize;  // 7812
inline constexpr std::size_t kHeaderSize = 92;

// Header fields.
inline constexpr std::size_t kLength = 0;             // u16: the record's total length, 7812
inline constexpr std::size_t kFormatMark = 2;         // u16: 0xE17B
inline constexpr std::size_t kChecksum = 4;           // u32: see LayoutRecordChecksum
inline constexpr std::size_t kName = 8;               // the record's own file name, NUL-terminated
inline constexpr std::size_t kNameSize = 60;
inline constexpr std::size_t kSaveTime = 76;          // u32: seconds of the day (UTC)
inline constexpr std::size_t kSaveDate = 80;          // u32: year * 365 + month * 30 + day
inline constexpr std::size_t kModuleBlockLength = 88;  // u16: module block length written
inline constexpr std::size_t kWindowBlockLength = 90;  // u16: window block length written

// The layout image inside the record.
inline constexpr std::size_t kModuleBlock = kHeaderSize;                                // 92
inline constexpr std::size_t kModuleBlockSize = kLayoutHeaderBlockSize;                 // 5816
inline constexpr std::size_t kWindowBlocks = kModuleBlock + kModuleBlockSize;           // 5908
inline constexpr std::size_t kWindowBlockSize = tessaly::kWindowBlockSize;              // 476
inline constexpr std::size_t kWindowSlots = 4;

// The checksum covers everything from here to the end.
inline constexpr std::size_t kChecksumStart = 8;

inline constexpr std::uint16_t kFormatMarkValue = 0xE17B;

// Colour words of the layout (record offsets). A record in which any of the three tested words
// is zero gets the layout model's default colours in all three set words.
inline constexpr std::size_t kColourRed = 2792;     // tested and set
inline constexpr std::size_t kColourYellow = 2796;  // tested and set
inline constexpr std::size_t kColourGreen = 2800;   // set only
inline constexpr std::size_t kColourTail = 5668;    // tested only (first word of the module tail)
inline constexpr std::uint32_t kDefaultRed = 0x800000FF;
inline constexpr std::uint32_t kDefaultYellow = 0x8000FFFF;
inline constexpr std::uint32_t kDefaultGreen = 0x8000FF00;
}  // namespace layout_record

using LayoutRecord = std::array<Byte, layout_record::kSize>;

// The complement of the 32-bit sum of the little-endian words from offset 8 to the end of
// `record` (any length: a last partial word is completed with zero bytes, and a record of 8
// bytes or fewer sums to 0). Computed over the bytes given, not over the stated length.
std::uint32_t LayoutRecordChecksum(ConstBytes record);

// True when the checksum stored at offset 4 matches the bytes given. A record too short to hold
// the checksum field compares with its missing bytes as zeros.
bool LayoutRecordChecksumMatches(ConstBytes record);

// Stores the checksum of the record at offset 4.
void SealLayoutRecord(std::span<Byte, layout_record::kSize> record);

// The record a verified read starts from: a zero header followed by the module's current layout
// image (7720 bytes; a shorter image fills what it has, the rest stays zero).
LayoutRecord DefaultLayoutRecord(ConstBytes currentImage);

enum class RecordForm {
    Complete,  // both stated block lengths were at least the current sizes
    Widened,   // a block was shorter: its missing tail keeps the target's bytes
};

// Converts a record read from a module (`source`, exactly the bytes that were read) into the
// current 7812-byte form in `target`, which must already hold the default record
// (DefaultLayoutRecord). The source's header is taken over with the current length, format mark
// and block lengths; the module block and each window block are copied up to the current sizes,
// the window blocks found at the offsets the source's own stated lengths give (so longer blocks
// of a newer format are skipped, not misread); colour defaults are applied; the checksum is
// recomputed.
//
// Never reads past the end of `source`: a source shorter than its stated lengths contributes
// what it has, and the target keeps its default bytes for the rest (a missing block length
// counts as 0, so such a source is reported widened).
RecordForm ConvertLayoutRecord(ConstBytes source, std::span<Byte, layout_record::kSize> target);

// The block copy of ConvertLayoutRecord alone, for records read back from the local mirror: the
// source's header is taken over with the current length, format mark and block lengths, the
// module block and each window block are copied up to the current sizes from the offsets the
// source's stated lengths give. No colour defaults, no checksum. Never reads past `source`.
RecordForm CopyLayoutRecordBlocks(ConstBytes source, std::span<Byte, layout_record::kSize> target);

// The layout image of a whole local layout record ("LAST_LAYOUT.pt", a preset file): nothing
// when the file is missing, cannot be read, or is not exactly one record long with that length
// in its header.
std::optional<std::array<Byte, kModuleLayoutImageSize>> LoadLocalLayoutImage(const std::filesystem::path& file);

}  // namespace tessaly
