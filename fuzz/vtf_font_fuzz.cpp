// A ".vtf" font file from outside (the operator's pick, a module's element): the check, every
// glyph decoded and the glyph sheet. A font the check accepts decodes every glyph; a glyph is
// never larger than its stated size.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "theme/vtf_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes file(data, size);
    const VtfFontInfo info = ParseVtfFont(file);
    for (int code = vtffont::kFirstCode - 1; code <= vtffont::kLastCode + 1; ++code) {
        const DecodedBitmap glyph = DecodeVtfGlyph(file, code);
        if (glyph.status == ReadStatus::Ok &&
            glyph.pixels.size() != static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height)) {
            std::abort();
        }
        if (info.status == ReadStatus::Ok && code >= vtffont::kFirstCode && code <= vtffont::kLastCode &&
            glyph.status != ReadStatus::Ok) {
            std::abort();
        }
    }
    const DecodedBitmap sheet = VtfGlyphSheet(file, 1 + static_cast<int>(size % 20));
    if (sheet.status != info.status) std::abort();
    return 0;
}
