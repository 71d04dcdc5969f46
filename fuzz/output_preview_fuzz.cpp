// The virtual module's output preview from arbitrary layout image bytes: drawing never reaches
// outside the picture, and the picture keeps to its size limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sim/output_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly::sim;
    const RgbImage picture = renderOutputPreview(tessaly::ConstBytes(data, size));
    if (picture.width < 1 || picture.width > preview::kMaxSide || picture.height < 1 ||
        picture.height > preview::kMaxSide)
        std::abort();
    if (picture.pixels.size() !=
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3)
        std::abort();
    return 0;
}
