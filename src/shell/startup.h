#pragma once
// Start-up of the program, as procedures over the ports; the Qt frame calls them in order
// while it creates its window, and stops when one says to abort.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ports.h"
#include "settings/pc_config.h"
#include "shell/load_module_data.h"
#include "shell/program.h"

namespace tessaly {

// Texts the operator sees during start-up.
inline constexpr std::string_view kMissingDefaultFolderText =
    "Error loss  \"eModuleSave\\default\"  folder !";
inline constexpr std::string_view kCannotWriteText =
    "Error! Can't write file in this disk, Please makesure your disk can read / write files...";
inline constexpr std::string_view kProgramCaption = "QX Tessaly";
inline constexpr std::string_view kSpecialModeQuestion = "Into Default Mode ?";
inline constexpr std::string_view kSpecialModeCaption = "Special Mode";
inline constexpr std::string_view kWriteTestFileName = "QX_DorvantaDATA.set";
inline constexpr std::string_view kSpecialModeMarker = "IntoDefaultMode.txt";

enum class StartupStep { Continue, Abort };

// Starts the debug log channel (silent when no viewer listens), notes the start time, empties
// the module and display tables and allocates the picture work buffer, before any module is loaded.
void InitialiseProgramState(Program& program, const Clock& clock);

// The working folder checks, in order: "eModuleSave/default" must exist (else the message and
// Abort, nothing created); the write test file "QX_DorvantaDATA.set" (else the message and Abort,
// no folder created); the mode folder "a_online"; the mirror folders "eModuleSave", ".../offline",
// ".../a_online"; the settings record from "QX_GUI.set"; the special-mode question when
// "IntoDefaultMode.txt" exists. Abort means the program ends.
StartupStep PrepareWorkingFolder(Program& program, Operator& op, const std::filesystem::path& workingFolder);

// ---- After the module search: loading the modules and forming the displays ----------------

// Progress texts of the module start-up, with the module (or display) number from 1.
inline constexpr const char* kInitModuleSystemStepFormat = "Init Module System (%d/%d)";  // i, count
inline constexpr const char* kInitModuleObjectFormat = "Init Module Object (%d)";
inline constexpr const char* kCreateControlDisplayFormat = "Create Control Display (%d)";
inline constexpr const char* kInitDisplayDataFormat = "Init Display DATA (%d)";
// The frame title after start-up: output number of display 1 (the unit number + 1 of its last
// module), its width and height in module pixels. The trailing space belongs to the title.
inline constexpr const char* kStartupTitleFormat = "QX Tessaly - (Display: 1) (Output: %d) ( %d x %d ) ";
// A display whose modules hold more objects than its canvas items can take (display number from
// 1, objects without an item, the capacity): shown once per display and sent to the debug log.
inline constexpr const char* kItemsDroppedFormat =
    "Display %d: %d objects are not shown, a display holds at most %d objects.";
inline constexpr std::string_view kInitDoneLogText = "==============    Init Done.   ===================";
inline constexpr std::string_view kDoneText = "Done.";
// The preview window the frame creates at the end of start-up, in screen pixels.
inline constexpr int kStartupPreviewWidth = 640;
inline constexpr int kStartupPreviewHeight = 480;

// The unit data load of one module; start-up passes 0, its default-mode flag and 0.
using ModuleDataLoader =
    std::function<void(Program&, Operator&, ModuleRecord&, std::int8_t themeDownloadRequest, bool defaultMode,
                       int secondDownloadRequest)>;

struct ModuleStartupResult;

struct ModuleStartupOptions {
    // Options of the real LoadModuleData (download pauses and bounds).
    LoadModuleDataOptions load{};
    // Replaces LoadModuleData when set (tests that only look at the forming of displays).
    ModuleDataLoader loadModuleData;
    // Called once display 1 is current and the title, GUI size and preview are known, before the
    // "Init Done." trace and "Done.": the frame sets its title, size and selector here, so the
    // operator reads them while "Done." is up. Same thread as the start-up.
    std::function<void(const ModuleStartupResult&)> displaysReady;
};

// What the frame needs once the modules are loaded and the displays formed.
struct ModuleStartupResult {
    // "QX Tessaly - (Display: 1) (Output: %d) ( %d x %d ) ", or "QX Tessaly" without a display.
    std::string title;
    int displayCount = 0;
    // Module table indices of modules that belong to no display (a chain past 20 modules).
    std::vector<int> unattachedModules;
    // Displays (from 0) whose modules hold more objects than the display's items can take.
    std::vector<int> displaysWithDroppedItems;
    // Module table indices whose layout image had no output timing record (a unit never
    // written, with no last layout in the mirror): their format was set from the connection key
    // (or the format of a new module record) so that their display has a size.
    std::vector<int> formatsFromKey;
    // Whether the PC configuration was read from the modules (retrieve option exactly 1), and what it found.
    bool pcConfigRead = false;
    PcConfigReport pcConfig;
    // The GUI size command the frame applies (the settings record's GUI size, 0..3).
    int guiSize = 0;
    // The preview window the frame creates.
    bool showPreview = true;
    int previewWidth = kStartupPreviewWidth;
    int previewHeight = kStartupPreviewHeight;
};

// The start-up after the module search has filled the module table, without a window:
//  - progress steps: 4 × module count;
//  - per module "Init Module System (%d/%d)", command 0xFC with 1, its load index, LoadModuleData;
//  - the PC configuration read from the modules when the retrieve option is exactly 1;
//  - per module "Init Module Object (%d)" and "Create Control Display (%d)": the displays are
//    formed from the chain flags, each sized by its first module's output timing record;
//  - per display "Init Display DATA (%d)": its items (objects past the display's capacity are
//    reported once per display, kItemsDroppedFormat), command 0xFC with 0 to each of its
//    modules, its windows numbered across its modules; then 0xFC with 0 to every module that
//    belongs to no display, so that every module that got 1 leaves init mode;
//  - the STOP button hidden and its request cleared, the progress window hidden, display 1 current;
//  - the title, GUI size and preview request handed to options.displaysReady;
//  - "==============    Init Done.   ===================" to the debug viewer when one listens;
//  - "Done." (caption "QX Tessaly", information icon); the undo history emptied;
//  - every module's geometry recomputed and its image copied to its last-written copy.
//    With a write-out (Program::writeOut) each display also gets its start-up layout
//    (LoadStartupLayout) before its modules leave init mode.
// Runs on the thread that issues module commands.
ModuleStartupResult RunModuleStartup(Program& program, Operator& op,
                                     const ModuleStartupOptions& options = {});

// The module table as the PC configuration needs it (key and first-of-display mark of each
// module, in table order). The marks are those of the displays as last formed.
std::vector<PcConfigModule> PcConfigModulesOf(const ModuleTable& modules);

// The PC configuration of the program's modules: direction 0 saves (and writes "QX_GUI.set"),
// 1 loads into the settings record. Uses the displays as last formed.
PcConfigReport SyncPcConfig(Program& program, Operator& op, int direction);

}  // namespace tessaly
