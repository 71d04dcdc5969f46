#pragma once
// Global presets and common layout files: the layouts of all displays stored at once under one
// name + ".all", one layout record in every module of every display. This is the global preset
// dialog's core and the two File > Preset commands that work on the same files ("Save All
// Display Layouts...", "Delete Common Files..."). Display presets and global presets share the
// limit of 30 files per display.
//
// Runs on the thread that issues module commands and blocks while it exchanges with the
// modules, reporting through the Operator; names are OEM code page bytes as in the display
// presets (transfer/display_presets.h).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/display_presets.h"

namespace tessaly {

// ---- Texts --------------------------------------------------------------------------------------

inline constexpr const char* kGlobalBranchFormat = "Display: %d - ( %d / 30 files )";
inline constexpr const char* kGlobalSaveFormat = "Display %d: Save ...";
inline constexpr const char* kGlobalCaseDeleteFormat = "Display %d: Delete  %s ...";
inline constexpr const char* kGlobalLoadFormat = "Display %d: Load ...";
inline constexpr const char* kGlobalDeleteFileFormat = "Display %d: Delete file ...";
inline constexpr const char* kGlobalDeleteProcessFormat = "Display %d: Delete file process (%d/%d)...";
inline constexpr const char* kGlobalDeleteNameProcessFormat = "Display %d: Delete %s process (%d/%d)...";
inline constexpr const char* kGlobalDeleteAllText = "Are you sure to Delete all files ?";
inline constexpr const char* kGlobalWarningCaption = "Warnning !!";
inline constexpr const char* kScopeNone = "None";
inline constexpr const char* kScopeAllDisplays = "All Display";
inline constexpr const char* kScopeDisplayFormat = "Display: %d";
inline constexpr const char* kCommonFileInitialName = "CommonFile.all";
inline constexpr const char* kCommonDeleteFormat = "%d: %s Delete %s Files...";
inline constexpr const char* kCommonDeleteAnyFormat = "%d: %s Delete %s.* Files...";
// Told after "Save All Display Layouts..." when displays were passed over for being full.
inline constexpr const char* kSaveAllSkippedFormat =
    "Done. Not saved on display %s: it already holds 30 preset files.";
// Told when "Delete Common Files..." is given a name that is no preset file.
inline constexpr const char* kCommonDeleteRefusedText =
    "Only preset files (names ending in \".all\" or \".pt\") can be deleted here.";
inline constexpr const char* kGlobalNotStoredFormat = "Done, but %s was not stored on: %s.";
inline constexpr const char* kGlobalNotDeletedFormat = "Done, but %s could not be deleted on: %s.";
inline constexpr const char* kSaveAllPromptCaption = "Save All Display Layouts";
inline constexpr const char* kDeleteCommonPromptCaption = "Delete Common Files";

// ---- The name prompt ------------------------------------------------------------------------------

// Asks the operator for a file name, prefilled; nothing when cancelled. The name dialog with
// its label name lists replaces the program's plain prompt later; the core only needs a name.
class NamePrompt {
  public:
    virtual ~NamePrompt() = default;
    virtual std::optional<std::string> askName(std::string_view caption, std::string_view prefilled) = 0;
};

// The names the two commands offer again, kept for the whole run (UTF-8).
struct CommonFileNames {
    std::string saveAll = kCommonFileInitialName;
    std::string deleteCommon;
};

// ---- The global preset dialog's core --------------------------------------------------------------

struct GlobalDisplayFiles {
    int number = 0;  // display number from 1
    // Distinct preset names (".all" or ".pt...") of the display's modules, at most 30.
    std::vector<std::string> names;
    // The listings read at opening, chain order.
    std::vector<std::vector<ModuleFileEntry>> moduleFiles;
    bool full() const { return static_cast<int>(names.size()) >= kMaxPresetFiles; }
    // "Display: 1 - ( 3 / 30 files )".
    std::string label() const;
};

// The ".all" names of the first display that every other display lists too.
std::vector<std::string> CompleteGlobalPresets(const std::vector<GlobalDisplayFiles>& displays);

class GlobalPresetSession {
  public:
    GlobalPresetSession(PresetContext& ctx, DisplayTable& displays, PresetMode mode);

    // Reads every module's listing and fills the branches and the list (opening the dialog).
    void Open();

    PresetMode mode() const { return mode_; }
    const std::vector<GlobalDisplayFiles>& displays() const { return files_; }
    const std::vector<std::string>& complete() const { return complete_; }
    bool anyDisplayFull() const;
    // LOAD: the list is not empty; SAVE: no display is full.
    bool okEnabled() const;
    std::string nameFieldFor(int index) const;
    // The scope choice: "None", "All Display", then "Display: %d" for each display.
    std::vector<std::string> scopes() const;

    // OK in SAVE mode: the record name "<name>.all" to save, after the replace question.
    std::optional<RecordName> PrepareSave(std::string_view typedName);
    // Deletes the files whose names differ from `name` only in letter case, then saves every
    // display under `name`; tells "Done." or which modules did not store it.
    bool Save(const RecordName& name);
    // OK in LOAD mode with the list entry: every display loads its records of that name (a
    // module whose folder lacks the record has it fetched first). False, and the operator is
    // told, when a display had nothing to load or a record failed its checksum. The caller sets
    // every display's zoom to 1.0 and redraws.
    bool Load(int index);
    // "Delete File": asks, deletes the global preset on every module of every display and
    // locally; the entry to select next (-1 when the list is empty), nothing when declined.
    std::optional<int> DeleteOne(int index);
    // "Delete All Presets" with the chosen scope (index into scopes()): "None" and "All
    // Display" take every display.
    bool DeleteAll(int scopeIndex);

  private:
    PresetContext& ctx_;
    DisplayTable& table_;
    PresetMode mode_;
    std::vector<GlobalDisplayFiles> files_;
    std::vector<std::string> complete_;
};

// ---- File > Preset commands -----------------------------------------------------------------------

struct SaveAllReport {
    bool cancelled = false;
    std::string recordName;              // the common file name used (OEM)
    std::vector<int> savedDisplays;      // display numbers from 1
    std::vector<int> skippedDisplays;    // passed over: a module already holds 30 preset files
    std::vector<std::string> failedModules;
};

// "Save All Display Layouts...": asks for the name (prefilled with names.saveAll), stores it
// with ".all" in place of any extension and saves every display that has room.
SaveAllReport SaveAllDisplayLayouts(PresetContext& ctx, DisplayTable& displays, NamePrompt& prompt,
                                    CommonFileNames& names);
// The same with the name given.
SaveAllReport SaveAllDisplayLayoutsAs(PresetContext& ctx, DisplayTable& displays, std::string_view typedName);

struct DeleteCommonReport {
    bool cancelled = false;
    bool refused = false;  // the name is no preset file name
    int filesDeleted = 0;
    std::vector<std::string> failedModules;
};

// "Delete Common Files...": asks for the name (prefilled with names.deleteCommon) and deletes
// the files of that name (with no extension: of that base name) on every module and locally.
DeleteCommonReport DeleteCommonFiles(PresetContext& ctx, ModuleTable& modules, NamePrompt& prompt,
                                     CommonFileNames& names);
DeleteCommonReport DeleteCommonFilesNamed(PresetContext& ctx, ModuleTable& modules, std::string_view typedName);

}  // namespace tessaly
