#pragma once
// The PC-side settings record, stored as "QX_GUI.set" in the working folder as an exact
// image of its 13145 bytes (little-endian, no header, no checksum).

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "common/bytes.h"

namespace tessaly {

inline constexpr const char* kGuiSettingsFileName = "QX_GUI.set";

class GuiSettings {
public:
    static constexpr std::size_t kSize = 13145;  // 0x3359

    // Field offsets within the record (and the file).
    static constexpr std::size_t kSnapToGrid = 0x0000;         // u32, 1 on
    static constexpr std::size_t kGridStep = 0x0004;           // u32, pixels
    static constexpr std::size_t kGuiSize = 0x0008;            // i8, 0..3
    static constexpr std::size_t kOfflineMode = 0x0009;        // u8
    static constexpr std::size_t kAutoDiscovery = 0x000A;      // u8
    static constexpr std::size_t kSaveConfigOnQuit = 0x000B;   // u8, quit dialog check box
    static constexpr std::size_t kSaveThemeOnQuit = 0x000C;    // u8, quit dialog check box
    static constexpr std::size_t kRetrieveOptions = 0x001F;    // u8, bit 0 ON, bit 1 OSD, bit 2 Preset
    static constexpr std::size_t kShowSourceNumbers = 0x0029;  // u8
    static constexpr std::size_t kOverviewPositions = 0x002A;  // 500 x (u16 x, u16 y)
    static constexpr std::size_t kDisplaySizes = 0x07FA;       // 500 x i8, diagonal inches minus 10
    static constexpr std::size_t kDisplayAspects = 0x09EE;     // 500 x i8, 0 4:3, 1 16:10, 2 16:9
    static constexpr std::size_t kDisplayNames = 0x0BE2;       // 500 x 20 bytes, UTF-16LE, 9 chars + NUL
    static constexpr std::size_t kTimeZone = 0x32F2;           // i8
    static constexpr std::size_t kBorderCropVideo = 0x32F3;    // u8
    static constexpr std::size_t kLockAllObjects = 0x32F4;     // u8
    static constexpr std::size_t kDynamicNameModes = 0x32F5;   // 50 x u8, per connection slot

    static constexpr int kDisplayEntries = 500;
    static constexpr std::size_t kDisplayNameBytes = 20;
    static constexpr int kDynamicNameSlots = 50;

    enum RetrieveBit : std::uint8_t { kRetrieveConfig = 1, kRetrieveTheme = 2, kRetrievePresets = 4 };

    // A record filled with the defaults.
    GuiSettings();

    void resetToDefaults();

    // Fills the defaults, then lays up to 13145 bytes of the file over them: a shorter file
    // overwrites only its own length, a longer one gives only its first 13145 bytes. A missing
    // or unreadable file leaves the defaults. Returns true when a file was read.
    bool load(const std::filesystem::path& file);
    // Writes the 13145 bytes (atomically). Returns false on failure; callers stay silent about it.
    bool save(const std::filesystem::path& file) const;

    Bytes bytes() { return image_; }
    ConstBytes bytes() const { return image_; }

    bool snapToGrid() const { return le32(image_, kSnapToGrid) == 1; }
    void setSnapToGrid(bool on) { setLe32(image_, kSnapToGrid, on ? 1u : 0u); }
    std::uint32_t gridStep() const { return le32(image_, kGridStep); }
    int guiSize() const { return sle8(image_, kGuiSize); }
    void setGuiSize(int index) { setLe8(image_, kGuiSize, static_cast<std::uint8_t>(index)); }
    bool offlineMode() const { return image_[kOfflineMode] == 1; }
    void setOfflineMode(bool on) { image_[kOfflineMode] = on ? 1 : 0; }
    bool autoDiscovery() const { return image_[kAutoDiscovery] != 0; }
    bool saveConfigOnQuit() const { return image_[kSaveConfigOnQuit] == 1; }
    void setSaveConfigOnQuit(bool on) { image_[kSaveConfigOnQuit] = on ? 1 : 0; }
    bool saveThemeOnQuit() const { return image_[kSaveThemeOnQuit] == 1; }
    void setSaveThemeOnQuit(bool on) { image_[kSaveThemeOnQuit] = on ? 1 : 0; }
    std::uint8_t retrieveOptions() const { return image_[kRetrieveOptions]; }
    void setRetrieveOptions(std::uint8_t bits) { image_[kRetrieveOptions] = bits; }
    bool showSourceNumbers() const { return image_[kShowSourceNumbers] == 1; }
    void setShowSourceNumbers(bool on) { image_[kShowSourceNumbers] = on ? 1 : 0; }

    struct OverviewPosition {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
    };
    OverviewPosition overviewPosition(int display) const;
    void setOverviewPosition(int display, OverviewPosition p);
    int displaySize(int display) const { return sle8(image_, kDisplaySizes + index(display)); }
    int displayAspect(int display) const { return sle8(image_, kDisplayAspects + index(display)); }
    // The display's name as UTF-16 code units, up to the terminating zero.
    std::u16string displayName(int display) const;
    // Stores at most 9 code units and the terminating zero.
    void setDisplayName(int display, std::u16string_view name);

    int timeZone() const { return sle8(image_, kTimeZone); }
    bool borderCropVideo() const { return image_[kBorderCropVideo] == 1; }
    void setBorderCropVideo(bool on) { image_[kBorderCropVideo] = on ? 1 : 0; }
    bool lockAllObjects() const { return image_[kLockAllObjects] == 1; }
    void setLockAllObjects(bool on) { image_[kLockAllObjects] = on ? 1 : 0; }
    std::uint8_t dynamicNameMode(int slot) const { return image_[kDynamicNameModes + slotIndex(slot)]; }
    void setDynamicNameMode(int slot, std::uint8_t mode) { image_[kDynamicNameModes + slotIndex(slot)] = mode; }

private:
    static std::size_t index(int display);
    static std::size_t slotIndex(int slot);

    std::array<Byte, kSize> image_{};
};

}  // namespace tessaly
