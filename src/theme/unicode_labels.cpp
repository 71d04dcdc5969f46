/*
 * Builds and writes Unicode label areas. A label's text is measured, rendered and compressed into
 * one bitmap record. An area header is built with one offset entry per slot. Records go into the
 * slots of an area at the unit's application memory base plus the area's offset. The header is
 * written or read whole in one device call, while a slot write may take several calls, advancing
 * one chunk each time the unit answers 1 and ending on 2.
 */
#include "theme/unicode_labels.h"

#include "theme/theme_download.h"
#include "theme/theme_memory.h"

namespace tessaly {

namespace ul = unicode_label;

std::optional<std::vector<Byte>> RenderTextBitmap(TextRenderer& renderer, const FontDescription& font,
                                                  std::string_view utf8Text) {
    // Measured first: a text too wide for the record's 16-bit width is never drawn.
    if (renderer.measure(utf8Text, font).width > ul::kMaxWidth) return std::nullopt;
    const GreyImage image = renderer.render(utf8Text, font);
    // Checked again after rendering because the drawn image may differ from the measure, and its
    // height must also fit the record's 16-bit field.
    if (image.width > ul::kMaxWidth || image.height > ul::kMaxWidth) return std::nullopt;
    // The compressed size is known before any record is built, so an oversized record is never
    // assembled.
    const std::size_t compressed = CompressBitmap(image.width, image.height, image.pixels);
    // With the record header added, the record must stay below kBitmapRecordLimit.
    if (compressed + bitmaprecord::kHeaderSize >= kBitmapRecordLimit) return std::nullopt;
    return BuildBitmapRecord(image.width, image.height, image.pixels);
}

std::array<Byte, ul::kAreaHeaderSize> UnicodeLabelAreaHeader() {
    std::array<Byte, ul::kAreaHeaderSize> h{};
    // The size field 114764 is stored little-endian in 24 bits (0x4C, 0xC0, 0x01). It equals the
    // area's 114768 bytes less these first four.
    h[0] = 6;
    h[1] = static_cast<Byte>(ul::kAreaSizeField & 0xFF);
    h[2] = static_cast<Byte>((ul::kAreaSizeField >> 8) & 0xFF);
    h[3] = static_cast<Byte>((ul::kAreaSizeField >> 16) & 0xFF);
    h[10] = static_cast<Byte>(ul::kEntryCount);
    h[12] = 1;
    // Entry i gives slot i's offset from the area start: entry 0 = 80, entry 1 = 7248, entry 15 =
    // 80 + 7168 x 15 = 107600.
    for (int i = 0; i < ul::kEntryCount; ++i)
        setLe32(h, 16 + 4 * static_cast<std::size_t>(i),
                static_cast<std::uint32_t>(ul::kAreaHeaderSize + ul::kSlotSize * static_cast<std::size_t>(i)));
    return h;
}

bool UnicodeLabelAreaValid(ConstBytes header) {
    return header.size() >= 4 && header[0] == 6 &&
           (header[1] | (header[2] << 8) | (header[3] << 16)) == static_cast<int>(ul::kAreaSizeField);
}

std::uint32_t LiveLabelAreaOffset() { return StandardThemeMemoryMap().entry(themeentry::kLiveLabels); }

std::optional<std::uint32_t> PresetLabelAreaOffset(int slot) {
    if (!ThemeMemoryMap::hasPresetLabelArea(slot)) return std::nullopt;
    return StandardThemeMemoryMap().entry(themeentry::kPresetLabels + slot);
}

bool WriteUnicodeLabelAreaHeader(Link& link, const ConnectionKey& key, std::uint32_t appBase, std::uint32_t area) {
    std::array<Byte, ul::kAreaHeaderSize> header = UnicodeLabelAreaHeader();
    const int r = link.ReadWrite_Device(true, kSelectUnit, key, 0, kAppMemoryDevice, appBase + area,
                                        static_cast<int>(header.size()), header);
    // Both 1 and 2 count as taken, as in WriteUnicodeLabel.
    return r == 1 || r == 2;
}

std::optional<std::array<Byte, ul::kAreaHeaderSize>> ReadUnicodeLabelAreaHeader(Link& link, const ConnectionKey& key,
                                                                                 std::uint32_t appBase,
                                                                                 std::uint32_t area) {
    std::array<Byte, ul::kAreaHeaderSize> header{};
    const int r = link.ReadWrite_Device(false, kSelectUnit, key, 0, kAppMemoryDevice, appBase + area,
                                        static_cast<int>(header.size()), header);
    // Anything but the full 80 bytes, a negative result included, gives nothing.
    if (r != static_cast<int>(header.size())) return std::nullopt;
    return header;
}

bool WriteUnicodeLabel(Link& link, const ConnectionKey& key, std::uint32_t appBase, std::uint32_t area, int slot,
                       ConstBytes record, Operator* op, std::string_view retryText) {
    if (slot < 0 || slot >= ul::kSlots || record.empty() || !FitsUnicodeLabelSlot(record)) return false;
    std::vector<Byte> data(record.begin(), record.end());
    // For example, slot 3 lies at appBase + area + 80 + 3 x 7168 = appBase + area + 21584.
    const std::uint32_t address =
        appBase + area + static_cast<std::uint32_t>(ul::kAreaHeaderSize + ul::kSlotSize * static_cast<std::size_t>(slot));
    int block = 0;
    // Refused calls use up the budget too, so a record of five chunks is written only when no
    // chunk is refused.
    for (int call = 0; call < ul::kWriteCalls; ++call) {
        const int r = link.ReadWrite_Device(true, kSelectUnit, key, block, kAppMemoryDevice, address,
                                            static_cast<int>(data.size()), data);
        if (r == 2) return true;  // the last chunk was taken
        if (r == 1) {
            ++block;
            continue;
        }
        // The same chunk again: the next one would leave a hole reported as written.
        if (op != nullptr && !retryText.empty()) op->progressText(retryText);
    }
    return false;
}

}  // namespace tessaly
