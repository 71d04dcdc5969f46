#pragma once
// ModuleLayoutImage: the 7720-byte image of what one module draws, little-endian.
//
// A 5816-byte LayoutHeaderBlock followed by four 476-byte WindowBlocks (window w at
// 5816 + 476 × w). Every position and size is in output pixels of the module (module
// pixels), as unsigned 16-bit x, y, width, height ("geometry"). The offsets of every field
// the program interprets are named below; all other bytes are carried, compared, stored and
// sent unchanged.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/record_sizes.h"

namespace tessaly {

namespace layout_image {

// ---- Header block (image offsets) ----
inline constexpr std::size_t kHeaderBlock = 0;
inline constexpr std::size_t kHeaderBlockSize = kLayoutHeaderBlockSize;  // 5816

inline constexpr std::size_t kResolutionCode = 0;  // not interpreted by the editor
inline constexpr std::size_t kFullScreenState = 1;
inline constexpr std::uint8_t kFullScreenNone = 254;
inline constexpr std::uint8_t kFullScreenOtherModule = 255;
inline constexpr std::size_t kLastOfDisplay = 2;  // 1 = the next module of the table starts a new display
inline constexpr std::size_t kHdmiAudioRouting = 3;  // 0 none, else 128 + meter channel group

inline constexpr std::size_t kGeneralGroup = 4;
inline constexpr std::size_t kGeneralGroupSize = 252;
inline constexpr std::size_t kLogoRecord = 8;
inline constexpr std::size_t kLogoRecordSize = 44;
inline constexpr std::size_t kFullScreenReturnRecord = 140;
inline constexpr std::size_t kFullScreenReturnRecordSize = 44;
inline constexpr std::size_t kFullScreenReturnGeometry = 156;  // kFullScreenReturnRecord + kRecordGeometry
inline constexpr std::size_t kSettingsBlock = 184;
inline constexpr std::size_t kSettingsBlockSize = 72;

inline constexpr std::size_t kShortLabelRecords = 256;
inline constexpr int kShortLabelCount = 8;
inline constexpr std::size_t kShortLabelRecordSize = 56;
inline constexpr std::size_t kShortLabelTextSize = 20;
inline constexpr std::size_t kLongLabelRecords = 704;
inline constexpr int kLongLabelCount = 8;
inline constexpr std::size_t kLongLabelRecordSize = 72;
inline constexpr std::size_t kLongLabelTextSize = 36;

inline constexpr std::size_t kDigitalClockRecord = 1280;
inline constexpr std::size_t kDigitalClockRecordSize = 56;
inline constexpr std::size_t kDigitalClockTextSize = 20;  // record bytes 36..55
// Where this system keeps the digital clock's preview settings inside its record (the record
// bytes 4..15 and 24..35 carry no field the editor reads otherwise): the format flags byte
// (the clock properties' option bits) and the time offset in seconds added to UTC (signed
// 32-bit). Record offsets.
inline constexpr std::size_t kClockFormatFlags = 6;
inline constexpr std::size_t kClockTimeOffset = 24;
inline constexpr std::size_t kModuleSwitches = 1336;
inline constexpr std::size_t kModuleSwitchesSize = 8;
inline constexpr std::size_t kStackingOrder = 1344;  // one byte per window slot, 0 = front
inline constexpr std::size_t kOutputBlock = 1348;
inline constexpr std::size_t kOutputBlockSize = 32;
inline constexpr std::size_t kOutputWidth = 1352;
inline constexpr std::size_t kOutputHeight = 1354;
inline constexpr std::size_t kTemperatureRecord = 1380;
inline constexpr std::size_t kTemperatureRecordSize = 36;
inline constexpr std::size_t kTemperatureAlarmHigh = 1416;  // hundredths of a degree Celsius
inline constexpr std::size_t kTemperatureAlarmLow = 1418;

inline constexpr std::size_t kMeterTable = 1420;
inline constexpr int kMeterCount = 64;
inline constexpr std::size_t kMeterEntrySize = 20;
inline constexpr std::size_t kAnalogClockRecord = 2712;
inline constexpr std::size_t kAnalogClockRecordSize = 48;
inline constexpr std::size_t kMeterStyleRecords = 2760;
inline constexpr std::size_t kMeterStyleRecordSize = 44;

inline constexpr std::size_t kModuleTail = 5576;
inline constexpr std::size_t kModuleTailSize = 240;
inline constexpr std::size_t kSafeArea1Colours = 5584;  // 32-bit colour per input
inline constexpr std::size_t kSafeArea2Colours = 5764;
inline constexpr std::size_t kWindowAspectRatios = 5637;  // ratio width, ratio height per input
inline constexpr std::size_t kEndWindowFlag = 5645;
inline constexpr std::size_t kInputTypes = 5812;  // 4 bits per input, input 0 in the low bits
inline constexpr std::uint8_t kInputTypeVga = 2;

// ---- Offsets within an object record (logo, labels, clocks, temperature, lamps, tags) ----
inline constexpr std::size_t kRecordFlags = 0;  // 32-bit
inline constexpr std::uint32_t kShownBit = 0x80000000u;
inline constexpr std::uint32_t kUnicodeLabelBit = 0x20u;
inline constexpr std::size_t kRecordFontLetter = 5;
inline constexpr std::size_t kRecordGeometry = 16;
inline constexpr std::size_t kLampSecondReference = 32;  // tally lamp records, 32-bit
// Where this system keeps a tally lamp's skin inside its record (the byte that names the font
// of a label names the picture of a lamp): 0 = none, 1..4 the green, 5..8 the red pictures of
// the module's tally skin element file. Record offset.
inline constexpr std::size_t kLampSkin = 5;
inline constexpr std::uint8_t kLampSkinCount = 8;
inline constexpr std::size_t kRecordText = 36;

// ---- Offsets within an audio meter bar entry ----
inline constexpr std::size_t kMeterInUse = 0;
inline constexpr std::size_t kMeterX = 8;  // 16-bit
inline constexpr std::size_t kMeterY = 10;  // 16-bit
inline constexpr std::size_t kMeterChannelGroup = 12;
inline constexpr std::size_t kMeterWidth = 13;  // 8-bit
inline constexpr std::size_t kMeterHeight = 14;  // 16-bit

// ---- Window blocks ----
inline constexpr std::size_t kWindowBlocks = kLayoutHeaderBlockSize;  // 5816
inline constexpr int kWindowSlots = 4;  // each block is kWindowBlockSize (476) bytes
// Offsets within a window block.
inline constexpr std::size_t kWindowAttributes = 0;
inline constexpr std::size_t kWindowAttributesSize = 44;
inline constexpr std::uint32_t kBorderSkinOnBit = 0x100;  // in the attribute flags (32-bit at 0)
inline constexpr std::size_t kBorderSkinNumber = 5;  // skin number × 8
inline constexpr std::size_t kWindowGeometry = 44;
inline constexpr std::uint16_t kWindowSwitchedOffBit = 0x1000;  // in the x value
inline constexpr std::size_t kTallyLampRecords = 52;
inline constexpr int kTallyLampCount = 4;
inline constexpr std::size_t kTallyLampRecordSize = 44;
inline constexpr std::size_t kStatusTagRecords = 228;
inline constexpr int kStatusTagCount = 5;
inline constexpr std::size_t kStatusTagRecordSize = 36;
inline constexpr std::size_t kWindowGroupA = 408;
inline constexpr std::size_t kWindowGroupASize = 48;
inline constexpr std::size_t kWindowGroupB = 456;
inline constexpr std::size_t kWindowGroupBSize = 20;

// Image offsets of the records that repeat.
constexpr std::size_t shortLabel(int i) { return kShortLabelRecords + kShortLabelRecordSize * static_cast<std::size_t>(i); }
constexpr std::size_t longLabel(int i) { return kLongLabelRecords + kLongLabelRecordSize * static_cast<std::size_t>(i); }
constexpr std::size_t meterEntry(int bar) { return kMeterTable + kMeterEntrySize * static_cast<std::size_t>(bar); }
constexpr std::size_t meterStyle(int bar) { return kMeterStyleRecords + kMeterStyleRecordSize * static_cast<std::size_t>(bar); }
constexpr std::size_t windowBlock(int slot) { return kWindowBlocks + kWindowBlockSize * static_cast<std::size_t>(slot); }
constexpr std::size_t windowGeometry(int slot) { return windowBlock(slot) + kWindowGeometry; }
constexpr std::size_t tallyLamp(int slot, int lamp) {
    return windowBlock(slot) + kTallyLampRecords + kTallyLampRecordSize * static_cast<std::size_t>(lamp);
}
// Status tag `position` 0..4 holds tag index position + 1 ("Video Format" … "Audio Status").
constexpr std::size_t statusTag(int slot, int position) {
    return windowBlock(slot) + kStatusTagRecords + kStatusTagRecordSize * static_cast<std::size_t>(position);
}

static_assert(kWindowBlocks + kWindowSlots * kWindowBlockSize == kModuleLayoutImageSize);
static_assert(kModuleTail + kModuleTailSize == kLayoutHeaderBlockSize);
static_assert(kMeterStyleRecords + kMeterCount * kMeterStyleRecordSize == kModuleTail);
static_assert(kWindowGroupB + kWindowGroupBSize == kWindowBlockSize);

}  // namespace layout_image

// x, y, width, height in module pixels, as the image stores them.
struct Geometry {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// One audio meter bar table entry, as far as the editor reads it.
struct MeterEntry {
    std::uint8_t inUse = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint8_t width = 0;
    std::uint16_t height = 0;
    friend bool operator==(const MeterEntry&, const MeterEntry&) = default;
};

// The image itself. Accessors that take a record offset work on any object record of the
// image (use the layout_image:: offset functions); they assert that the offset lies inside.
class ModuleLayoutImage {
public:
    std::array<Byte, kModuleLayoutImageSize> bytes{};

