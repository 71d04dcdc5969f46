#pragma once
// The output preview: a picture of what a unit puts on its output, drawn from its own layout
// image (memory area 5) and nothing else, so that a demo or a test can look at what the module
// was told to show.
//
// Drawn, in this order, on a dark background of the output's size (image bytes 1352 and 1354):
// the windows in use (width and height not 0) and switched on (bit 12 of x clear), back to front
// by the stacking order (image bytes 1344 to 1347, 0 = front), each a filled rectangle with a
// border and its input number (slot + 1) in large digits; a window shown full screen (image
// byte 1 = its slot) fills the output in front of the others. Then the objects over the
// pictures: audio meter bars, the tally lamps and status tags of drawn windows, the short and
// long labels with their text, the digital clock as a box reading "12:00:00", and the analog
// clock, temperature readout and logo as captioned boxes. An object is drawn when the top bit
// of its record's first 32-bit word (its shown flag) is set.
//
// Every rectangle is clipped to the output, so no byte of the image can make the drawing reach
// outside the picture.

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/bytes.h"
#include "sim/png_writer.h"

namespace tessaly::sim {

namespace preview {

// An output whose width or height reads 0 (a unit that was never given a layout) is drawn at
// the most common output size instead, so that the picture still shows what the image holds.
inline constexpr int kFallbackWidth = 1920;
inline constexpr int kFallbackHeight = 1080;
// Each side of the picture is cut to this many pixels: 16-bit sizes could otherwise ask for
// a 12-gigabyte picture. Above any output a module drives.
inline constexpr int kMaxSide = 4096;

struct Rgb {
    Byte r = 0;
    Byte g = 0;
    Byte b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBackground{16, 18, 24};
inline constexpr Rgb kWindowFill{38, 56, 84};
inline constexpr Rgb kWindowBorder{208, 208, 208};
inline constexpr Rgb kWindowNumber{236, 236, 236};
inline constexpr int kWindowBorderWidth = 3;  // output pixels
inline constexpr Rgb kLabelFill{0, 0, 144};
inline constexpr Rgb kLabelBorder{96, 96, 208};
inline constexpr Rgb kLabelText{255, 255, 255};
inline constexpr Rgb kClockFill{0, 0, 0};
inline constexpr Rgb kClockText{255, 216, 0};
inline constexpr Rgb kTallyLamp{224, 32, 32};
inline constexpr Rgb kStatusTag{232, 152, 0};
inline constexpr Rgb kMeterBar{48, 200, 64};
inline constexpr Rgb kObjectFill{88, 88, 96};
inline constexpr Rgb kObjectText{220, 220, 220};
inline constexpr Rgb kObjectBorder{160, 160, 170};

// What the digital clock box reads: the preview has no clock of its own.
inline constexpr const char* kClockText12 = "12:00:00";

}  // namespace preview

// The picture of a layout image. Bytes past the end of a short image read as 0.
RgbImage renderOutputPreview(ConstBytes layoutImage);

// The preview file of a unit: "module-<address>-unit-<n>.png", n = the unit's position + 1 (the
// output number the program shows for it), e.g. "module-127.0.0.2-unit-1.png".
std::string previewFileName(const std::string& moduleAddress, int unitPosition);

// Writes the PNG of `picture` as dir/fileName through a temporary name in `dir` and a rename,
// so a viewer never sees half a file. False (and no temporary left) when it cannot be written.
bool writePreviewFile(const std::filesystem::path& dir, const std::string& fileName, const RgbImage& picture);

}  // namespace tessaly::sim
