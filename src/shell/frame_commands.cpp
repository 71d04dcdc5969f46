/*
 * Keeps the frame's command table, top-level menu names and both tool bars as constexpr arrays,
 * handed out as spans that stay valid for the program's whole run. FindFrameCommand looks a
 * command up by its number in that table, and PrepareFrameItem combines one entry with the current
 * settings and clipboard state into what its menu item shows each time the menu opens.
 * AboutVersionLine builds the About text from a program stamp, and UpdateToModule sends the apply
 * command to each module of one display and collects the ones that refused. No function here keeps
 * state between calls.
 */
#include "shell/frame_commands.h"

#include <algorithm>

#include "common/text_format.h"
#include "layout/display_layout.h"
#include "layout/module_record.h"
#include "link/link.h"
#include "shell/gui_size.h"
#include "shell/startup.h"

namespace tessaly {

namespace {

namespace fc = frame_command;

// The defaults let most entries give only number, name, menu and caption; because the arguments
// are positional, an entry with shortcuts must also spell out hidden and check.
constexpr FrameCommand Cmd(int id, std::string_view name, std::string_view menu, std::string_view caption,
                           bool hidden = false, FrameCheck check = FrameCheck::None,
                           std::array<std::string_view, 2> shortcuts = {}) {
    return FrameCommand{id, name, menu, caption, hidden, check, shortcuts};
}

// Lets table entries read as kHidden instead of a bare true in the fifth argument.
constexpr bool kHidden = true;

// Order matters: FrameCommands hands out this order, and the frame places menus and submenus by
// their first command, so moving an entry can move a menu. The four GUI size entries must keep the
// consecutive numbers starting at kGuiSizeFirstCommand, because PrepareFrameItem gets the size
// index by subtraction. Command numbers should stay unique, since FindFrameCommand returns the
// first match.
constexpr FrameCommand kCommands[] = {
    // File
    Cmd(fc::kPresetLoad, "PresetLoad", "File/Preset", "Load..."),
    Cmd(fc::kPresetSave, "PresetSave", "File/Preset", "Save..."),
    Cmd(fc::kSaveAllDisplayLayouts, "PresetSaveAll", "File/Preset", "Save All Display Layouts...", kHidden),
    Cmd(fc::kDeleteCommonFiles, "PresetDeleteCommon", "File/Preset", "Delete Common Files...", kHidden),
    Cmd(fc::kDeleteAllPresets, "PresetDeleteAll", "File/Preset", "Delete All", kHidden),
    Cmd(fc::kRestorePresets, "PresetRestore", "File/Preset", "Restore presets to module ..."),
    Cmd(fc::kGlobalPresetLoad, "GlobalPresetLoad", "File/Global Preset", "Load..."),
    Cmd(fc::kGlobalPresetSave, "GlobalPresetSave", "File/Global Preset", "Save..."),
    Cmd(fc::kSaveConfigurationsToFlash, "SaveConfigurationsToFlash", "File/Module", "Save configurations to flash ..."),
    Cmd(fc::kSaveThemeElementsToFlash, "SaveThemeElementsToFlash", "File/Module", "Save theme elements to flash ..."),
    Cmd(fc::kExit, "Exit", "File", "E&xit"),
    // System
    Cmd(32932, "GlobalLayout2x2", "System/Global/Display Layout", "2 x 2"),
    Cmd(32933, "GlobalLayout3x3", "System/Global/Display Layout", "3 x 3"),
    Cmd(32934, "GlobalLayout4x4", "System/Global/Display Layout", "4 x 4"),
    Cmd(32935, "GlobalLayout5x5", "System/Global/Display Layout", "5 x 5"),
    Cmd(fc::kGlobalWindowPaste, "GlobalWindowPaste", "System/Global", "Window Paste"),
    Cmd(fc::kWindowMeterSettings, "WindowMeterSettings", "System/Global", "Window Meter Settings..."),
    Cmd(fc::kOutputManager, "OutputManager", "System", "Output manager..."),
    Cmd(fc::kThemeElementsManager, "ThemeElementsManager", "System", "Theme elements manager..."),
    Cmd(fc::kGpiTallySettings, "GpiTallySettings", "System", "GPI Tally Settings..."),
    Cmd(fc::kModuleGpiDefinition, "ModuleGpiDefinition", "System", "Module GPI Definition..."),
    Cmd(fc::kControlBoardGpiDefinition, "ControlBoardGpiDefinition", "System", "Control Board GPI Definition...",
        kHidden),
    Cmd(fc::kControlBoardSettings, "ControlBoardSettings", "System", "Control Board Settings..."),
    Cmd(fc::kControlBoardGpoTrigger, "ControlBoardGpoTrigger", "System", "Control Board GPO Trigger..."),
    Cmd(fc::kFrontPanelDefinition, "FrontPanelDefinition", "System", "Front Panel Definition..."),
    Cmd(fc::kSignalStatusTagSettings, "SignalStatusTagSettings", "System", "Signal Status Tag Settings..."),
    Cmd(fc::kAlarmToGpo, "AlarmToGpo", "System", "Set all windows Alarm to GPO..."),
    Cmd(fc::kSetAllWindowLabels, "SetAllWindowLabels", "System", "Set all window labels..."),
    Cmd(fc::kOutputStyleManager, "OutputStyleManager", "System", "Output style manager..."),
    Cmd(fc::kSetTslAddress, "SetTslAddress", "System", "Set TSL Address..."),
    Cmd(fc::kRouterInputSourceNames, "RouterInputSourceNames", "System", "Set RB Input Source Name and GPI Tally...",
        kHidden),
    Cmd(fc::kSetDynamicName, "SetDynamicName", "System", "Set Dynamic Name..."),
    Cmd(fc::kExternRouterSettings, "ExternRouterSettings", "System", "Extern Router Settings..."),
    Cmd(fc::kBorderCrop, "BorderCrop", "System/Special Mode", "Enable Border Crop Video", false,
        FrameCheck::BorderCrop),
    // Workspace
    Cmd(fc::kSnapToGrid, "SnapToGrid", "Workspace", "Snap to grid", false, FrameCheck::SnapToGrid),
    Cmd(32823, "GuiSize0", "Workspace/GUI SIZE", "1024 x 600", false, FrameCheck::GuiSize),
    Cmd(32824, "GuiSize1", "Workspace/GUI SIZE", "1280 x 720", false, FrameCheck::GuiSize),
    Cmd(32825, "GuiSize2", "Workspace/GUI SIZE", "1280 x 1024", false, FrameCheck::GuiSize),
    Cmd(32826, "GuiSize3", "Workspace/GUI SIZE", "1440 x 900", false, FrameCheck::GuiSize),
    Cmd(fc::kOneToOne, "OneToOne", "Workspace/GUI Mode", "1:1"),
    Cmd(fc::kLockAllObjects, "LockAllObjects", "Workspace/GUI Mode", "Lock all objects", false,
        FrameCheck::LockAllObjects),
    Cmd(fc::kSourceNumbers, "SourceNumbers", "Workspace", "Show Window Source Numbers", false,
        FrameCheck::SourceNumbers),
    Cmd(fc::kSetDisplayOverview, "SetDisplayOverview", "Workspace", "Set Display Overview..."),
    Cmd(fc::kDisableWindowSizeLimit, "DisableWindowSizeLimit", "Workspace", "Disable window size limit", kHidden),
    // Help
    Cmd(fc::kAllModuleInformation, "AllModuleInformation", "Help", "All Module Information..."),
    Cmd(fc::kShowDisplayOverview, "ShowDisplayOverview", "Help", "Show Display Overview"),
    Cmd(fc::kConnectDebugViewer, "ConnectDebugViewer", "Help", "Connect to remote debug viewer..."),
    Cmd(fc::kAbout, "About", "Help", "&About..."),
    // Tool bars and keys only.
    Cmd(fc::kUpdateToModule, "UpdateToModule", "", "Update to Module", false, FrameCheck::None, {"F5", ""}),
    Cmd(fc::kOutputTiming, "OutputTiming", "", "Output Timing", false, FrameCheck::None, {"Ctrl+Shift+F1", ""}),
    Cmd(fc::kCtrlShiftO, "CtrlShiftO", "", "Ctrl+Shift+O", false, FrameCheck::None, {"Ctrl+Shift+O", ""}),
    Cmd(fc::kCopy, "Copy", "", "Copy", false, FrameCheck::None, {"Ctrl+C", "Ctrl+Ins"}),
    Cmd(fc::kCut, "Cut", "", "Cut", false, FrameCheck::None, {"Ctrl+X", "Shift+Del"}),
    Cmd(fc::kPaste, "Paste", "", "Paste", false, FrameCheck::None, {"Ctrl+V", "Shift+Ins"}),
    Cmd(fc::kUndo, "Undo", "", "Undo", false, FrameCheck::None, {"Ctrl+Z", "Alt+Backspace"}),
    Cmd(fc::kRedo, "Redo", "", "Redo", false, FrameCheck::None, {"Ctrl+Y", "Ctrl+Shift+Z"}),
    Cmd(fc::kNextPane, "NextPane", "", "Next Pane", false, FrameCheck::None, {"F6", ""}),
    Cmd(fc::kPreviousPane, "PreviousPane", "", "Previous Pane", false, FrameCheck::None, {"Shift+F6", ""}),
    Cmd(fc::kAlignLeft, "AlignLeftButton", "", "Align Left"),
    Cmd(fc::kAlignCenter, "AlignCenterButton", "", "Align Center"),
    Cmd(fc::kAlignRight, "AlignRightButton", "", "Align Right"),
    Cmd(fc::kAlignTop, "AlignTopButton", "", "Align Top"),
    Cmd(fc::kAlignBottom, "AlignBottomButton", "", "Align Bottom"),
    Cmd(fc::kCanvasCommand, "CanvasCommand", "", "Canvas Command"),
    Cmd(fc::kCanvasCommand1, "CanvasCommand1", "", "Canvas Command 1"),
    Cmd(fc::kCanvasCommand2, "CanvasCommand2", "", "Canvas Command 2"),
};

// Each menu path in kCommands begins with one of these names without its "&"; for example
// "File/Preset" is a submenu of "&File".
constexpr std::string_view kMenuBar[] = {"&File", "&System", "&Workspace", "&Help"};

// An entry with command 0 is a separator, such as the one between "Update to Module" and "1:1";
// the tooltips are separate from the commands' captions.
constexpr FrameToolButton kMainToolBar[] = {
    {fc::kCopy, "Copy"},
    {fc::kPaste, "Paste"},
    {fc::kPresetLoad, "Preset Load"},
    {fc::kPresetSave, "Preset Save"},
    {fc::kAlignLeft, "Align Left"},
    {fc::kAlignCenter, "Align Center"},
    {fc::kAlignRight, "Align Right"},
    {fc::kAlignTop, "Align Top"},
    {fc::kAlignBottom, "Align Bottom"},
    {fc::kUndo, "Undo"},
    {fc::kCanvasCommand, "Canvas Command"},
    {fc::kUpdateToModule, "Update to Module"},
    {0, ""},
    {fc::kOneToOne, "1:1"},
    {0, ""},
    {fc::kAbout, "About"},
    {fc::kShowDisplayOverview, "Show Display Overview"},
};

constexpr FrameToolButton kCanvasToolBar[] = {
    {fc::kCanvasCommand1, "Canvas Command 1"},
    {fc::kCanvasCommand2, "Canvas Command 2"},
};

}  // namespace

std::span<const FrameCommand> FrameCommands() { return kCommands; }

// A linear scan, enough for a table of this size; the first entry with a matching number wins.
const FrameCommand* FindFrameCommand(int id) {
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [id](const FrameCommand& c) { return c.id == id; });
    // The pointer refers into the static table, so it stays valid; an unknown number, or 0, gives
    // null.
    return it == std::end(kCommands) ? nullptr : &*it;
}

