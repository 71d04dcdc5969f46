// Reads arbitrary bytes back as a layout record file (a preset, a latest layout): verification,
// the summary and the merge over a module's current image must never read past the bytes given,
// and a merged image holds the record's bytes only within the block lengths it states, the
// current image's bytes everywhere else.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transfer/layout_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes bytes(data, size);
    const RecordSummary summary = SummariseLayoutRecord(bytes);

    LayoutImageBytes current{};
    for (std::size_t i = 0; i < current.size(); ++i) current[i] = static_cast<Byte>(i * 31 + 7);
    const MergeResult merged = MergeRecord(bytes, current);
    if (merged.verdict != summary.verdict) std::abort();
    if (merged.image.has_value() != (merged.verdict == RecordVerdict::Valid)) std::abort();
    if (!merged.image) return 0;

    const std::size_t header = summary.headerBlockLength;
    const std::size_t window = summary.windowBlockLength;
    const LayoutImageBytes& image = *merged.image;
    for (std::size_t i = 0; i < 5816; ++i) {
        const Byte expected = i < header ? data[92 + i] : current[i];
        if (image[i] != expected) std::abort();
    }
    for (std::size_t k = 0; k < 4; ++k)
        for (std::size_t i = 0; i < 476; ++i) {
            const std::size_t at = 5816 + 476 * k + i;
            const Byte expected = i < window ? data[92 + header + window * k + i] : current[at];
            if (image[at] != expected) std::abort();
        }
    return 0;
}
