#pragma once
// A font description as the QFont that draws it: one mapping for every text the program draws
// or measures with Qt (label bitmaps, glyph tables, the canvas's clock and readout previews), so
// that what is measured is what is drawn.

#include <QFont>

#include "common/ports.h"

namespace tessaly {

// The height's sign says what it measures: negative is the character height (the em, what Qt
// calls the pixel size), positive the cell height (ascent + descent). For a cell height the
// largest pixel size whose cell does not exceed it is taken (1 at least); 0 asks for the default
// cell height (kDefaultCellHeight). Grey antialiasing without colour fringes, full hinting and no
// kerning, so that advances are whole pixels.
QFont ToQFont(const FontDescription& description);

}  // namespace tessaly
