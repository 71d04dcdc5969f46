#pragma once
// Display presets: named layouts of one display, one layout record per module of the display,
// stored as name + ".pt" + display number (from 1) in each module's file store and in each
// module's folder of the local mirror. This is the preset dialog's core and the menu
// operations around it; the dialog only shows the list, the title and the name field and hands
// the operator's choices here.
//
// Names: the local mirror's file names and the modules' listings are OEM code page bytes, and
// the dialog's list holds them as such (the view converts them for showing); every name the
// operator types goes through CheckRecordName before anything is built from it.
//
// Everything here runs on the thread that issues module commands (the user-interface thread in
// the program) and blocks while it exchanges with the modules, reporting through the Operator.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/paths.h"
#include "common/ports.h"
#include "layout/display_layout.h"
#include "layout/module_record.h"
#include "link/file_transfer.h"
#include "link/link.h"
#include "transfer/layout_write_out.h"
#include "transfer/record_name.h"

namespace tessaly {

// ---- Limits -------------------------------------------------------------------------------------

// Presets (display presets and global presets together) a module's folder may hold.
inline constexpr int kMaxPresetFiles = 30;
// Preset slots that own a label area in the module's Unicode label memory. Slots above this one
// would write over the end of the label memory and the audio meter skins behind it.
inline constexpr int kHighestPresetSlot = 26;
// Slot numbers a module's listing can state; a larger number is not a slot and is ignored.
inline constexpr int kHighestListedSlot = 49;
// Files a restore writes back to one module.
inline constexpr int kMaxRestoredFiles = 29;
// Reads of one preset file the synchronisation makes before it passes the file over, however
// often the operator asks for another try.
inline constexpr int kMaxRetrieveAttempts = 5;

// ---- Texts --------------------------------------------------------------------------------------

inline constexpr const char* kPresetProgramCaption = "QX Tessaly";
inline constexpr const char* kPresetDoneText = "Done.";
inline constexpr const char* kPresetDoneShortText = "Done";
inline constexpr const char* kPresetTitleFormat = "%s Preset     ( %d / 30 )";
inline constexpr const char* kPresetCheckFormat = "Check %d: %s Files...";
inline constexpr const char* kPresetRetrieveFormat = "%s Retrieve %s Preset ...";
inline constexpr const char* kPresetRetryText = "Retrieve false!  Retry ?";
inline constexpr const char* kPresetRetryCaption = "Retry";
inline constexpr const char* kPresetChecksumText = "Retrieve Checksum false !!";
inline constexpr const char* kNoFileNameText = "No File Name , False!!";
inline constexpr const char* kReplaceFormat = "%s already exists. \nDo you want to replace it?";
inline constexpr const char* kSaveCaption = "Save";
inline constexpr const char* kPresetsFullText =
    "Error!! Preset files have more 30 files,can't save new preset file  !!";
inline constexpr const char* kDeleteOneFormat = "Are you sure to Delete %s file ?";
inline constexpr const char* kDeleteAllPresetsText = "Are you sure to Delete All Preset files ?";
inline constexpr const char* kWarningCaption = "Warnning";
inline constexpr const char* kRestoreQuestionText = "This will REPLACE ALL presets on all Modules!";
inline constexpr const char* kRestoreClearFormat = "(Process %d/%d) .. Clear module preset ...";
inline constexpr const char* kRestoreWriteFormat = "(Process %d/%d) .. Write preset to moudle...";
inline constexpr const char* kRestoreFileFormat = "(Process %d/%d) ... Write file: %s (file size: %d)";
inline constexpr const char* kRestoreBadFileFormat = "%s File SIZE(%d) SUM(%d/%d) - Error !";
// Told when a module has no label area left for one more preset.
inline constexpr const char* kNoFreeSlotFormat =
    "%s has no free preset slot (0 to 26) left: delete a preset on it first.";
// Told for a name the modules could not store as it was typed.
inline constexpr const char* kPresetNameCaption = "Preset";
// Ends an operation in place of "Done." when some modules did not take their part.
inline constexpr const char* kPresetNotStoredFormat = "Done, but %s was not stored on: %s.";
inline constexpr const char* kPresetNotDeletedFormat = "Done, but %s could not be deleted on: %s.";
inline constexpr const char* kPresetNotLoadedFormat = "Done, but %s could not be loaded on: %s.";
inline constexpr const char* kRestoreFailedFormat = "Done, but the presets were not restored on: %s.";
// A restore passes over a module whose local files would come back under one name twice.
inline constexpr const char* kRestoreCollisionFormat =
    "%s was not restored: %s and %s would both be stored as %s.";

// ---- Names --------------------------------------------------------------------------------------

// The extension of a file name: from its last '.' on ("" when there is none).
std::string_view FileExtension(std::string_view name);
// The name without its extension.
std::string_view FileBaseName(std::string_view name);
// ASCII letters compared without case (the OEM code page's other letters compare exactly).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The extension ".pt" followed by exactly this display number (from 1), ".all" or none: the
// names the preset dialog of that display lists. The whole number is compared, so display 12
// does not take display 1's presets.
bool IsDisplayPresetName(std::string_view name, int displayNumber);
// An extension of ".all" or beginning with ".pt", other than the program's own "LAST_LAYOUT.pt":
// a preset file of any display or a global preset.
bool IsPresetFile(std::string_view name);
// Files the program keeps for itself in a unit's folder and on the module: never deleted by a
// preset operation.
bool IsProtectedFileName(std::string_view name);

// "%s.pt%d" from a typed name with any extension removed.
std::string BuildPresetRecordName(std::string_view typedName, int displayNumber);

// A listed OEM name as UTF-8 for texts (its bytes as they are when they do not convert).
std::string OemNameText(std::string_view oem);
// A unit's file listing (List_Files, ParseFileListing); empty when nothing came.
std::vector<ModuleFileEntry> ReadModuleListing(Link& link, const ConnectionKey& key);
// Deletes a file in a unit's mirror folder; the program's own files (IsProtectedFileName) are
// never touched.
void RemoveLocalPresetFile(const MirrorLocation& mirror, const ConnectionKey& key, std::string_view name);
// Texts joined with ", ".
std::string JoinTexts(const std::vector<std::string>& parts);

// ---- Synchronisation ----------------------------------------------------------------------------

enum class PresetSyncAction {
    Ignore,          // not a preset of this display (another display's, the latest layout, other files)
    Keep,            // the local folder holds it under the very same name
    ReplaceLocal,    // the local folder holds it in another letter case: delete that file and fetch
    Fetch,           // missing locally and room in the list: fetch it
    DeleteOnModule,  // missing locally and the list is full: delete it on the module
};

struct PresetSyncDecision {
    PresetSyncAction action = PresetSyncAction::Ignore;
    std::string localName;  // ReplaceLocal: the local file to delete
};

// What the synchronisation does with one entry of a module's listing, given the preset names of
// that module's local folder, the number of presets the dialog counts so far and whether the
// dialog already lists the name (another module's folder holds it: fetching it adds nothing to
// the count, so it is fetched even in a full list). Names are compared whole: "News" is not
// "NewsRoom".
PresetSyncDecision DecidePresetSync(std::string_view moduleName, std::span<const std::string> localNames,
                                    int displayNumber, int presetCount, bool listed);

// The names of a unit's local folder that the preset dialog of `displayNumber` lists: regular
// files with a matching extension (IsDisplayPresetName), never "LAST_LAYOUT.pt" nor the
// latest layout; at most kMaxPresetFiles, in name order.
std::vector<std::string> LocalPresetNames(const MirrorLocation& mirror, const ConnectionKey& key,
                                          int displayNumber);

// ---- Slots --------------------------------------------------------------------------------------

// The preset slot a save writes on a module whose listing is `entries`: the slot of the entry of
// exactly `recordName` when the save replaces a preset and that slot lies in 0 to 26, otherwise
// the lowest slot of 0 to 26 that no listed entry holds (numbers above 49 are no slots and are
// ignored). Nothing when every slot is taken.
std::optional<std::uint8_t> ChoosePresetSlot(std::span<const ModuleFileEntry> entries, std::string_view recordName,
                                             bool replacement);

// ---- Context ------------------------------------------------------------------------------------

// The two record operations of the layout write-out that presets use; a seam so that the list
// and name logic can be checked without modules.
struct LayoutRecordOps {
    std::function<RecordTransferReport(DisplayLayout&, const RecordName&, std::span<const std::uint8_t>, bool)>
        save;
    std::function<RecordTransferReport(DisplayLayout&, const RecordName&)> load;
};

inline LayoutRecordOps RecordOpsOf(LayoutWriteOut& writeOut) {
    return LayoutRecordOps{
        [&writeOut](DisplayLayout& d, const RecordName& n, std::span<const std::uint8_t> presetSlots, bool showNumber) {
            return writeOut.SaveLayoutRecord(d, n, presetSlots, showNumber);
        },
        [&writeOut](DisplayLayout& d, const RecordName& n) { return writeOut.LoadLayoutRecord(d, n); }};
}

struct PresetContext {
    Link& link;
    MirrorLocation mirror;
    Operator& op;
    // The module's name as the progress texts and messages give it.
    std::function<std::string(const ModuleRecord&)> moduleName;
    LayoutRecordOps records;
};

// Module names of a display by chain position, joined with ", ".
std::string JoinModuleNames(const PresetContext& ctx, const DisplayLayout& display, std::span<const int> positions);

// ---- The preset dialog's core ----------------------------------------------------------------------

enum class PresetMode { Save, Load };

// What a save will write, decided before the dialog closes.
struct PresetSavePlan {
    RecordName name;                  // "<name>.pt<d>" in the letter case it is stored under
    std::vector<std::uint8_t> presetSlots;  // one per module of the display, chain order
    bool replacement = false;
};

class DisplayPresetSession {
  public:
    DisplayPresetSession(PresetContext& ctx, DisplayLayout& display, PresetMode mode);