    Bytes span() { return bytes; }
    ConstBytes span() const { return bytes; }
    Bytes header() { return span().subspan(0, kLayoutHeaderBlockSize); }
    ConstBytes header() const { return span().subspan(0, kLayoutHeaderBlockSize); }
    Bytes windowBlock(int slot);
    ConstBytes windowBlock(int slot) const;

    // Header bytes 1..3.
    std::uint8_t fullScreenState() const { return bytes[layout_image::kFullScreenState]; }
    void setFullScreenState(std::uint8_t v) { bytes[layout_image::kFullScreenState] = v; }
    std::uint8_t lastOfDisplay() const { return bytes[layout_image::kLastOfDisplay]; }
    void setLastOfDisplay(std::uint8_t v) { bytes[layout_image::kLastOfDisplay] = v; }
    std::uint8_t hdmiAudioRouting() const { return bytes[layout_image::kHdmiAudioRouting]; }
    void setHdmiAudioRouting(std::uint8_t v) { bytes[layout_image::kHdmiAudioRouting] = v; }

    // Sub-blocks carried as a whole.
    ConstBytes settingsBlock() const { return span().subspan(layout_image::kSettingsBlock, layout_image::kSettingsBlockSize); }
    Bytes settingsBlock() { return span().subspan(layout_image::kSettingsBlock, layout_image::kSettingsBlockSize); }
    ConstBytes moduleSwitches() const { return span().subspan(layout_image::kModuleSwitches, layout_image::kModuleSwitchesSize); }
    Bytes moduleSwitches() { return span().subspan(layout_image::kModuleSwitches, layout_image::kModuleSwitchesSize); }
    ConstBytes outputBlock() const { return span().subspan(layout_image::kOutputBlock, layout_image::kOutputBlockSize); }
    Bytes outputBlock() { return span().subspan(layout_image::kOutputBlock, layout_image::kOutputBlockSize); }

