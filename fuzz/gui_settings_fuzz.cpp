// "QX_GUI.set" as the program finds it in its folder (any bytes, any length): the load, every
// field read back, and a save that loads again to the same record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/temp_file.h"
#include "settings/gui_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    GuiSettings settings;
    if (!settings.load(fuzzing::WriteTempFile("QX_GUI.set", ConstBytes(data, size)))) std::abort();
    (void)settings.snapToGrid();
    (void)settings.gridStep();
    (void)settings.guiSize();
    (void)settings.timeZone();
    for (int d = 0; d < GuiSettings::kDisplayEntries; ++d) {
        (void)settings.overviewPosition(d);
        (void)settings.displaySize(d);
        (void)settings.displayAspect(d);
        if (settings.displayName(d).size() > GuiSettings::kDisplayNameBytes / 2) std::abort();
    }
    for (int s = 0; s < GuiSettings::kDynamicNameSlots; ++s) (void)settings.dynamicNameMode(s);

    const auto saved = fuzzing::TempFolder() / "QX_GUI.saved";
    if (!settings.save(saved)) std::abort();
    GuiSettings again;
    if (!again.load(saved)) std::abort();
    const ConstBytes a = settings.bytes();
    const ConstBytes b = again.bytes();
    if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) std::abort();
    return 0;
}
