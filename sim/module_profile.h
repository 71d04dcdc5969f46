#pragma once
// What a module tells the program about itself when the program takes its inventory: the
// controller's information block, the identity block, each unit's status and version blocks,
// the model text and option bytes of the controller's system file, and the version word of the
// extra board 0x88. Written from the module's side, with offsets of its own, so that the
// program's inventory code and this description check each other.
//
// A module built without a profile of its own gets the default one: a ready controller, its
// units at positions 0 .. unitCount-1, firmware dates on every board, no identity block (it
// reads as zeros, which no program takes for a valid identity), no version block and no system
// file on the controller.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

class ModuleModel;

// The controller's information block, read with command 0x00 from device 0xF1 (address 0).
namespace infoblock {
inline constexpr std::size_t kSize = 2388;
inline constexpr std::size_t kFirmware = 4;      // u32, a date in hexadecimal digits; 0 = not ready
inline constexpr std::size_t kUnitCount = 1647;  // u8; bit 7 set while the count is not yet valid
inline constexpr std::size_t kPositions = 1648;  // 16 bytes, one per unit position
inline constexpr int kPositionCount = 16;
inline constexpr Byte kCountPending = 0x80;
inline constexpr Byte kUnitPresent = 0x01;
inline constexpr Byte kType40Mark = 0x40;
}  // namespace infoblock

// The identity block: memory device 0 of the unit at position 0.
namespace identityblock {
inline constexpr std::uint32_t kAddress = 0x08F40000;
inline constexpr Byte kDevice = 0;
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kCheck = 0;            // u32
inline constexpr std::size_t kCheckComplement = 4;  // u32, ~kCheck when the block is valid
inline constexpr std::size_t kCapability = 18;      // u16
inline constexpr std::uint32_t kCheckValue = 0x5AA5C33Cu;
}  // namespace identityblock

// A unit's status block (command 0x00 to the unit, address 0); its first 20 bytes.
namespace unitstatus {
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kFirmware = 4;  // u32, a date in hexadecimal digits
}  // namespace unitstatus

// A unit's version block: memory device 0 of the unit.
namespace versionblock {
inline constexpr std::uint32_t kAddress = 0x09100954;
inline constexpr Byte kDevice = 0;
inline constexpr std::size_t kSize = 100;
inline constexpr std::size_t kFp = 0;
inline constexpr std::size_t kA = 44;
inline constexpr std::size_t kB = 48;
inline constexpr std::size_t kDfp = 68;
inline constexpr std::uint32_t kDfpNewFlag = 0x80000000u;
}  // namespace versionblock

// The bytes of the controller's system file that describe the module.
namespace controllerfile {
inline constexpr std::size_t kModelText = 1020;  // 64 bytes, NUL-terminated ASCII
inline constexpr std::size_t kModelTextSize = 64;
inline constexpr std::size_t kRouterKind = 3743;  // u8
inline constexpr std::size_t kOptionByte = 7666;  // u8
}  // namespace controllerfile

inline constexpr std::uint32_t kDefaultControllerFirmware = 0x20100520;
inline constexpr std::uint32_t kDefaultUnitFirmware = 0x20100301;

// Writes a version field as a date "YYMMDD" in the block's byte order: the six digits go to
// bytes o+3, o+2, o+1, o, o+7, o+6 (bytes o+4 and o+5 are left as they are), so that a reader
// taking them in that order sees Y Y M M D D. Throws std::invalid_argument unless `yymmdd` is
// six ASCII digits and the field lies inside the block.
void putVersionDate(Bytes block, std::size_t offset, std::string_view yymmdd);
// Writes a version field as a plain little-endian 32-bit number. Throws std::invalid_argument
// when the field does not lie inside the block.
void putVersionNumber(Bytes block, std::size_t offset, std::uint32_t value);

struct UnitProfile {
    int position = 0;     // 0 to 15
    bool type40 = false;  // marked with 0x40 in the information block's position table
    std::uint32_t firmware = kDefaultUnitFirmware;
    // The 100-byte version block (see putVersionDate); empty: never written, reads as zeros.
    std::vector<Byte> versionBlock{};
};

struct ControllerSystemFile {
    std::string modelText = "Quorra RA";  // at most 63 characters
    Byte routerKind = 0;
    Byte optionByte = 0;
};

struct ModuleProfile {
    // The units and their positions; empty: unitCount plain units at positions 0, 1, ...
    std::vector<UnitProfile> units;
    std::uint32_t controllerFirmware = kDefaultControllerFirmware;
    // The count the information block states; nothing: the number of units.
    std::optional<Byte> reportedUnitCount;
    // The first this many information block reads show the count with bit 7 set.
    int pendingCountReads = 0;
    // The capability word of the identity block; nothing: the block is never written.
    std::optional<std::uint16_t> capability;
    // False writes check words that are not complements of each other.
    bool identityWordsMatch = true;
    // The controller's "_G_L_O_B_A_L_.sys"; nothing: the controller holds no system file.
    std::optional<ControllerSystemFile> systemFile;
    std::uint32_t boardVersion = 0x20100301;  // what command 0x6B to device 0x88 returns
};

// The unit positions the profile gives a module of `unitCount` units.
std::vector<int> profilePositions(const ModuleProfile& profile, int unitCount);

// The controller's information block as the profile describes it; `countPending` sets bit 7 of
// the count.
std::vector<Byte> informationBlock(const ModuleProfile& profile, const std::vector<int>& positions,
                                   bool countPending);

// Puts the profile into a model whose boards sit at profilePositions(): status areas, the queued
// pending reads, identity and version blocks, the controller's system file (a default unit file
// for `unitAddress`, with the model text and option bytes, checksum recomputed) and the board
// version.
void applyProfile(ModuleModel& model, const ModuleProfile& profile, const std::array<Byte, 4>& unitAddress);

}  // namespace tessaly::sim