    // Any geometry (four u16) at an image offset.
    Geometry geometryAt(std::size_t offset) const;
    void setGeometryAt(std::size_t offset, const Geometry& g);

    // Object records: shown flag (bit 31 of the first 32-bit word) and geometry at record offset 16.
    std::uint32_t recordFlags(std::size_t record) const { return le32(span(), record + layout_image::kRecordFlags); }
    void setRecordFlags(std::size_t record, std::uint32_t v) { setLe32(span(), record + layout_image::kRecordFlags, v); }
    bool recordShown(std::size_t record) const { return (recordFlags(record) & layout_image::kShownBit) != 0; }
    void setRecordShown(std::size_t record, bool shown);
    Geometry recordGeometry(std::size_t record) const { return geometryAt(record + layout_image::kRecordGeometry); }
    void setRecordGeometry(std::size_t record, const Geometry& g) { setGeometryAt(record + layout_image::kRecordGeometry, g); }

    // Label records (short and long) and the digital clock: text at record offset 36.
    // `textSize` is the field size (20 for short labels and the clock, 36 for long labels).
    bool labelUnicode(std::size_t record) const { return (recordFlags(record) & layout_image::kUnicodeLabelBit) != 0; }
    void setLabelUnicode(std::size_t record, bool on);
    std::string recordText(std::size_t record, std::size_t textSize) const;
    void setRecordText(std::size_t record, std::size_t textSize, std::string_view text);

