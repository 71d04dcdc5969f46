#pragma once
// The module table the module search's OK builds from the address list, and the unit folders of
// the local mirror that follow the list's entries.

#include <filesystem>
#include <vector>

#include "shell/program.h"

namespace tessaly {

// OK steps 5 and 6: the module table, one record per unit of every entry in list order with
// the unit's key (byte 13 = 16 offline or when the entry's slot is down), each unit's mirror
// folder created, and each record's layout image taken from the unit's local "LAST_LAYOUT.pt"
// when it holds a whole record (so the display chaining, header byte 2, and the output block
// are there when the displays are formed). Returns the number of records.
int BuildModuleTableFromList(Program& program);

// Copies every file (not sub-folders) of every "SM_*" folder of `from` into the same folder
// below `to`, replacing files that exist. Returns the files copied; a file that cannot be
// copied is skipped.
int CopyMirrorFolders(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves the unit folders ("SM_" + slot + 1 as two digits + "_" + unit) below `mirrorRoot` after
// entries of the address list were removed or inserted, so that every entry finds its own files
// under its slot again: origins[i] is the slot whose folders hold entry i's files, or -1 for an
// entry that is new to the list (it starts without files); `slotsBefore` is the number of
// entries the list had before. Folders of slots that no entry comes from are deleted where an
// entry stood before or stands now (a removed entry's files, leftovers where a new entry now
// stands); folders past both are no entry's and stay. False when a folder could not be moved or
// deleted; the folders handled until then stay where they went.
bool ArrangeUnitFolders(const std::filesystem::path& mirrorRoot, const std::vector<int>& origins, int slotsBefore);

}  // namespace tessaly
