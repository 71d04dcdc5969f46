#pragma once
// A unit's application memory: the 6 MiB that hold its theme elements (device 0, from the base
// the unit reports) and the logo area behind them. The unit tells the program where it starts
// in its machine information record, the 500 bytes that command 0x00 reads from the unit's
// status area: the firmware word at byte 4 and the base at byte 8.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/bytes.h"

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
// The memory device (command 0x01) that holds the application memory.
inline constexpr Byte kAppMemoryDevice = 0;
inline constexpr std::uint32_t kAppMemorySize = 0x00600000;  // the theme elements
// The logo area behind them, as large as the largest picture record (3 MiB).
inline constexpr std::uint32_t kLogoAreaSize = 0x00300000;

// The application memory header as a unit holds it at its base: 1040 bytes, a u32 signature,
// 12 bytes, then 256 u32 entries (entry i at byte 16 + 4 i), each the offset from the base of a
// theme element, a label area, an audio meter skin or the end marker. A unit that never received
// theme elements holds zeros there (signature 0); once the program has written them the
// signature is 0x20090912.
namespace appheader {
inline constexpr std::size_t kSize = 1040;
inline constexpr std::size_t kSignature = 0;  // u32
inline constexpr std::size_t kEntries = 16;   // 256 x u32
inline constexpr int kEntryCount = 256;
inline constexpr std::uint32_t kThemeSignature = 0x20090912;
constexpr std::size_t entry(int index) { return kEntries + 4 * static_cast<std::size_t>(index); }
}  // namespace appheader

// Gives every unit of the model its machine information record: the unit's status area grows to
// 500 bytes (what it holds stays) and names `base` at byte 8. A base of 0 is a unit without
// application memory; the program then sends it no theme elements and no logo.
void giveAppMemory(ModuleModel& model, std::uint32_t base = kDefaultAppMemoryBase);

// Makes every unit with application memory (giveAppMemory first) hold theme elements as a unit
// does after a download: the header at its base with the signature 0x20090912 and every entry
// filled (the element, label area and audio meter offsets and the end marker 0x00600000), and a
// few marker bytes at each element. Units without a base are left alone.
void giveThemeElements(ModuleModel& model);
// The header a unit with theme elements holds (what giveThemeElements writes).
std::vector<Byte> themeElementsHeader();

}  // namespace tessaly::sim
