// An EOD file of the local mirror (one per kind of theme element), whatever it holds: the table,
// the items it points at, and a file built again from the items read, which reads back to the
// same items (each padded to the 4-byte step).
//
// Input: byte 0 the kind, then the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "theme/eod_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    if (size < 1) return 0;
    const auto kind = static_cast<EodKind>(data[0] % kEodKindCount);
    const ConstBytes file(data + 1, size - 1);
    (void)EodEntries(kind, file);
    const ParsedEod parsed = ParseEodFile(kind, file);
    if (parsed.status != ReadStatus::Ok) {
        if (!parsed.items.empty()) std::abort();
        return 0;
    }
    const std::vector<Byte> rebuilt = BuildEodFile(kind, parsed.items);
    const ParsedEod again = ParseEodFile(kind, rebuilt);
    // The last item of a file from outside may end off the 4-byte step; the rebuilt file pads it.
    EodItems padded = parsed.items;
    for (auto& item : padded) {
        if (item) item->resize((item->size() + 3) / 4 * 4, 0);
    }
    if (again.status != ReadStatus::Ok || again.items != padded) std::abort();
    return 0;
}
