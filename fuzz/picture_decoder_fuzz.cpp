// Decodes arbitrary bytes as an ".omp" picture file (prefixed or bare record) and as the canvas's
// compressed pixels: nothing may read out of bounds, allocate from a lying size, or decode into
// something that does not survive a round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "theme/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes input(data, size);

    const DecodedPicture picture = DecodePictureFile(input);
    if (picture.status == ReadStatus::Ok) {
        if (picture.pixels.size() !=
            static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
            std::abort();
        }
        const EncodedPicture again =
            EncodePictureRecord(PixelImage{picture.width, picture.height, picture.pixels});
        if (again.status == PictureEncodeStatus::Ok &&
            DecodePictureRecord(again.bytes).pixels != picture.pixels) {
            std::abort();
        }
    } else if (!picture.pixels.empty()) {
        std::abort();
    }

    // The bare canvas decoder: the first byte picks a pixel count, the rest is compressed data.
    if (size > 0) {
        const std::size_t count = data[0];
        std::vector<Byte> rgb(count * 3, 0);
        const PictureDecodeResult r = DecodePicture(count, input.subspan(1), rgb);
        if (r.consumed > size - 1) std::abort();
    }
    return 0;
}
