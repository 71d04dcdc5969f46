/*
 * Holds the settings record as one fixed byte image. Each accessor reads or writes a little-endian
 * field at a fixed offset. load lays a file over the defaults, and save writes the whole image
 * back.
 */
#include "settings/gui_settings.h"

#include <algorithm>
#include <stdexcept>

#include "common/file_io.h"
#include "common/paths.h"

namespace tessaly {

GuiSettings::GuiSettings() { resetToDefaults(); }

void GuiSettings::resetToDefaults() {
    // Every field not set below defaults to zero.
    image_.fill(0);
    setLe32(image_, kGridStep, 8);
    image_[kRetrieveOptions] = kRetrieveConfig;
    image_[kShowSourceNumbers] = 1;
    // Displays side by side on the overview plane, 1280 pixels apart; the x value is 16 bits
    // wide, so the positions of the later entries wrap as the record has always stored them.
    for (int d = 0; d < kDisplayEntries; ++d) {
        // The x values wrap at 65536. For example, display 52 gives 66560, which is stored as
        // 1024.
        setOverviewPosition(d, {static_cast<std::uint16_t>(d * 1280), 0});
    }
}

bool GuiSettings::load(const std::filesystem::path& file) {
    resetToDefaults();
    const LocalFileRead read = ReadFileBytes(file, kSize);
    // Any other status counts as a read.
    if (read.status == LocalFileStatus::Missing || read.status == LocalFileStatus::Failed) return false;
    // A short file keeps the defaults behind what it held; a longer one gives its first bytes.
    std::copy(read.bytes.begin(), read.bytes.end(), image_.begin());
    return true;
}

bool GuiSettings::save(const std::filesystem::path& file) const {
    return WriteFileAtomically(file, image_.data(), image_.size());
}

std::size_t GuiSettings::index(int display) {
    // Every per-display accessor passes through this check, so an index outside 0..499 throws
    // before any byte is touched.
    if (display < 0 || display >= kDisplayEntries) throw std::out_of_range("display index");
    return static_cast<std::size_t>(display);
}

std::size_t GuiSettings::slotIndex(int slot) {
    if (slot < 0 || slot >= kDynamicNameSlots) throw std::out_of_range("connection slot");
    return static_cast<std::size_t>(slot);
}

GuiSettings::OverviewPosition GuiSettings::overviewPosition(int display) const {
    // Each entry is 4 bytes (x, then y). Display 2 starts at 0x2A + 8 = 0x32.
    const std::size_t off = kOverviewPositions + 4 * index(display);
    return {le16(image_, off), le16(image_, off + 2)};
}

void GuiSettings::setOverviewPosition(int display, OverviewPosition p) {
    const std::size_t off = kOverviewPositions + 4 * index(display);
    setLe16(image_, off, p.x);
    setLe16(image_, off + 2, p.y);
}

std::u16string GuiSettings::displayName(int display) const {
    const std::size_t off = kDisplayNames + kDisplayNameBytes * index(display);
    std::u16string name;
    // Reads at most 10 units. A loaded entry with no zero in its 20 bytes therefore yields 10
    // units.
    for (std::size_t i = 0; i + 1 < kDisplayNameBytes; i += 2) {
        char16_t c = static_cast<char16_t>(le16(image_, off + i));
        if (c == 0) break;
        name.push_back(c);
    }
    return name;
}

void GuiSettings::setDisplayName(int display, std::u16string_view name) {
    const std::size_t off = kDisplayNames + kDisplayNameBytes * index(display);
    // Unit 9 is always written as zero, and the unused units are zeroed so no tail of an older
    // name remains. "ABCDEFGHIJK" is stored as "ABCDEFGHI" followed by a zero.
    constexpr std::size_t maxUnits = kDisplayNameBytes / 2 - 1;
    for (std::size_t i = 0; i < kDisplayNameBytes / 2; ++i) {
        char16_t c = i < name.size() && i < maxUnits ? name[i] : u'\0';
        setLe16(image_, off + 2 * i, static_cast<std::uint16_t>(c));
    }
}

}  // namespace tessaly
