// "ux_PC_Config.set" as a module hands it back: its records laid over the program's settings for
// the displays of one connection. The walk stays inside the bytes given and never applies more
// display records than the connection has displays.
//
// Input: byte 0 the connection slot, byte 1 the first display, byte 2 the display count, then the
// file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "settings/gui_settings.h"
#include "settings/pc_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    if (size < 3) return 0;
    const int slot = data[0] % GuiSettings::kDynamicNameSlots;
    const int count = data[2] % (GuiSettings::kDisplayEntries + 1);
    const int first = data[1] % (GuiSettings::kDisplayEntries - count + 1);
    GuiSettings settings;
    const PcConfigParse parse = ApplyPcConfigFile(settings, ConstBytes(data + 3, size - 3), slot, first, count);
    if (parse.displaysApplied > count || parse.displaysApplied > parse.recordsRead) std::abort();
    if (parse.modeApplied && parse.status != ReadStatus::Ok) std::abort();
    return 0;
}
