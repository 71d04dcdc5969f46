// Decodes arbitrary bytes as a label bitmap record and as bare compressed columns: nothing may
// read out of bounds, allocate from a lying size, or decode into something that does not
// survive a round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "theme/bitmap_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes input(data, size);

    const DecodedBitmap bitmap = DecodeBitmapRecord(input);
    if (bitmap.status == ReadStatus::Ok) {
        const std::vector<Byte> again = BuildBitmapRecord(bitmap.width, bitmap.height, bitmap.pixels);
        if (DecodeBitmapRecord(again).pixels != bitmap.pixels) std::abort();
    } else if (!bitmap.pixels.empty()) {
        std::abort();
    }

    // Bare columns: the first two bytes pick a small width and height.
    if (size >= 2) {
        const int width = data[0] % 32;
        const int height = data[1] % 32;
        std::vector<Byte> pixels(static_cast<std::size_t>(width * height), 0);
        const BitmapDecodeResult r = DecodeBitmap(width, height, input.subspan(2), pixels);
        if (r.consumed > size - 2) std::abort();
    }
    return 0;
}
