#pragma once
// Reading and writing image files for the core's picture and bitmap codecs. The header is free of
// Qt; the implementation (image_io.cpp in Tessaly::gfx) reads and writes with QImage and needs
// only QtGui, no window system. A build without Qt links image_io_unavailable.cpp instead, whose
// functions read and write nothing.

#include <filesystem>
#include <optional>
#include <string>

#include "theme/picture.h"

namespace tessaly {

// Any image format the Qt image readers know (BMP, PNG, JPEG, ...), as opaque pixels: a
// transparent or half-transparent pixel is drawn over black, as a picture drawn into a black
// memory surface would show it. Nothing, and *error (when given) set to the reader's reason,
// when the file cannot be read or its sizes exceed 16 bits.
std::optional<PixelImage> LoadImageFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes the pixels (0x??RRGGBB, the alpha byte ignored) as an opaque PNG file. False when the
// image is empty, its pixel count does not match its size, or the file cannot be written.
bool SavePng(const PixelImage& image, const std::filesystem::path& path);

}  // namespace tessaly