    // Brings the local mirror in line with the modules and fills the list (opening the dialog).
    void Synchronise();

    PresetMode mode() const { return mode_; }
    int displayNumber() const { return display_.number + 1; }
    // The listed names (OEM), and how many presets are counted.
    const std::vector<std::string>& names() const { return names_; }
    int count() const { return static_cast<int>(names_.size()); }
    // "LOAD Preset     ( 3 / 30 )".
    std::string title() const;
    // The entry's name without its extension, for the name field (UTF-8).
    std::string nameFieldFor(int index) const;
    // The list entry to preselect in LOAD mode (the display's last loaded name); -1 for none.
    int preselected() const;
    // The module listings read by Synchronise, chain order.
    const std::vector<std::vector<ModuleFileEntry>>& moduleFiles() const { return moduleFiles_; }

    // OK in SAVE mode with the typed name: asks and tells as the dialog does; nothing when the
    // dialog stays open or nothing is to be saved.
    std::optional<PresetSavePlan> PrepareSave(std::string_view typedName);

    // "Delete File" on entry `index`: asks, deletes the preset locally and on every module of
    // the display, removes it from the list and tells "Done" (or which modules kept it).
    // Returns the entry to select next (-1 when the list is empty), or nothing when declined.
    std::optional<int> DeleteOne(int index);
    // "Delete All Files": asks, then deletes every listed preset on every module.
    bool DeleteAll();