    // Window stacking order (one byte per slot, 0 = front).
    std::uint8_t stackingOrder(int slot) const;
    void setStackingOrder(int slot, std::uint8_t v);
    // 0, 1, 2, 3: what a click on a window leaves. True when a byte changed.
    bool resetStackingOrder();

    // Digital clock preview settings (see kClockFormatFlags) and its 20 text bytes, which need
    // not end in a NUL.
    std::uint8_t clockFormatFlags() const;
    void setClockFormatFlags(std::uint8_t flags);
    std::int32_t clockTimeOffset() const;  // seconds
    void setClockTimeOffset(std::int32_t seconds);
    ConstBytes clockTextBytes() const;

    // A window's locked aspect ratio (ratio width, ratio height; both 0 = not locked) and its
    // border skin (on, skin number 0..5).
    struct AspectRatio {
        std::uint8_t width = 0;
        std::uint8_t height = 0;
        bool locked() const { return width != 0 && height != 0; }
        friend bool operator==(const AspectRatio&, const AspectRatio&) = default;
    };
    AspectRatio windowAspectRatio(int slot) const;
    void setWindowAspectRatio(int slot, AspectRatio ratio);
    bool borderSkinOn(int slot) const;
    int borderSkinNumber(int slot) const;

    // Output resolution (module pixels).
    std::uint16_t outputWidth() const { return le16(span(), layout_image::kOutputWidth); }
    std::uint16_t outputHeight() const { return le16(span(), layout_image::kOutputHeight); }
    void setOutputSize(std::uint16_t width, std::uint16_t height);

    // Temperature alarm range, hundredths of a degree Celsius.
    std::uint16_t temperatureAlarmHigh() const { return le16(span(), layout_image::kTemperatureAlarmHigh); }
    std::uint16_t temperatureAlarmLow() const { return le16(span(), layout_image::kTemperatureAlarmLow); }
    void setTemperatureAlarm(std::uint16_t high, std::uint16_t low);

    // Audio meter bar table entries; writing keeps the bytes the editor does not interpret.
    MeterEntry meterEntry(int bar) const;
    void setMeterEntry(int bar, const MeterEntry& e);

    // Module tail.
    std::uint32_t safeAreaColour(int area, int input) const;  // area 1 or 2
    void setSafeAreaColour(int area, int input, std::uint32_t colour);
    std::uint8_t endWindowFlag() const { return bytes[layout_image::kEndWindowFlag]; }
    void setEndWindowFlag(std::uint8_t v) { bytes[layout_image::kEndWindowFlag] = v; }
    std::uint8_t inputType(int input) const;  // 4 bits
    void setInputType(int input, std::uint8_t type);

    // Window blocks. The stored x carries the switched-off bit; windowGeometry() returns the
    // stored values, windowPosition() the geometry without that bit.
    Geometry windowGeometry(int slot) const { return geometryAt(layout_image::windowGeometry(slot)); }
    void setWindowGeometry(int slot, const Geometry& g) { setGeometryAt(layout_image::windowGeometry(slot), g); }
    Geometry windowPosition(int slot) const;
    bool windowSwitchedOff(int slot) const;
    void setWindowSwitchedOff(int slot, bool off);
    ConstBytes windowAttributes(int slot) const;
    Bytes windowAttributes(int slot);
    std::uint32_t lampSecondReference(int slot, int lamp) const;
    void setLampSecondReference(int slot, int lamp, std::uint32_t v);

    friend bool operator==(const ModuleLayoutImage&, const ModuleLayoutImage&) = default;
};

}  // namespace tessaly
