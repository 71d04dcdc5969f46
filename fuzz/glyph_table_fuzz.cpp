// Reads arbitrary bytes as a glyph table: nothing may read past the bytes given, and whatever
// is accepted must hold what the reader says it holds (every entry inside the table, the glyphs
// inside the ASCII part, the names behind it on their 4-byte steps).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "theme/glyph_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ParsedGlyphTable p = ParseGlyphTable(ConstBytes(data, size));
    if (p.status != ReadStatus::Ok) {
        if (p.why.empty()) std::abort();
        return 0;
    }
    if (p.asciiLength > size || p.asciiLength < glyphtable::kRecordsStart) std::abort();
    for (int c = glyphtable::kLastAscii + 1; c < glyphtable::kEntryCount; ++c)
        if (p.glyphs[static_cast<std::size_t>(c)].width != 0 || p.glyphs[static_cast<std::size_t>(c)].height != 0)
            std::abort();
    for (const GlyphTableNameRecord& n : p.names) {
        if (n.code < glyphtable::kFirstNameCode || n.code > glyphtable::kLastNameCode) std::abort();
        if (n.offset < p.asciiLength || n.offset + 4 > size || (n.offset - p.asciiLength) % 4 != 0) std::abort();
    }
    return 0;
}
