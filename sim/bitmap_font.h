#pragma once
// The output preview's built-in font: 5 × 7 pixel glyphs for printable ASCII (32 to 126), drawn
// in a 6 × 8 cell. Every other byte is drawn as a box, so that a text the font cannot show still
// takes its place.

#include <array>
#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace tessaly::sim::font {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kAdvance = 6;  // glyph plus one column of space
inline constexpr int kLineHeight = 8;

// Five columns, left to right; bit 0 of a column is the glyph's top row, bit 6 its bottom row.
using Glyph = std::array<Byte, kGlyphWidth>;

// The glyph of a printable ASCII byte; nothing for any other byte.
std::optional<Glyph> glyph(Byte c);
// What a byte outside the font is drawn as: the outline of a box filling the glyph's cell.
Glyph boxGlyph();

}  // namespace tessaly::sim::font
