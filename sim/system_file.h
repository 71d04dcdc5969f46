#pragma once
// The unit's own system file "_G_L_O_B_A_L_.sys" as a fresh unit holds it, built here from the
// unit's factory defaults (not from the program's settings code, so that the two check each
// other). All numbers little-endian; addresses most significant byte first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

inline constexpr const char* kSystemFileName = "_G_L_O_B_A_L_.sys";
inline constexpr std::size_t kSystemFileLength = 7712;
// The memory device id under which a unit shows its system file, addressed by file offset.
inline constexpr Byte kSystemFileDevice = 4;

// Frame and the fields a fresh unit fills; every other byte is zero.
namespace sysfile {
inline constexpr std::size_t kLength = 0x0000;            // u16
inline constexpr std::size_t kLengthComplement = 0x0002;  // u16
inline constexpr std::size_t kChecksum = 0x0004;          // u32, sum of the words from offset 8
inline constexpr std::size_t kName = 0x0008;
inline constexpr std::size_t kHeaderSize = 0x0054;  // u16
inline constexpr std::size_t kUnitAddress = 0x0058;
inline constexpr std::size_t kGateway = 0x005C;
inline constexpr std::size_t kSubnetMask = 0x0060;
inline constexpr std::size_t kTimeServer = 0x0064;
inline constexpr std::size_t kBaudRate = 0x006C;         // u32
inline constexpr std::size_t kGpiMode = 0x0088;          // u8
inline constexpr std::size_t kVideoFormatTags = 0x008C;  // 13 numbered tags
inline constexpr std::size_t kVideoFrozenTag = 0x022C;
inline constexpr std::size_t kVideoBlackTag = 0x024C;
inline constexpr std::size_t kWssTags = 0x0270;         // 3 tags without number
inline constexpr std::size_t kAudioAlarmTags = 0x02D0;  // 5 tags without number
inline constexpr std::size_t kSetting36C = 0x036C;      // u16
inline constexpr std::size_t kTimeServerPort = 0x036E;  // u16
inline constexpr std::size_t kSetting370 = 0x0370;      // u16
inline constexpr std::size_t kGpiCodes = 0x038C;        // 8 bytes
inline constexpr std::size_t kGpiTally = 0x0394;        // 8 bytes
inline constexpr std::size_t kTallyColours = 0x039C;    // 4 u32
inline constexpr std::size_t kTempHighTag = 0x03B4;
inline constexpr std::size_t kTempLowTag = 0x03D4;
inline constexpr std::size_t kVideoFormatTag13 = 0x0E5C;
inline constexpr std::size_t kVideoFormatTag14 = 0x0E7C;
inline constexpr std::size_t kAlarmName = 0x0EA0;    // 12 bytes
inline constexpr std::size_t kAspectTags = 0x1934;   // 32 tags without number
inline constexpr std::size_t kFlagWord = 0x1D30;     // u32
inline constexpr std::size_t kOutputStyle = 0x1E1D;  // u8

// Tag entry with number (32 bytes) and without (32 bytes).
inline constexpr std::size_t kTagSize = 32;
inline constexpr std::size_t kNumberedTagNumber = 0;  // u16
inline constexpr std::size_t kNumberedTagText = 4;    // u32 text colour
inline constexpr std::size_t kNumberedTagBackground = 8;
inline constexpr std::size_t kNumberedTagLabel = 12;  // 20 bytes
inline constexpr std::size_t kNumberedTagLabelSize = 20;
inline constexpr std::size_t kPlainTagText = 0;
inline constexpr std::size_t kPlainTagBackground = 4;
inline constexpr std::size_t kPlainTagLabel = 8;  // 24 bytes
inline constexpr std::size_t kPlainTagLabelSize = 24;
}  // namespace sysfile

// The 32-bit sum, with wrap-around and not complemented, of the little-endian words at offsets
// 8, 12, ... below the file's length; a last word that runs past the end counts its missing
// bytes as 0.
std::uint32_t systemFileChecksum(ConstBytes file);

// A fresh unit's system file, 7712 bytes with length, complement and checksum filled in. The
// unit's network address is the one it actually answers on, so that nothing derived from the
// file ever points away from the loopback network the virtual module lives on.
std::vector<Byte> defaultSystemFile(const std::array<Byte, 4>& unitAddress);

}  // namespace tessaly::sim
