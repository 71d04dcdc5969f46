// A module's file listing (the presets it keeps), as List_Files hands it over: the entries and
// the preset slot a save would choose from them. A chosen slot lies in 0 to 26 and is either the
// replaced preset's own or one that no entry holds.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/file_transfer.h"
#include "transfer/display_presets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const auto entries = ParseFileListing(ConstBytes(data, size));
    if (entries.size() > 50) std::abort();
    const std::string name = entries.empty() ? std::string("Preset") : entries.front().name;
    for (bool replacement : {false, true}) {
        const auto slot = ChoosePresetSlot(entries, name, replacement);
        if (!slot) continue;
        if (*slot > 26) std::abort();
        const bool held = std::any_of(entries.begin(), entries.end(), [&](const ModuleFileEntry& e) { return e.slot == *slot; });
        if (held && !(replacement && std::any_of(entries.begin(), entries.end(), [&](const ModuleFileEntry& e) {
                          return e.slot == *slot && e.name == name;
                      }))) {
            std::abort();
        }
    }
    return 0;
}
