/*
 * Reads and writes the named fields of a module image in place, each as little-endian bytes at a
 * fixed offset from layout_image. Setters that share a byte or word with other fields (record flag
 * words, a window's x, the input type byte) read the old value first and change only their own
 * bits. Slot, bar, lamp and area arguments are checked only by assert, so a build without asserts
 * indexes unchecked.
 */
#include "layout/layout_image.h"

#include <cassert>

namespace tessaly {

using namespace layout_image;

namespace {
// Used only inside assert, which vanishes when NDEBUG is set; the attribute keeps that build free
// of an unused-function warning.
[[maybe_unused]] bool validSlot(int slot) { return slot >= 0 && slot < kWindowSlots; }
}  // namespace

Bytes ModuleLayoutImage::windowBlock(int slot) {
    assert(validSlot(slot));
    // The namespace qualifier picks the offset function over this member of the same name: slot 2
    // starts at 5816 + 476 × 2 = 6768 and spans 476 bytes.
    return span().subspan(layout_image::windowBlock(slot), kWindowBlockSize);
}
ConstBytes ModuleLayoutImage::windowBlock(int slot) const {
    assert(validSlot(slot));
    return span().subspan(layout_image::windowBlock(slot), kWindowBlockSize);
}

Geometry ModuleLayoutImage::geometryAt(std::size_t offset) const {
    ConstBytes b = span();
    // Four consecutive u16 values in the order x, y, width, height, eight bytes in all.
    return Geometry{le16(b, offset), le16(b, offset + 2), le16(b, offset + 4), le16(b, offset + 6)};
}

void ModuleLayoutImage::setGeometryAt(std::size_t offset, const Geometry& g) {
    Bytes b = span();
    setLe16(b, offset, g.x);
    setLe16(b, offset + 2, g.y);
    setLe16(b, offset + 4, g.width);
    setLe16(b, offset + 6, g.height);
}

void ModuleLayoutImage::setRecordShown(std::size_t record, bool shown) {
    std::uint32_t f = recordFlags(record);
    // Read-modify-write keeps every other bit of the flag word: flags 0x00000020 made shown become
    // 0x80000020.
    setRecordFlags(record, shown ? (f | kShownBit) : (f & ~kShownBit));
}

void ModuleLayoutImage::setLabelUnicode(std::size_t record, bool on) {
    std::uint32_t f = recordFlags(record);
    setRecordFlags(record, on ? (f | kUnicodeLabelBit) : (f & ~kUnicodeLabelBit));
}

std::string ModuleLayoutImage::recordText(std::size_t record, std::size_t textSize) const {
    return fixedText(span(), record + kRecordText, textSize);
}

void ModuleLayoutImage::setRecordText(std::size_t record, std::size_t textSize, std::string_view text) {
    setFixedText(span(), record + kRecordText, textSize, text);
}

std::uint8_t ModuleLayoutImage::stackingOrder(int slot) const {
    assert(validSlot(slot));
    return bytes[kStackingOrder + static_cast<std::size_t>(slot)];
}
void ModuleLayoutImage::setStackingOrder(int slot, std::uint8_t v) {
    assert(validSlot(slot));
    bytes[kStackingOrder + static_cast<std::size_t>(slot)] = v;
}

bool ModuleLayoutImage::resetStackingOrder() {
    bool changed = false;
    for (int slot = 0; slot < kWindowSlots; ++slot) {
        // The old byte is compared before it is overwritten. Once a difference is found the
        // comparison is skipped, but every slot is still rewritten: bytes 1, 0, 2, 3 become 0, 1,
        // 2, 3 and the result is true.
        changed = changed || stackingOrder(slot) != slot;
        setStackingOrder(slot, static_cast<std::uint8_t>(slot));
    }
    return changed;
}

std::uint8_t ModuleLayoutImage::clockFormatFlags() const {
    return bytes[kDigitalClockRecord + kClockFormatFlags];
}
void ModuleLayoutImage::setClockFormatFlags(std::uint8_t flags) {
    bytes[kDigitalClockRecord + kClockFormatFlags] = flags;
}
std::int32_t ModuleLayoutImage::clockTimeOffset() const {
    // The signed value round-trips through the unsigned store as two's complement: −3600 seconds
    // is stored as 0xFFFFF1F0 and read back as −3600.
    return sle32(span(), kDigitalClockRecord + kClockTimeOffset);
}
void ModuleLayoutImage::setClockTimeOffset(std::int32_t seconds) {
    setLe32(span(), kDigitalClockRecord + kClockTimeOffset, static_cast<std::uint32_t>(seconds));
}
ConstBytes ModuleLayoutImage::clockTextBytes() const {
    return span().subspan(kDigitalClockRecord + kRecordText, kDigitalClockTextSize);
}

ModuleLayoutImage::AspectRatio ModuleLayoutImage::windowAspectRatio(int slot) const {
    assert(validSlot(slot));
    // Two bytes per slot: slot 3 keeps its ratio at 5643 (width) and 5644 (height).
    const std::size_t at = kWindowAspectRatios + 2 * static_cast<std::size_t>(slot);
    return AspectRatio{bytes[at], bytes[at + 1]};
}
void ModuleLayoutImage::setWindowAspectRatio(int slot, AspectRatio ratio) {
    assert(validSlot(slot));
    const std::size_t at = kWindowAspectRatios + 2 * static_cast<std::size_t>(slot);
    bytes[at] = ratio.width;
    bytes[at + 1] = ratio.height;
}
bool ModuleLayoutImage::borderSkinOn(int slot) const {
    // Bit 0x100 of the 32-bit attribute word at the start of the window block.
    return (le32(windowBlock(slot), kWindowAttributes) & kBorderSkinOnBit) != 0;
}
int ModuleLayoutImage::borderSkinNumber(int slot) const {
    // The byte holds the number × 8; integer division drops the low three bits, so 24 and 31 both
    // give 3.
    return le8(windowBlock(slot), kBorderSkinNumber) / 8;
}

void ModuleLayoutImage::setOutputSize(std::uint16_t width, std::uint16_t height) {
    setLe16(span(), kOutputWidth, width);
    setLe16(span(), kOutputHeight, height);
}

void ModuleLayoutImage::setTemperatureAlarm(std::uint16_t high, std::uint16_t low) {
    setLe16(span(), kTemperatureAlarmHigh, high);
    setLe16(span(), kTemperatureAlarmLow, low);
}

MeterEntry ModuleLayoutImage::meterEntry(int bar) const {
    assert(bar >= 0 && bar < kMeterCount);
    // Bar 2's entry starts at 1420 + 20 × 2 = 1460. Only five fields are read; the channel group
    // byte and the other entry bytes are not part of MeterEntry.
    const std::size_t e = layout_image::meterEntry(bar);
    ConstBytes b = span();
    return MeterEntry{le8(b, e + kMeterInUse), le16(b, e + kMeterX), le16(b, e + kMeterY), le8(b, e + kMeterWidth),
                      le16(b, e + kMeterHeight)};
}

void ModuleLayoutImage::setMeterEntry(int bar, const MeterEntry& m) {
    assert(bar >= 0 && bar < kMeterCount);
    const std::size_t e = layout_image::meterEntry(bar);
    Bytes b = span();
    // Writes only the five interpreted fields, so the entry's remaining bytes stay as they were.
    setLe8(b, e + kMeterInUse, m.inUse);
    setLe16(b, e + kMeterX, m.x);
    setLe16(b, e + kMeterY, m.y);
    setLe8(b, e + kMeterWidth, m.width);
    setLe16(b, e + kMeterHeight, m.height);
}

namespace {
std::size_t safeAreaOffset(int area, int input) {
    assert((area == 1 || area == 2) && input >= 0 && input < kWindowSlots);
    // One 32-bit colour per input: area 1, input 3 lies at 5584 + 12 = 5596.
    return (area == 1 ? kSafeArea1Colours : kSafeArea2Colours) + 4 * static_cast<std::size_t>(input);
}
}  // namespace

std::uint32_t ModuleLayoutImage::safeAreaColour(int area, int input) const {
    return le32(span(), safeAreaOffset(area, input));
}
void ModuleLayoutImage::setSafeAreaColour(int area, int input, std::uint32_t colour) {
    setLe32(span(), safeAreaOffset(area, input), colour);
}

std::uint8_t ModuleLayoutImage::inputType(int input) const {
    assert(validSlot(input));
    return static_cast<std::uint8_t>(bytes[kInputTypes + static_cast<std::size_t>(input)] & 0x0F);
}
void ModuleLayoutImage::setInputType(int input, std::uint8_t type) {
    assert(validSlot(input));
    Byte& b = bytes[kInputTypes + static_cast<std::size_t>(input)];
    // The high four bits are kept and the type is cut to four bits: type 0x12 is stored as 2.
    b = static_cast<Byte>((b & 0xF0) | (type & 0x0F));
}

Geometry ModuleLayoutImage::windowPosition(int slot) const {
    Geometry g = windowGeometry(slot);
    // Clears the switched-off bit from x only: a stored x of 0x1064 gives 100.
    g.x = static_cast<std::uint16_t>(g.x & ~kWindowSwitchedOffBit);
    return g;
}

bool ModuleLayoutImage::windowSwitchedOff(int slot) const {
    return (le16(span(), layout_image::windowGeometry(slot)) & kWindowSwitchedOffBit) != 0;
}

void ModuleLayoutImage::setWindowSwitchedOff(int slot, bool off) {
    const std::size_t at = layout_image::windowGeometry(slot);
    const std::uint16_t x = le16(span(), at);
    // Changes only the 0x1000 bit of the stored x; the position bits and y, width and height stay.
    setLe16(span(), at,
            static_cast<std::uint16_t>(off ? (x | kWindowSwitchedOffBit) : (x & ~kWindowSwitchedOffBit)));
}

ConstBytes ModuleLayoutImage::windowAttributes(int slot) const {
    // The first 44 bytes of the window's block.
    return windowBlock(slot).subspan(kWindowAttributes, kWindowAttributesSize);
}
Bytes ModuleLayoutImage::windowAttributes(int slot) {
    return windowBlock(slot).subspan(kWindowAttributes, kWindowAttributesSize);
}

std::uint32_t ModuleLayoutImage::lampSecondReference(int slot, int lamp) const {
    assert(validSlot(slot) && lamp >= 0 && lamp < kTallyLampCount);
    // Slot 0, lamp 1 lies at 5816 + 52 + 44 = 5912, so its 32-bit field is at 5944.
    return le32(span(), tallyLamp(slot, lamp) + kLampSecondReference);
}
void ModuleLayoutImage::setLampSecondReference(int slot, int lamp, std::uint32_t v) {
    assert(validSlot(slot) && lamp >= 0 && lamp < kTallyLampCount);
    setLe32(span(), tallyLamp(slot, lamp) + kLampSecondReference, v);
}

}  // namespace tessaly
