#pragma once
// The retrieval of the module search's OK: every connected unit's latest layout (and, when
// asked, its presets) read from the module into the local mirror. Usable without the dialog
// (tessaly-cli retrieve). Runs on the calling thread: module exchanges.

#include <string>
#include <string_view>
#include <vector>

#include "common/ports.h"
#include "shell/program.h"

namespace tessaly {

inline constexpr const char* kRetrieveLatestFormat = "%s Retrieve LATEST Preset ...";  // module name
inline constexpr const char* kRetrievePresetFormat = "%s Retrieve %s Preset ...";  // module name, file
inline constexpr std::string_view kControlFalseText = "Control false ! Quit Program ...";

// A latest layout that failed this many times in a row (and once more) ends the program.
inline constexpr int kRetrieveLatestAttempts = 10;

struct RetrieveSettings {
    bool presets = false;  // also every ".all" / ".pt*" file of each unit's file list
    // Delete the files of each retrieved unit's mirror folder first (the OK sequence does; a
    // backup run does not).
    bool clearUnitFolders = true;
    int maxFailedAttempts = kRetrieveLatestAttempts;
};

enum class RetrieveOutcome {
    Done,
    ControlFalse,  // a latest layout failed more than maxFailedAttempts times: the program ends
};

struct RetrieveReport {
    RetrieveOutcome outcome = RetrieveOutcome::Done;
    int unitsRetrieved = 0;     // units whose latest layout reached the mirror
    int presetFilesRead = 0;    // preset files that reached the mirror
    std::vector<std::string> failedUnits;  // module names of the unit that ended the run
};

// OK step 4 for every entry whose slot is up and each of its units, in list order: create the
// unit's mirror folder (clearing its files except "OSD_DataBase.sys" and "z_ModuleINFO_IO.dat"
// when asked), read its file list, show "%s Retrieve LATEST Preset ...", read "_L_A_T_E_S_T_"
// into "LAST_LAYOUT.pt" (verified; repeated while it fails, every failure counted whatever the
// cause, and more than maxFailedAttempts failures show "Control false ! Quit Program ..." and
// end the run), then "B_E_F_O_R_E_F_U_L_L.tmp" once and, with presets, each ".all" / ".pt*"
// file of the list once ("%s Retrieve %s Preset ..."). The progress window gets the total
// units as its number of steps. Runs on the calling thread (module exchanges).
RetrieveReport RetrieveLatestLayouts(Program& program, Operator& op, const RetrieveSettings& settings);

// ".all", or an extension that begins with ".pt" (".pt", ".pt1", ...).
bool IsPresetFileName(std::string_view name);

}  // namespace tessaly