std::span<const std::string_view> FrameMenuBar() { return kMenuBar; }

std::span<const FrameToolButton> MainToolBarButtons() { return kMainToolBar; }
std::span<const FrameToolButton> CanvasToolBarButtons() { return kCanvasToolBar; }

// Starts from the table's caption and its hidden flag, then applies the per-command rules below;
// greyed stays false except for "Window Paste".
FrameItemState PrepareFrameItem(const FrameCommand& command, const FrameMenuInputs& inputs) {
    FrameItemState s;
    s.caption = command.caption;
    s.visible = !command.hidden;
    // The TSL item always shows kTslMenuCaption instead of its table caption "Set TSL Address...".
    if (command.id == frame_command::kSetTslAddress) s.caption = kTslMenuCaption;
    if (command.id == frame_command::kGlobalWindowPaste) s.greyed = inputs.windowClipboardEmpty;
    // Without a settings record every item is left unchecked.
    if (inputs.settings != nullptr) {
        const GuiSettings& g = *inputs.settings;
        switch (command.check) {
            case FrameCheck::None: break;
            case FrameCheck::SnapToGrid: s.checked = g.snapToGrid(); break;
            // The item's index is its command number minus the first GUI size command: 32825 −
            // 32823 = 2, so "1280 x 1024" is checked when the stored size is 2; a stored size
            // outside 0..3 checks none of the four.
            case FrameCheck::GuiSize: s.checked = command.id - kGuiSizeFirstCommand == g.guiSize(); break;
            case FrameCheck::SourceNumbers: s.checked = g.showSourceNumbers(); break;
            case FrameCheck::BorderCrop: s.checked = g.borderCropVideo(); break;
            case FrameCheck::LockAllObjects: s.checked = g.lockAllObjects(); break;
        }
    }
    return s;
}

