#pragma once
// A unit's application memory: the 6 MiB that hold its theme elements (device 0, from the base
// the unit reports) and the logo area behind them. The unit tells the program where it starts
// in its machine information record, the 500 bytes that command 0x00 reads from the unit's
// status area: the firmware word at byte 4 and the base at byte 8.

#include <cstddef>
#include <cstdint>

namespace tessaly::sim {

class ModuleModel;

namespace machineinfo {
inline constexpr std::size_t kSize = 500;
inline constexpr std::size_t kAppMemoryBase = 8;  // u32
}  // namespace machineinfo

// Where each unit's application memory starts unless told otherwise: clear of the identity
// block (0x08F40000) and the version block (0x09100954), so that theme downloads and the logo
// never overwrite them.
inline constexpr std::uint32_t kDefaultAppMemoryBase = 0x02000000;
inline constexpr std::uint32_t kAppMemorySize = 0x00600000;  // the theme elements
// The logo area behind them, as large as the largest picture record (3 MiB).
inline constexpr std::uint32_t kLogoAreaSize = 0x00300000;

// Gives every unit of the model its machine information record: the unit's status area grows to
// 500 bytes (what it holds stays) and names `base` at byte 8. A base of 0 is a unit without
// application memory; the program then sends it no theme elements and no logo.
void giveAppMemory(ModuleModel& model, std::uint32_t base = kDefaultAppMemoryBase);

}  // namespace tessaly::sim