  private:
    bool deleteEverywhere(const std::string& name, std::vector<int>& failed);

    PresetContext& ctx_;
    DisplayLayout& display_;
    PresetMode mode_;
    std::vector<std::string> names_;
    std::vector<std::vector<ModuleFileEntry>> moduleFiles_;
};

// ---- Menu operations --------------------------------------------------------------------------------

// File > Preset > "Save..." after OK: stores the display under the plan's name and slots, then
// tells "Done." or names the modules that did not store it.
RecordTransferReport SaveDisplayPreset(PresetContext& ctx, DisplayLayout& display, const PresetSavePlan& plan);

// File > Preset > "Load..." after OK with a listed name (OEM): the name becomes the display's
// last loaded name, the records are loaded, then "Done." or the modules that failed are named.
// The caller sets the zoom and redraws. Nothing when the name is not a usable record name.
std::optional<RecordTransferReport> LoadDisplayPreset(PresetContext& ctx, DisplayLayout& display,
                                                      std::string_view listedName);

struct RestoreReport {
    bool declined = false;
    int filesWritten = 0;
    std::vector<std::string> badFiles;         // "module: file" whose checksum failed
    std::vector<std::string> refusedModules;   // modules that refused or did not take a file
    std::vector<std::string> collidedModules;  // modules passed over for a name collision
};

// File > Preset > "Restore presets to module ...": writes every module's local presets back to
// it. Every file is read and checked before the module is cleared, only ".pt" names are renumbered
// to the module's display, and a module whose files would meet under one name is left as it is.
RestoreReport RestorePresetsToModules(PresetContext& ctx, ModuleTable& modules, DisplayTable& displays);

}  // namespace tessaly
