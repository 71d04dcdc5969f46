// The virtual module's item list (command 0x0A) from arbitrary bytes: applying it never writes
// outside the layout image, and a refused list leaves the image exactly as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/frame.h"
#include "sim/layout_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    using namespace tessaly::sim;
    std::vector<Byte> image(kLayoutImageSize);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<Byte>(i * 13 + 1);
    const std::vector<Byte> before = image;
    const Byte status = applyItemList(ConstBytes(data, size), image);
    if (status != kStatusAccepted && image != before) std::abort();
    return 0;
}
