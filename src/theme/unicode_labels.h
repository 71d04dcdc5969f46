#pragma once
// Unicode labels: a label's whole text rendered on the PC into one bitmap record, kept with the
// module until it is written into one of the module's Unicode label areas (the live area, or
// the area of a preset slot), slot by slot.
//
// An area is 114768 bytes: an 80-byte header (type 6, the 24-bit size 114764, 16 offset entries,
// flag 1, entry i = 80 + 7168 x i), then 16 slots of 7168 bytes; slot i holds the record of
// label i of the module (short labels 0 to 7, long labels 8 to 15).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/ports.h"
#include "link/link.h"
#include "theme/bitmap_codec.h"

namespace tessaly {

namespace unicode_label {
inline constexpr int kSlots = 16;
inline constexpr std::size_t kAreaHeaderSize = 80;
inline constexpr std::uint32_t kAreaSizeField = 114764;
inline constexpr std::size_t kSlotSize = kUnicodeLabelSlotSize;
inline constexpr int kEntryCount = 16;
// The widest text a record can state (its width is 16 bits).
inline constexpr int kMaxWidth = 65535;
// Calls one label write may make, repeats of a refused chunk included.
inline constexpr int kWriteCalls = 5;
}  // namespace unicode_label

inline constexpr std::string_view kUnicodeLabelTooLargeText = "false data more 7k can't make it !";
inline constexpr std::string_view kUnicodeWriteRetryText = "Write Unicode  Command false Retry !";

// The text rendered with the font into a bitmap record (u16 width, u16 height, the pixels
// compressed column by column). Nothing for a text wider than 65535 pixels or whose record would
// be 8192 bytes or more. An empty text gives a record of width 0.
std::optional<std::vector<Byte>> RenderTextBitmap(TextRenderer& renderer, const FontDescription& font,
                                                  std::string_view utf8Text);

// Whether a record fits a label slot (7168 bytes); a larger one is refused with
// kUnicodeLabelTooLargeText and nothing is written.
inline bool FitsUnicodeLabelSlot(ConstBytes record) { return record.size() <= unicode_label::kSlotSize; }

std::array<Byte, unicode_label::kAreaHeaderSize> UnicodeLabelAreaHeader();
// A valid area starts with the type 6 and the size 114764.
bool UnicodeLabelAreaValid(ConstBytes header);

// Offsets from the unit's application memory base: the live area, and the area of preset slot
// s (0 to 26; nothing for any other slot: there is no such area).
std::uint32_t LiveLabelAreaOffset();
std::optional<std::uint32_t> PresetLabelAreaOffset(int slot);

// Writes the area header at the area's start. True when the unit took it.
bool WriteUnicodeLabelAreaHeader(Link& link, const ConnectionKey& key, std::uint32_t appBase, std::uint32_t area);
// Reads the area header; nothing when it did not arrive whole.
std::optional<std::array<Byte, unicode_label::kAreaHeaderSize>> ReadUnicodeLabelAreaHeader(
    Link& link, const ConnectionKey& key, std::uint32_t appBase, std::uint32_t area);

// Writes a label's record into slot `slot` of the area, chunk by chunk. A chunk the unit did not
// take is sent again (with `retryText` in the progress window when given), within
// kWriteCalls calls in all: a hole is never reported as written. True when the last chunk was
// taken. A record larger than a slot is refused before anything is sent.
bool WriteUnicodeLabel(Link& link, const ConnectionKey& key, std::uint32_t appBase, std::uint32_t area, int slot,
                       ConstBytes record, Operator* op, std::string_view retryText = kUnicodeWriteRetryText);

}  // namespace tessaly
