/*
 * Builds, checks and reads font files. BuildVtfFont lays out the 1040-byte header, the 256 offset
 * entries and one bitmap record per code 32 to 255. ParseVtfFont validates a whole file from
 * outside, DecodeVtfGlyph reads one glyph, and VtfGlyphSheet arranges every glyph in a grid for
 * viewing. The readers share readHeader, which checks the fixed fields and the 24-bit stated
 * length. They also share recordOf, which finds a code's record inside that length before the
 * bitmap codec decodes it.
 */
#include "theme/vtf_font.h"

#include <algorithm>

namespace tessaly {

namespace {

using namespace vtffont;

// The header's verdict and the table length it states. The length is still filled in when the
// status is Short, and may then exceed the file.
struct TableView {
    ReadStatus status = ReadStatus::Ok;
    std::size_t length = 0;
};

// The header's fields and the stated length against the file.
TableView readHeader(ConstBytes file) {
    TableView v;
    if (file.size() < kHeaderSize) {
        v.status = ReadStatus::Short;
        return v;
    }
    // The u32 at offset 0 shifted right by 8 drops the type byte and keeps bytes 1 to 3 as the
    // 24-bit length.
    v.length = static_cast<std::size_t>(le32(file, kType) >> 8);
    // A stated length below 1040 cannot even hold the offset table, so it is Malformed rather than
    // Short.
    if (file[kType] != kTypeValue || le16(file, kEntryCount) != kEntryCountValue || file[kFlag] != kFlagValue ||
        v.length < kHeaderSize) {
        v.status = ReadStatus::Malformed;
        return v;
    }
    if (v.length > file.size()) v.status = ReadStatus::Short;
    return v;
}

// The record of a code inside the table's length; Malformed for an offset in the header or odd.
ReadStatus recordOf(ConstBytes table, int code, ConstBytes& record) {
    // Callers keep code within 32 to 255, so the entry always lies inside the 256 entries of the
    // header.
    const std::uint32_t offset = le32(table, kEntries + 4 * static_cast<std::size_t>(code));
    if (offset < kHeaderSize || offset % 2 != 0) return ReadStatus::Malformed;
    // Only the record's own header must fit here; the record runs to the table's end and
    // DecodeBitmapRecord judges whether its pixel data fits.
    if (std::size_t{offset} + bitmaprecord::kHeaderSize > table.size()) return ReadStatus::Short;
    record = table.subspan(offset);
    return ReadStatus::Ok;
}

}  // namespace

std::vector<Byte> BuildVtfFont(const std::vector<VtfGlyph>& glyphs) {
    // Indexed by code, so a second glyph for the same code is seen as a duplicate and refused.
    std::vector<const VtfGlyph*> byCode(kLastCode + 1, nullptr);
    for (const VtfGlyph& g : glyphs) {
        if (g.code < kFirstCode || g.code > kLastCode || byCode[static_cast<std::size_t>(g.code)] != nullptr)
            return {};
        if (g.width < 0 || g.height < 0 || g.width > 0xFFFF || g.height > 0xFFFF ||
            g.pixels.size() != static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height))
            return {};
        byCode[static_cast<std::size_t>(g.code)] = &g;
    }
    // The zero-filled header leaves entries 0 to 31 and the reserved fields at 0, as ParseVtfFont
    // demands.
    std::vector<Byte> file(kHeaderSize, 0);
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        // Padding comes before each record so every offset is even. A first record of 5 bytes at
        // 1040 ends at 1045, so the next record starts at 1046.
        if (file.size() % 2 != 0) file.push_back(0);
        setLe32(file, kEntries + 4 * static_cast<std::size_t>(code), static_cast<std::uint32_t>(file.size()));
        const VtfGlyph* g = byCode[static_cast<std::size_t>(code)];
        // A glyph with a zero side gets the same empty record as a code with no glyph.
        const std::vector<Byte> record =
            g != nullptr && g->width > 0 && g->height > 0 ? BuildBitmapRecord(g->width, g->height, g->pixels)
                                                          : BuildBitmapRecord(0, 0, {});
        file.insert(file.end(), record.begin(), record.end());
        // Checked after every record so the total never outgrows the 24-bit length field; the
        // whole build then yields an empty vector.
        if (file.size() > kLengthLimit) return {};
    }
    const VtfGlyph* first = byCode[static_cast<std::size_t>(kFirstCode)];
    file[kType] = kTypeValue;
    const auto length = static_cast<std::uint32_t>(file.size());
    file[kLength] = static_cast<Byte>(length & 0xFF);
    file[kLength + 1] = static_cast<Byte>((length >> 8) & 0xFF);
    file[kLength + 2] = static_cast<Byte>((length >> 16) & 0xFF);
    // The font height is taken from the glyph of code 32, or 0 when the font has none.
    setLe16(file, kHeight, static_cast<std::uint16_t>(first != nullptr ? first->height : 0));
    setLe16(file, kEntryCount, static_cast<std::uint16_t>(kEntryCountValue));
    file[kFlag] = kFlagValue;
    return file;
}

