#pragma once
// Byte offsets of the module system file "_G_L_O_B_A_L_.sys", named once for every layer: the
// record code in settings/ and the device link's inventory, which sits below it and reads a few
// bytes of a controller's file.
//
// Little-endian throughout, except the four IPv4 addresses, which are stored most significant
// byte first.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/record_sizes.h"

namespace tessaly {

inline constexpr const char* kSystemFileName = "_G_L_O_B_A_L_.sys";

namespace system_file {

inline constexpr std::size_t kSize = kSystemFileSize;  // 7712 = 0x1E20

// ---- Frame ----
inline constexpr std::size_t kTotalLength = 0x0000;       // u16, 7712
inline constexpr std::size_t kLengthComplement = 0x0002;  // u16, one's complement of the length: 0xE1DF
inline constexpr std::size_t kChecksum = 0x0004;          // u32, see SystemFileChecksum
inline constexpr std::size_t kFileName = 0x0008;          // ASCII, NUL-terminated
inline constexpr std::size_t kFileNameSize = 0x0054 - kFileName;  // room up to the header size word
inline constexpr std::size_t kHeaderSize = 0x0054;        // u16, 78
inline constexpr std::uint16_t kHeaderSizeValue = 78;
inline constexpr std::uint16_t kLengthComplementValue = static_cast<std::uint16_t>(~kSize);  // 0xE1DF
inline constexpr std::size_t kChecksumStart = 8;           // the checksum sums the words from here on

// ---- Network (4 bytes each, most significant byte first) ----
inline constexpr std::size_t kUnitAddress = 0x0058;
inline constexpr std::size_t kGateway = 0x005C;
inline constexpr std::size_t kSubnetMask = 0x0060;
inline constexpr std::size_t kTimeServerAddress = 0x0064;  // NTP server
inline constexpr std::size_t kTimeServerPort = 0x036E;     // u16, UDP port, 123

// ---- Control board and GPI ----
inline constexpr std::size_t kControlBoardChoiceA = 0x0068;  // u8, list choice
inline constexpr std::size_t kControlBoardChoiceB = 0x006B;  // u8, list choice
inline constexpr std::size_t kControlBoardBaudRate = 0x006C;  // u32, serial baud rate, 9600
inline constexpr std::size_t kGpiTallyMask = 0x0088;      // u8, bit b set: GPI bit b is a tally input; 0xFF
inline constexpr std::size_t kControlBoardMarker = 0x0089;  // u8, 0xFF after every control board write
inline constexpr std::size_t kGpiFunctionMask = 0x008A;   // u8, bit b set: GPI bit b drives its counter
inline constexpr std::size_t kControlBoardSetting = 0x008B;  // u8, list choice
inline constexpr std::size_t kGpiCounterPresets = 0x0374;  // 8 x (hours, minutes, seconds)
inline constexpr std::size_t kGpiCounterPresetsSize = 24;
inline constexpr std::size_t kGpiCodes = 0x038C;           // 8 x u8, 0xE6 .. 0xED, forced on load
inline constexpr std::size_t kGpiTallyAssignment = 0x0394;  // 8 x u8, lamp 0..3 per GPI
inline constexpr std::size_t kTallyColours = 0x039C;       // 4 x u32 colour word
inline constexpr int kGpiCount = 8;
inline constexpr int kTallyColourCount = 4;
inline constexpr std::size_t kGpiLoadFileNames = 0x0444;   // 8 x 68, "GPI to load file", OEM, NUL-terminated
inline constexpr std::size_t kGpiLoadFileNameSize = 68;
inline constexpr std::size_t kGpiAsciiCommands = 0x0EE4;   // 8 x 84, "GPI Trigger ASCII Command"
inline constexpr std::size_t kGpiAsciiCommandSize = 84;

// ---- Settings whose meaning is the unit's; the program only sets or carries them ----
inline constexpr std::size_t kWord036C = 0x036C;  // u16, 80
inline constexpr std::size_t kWord0370 = 0x0370;  // u16, 128
inline constexpr std::size_t kFlagWord = 0x1D30;  // u32, 0xC0000000 (also set on load when 0)
inline constexpr std::uint32_t kFlagWordDefault = 0xC0000000u;

// ---- Status tags ----
// Tag entry with number (32 bytes): u16 number, 2 zero bytes, u32 text colour, u32 background,
// char text[20]. A text whose first byte is 1..31 is a Unicode tag name: that byte is the
// name's glyph table code and zero-terminated UTF-16 text follows from text byte 2.
inline constexpr std::size_t kTagEntrySize = 32;
inline constexpr std::size_t kNumberedTagNumber = 0;
inline constexpr std::size_t kNumberedTagTextColour = 4;
inline constexpr std::size_t kNumberedTagBackground = 8;
inline constexpr std::size_t kNumberedTagText = 12;
inline constexpr std::size_t kNumberedTagTextSize = 20;
// Tag entry without number (32 bytes): u32 text colour, u32 background, char text[24].
inline constexpr std::size_t kPlainTagTextColour = 0;
inline constexpr std::size_t kPlainTagBackground = 4;
inline constexpr std::size_t kPlainTagText = 8;
inline constexpr std::size_t kPlainTagTextSize = 24;

inline constexpr std::size_t kVideoFormatTags = 0x008C;  // tags 0..12, numbered
inline constexpr int kVideoFormatTagsInTable = 13;
inline constexpr std::size_t kVideoFormatTag13 = 0x0E5C;  // numbered
inline constexpr std::size_t kVideoFormatTag14 = 0x0E7C;  // numbered
inline constexpr int kVideoFormatTagCount = 15;
inline constexpr std::size_t kVideoFrozenTag = 0x022C;    // numbered
inline constexpr std::size_t kVideoBlackTag = 0x024C;     // numbered
inline constexpr std::size_t kWssTags = 0x0270;           // 3, plain
inline constexpr int kWssTagCount = 3;
inline constexpr std::size_t kAudioAlarmTags = 0x02D0;    // 5, plain
inline constexpr int kAudioAlarmTagCount = 5;
inline constexpr std::size_t kTemperatureHighTag = 0x03B4;  // "TP Hi", numbered
inline constexpr std::size_t kTemperatureLowTag = 0x03D4;   // "TP Lo", numbered
inline constexpr std::size_t kAspectRatioTags = 0x1934;   // 32, plain; codes 0..15 4:3, 16..31 16:9
inline constexpr int kAspectRatioTagCount = 32;

inline constexpr std::size_t kAlarmName = 0x0EA0;  // ASCII, "_A_L_A_R_M_"
inline constexpr std::size_t kAlarmNameSize = 12;

// ---- Bytes the device link reads from a controller's file (module inventory) ----
inline constexpr std::size_t kModelText = 0x03FC;   // 64 bytes: the model text, the module name field (1020)
inline constexpr std::size_t kModelTextSize = 64;
inline constexpr std::size_t kRouterKind = 0x0E9F;  // u8, the external router's kind (3743)
inline constexpr std::size_t kOptionByte = 0x1DF2;  // u8, module options (7666)

// ---- Output (bit 7: connector style, 1 "HDMI", 0 "auto (VGA/DVI/HDMI)") ----
inline constexpr std::size_t kOutputStyle = 0x1E1D;

// ---- Default colours ----
inline constexpr std::uint32_t kWhite = 0x80FFFFFFu;
inline constexpr std::uint32_t kRed = 0x800000FFu;
inline constexpr std::uint32_t kVideoFormatBackground = 0x80800000u;
inline constexpr std::uint32_t kWssBackground = 0x80800000u;
inline constexpr std::uint32_t kAudioAlarmBackground = 0x800000C8u;
inline constexpr std::uint32_t kAspectRatioBackground = 0x80FF0000u;
inline constexpr std::array<std::uint32_t, kTallyColourCount> kDefaultTallyColours{
    0x800000FFu, 0x8000FF00u, 0x8000FFFFu, 0x80FF0000u};  // red, green, yellow, blue
inline constexpr std::array<std::uint8_t, kGpiCount> kDefaultGpiTallyAssignment{0, 1, 0, 1, 0, 1, 0, 1};

// Entry offsets of the repeating tables.
constexpr std::size_t videoFormatTag(int tag) {
    return tag == 13   ? kVideoFormatTag13
           : tag == 14 ? kVideoFormatTag14
                       : kVideoFormatTags + kTagEntrySize * static_cast<std::size_t>(tag);
}
constexpr std::size_t wssTag(int tag) { return kWssTags + kTagEntrySize * static_cast<std::size_t>(tag); }
constexpr std::size_t audioAlarmTag(int tag) { return kAudioAlarmTags + kTagEntrySize * static_cast<std::size_t>(tag); }
constexpr std::size_t aspectRatioTag(int code) {
    return kAspectRatioTags + kTagEntrySize * static_cast<std::size_t>(code);
}
constexpr std::size_t tallyColour(int tally) { return kTallyColours + 4 * static_cast<std::size_t>(tally); }
constexpr std::size_t gpiLoadFileName(int gpi) {
    return kGpiLoadFileNames + kGpiLoadFileNameSize * static_cast<std::size_t>(gpi);
}
constexpr std::size_t gpiAsciiCommand(int gpi) {
    return kGpiAsciiCommands + kGpiAsciiCommandSize * static_cast<std::size_t>(gpi);
}

// The text room of a plain tag entry. Two entries share their last text bytes with other fields:
// the last audio alarm tag with the words at 0x036C and 0x036E (time server port), the last
// aspect ratio tag with the flag word at 0x1D30. Their texts keep to the 20 bytes before them,
// so that writing a tag text never changes a setting.
constexpr std::size_t plainTagTextRoom(std::size_t entry) {
    return entry == audioAlarmTag(kAudioAlarmTagCount - 1) || entry == aspectRatioTag(kAspectRatioTagCount - 1)
               ? 20
               : kPlainTagTextSize;
}

static_assert(kVideoFormatTags + kVideoFormatTagsInTable * kTagEntrySize == kVideoFrozenTag);
static_assert(kAudioAlarmTags + (kAudioAlarmTagCount - 1) * kTagEntrySize + kPlainTagText + 20 == kWord036C);
static_assert(kAspectRatioTags + (kAspectRatioTagCount - 1) * kTagEntrySize + kPlainTagText + 20 == kFlagWord);
static_assert(kGpiCounterPresets + kGpiCounterPresetsSize == kGpiCodes);
static_assert(kGpiCodes + kGpiCount == kGpiTallyAssignment);
static_assert(kGpiTallyAssignment + kGpiCount == kTallyColours);
static_assert(kLengthComplementValue == 0xE1DF);

}  // namespace system_file

}  // namespace tessaly
