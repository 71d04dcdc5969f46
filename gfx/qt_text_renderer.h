#pragma once
// The TextRenderer port drawn with QtGui: a text in a font description becomes 8-bit grey
// pixels, white text on black, as the modules' label bitmaps and glyph tables take them.
//
// The header is free of Qt. The renderer needs a QGuiApplication (the offscreen platform will
// do) to exist while it is used. Calls may come from any thread; they run one at a time, since
// the label and glyph builders share one drawing surface by design.

#include <mutex>
#include <string_view>

#include "common/ports.h"

namespace tessaly {

// Text surface size in pixels: a text is drawn into at most this much, whatever its extent.
inline constexpr int kTextSurfaceWidth = 2048;
inline constexpr int kTextSurfaceHeight = 1200;

// The cell height (pixels) of a font description whose height is 0: the font's default size.
inline constexpr int kDefaultCellHeight = 16;

class QtTextRenderer final : public TextRenderer {
  public:
    // The text drawn at (0, 0), its top at the top of the cell: an image of the text's extent
    // (cut to the text surface), 0 where nothing is drawn, 255 where the text covers the pixel
    // fully, grey at antialiased edges. An empty text gives an image of width 0.
    GreyImage render(std::string_view utf8Text, const FontDescription& font) override;

    // Width: the sum of the characters' advances (no kerning); height: the font's cell height
    // (ascent + descent), also for an empty text. Pixels.
    Extent measure(std::string_view utf8Text, const FontDescription& font) override;

  private:
    std::mutex mutex_;
};

}  // namespace tessaly
