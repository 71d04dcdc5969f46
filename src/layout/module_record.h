#pragma once
// ModuleRecord: everything the program knows of one module unit, and the ModuleTable that owns
// the records in module search order (at most kMaxModules).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "common/record_sizes.h"
#include "layout/layout_image.h"
#include "theme/module_theme.h"

namespace tessaly {

struct LayoutItem;

class ModuleRecord {
public:
    static constexpr int kWindowItemSlots = 10;  // only the first four are used
    static constexpr std::int8_t kInputWindows = 4;  // one window per video input of a unit
    static constexpr std::uint8_t kNoChainPosition = 0xFF;

    ConnectionKey key;
    std::array<Byte, kSystemFileSize> systemFile{};
    // The system file has been filled from the mirror and/or the unit's own file; a later data
    // load (the theme elements manager's) keeps it as the settings dialogs have left it.
    bool systemFileLoaded = false;
    std::int8_t windowCount = 0;  // windows the module holds, 0..4
    std::uint8_t chainPosition = kNoChainPosition;  // index in its display's module list
    ModuleLayoutImage image;  // current image
    ModuleLayoutImage lastWrittenImage;  // what the module is known to hold
    int loadIndex = -1;  // position in the start-up load order
    // The last write-out of the module's changes failed (the operator has been told); cleared by
    // the next one that succeeds.
    bool writeOutFailed = false;

    // Canvas items of this module's objects; they live in the module's display (null = none).
    std::array<LayoutItem*, kWindowItemSlots> windowItems{};
    std::array<LayoutItem*, layout_image::kShortLabelCount> shortLabelItems{};
    std::array<LayoutItem*, layout_image::kLongLabelCount> longLabelItems{};
    LayoutItem* digitalClockItem = nullptr;
    std::array<LayoutItem*, layout_image::kMeterCount> meterItems{};
    LayoutItem* analogClockItem = nullptr;
    LayoutItem* logoItem = nullptr;
    LayoutItem* temperatureItem = nullptr;

    FontDescription statusTagFont;

    // What the start-up load of the unit's data (shell/load_module_data.h) brings in; empty or
    // zero until then.
    // The unit information block read from the unit's memory; its u16 at byte 18 is 0 unless
    // the block's two check words agree.
    static constexpr std::size_t kUnitInformationSize = 20;
    std::array<Byte, kUnitInformationSize> unitInformation{};
    // The face name of the PC font the unit's label texts were drawn with, in the OEM code page
    // as the unit stores it; empty when the unit names none.
    std::string pcFontName;
    // Theme element images the canvas draws with, each a whole EOD file of the unit's folder
    // (fonts, tally lamps, analog clock skins), and the six audio meter skins as picture records.
    std::vector<Byte> fontImage;
    std::vector<Byte> tallyImage;
    std::vector<Byte> analogClockImage;
    static constexpr int kAudioMeterSkins = 6;
    std::array<std::vector<Byte>, kAudioMeterSkins> audioMeterSkins;
    // Skin picture sizes and decoded colours, font character counts, the analog clock skins and
    // the start logo for the canvas preview; refreshed when the theme elements manager replaces
    // an element.
    ModuleThemeData theme;
    // The rendered bitmap records of the module's Unicode labels, slot by slot (short labels 0
    // to 7, long labels 8 to 15), kept from the label's text entry until they are written into
    // a label area of the unit; empty where there is none.
    static constexpr int kUnicodeLabelSlots = 16;
    std::array<std::vector<Byte>, kUnicodeLabelSlots> unicodeLabelRecords;
    // The texts those records were rendered from (UTF-8), for the operator's lists.
    std::array<std::string, kUnicodeLabelSlots> unicodeLabelTexts;
    ModuleRecord* previousInChain = nullptr;  // none for the first module of a display
    bool firstOfDisplay = false;

    int slot() const { return key.slot(); }
    // The window count as the model uses it: 0..4 whatever the byte holds.
    int usedWindowSlots() const;

    // Copies the current image over the last-written copy: the 5816 header bytes and all four
    // window blocks, also those of slots the module does not use.
    void copyImageToLastWritten();

    // Forgets every canvas item reference (before the display's items are rebuilt).
    void clearItemSlots();
};

class ModuleTable {
public:
    static constexpr int kCapacity = kMaxModules;

    // Appends a record; false (and the record is dropped) when the table is full or null.
    bool add(std::unique_ptr<ModuleRecord> module);
    int count() const { return static_cast<int>(modules_.size()); }
    bool empty() const { return modules_.empty(); }
    ModuleRecord& at(int index) { return *modules_.at(static_cast<std::size_t>(index)); }
    const ModuleRecord& at(int index) const { return *modules_.at(static_cast<std::size_t>(index)); }
    void clear() { modules_.clear(); }

private:
    std::vector<std::unique_ptr<ModuleRecord>> modules_;
};

}  // namespace tessaly
