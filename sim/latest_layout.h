#pragma once
// The latest layout a module keeps per unit ("_L_A_T_E_S_T_"), as a module that has been in use
// holds it: a layout record (92-byte header, then the 7720-byte layout image) of a 1920 × 1080
// output. The unit's four inputs stand side by side in one half of the output (the upper half,
// the lower half for the unit that ends the display), each with its label, a tally lamp and two
// audio meter bars; the upper half's first window has a colour border, its second two safe
// areas, its third a border skin; the upper half also holds the temperature readout and an
// analog clock, the lower half a digital clock and the logo. Built here from what the module
// draws, not from the program's layout code, so that the two check each other.

#include <cstdint>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

class ModuleModel;

inline constexpr const char* kLatestLayoutName = "_L_A_T_E_S_T_";
inline constexpr std::size_t kLayoutRecordLength = 7812;

// The record of one unit; `lastOfDisplay` sets the flag that makes the next unit start a display.
std::vector<Byte> latestLayoutRecord(int unitIndex, bool lastOfDisplay);

// Stores such a record on every unit and loads it into the unit's layout image (memory area 5),
// as a module shows its latest layout after a start; the units of the module chain into one display (the unit at
// the lowest position, the last one in the program's module order, carries the flag).
void giveLatestLayouts(ModuleModel& model);

}  // namespace tessaly::sim
