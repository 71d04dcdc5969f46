#pragma once
// The display name of a unit ("RA-8 - 2", "QX-TW4U", "RB-16(SDI-OUT)"), from the inventory
// record of its connection: the one naming every dialog, tree and progress text uses.

#include <span>
#include <string>

#include "common/connection_key.h"
#include "link/inventory_blocks.h"

namespace tessaly {

// The display name of the unit `key` names, from the record of its connection (naming rules,
// each later one that applies replacing or extending the text):
//  1 "RA-n" (n = 4 inputs per unit of the key's unit count), 2 capability 0x80 "RC-n",
//  3 variant flag 3 equal to 1 "RD-n", 4 capability 0x100 "RB-n", 5 variant flag 5 "RE-n"
//  ("QX-TW2U" / "QX-TW4U" for 2 / 4 units), 6 some but not all units of type 0x40
//  "RF-a+b", 7 a letter code " RA-64 ( L ) ", 8 a model text with "Quorra " "XY-n" from the
//  two characters after it, 9 "SDI-OUT" in the text or capability 0x200 appends "(SDI-OUT)",
//  10 capability 0x800 appends "(Pelo-Fanner)", 11 with 2 or more units and without
//  noUnitSuffix " - u" (u = byte 7 of the key).
std::string Module_Name(const ModuleInventory& record, const ConnectionKey& key, bool noUnitSuffix);
// The same, for a key looked up in the records of all connections by its slot (byte 5); a slot
// without a record names the unit from rule 1 and its key alone.
std::string Module_Name(std::span<const ModuleInventory> records, const ConnectionKey& key,
                        bool noUnitSuffix);
// The flags naming rules 9 and 10 stand for: sdiOutput and extraBoard88 from the model text and
// the capability word. The inventory sets them when it names the module.
void ApplyModelOptions(ModuleInventory& record);

}  // namespace tessaly
