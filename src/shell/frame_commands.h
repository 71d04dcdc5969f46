#pragma once
// The main frame's command table as data: every command of the menu bar with its command
// number, menu path, caption, shortcuts and check-mark rule; the commands without a menu entry
// (tool bar and keys only); the two tool bars' buttons in order; and the menu initialisation
// that runs each time a menu opens (hidden items, check marks from the settings, the greyed
// "Window Paste", the renamed TSL item).
//
// The Qt frame builds its menus, tool bars and shortcuts from this table and runs a command by
// its number; it registers a handler for the commands it can carry out and shows the others
// disabled. Shortcuts are key sequences in portable text ("Ctrl+Shift+F1").

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/ports.h"
#include "settings/gui_settings.h"

namespace tessaly {

// How a command's check mark follows the settings record.
enum class FrameCheck : std::uint8_t {
    None,
    SnapToGrid,      // "Snap to grid"
    GuiSize,         // the GUI SIZE item whose index is the stored GUI size
    SourceNumbers,   // "Show Window Source Numbers"
    BorderCrop,      // "Enable Border Crop Video"
    LockAllObjects,  // "Lock all objects"
};

struct FrameCommand {
    int id = 0;                   // the command number
    std::string_view name;        // a stable name (the Qt action's object name)
    std::string_view menu;        // menu path below the menu bar, "/" between levels; empty: no menu entry
    std::string_view caption;     // the item's text
    bool hidden = false;          // removed every time its menu opens; still callable from code
    FrameCheck check = FrameCheck::None;
    std::array<std::string_view, 2> shortcuts{};  // empty strings: none
};

// Command numbers the frame and its tests name.
namespace frame_command {
inline constexpr int kPresetLoad = 32846;
inline constexpr int kPresetSave = 32847;
inline constexpr int kSaveAllDisplayLayouts = 32985;
inline constexpr int kDeleteCommonFiles = 32989;
inline constexpr int kDeleteAllPresets = 32990;
inline constexpr int kRestorePresets = 32929;
inline constexpr int kGlobalPresetLoad = 32993;
inline constexpr int kGlobalPresetSave = 32992;
inline constexpr int kSaveConfigurationsToFlash = 32843;
inline constexpr int kSaveThemeElementsToFlash = 32849;
inline constexpr int kExit = 57665;
inline constexpr int kGlobalLayout2x2 = 32932;  // … 32935 "5 x 5"
inline constexpr int kGlobalLayout5x5 = 32935;
inline constexpr int kGlobalWindowPaste = 32936;
inline constexpr int kWindowMeterSettings = 32981;
inline constexpr int kOutputManager = 32838;
inline constexpr int kThemeElementsManager = 32839;
inline constexpr int kGpiTallySettings = 32850;
inline constexpr int kModuleGpiDefinition = 32892;
inline constexpr int kControlBoardGpiDefinition = 32909;
inline constexpr int kControlBoardSettings = 32912;
inline constexpr int kControlBoardGpoTrigger = 32965;
inline constexpr int kFrontPanelDefinition = 32910;
inline constexpr int kSignalStatusTagSettings = 32917;
inline constexpr int kAlarmToGpo = 32966;
inline constexpr int kSetAllWindowLabels = 32969;
inline constexpr int kOutputStyleManager = 33004;
inline constexpr int kSetTslAddress = 32885;
inline constexpr int kRouterInputSourceNames = 32980;
inline constexpr int kSetDynamicName = 32995;
inline constexpr int kExternRouterSettings = 32998;
inline constexpr int kBorderCrop = 32961;
inline constexpr int kSnapToGrid = 32798;
inline constexpr int kGuiSizeFirst = 32823;  // … 32826
inline constexpr int kGuiSizeLast = 32826;
inline constexpr int kOneToOne = 32923;
inline constexpr int kLockAllObjects = 32962;
inline constexpr int kSourceNumbers = 32937;
inline constexpr int kSetDisplayOverview = 32941;
inline constexpr int kDisableWindowSizeLimit = 32978;
inline constexpr int kAllModuleInformation = 32893;
inline constexpr int kShowDisplayOverview = 32970;
inline constexpr int kConnectDebugViewer = 32974;
inline constexpr int kAbout = 57664;
// Without a menu entry.
inline constexpr int kUpdateToModule = 32903;
inline constexpr int kOutputTiming = 32913;
inline constexpr int kCtrlShiftO = 32982;
inline constexpr int kCopy = 57634;
inline constexpr int kCut = 57635;
inline constexpr int kPaste = 57637;
inline constexpr int kUndo = 57643;
inline constexpr int kNextPane = 57680;
inline constexpr int kPreviousPane = 57681;
// This program's own numbers for commands the table names without one: the canvas's
// alignments on the tool bar, Redo, and the tool bars' canvas buttons.
inline constexpr int kRedo = 40001;
inline constexpr int kAlignLeft = 40010;
inline constexpr int kAlignCenter = 40011;
inline constexpr int kAlignRight = 40012;
inline constexpr int kAlignTop = 40013;
inline constexpr int kAlignBottom = 40014;
inline constexpr int kCanvasCommand = 40020;   // the first tool bar's button without a command
inline constexpr int kCanvasCommand1 = 40021;  // the second tool bar's two buttons
inline constexpr int kCanvasCommand2 = 40022;
}  // namespace frame_command

// Every command, menu commands in menu order first (the menus and submenus appear in the order
// of their first command), then the commands without a menu entry.
std::span<const FrameCommand> FrameCommands();
const FrameCommand* FindFrameCommand(int id);

// The menu bar's top-level menus, in order, with their mnemonics: "&File", "&System",
// "&Workspace", "&Help". A command's menu path starts with the name without "&".
std::span<const std::string_view> FrameMenuBar();

// A tool bar button: its command and the tooltip it shows; command 0 is a separator.
struct FrameToolButton {
    int command = 0;
    std::string_view tooltip;
};
std::span<const FrameToolButton> MainToolBarButtons();
std::span<const FrameToolButton> CanvasToolBarButtons();

// What the menu initialisation leaves of one item.
struct FrameItemState {
    bool visible = true;
    bool checked = false;
    bool greyed = false;
    std::string_view caption;
};
// The program-wide state the initialisation reads.
struct FrameMenuInputs {
    const GuiSettings* settings = nullptr;  // null: no check marks
    bool windowClipboardEmpty = true;
};
FrameItemState PrepareFrameItem(const FrameCommand& command, const FrameMenuInputs& inputs);

// The shown text of the TSL item.
inline constexpr std::string_view kTslMenuCaption = "Set Window Dynamic Name Status and Tally...";

// ---- About ----
inline constexpr std::string_view kAboutCaption = "About QX Tessaly";
// Local date and time of the running program's last modification.
struct ProgramStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
// The About box's version line: the program's modification date and, after "A", the tens and
// units digits of its hour, minute and second; when the program file's status cannot be read
// (no stamp), the failure line naming the program's path.
std::string AboutVersionLine(const std::optional<ProgramStamp>& stamp, std::string_view programPath);

// ---- Update to Module ----
class Link;
class DisplayLayout;
// Tells every module of the display to apply what it holds (0x0B with the data byte 0, each
// answer awaited), then "Done." titled "QX Tessaly". Returns the chain positions of the modules
// that refused or did not answer (the spec's operator sees "Done." either way).
std::vector<int> UpdateToModule(Link& link, const DisplayLayout& display, Operator& op);

}  // namespace tessaly