// With no stamp the result is the failure line naming the path; otherwise it is the version line
// built from the stamp's fields.
std::string AboutVersionLine(const std::optional<ProgramStamp>& stamp, std::string_view programPath) {
    if (!stamp) {
        // Copied into a std::string so that %s gets a null-terminated string, which a string_view
        // does not promise.
        const std::string path(programPath);
        return FormatText("Read program Version false ! \n path: %s", path.c_str());
    }
    const ProgramStamp& t = *stamp;
    // Hour, minute and second are each split into tens and units digits, so each always takes two
    // digits: 9:05:30 gives "A090530". The month's %2d pads with a space, not a zero: March prints
    // as " 3".
    return FormatText("QX Tessaly Version 3.0 \n %d/%2d/%d \n ( A%d%d%d%d%d%d )", t.year, t.month, t.day,
                      t.hour / 10, t.hour % 10, t.minute / 10, t.minute % 10, t.second / 10, t.second % 10);
}

// Visits the display's modules in chain order, one Send_Apply each; when a reply is not
// accepted(), that module's index (starting at 0) goes into the result. "Done." is shown whatever
// failed, so only the caller can act on the list. A display with no modules sends nothing, still
// shows "Done." and returns an empty list.
std::vector<int> UpdateToModule(Link& link, const DisplayLayout& display, Operator& op) {
    std::vector<int> failed;
    const auto& modules = display.modules();
    for (std::size_t i = 0; i < modules.size(); ++i)
        if (!link.Send_Apply(modules[i]->key, Target::Unit).accepted()) failed.push_back(static_cast<int>(i));
    op.message(kDoneText, kProgramCaption, MessageIcon::Information);
    return failed;
}

}  // namespace tessaly