VtfFontInfo ParseVtfFont(ConstBytes file) {
    VtfFontInfo info;
    const TableView view = readHeader(file);
    if (view.status != ReadStatus::Ok) {
        info.status = view.status;
        return info;
    }
    const ConstBytes table = file.first(view.length);
    // Codes below 32 carry no glyph, so any nonzero entry there makes the file Malformed.
    for (int code = 0; code < kFirstCode; ++code) {
        if (le32(table, kEntries + 4 * static_cast<std::size_t>(code)) != 0) {
            info.status = ReadStatus::Malformed;
            return info;
        }
    }
    int characters = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        ConstBytes record;
        const ReadStatus s = recordOf(table, code, record);
        if (s != ReadStatus::Ok) {
            info.status = s;
            return info;
        }
        const DecodedBitmap glyph = DecodeBitmapRecord(record);
        if (glyph.status != ReadStatus::Ok) {
            info.status = glyph.status;
            return info;
        }
        // Empty records are valid but not counted as characters.
        if (glyph.width > 0 && glyph.height > 0) ++characters;
    }
    info.height = le16(table, kHeight);
    info.characters = characters;
    return info;
}

DecodedBitmap DecodeVtfGlyph(ConstBytes file, int code) {
    DecodedBitmap out;
    if (code < kFirstCode || code > kLastCode) {
        out.status = ReadStatus::Malformed;
        return out;
    }
    const TableView view = readHeader(file);
    if (view.status != ReadStatus::Ok) {
        out.status = view.status;
        return out;
    }
    ConstBytes record;
    const ReadStatus s = recordOf(file.first(view.length), code, record);
    if (s != ReadStatus::Ok) {
        out.status = s;
        return out;
    }
    return DecodeBitmapRecord(record);
}

DecodedBitmap VtfGlyphSheet(ConstBytes file, int columns) {
    DecodedBitmap sheet;
    // The whole font is parsed first, so the later per-code decodes read a file already checked.
    // On failure only the status is returned, with an empty image.
    sheet.status = ParseVtfFont(file).status;
    if (sheet.status != ReadStatus::Ok || columns < 1) {
        // A column count below 1 reports Malformed even when the parse had already failed.
        if (columns < 1) sheet.status = ReadStatus::Malformed;
        return sheet;
    }
    std::vector<DecodedBitmap> glyphs;
    int cellWidth = 0;
    int cellHeight = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        DecodedBitmap g = DecodeVtfGlyph(file, code);
        if (g.width == 0 || g.height == 0) continue;
        cellWidth = std::max(cellWidth, g.width);
        cellHeight = std::max(cellHeight, g.height);
        glyphs.push_back(std::move(g));
    }
    if (glyphs.empty()) return sheet;
    constexpr int kGap = 2;
    const int count = static_cast<int>(glyphs.size());
    // With fewer glyphs than columns, the sheet narrows to one row of them. For example, 95 glyphs
    // in 16 columns give 6 rows, and 10 glyphs give a single row of 10.
    const int cols = std::min(columns, count);
    const int rows = (count + cols - 1) / cols;
    // For example, 16 columns with cells 8 pixels wide give 16 x (8 + 2) + 2 = 162 pixels.
    sheet.width = cols * (cellWidth + kGap) + kGap;
    sheet.height = rows * (cellHeight + kGap) + kGap;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height), 0);
    for (int i = 0; i < count; ++i) {
        const DecodedBitmap& g = glyphs[static_cast<std::size_t>(i)];
        // Each glyph sits at the top-left of its cell; a smaller glyph leaves grey 0 to its right
        // and below.
        const int left = kGap + (i % cols) * (cellWidth + kGap);
        const int top = kGap + (i / cols) * (cellHeight + kGap);
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                sheet.pixels[static_cast<std::size_t>(top + y) * static_cast<std::size_t>(sheet.width) +
                             static_cast<std::size_t>(left + x)] =
                    g.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) + static_cast<std::size_t>(x)];
            }
        }
    }
    return sheet;
}

}  // namespace tessaly
