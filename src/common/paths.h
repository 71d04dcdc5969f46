#pragma once
// Local paths of the module mirror below the working folder.
//
// Every file and folder name is spelled as the modules' and the program's files have it;
// the tree is "eModuleSave/<mode folder>/SM_<connection number, two digits>_<unit>/<file>".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/connection_key.h"

namespace tessaly {

inline constexpr std::string_view kMirrorFolder = "eModuleSave";
inline constexpr std::string_view kDefaultFolder = "default";
inline constexpr std::string_view kOfflineFolder = "offline";
inline constexpr std::string_view kOnlineFolder = "a_online";

// Files the program keeps in a unit's mirror folder (and, the first three, on the module).
// The layout the module shows now: the one record a verified read writes back when widened.
inline constexpr std::string_view kLatestLayoutFileName = "_L_A_T_E_S_T_";
// The display's last layout, restored at start.
inline constexpr std::string_view kLastLayoutFileName = "LAST_LAYOUT.pt";
// The layout before a window went full screen.
inline constexpr std::string_view kBeforeFullFileName = "B_E_F_O_R_E_F_U_L_L.tmp";
// Theme data of the unit; kept when a unit's mirror folder is cleared before its layouts are
// retrieved.
inline constexpr std::string_view kOsdDataBaseFileName = "OSD_DataBase.sys";
// The connection's information blocks as the inventory last read them.
inline constexpr std::string_view kModuleInfoFileName = "z_ModuleINFO_IO.dat";
// Mirror folders of units begin with this; the mode copy takes every folder that does.
inline constexpr std::string_view kUnitFolderPrefix = "SM_";

// Where a module's files are mirrored: the working folder and the mode folder name
// ("a_online" or "offline"; empty puts the module folders directly below "eModuleSave").
struct MirrorLocation {
    std::filesystem::path workingFolder;
    std::string modeFolder;
};

std::filesystem::path MirrorRoot(const MirrorLocation& where);

// "SM_" + connection number (slot + 1) as two decimal digits + "_" + unit number: "SM_01_0".
std::string ModuleFolderName(const ConnectionKey& key);

// The module's folder, or a file in it when fileName is given.
std::filesystem::path ModuleFilePath(const MirrorLocation& where, const ConnectionKey& key,
                                     std::optional<std::string_view> fileName = std::nullopt);

// Writes bytes to a temporary name beside `target` and renames it over the target, so a crash
// or a full disk never leaves half a file where a good one stood. The temporary's name is new
// for every write (two writes of one file never meet in it, and one left by a crash is never in
// the way); its bytes are flushed to the disk before the rename, and the folder after it.
// Returns false on any failure: whatever stood at the target is then untouched and no
// temporary is left behind.
bool WriteFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size);

}  // namespace tessaly
