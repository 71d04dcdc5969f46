// Image files in a build without Qt: the picture and bitmap commands that read or write image
// files say so instead of reading them; everything else of the tool works as usual.

#include "gfx/image_io.h"

namespace tessaly {

std::optional<PixelImage> LoadImageFile(const std::filesystem::path&, std::string* error) {
    if (error != nullptr) *error = "image files need the build with Qt (TESSALY_BUILD_UI=ON)";
    return std::nullopt;
}

bool SavePng(const PixelImage&, const std::filesystem::path&) {
    return false;
}

}  // namespace tessaly
