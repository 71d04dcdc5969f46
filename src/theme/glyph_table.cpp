/*
 * Builds a font's glyph table and the PC font record for a unit, and checks a glyph table read
 * back from outside. BuildGlyphTable writes a zeroed header, appends one rendered record per
 * character 32 to 126 and empty records for 127 to 255, fills in the ASCII length and height, then
 * appends the chosen names' bitmaps. The size limits are checked as the table grows, and any
 * overflow returns a refusal that holds only the error. ParseGlyphTable walks the same layout: the
 * header, then every entry and the record it points to. It stops at the first problem, with a
 * reason text.
 */
#include "theme/glyph_table.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "common/code_pages.h"
#include "common/text_format.h"
#include "theme/bitmap_codec.h"
#include "theme/unicode_labels.h"

namespace tessaly {

namespace gt = glyphtable;

namespace {

// A glyph wider or taller than this is refused with GlyphTooLarge before its record is built.
constexpr int kMaxRecordSide = 65535;

// Entry e sits behind the 16-byte header at 4 bytes each, so entry 32 is written at byte 16 + 128
// = 144.
void setEntry(std::vector<Byte>& table, int entry, std::size_t offset) {
    setLe32(table, gt::kHeaderSize + 4 * static_cast<std::size_t>(entry), static_cast<std::uint32_t>(offset));
}

// All 1040 bytes start at 0, so entry 0, the name entries without a name and the reserved bytes
// stay 0; the size and height fields are filled in once the ASCII part is known.
std::vector<Byte> header() {
    std::vector<Byte> h(gt::kRecordsStart, 0);
    h[0] = gt::kTableType;
    setLe16(h, gt::kEntryCountField, static_cast<std::uint16_t>(gt::kEntryCount));
    h[gt::kFlagField] = gt::kFlag;
    return h;
}

// The result carries only the error, so its lengths are 0 and its bytes empty; the warning goes
// out only when a progress operator is given.
GlyphTable refused(GlyphTableError error, std::string_view text, Operator* progress) {
    if (progress != nullptr) progress->message(text, "", MessageIcon::Warning);
    GlyphTable t;
    t.error = error;
    return t;
}

// Records start at 1040, an even offset, so one padding byte behind an odd-length record keeps the
// next one even.
void padToEven(std::vector<Byte>& table) {
    if (table.size() % 2 != 0) table.push_back(0);
}

// A zeroed record header, used for codes 127 to 255 and for names that cannot be rendered.
const std::vector<Byte> kEmptyRecord(bitmaprecord::kHeaderSize, 0);

}  // namespace

GlyphTable BuildGlyphTable(TextRenderer& renderer, const FontDescription& font, const std::vector<GlyphTableName>& names,
                           Operator* progress) {
    // Scanning stops at the 100th name or once 30 are taken, and codes outside 1 to 31 are skipped
    // without counting. A repeated code is taken again: the later record takes the entry, but the
    // earlier record's bytes stay in the table and count toward the name limit.
    std::vector<const GlyphTableName*> taken;
    for (std::size_t i = 0; i < names.size() && i < gt::kNamesExamined && taken.size() < gt::kNamesUsed; ++i)
        if (names[i].code >= gt::kFirstNameCode && names[i].code <= gt::kLastNameCode) taken.push_back(&names[i]);

    std::vector<Byte> table = header();
    int height = 0;
    for (int c = gt::kFirstAscii; c <= gt::kLastAscii; ++c) {
        const char character = static_cast<char>(c);
        if (progress != nullptr) progress->progressText(FormatText(kProcessAsciiFormat, character));
        const GreyImage glyph = renderer.render(std::string_view(&character, 1), font);
        if (glyph.width > kMaxRecordSide || glyph.height > kMaxRecordSide)
            return refused(GlyphTableError::GlyphTooLarge, kGlyphTableTooLargeText, progress);
        // The header height is that of character 32, the first one rendered; ParseGlyphTable
        // checks this match.
        if (c == gt::kFirstAscii) height = glyph.height;
        const std::vector<Byte> record = BuildBitmapRecord(glyph.width, glyph.height, glyph.pixels);
        // The entry is set before the insert, so it holds the offset where the record begins.
        setEntry(table, c, table.size());
        table.insert(table.end(), record.begin(), record.end());
        padToEven(table);
        // Checked as it grows: an outsized font is refused before its whole table is held.
        if (table.size() > gt::kTableLimit)
            return refused(GlyphTableError::TableTooLarge, kGlyphTableTooLargeText, progress);
    }
    // The empty records need no padding: the ASCII loop left the table on an even length, and
    // kEmptyRecord adds the 4 bytes of a record header.
    for (int c = gt::kLastAscii + 1; c < gt::kEntryCount; ++c) {
        setEntry(table, c, table.size());
        table.insert(table.end(), kEmptyRecord.begin(), kEmptyRecord.end());
    }
    if (table.size() > gt::kTableLimit)
        return refused(GlyphTableError::TableTooLarge, kGlyphTableTooLargeText, progress);
    // The ASCII part ends here, and the name offsets and the name limit are counted from it.
    const std::size_t asciiLength = table.size();
    // Written as a 24-bit little-endian value, the way ParseGlyphTable reads it back: 70000
    // (0x011170) is stored as 0x70, 0x11, 0x01.
    table[gt::kSizeField] = static_cast<Byte>(asciiLength & 0xFF);
    table[gt::kSizeField + 1] = static_cast<Byte>((asciiLength >> 8) & 0xFF);
    table[gt::kSizeField + 2] = static_cast<Byte>((asciiLength >> 16) & 0xFF);
    setLe16(table, gt::kHeightField, static_cast<std::uint16_t>(height));

    for (const GlyphTableName* name : taken) {
        if (progress != nullptr) progress->progressText(FormatText(kProcessUnicodeNameFormat, name->name.c_str()));
        // Nothing comes back when the name is too large for a bitmap record, and then the empty
        // record keeps the entry pointing to a record that decodes.
        const std::optional<std::vector<Byte>> record = RenderTextBitmap(renderer, font, name->name);
        const std::vector<Byte>& bytes = record ? *record : kEmptyRecord;
        setEntry(table, name->code, table.size());
        table.insert(table.end(), bytes.begin(), bytes.end());
        // The record's own length is padded, so names keep 4-byte steps from the ASCII part's end.
        while ((table.size() - asciiLength) % gt::kNameAlignment != 0) table.push_back(0);
        // A refusal here discards the whole table, the ASCII part included.
        if (table.size() - asciiLength > gt::kNamePartLimit)
            return refused(GlyphTableError::NamePartTooLarge, kUnicodeNameTooLargeText, progress);
    }
    // The names can stay within their own limit and still carry the whole table past the PC font
    // record.
    if (table.size() > gt::kTableLimit)
        return refused(GlyphTableError::TableTooLarge, kGlyphTableTooLargeText, progress);

    GlyphTable out;
    out.asciiLength = asciiLength;
    out.nameLength = table.size() - asciiLength;
    out.height = height;
    out.bytes = std::move(table);
    return out;
}

std::array<Byte, pcfont::kRecordLength> BuildPcFontRecord(const FontDescription& font, Byte charset) {
    // Zero-initialised, so byte 8 behind the marker, the name's terminator and the bytes behind
    // the style byte are all 0.
    std::array<Byte, pcfont::kRecordLength> record{};
    std::copy(pcfont::kMarker.begin(), pcfont::kMarker.end(), record.begin());
    const std::string face = Utf8ToOemLossy(font.faceName);
    // At most 31 bytes are copied into the 32-byte field, so its last byte stays 0.
    const std::size_t n = std::min(face.size(), pcfont::kNameField - 1);
    std::copy_n(face.begin(), n, record.begin() + static_cast<std::ptrdiff_t>(pcfont::kNameOffset));
    record[pcfont::kCharsetOffset] = charset;
    // The size is half the height's magnitude: a character height (negative) negated as the
    // modules read it, and a cell height (positive) the same size rather than a negative number
    // whose high bits would read as italic and bold.
    const int half = std::min(std::abs(font.height / 2), pcfont::kMaxHalfHeight);
    // With height -24, half is 12; italic gives 12 | 64 = 76, and weight 700 adds 128 for 204.
    // Division truncates, so -25 also gives 12.
    Byte style = static_cast<Byte>(half);
    if (font.italic) style |= pcfont::kItalicBit;
    if (font.weight == pcfont::kBoldWeight) style |= pcfont::kBoldBit;
    record[pcfont::kStyleOffset] = style;
    return record;
}

namespace {

// Only the status and the reason are set; the lengths, glyphs and names keep their defaults.
ParsedGlyphTable fault(ReadStatus status, std::string why) {
    ParsedGlyphTable p;
    p.status = status;
    p.why = std::move(why);
    return p;
}

struct RecordCheck {
    ReadStatus status = ReadStatus::Ok;
    GlyphSize size;
};

// The record at `offset`, decoded within `bytes` (the part of the table it must lie in).
RecordCheck checkRecord(ConstBytes bytes, std::size_t offset) {
    // The offset is compared with the size first, so the subtraction cannot wrap, and at least a
    // record header must remain.
    if (offset > bytes.size() || bytes.size() - offset < bitmaprecord::kHeaderSize) return {ReadStatus::Short, {}};
    const DecodedBitmap bitmap = DecodeBitmapRecord(bytes.subspan(offset));
    return {bitmap.status, {bitmap.width, bitmap.height}};
}

}  // namespace

ParsedGlyphTable ParseGlyphTable(ConstBytes table) {
    if (table.size() < gt::kRecordsStart) return fault(ReadStatus::Short, "shorter than the header");
    if (table[0] != gt::kTableType) return fault(ReadStatus::Malformed, "table type is not 6");
    if (le16(table, gt::kEntryCountField) != gt::kEntryCount) return fault(ReadStatus::Malformed, "not 256 entries");
    if (table[gt::kFlagField] != gt::kFlag) return fault(ReadStatus::Malformed, "flag is not 1");
    // These are the header bytes that header() leaves at 0: the only bytes it sets are 0, 1 to 3,
    // 6 and 7, 10 and 11, and 12.
    for (std::size_t i : {std::size_t{4}, std::size_t{5}, std::size_t{8}, std::size_t{9}, std::size_t{13},
                          std::size_t{14}, std::size_t{15}})
        if (table[i] != 0) return fault(ReadStatus::Malformed, "reserved header byte is not 0");

    ParsedGlyphTable p;
    p.asciiLength = std::size_t{table[1]} | (std::size_t{table[2]} << 8) | (std::size_t{table[3]} << 16);
    p.height = le16(table, gt::kHeightField);
    // The least ASCII part: the header and the 224 records of 32 to 255 at 4 bytes each.
    const std::size_t leastAscii = gt::kRecordsStart + bitmaprecord::kHeaderSize * (gt::kEntryCount - gt::kFirstAscii);
    // With 4-byte empty records the least ASCII part is 1040 + 4 × 224 = 1936 bytes.
    if (p.asciiLength < leastAscii) return fault(ReadStatus::Malformed, "ASCII part too small");
    if (p.asciiLength > gt::kTableLimit) return fault(ReadStatus::Malformed, "ASCII part reaches the PC font record");
    if (p.asciiLength > table.size()) return fault(ReadStatus::Short, "shorter than its ASCII part");
    // The glyph records are decoded within this prefix, so a record running into the name part
    // counts as not decoding.
    const ConstBytes ascii = table.first(p.asciiLength);

    // The table holds at least 1040 bytes by now, so all 256 entries can be read.
    auto entry = [&](int e) { return std::size_t{le32(table, gt::kHeaderSize + 4 * static_cast<std::size_t>(e))}; };
    if (entry(0) != 0) return fault(ReadStatus::Malformed, "entry 0 is not 0");

    for (int c = gt::kFirstAscii; c < gt::kEntryCount; ++c) {
        const std::size_t at = entry(c);
        // Even offsets match the builder's padding, and any offset inside the header or the entry
        // table is refused.
        if (at < gt::kRecordsStart || at % 2 != 0)
            return fault(ReadStatus::Malformed, "entry " + std::to_string(c) + " is not an even offset behind the header");
        const RecordCheck r = checkRecord(ascii, at);
        if (r.status != ReadStatus::Ok)
            return fault(r.status, "record of character " + std::to_string(c) + " does not decode in the ASCII part");
        if (c > gt::kLastAscii && (r.size.width != 0 || r.size.height != 0))
            return fault(ReadStatus::Malformed, "record of character " + std::to_string(c) + " is not empty");
        // Codes 0 to 31 keep zero sizes in glyphs; only 32 to 255 are filled.
        p.glyphs[static_cast<std::size_t>(c)] = r.size;
    }
    if (p.glyphs[gt::kFirstAscii].height != p.height)
        return fault(ReadStatus::Malformed, "height is not the first glyph's");

    for (int n = gt::kFirstNameCode; n <= gt::kLastNameCode; ++n) {
        const std::size_t at = entry(n);
        // An entry of 0 marks a code without a name.
        if (at == 0) continue;
        // A name offset may equal asciiLength (the first name) and must lie a multiple of 4 behind
        // it, matching the builder's padding.
        if (at < p.asciiLength || (at - p.asciiLength) % gt::kNameAlignment != 0)
            return fault(ReadStatus::Malformed, "entry " + std::to_string(n) + " is not a name offset");
        // Names lie behind the ASCII part, so they are decoded within the whole table rather than
        // the ASCII prefix.
        const RecordCheck r = checkRecord(table, at);
        if (r.status != ReadStatus::Ok)
            return fault(r.status, "name record of code " + std::to_string(n) + " does not decode");
        p.names.push_back({n, at, r.size.width, r.size.height});
    }
    return p;
}

}  // namespace tessaly
