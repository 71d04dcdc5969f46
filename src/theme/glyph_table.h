#pragma once
// The glyph table: one bitmap record per character code 32 to 126 of the operator's PC font,
// from which a module composes ASCII label texts, plus whole-name bitmaps of up to 30 Unicode
// status-tag names. It lies at the start of the glyph table area of a unit's application
// memory; the PC font record (which font drew it) lies further into the same area.
//
// Layout (little-endian): a 16-byte header (type 6, the 24-bit length of the ASCII part, the
// font height at byte 6, 256 entries at byte 10, flag 1 at byte 12), then 256 u32 offsets from
// the start of the table, then the records from byte 1040. Entry c (32 to 255) points to the
// record of character c, every record on an even offset (a padding byte behind an odd-length
// one); 127 to 255 are empty records (width 0, height 0). The ASCII part ends behind the record
// of 255. Entry n (1 to 31) points to the name of status-tag code n, behind the ASCII part, each
// name record padded to a multiple of 4 bytes. Entry 0 and the entries of codes without a name
// are 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "common/ports.h"
#include "theme/theme_memory.h"

namespace tessaly {

namespace glyphtable {
inline constexpr Byte kTableType = 6;
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr std::size_t kSizeField = 1;    // u24: length of the ASCII part
inline constexpr std::size_t kHeightField = 6;  // u16: height of the first glyph
inline constexpr std::size_t kEntryCountField = 10;
inline constexpr std::size_t kFlagField = 12;
inline constexpr Byte kFlag = 1;
inline constexpr int kEntryCount = 256;
inline constexpr std::size_t kRecordsStart = kHeaderSize + 4 * kEntryCount;  // 1040
inline constexpr int kFirstAscii = 32;
inline constexpr int kLastAscii = 126;
inline constexpr int kFirstNameCode = 1;
inline constexpr int kLastNameCode = 31;
inline constexpr std::size_t kNamesExamined = 100;
inline constexpr std::size_t kNamesUsed = 30;
inline constexpr std::size_t kNameAlignment = 4;
// The most the name part may take (7 x 29 KiB).
inline constexpr std::size_t kNamePartLimit = 7 * 29 * 1024;  // 207872
// The table must end before the PC font record of the same area, or the two overwrite each
// other in the module.
inline constexpr std::size_t kTableLimit = kPcFontRecordOffset;
}  // namespace glyphtable

inline constexpr const char* kProcessAsciiFormat = "Process ASCII: %c";
inline constexpr const char* kProcessUnicodeNameFormat = "Process Unicode Name: %s";
inline constexpr std::string_view kUnicodeNameTooLargeText = "Error ! Unicode Name size > (7*29*1024) can't process";
// The font's glyphs alone (or with the names) would run into the PC font record.
inline constexpr std::string_view kGlyphTableTooLargeText = "Error ! Font glyph table too large can't process";

// A named status tag: its code (1 to 31) and its name in UTF-8.
struct GlyphTableName {
    int code = 0;
    std::string name;
};

enum class GlyphTableError {
    None,
    NamePartTooLarge,  // the names take more than 207872 bytes
    TableTooLarge,     // the table would reach the PC font record
    GlyphTooLarge,     // a character is wider or taller than a record can say
};

struct GlyphTable {
    GlyphTableError error = GlyphTableError::None;
    // The ASCII part (header and glyph records) and the name part behind it; both 0 when the
    // table was refused, and then nothing is to be uploaded.
    std::size_t asciiLength = 0;
    std::size_t nameLength = 0;
    int height = 0;           // the header's font height
    std::vector<Byte> bytes;  // asciiLength + nameLength bytes; empty when refused
};

// Renders the table with the font. Names: the first 100 are examined, those with a code from 1 to
// 31 taken in order, at most 30 of them (a later name of the same code takes its entry). A name
// that cannot be rendered (too large for a bitmap record) gets an empty record, so that its entry
// still points to a record. Progress texts go to `progress` when given, and the refusals are
// shown there as a message box without caption.
GlyphTable BuildGlyphTable(TextRenderer& renderer, const FontDescription& font, const std::vector<GlyphTableName>& names,
                           Operator* progress);

// ---- PC font record -----------------------------------------------------------------------------
namespace pcfont {
inline constexpr std::string_view kMarker = "PC_FONT:";  // followed by a 0 byte
inline constexpr std::size_t kRecordLength = 50;
inline constexpr std::size_t kNameOffset = 9;
inline constexpr std::size_t kNameField = 32;  // 0-terminated, so at most 31 bytes of name
inline constexpr std::size_t kCharsetOffset = 41;
inline constexpr std::size_t kStyleOffset = 42;
inline constexpr Byte kItalicBit = 64;
inline constexpr Byte kBoldBit = 128;
inline constexpr int kBoldWeight = 700;
// Half the height keeps the low six bits; a larger height is held at this, never spilling into
// the italic and bold bits.
inline constexpr int kMaxHalfHeight = 63;
}  // namespace pcfont

// The 50-byte record naming the font that drew the table: "PC_FONT:", 0, the face name in the
// OEM code page (cut to 31 bytes, 0-terminated in 32), the character set, and the style byte:
// half the height's magnitude (at most 63), OR 64 when italic, OR 128 when the weight is 700.
std::array<Byte, pcfont::kRecordLength> BuildPcFontRecord(const FontDescription& font, Byte charset);

// ---- Reading a table back -----------------------------------------------------------------------
struct GlyphSize {
    int width = 0;
    int height = 0;
};

struct GlyphTableNameRecord {
    int code = 0;
    std::size_t offset = 0;
    int width = 0;
    int height = 0;
};

struct ParsedGlyphTable {
    ReadStatus status = ReadStatus::Ok;
    std::string why;  // what was wrong, when status is not Ok
    std::size_t asciiLength = 0;
    int height = 0;
    std::array<GlyphSize, glyphtable::kEntryCount> glyphs{};  // by character code 32 to 255
    std::vector<GlyphTableNameRecord> names;                  // by code, 1 to 31, those present
};

// Checks a table from outside: the header, every entry and every record it points to, each
// record decoded within the bytes given (the glyphs within the ASCII part). Short: the bytes
// end before the header, the ASCII part or a record does; Malformed: anything else the builder
// never writes.
ParsedGlyphTable ParseGlyphTable(ConstBytes table);

}  // namespace tessaly
