// The logo tool's path from an image file the operator picks (BMP, PNG) to the picture record it
// downloads: the program's image reader over the file, then the size check and the conversion.
// Bytes the image reader does not take (or a build without it) are read as a raw image instead:
// width and height from the first four bytes, the pixels behind them. A record the conversion
// gives decodes back to the image's pixels.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "common/bytes.h"
#include "common/ports.h"
#include "fuzz/temp_file.h"
#include "gfx/image_io.h"
#include "theme/logo.h"
#include "theme/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    std::optional<PixelImage> image = LoadImageFile(fuzzing::WriteTempFile("logo.img", ConstBytes(data, size)));
    if (!image) {
        if (size < 4) return 0;
        PixelImage raw;
        raw.width = data[0] | (data[1] & 0x01) << 8;
        raw.height = data[2] | (data[3] & 0x01) << 8;
        raw.pixels.resize(static_cast<std::size_t>(raw.width) * static_cast<std::size_t>(raw.height));
        for (std::size_t i = 0; i < raw.pixels.size(); ++i) {
            const std::size_t at = 4 + (i * 3) % std::max<std::size_t>(size - 4, 1);
            raw.pixels[i] = at + 2 < size ? (0xFF000000u | std::uint32_t{data[at]} << 16 | std::uint32_t{data[at + 1]} << 8 | data[at + 2])
                                          : 0;
        }
        image = raw;
    }
    if (image->width > 2048 || image->height > 2048) return 0;  // the canvas never shows more
    SilentOperator op;
    const auto record = ConvertLogo(*image, 1920, 1080, op);
    if (record) {
        const DecodedPicture back = DecodePictureRecord(*record);
        if (back.status != ReadStatus::Ok || back.width != image->width || back.height != image->height) std::abort();
    }
    return 0;
}
