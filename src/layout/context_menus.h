#pragma once
// The canvas's context menus without a window: which menu a right press opens for what it
// selected (and the text sent to the debug log channel when it opens), the entries of every
// menu, and the rules that remove, disable or rename entries for the item the menu is opened
// on. The Qt side builds its QMenu from a PreparedMenu and runs the entry chosen by its
// MenuCommand; it never decides an entry's state itself.
//
// The rules read the layout model (item kinds, groups, full-screen, the module's image and
// connection key) and a few facts the program does not model yet (MenuFacts, whose defaults
// are the plain case). Whether the program can carry a command out at all is not decided here:
// the frame disables the commands it has no handler for on top of these rules.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ports.h"
#include "layout/display_layout.h"
#include "layout/layout_writer.h"

namespace tessaly {

class ModuleRecord;

// The eight menus.
enum class ContextMenuKind : std::uint8_t {
    None,       // no menu (nothing selected by the press, an offline display, or empty canvas
                // while the front item is full-screen)
    Selection,  // "Selection": a member of the multi-selection
    Window,     // "Window Menu": a window or a label
    Led,        // "LED": a tally lamp
    TimeClock,  // "TIME-CLOCK": a digital or analog clock
    TpMenu,     // "TP_MENU": a status tag or the temperature readout
    Meter,      // "METER Menu": an audio meter bar
    Simple,     // "SimpleMenu": a logo
    Display,    // "Display Menu": nothing under the pointer
};

// Every command a context menu entry runs. The range commands ("Align", "Auto Arrange",
// "Set Size", "Layout", "Tally Skin", "Stand Alone") are consecutive values; RangePosition
// gives an entry's variant from its place in its range.
enum class MenuCommand : std::uint16_t {
    None,  // a submenu
    // "Selection"
    Group,
    StandAloneOn,
    StandAloneOff,
    SetObject,  // "Set Object..." (selection) and "Set Objects..." (window menu)
    Swap,
    Paste,
    AlignTop,
    AlignLeft,
    AlignRight,
    AlignCenter,
    AlignBottom,
    ArrangeHorizontal,
    ArrangeVertical,
    Close,
    // "Window Menu"
    UnGroup,
    SetSize4,
    SetSize9,
    SetSize16,
    SetSize25,
    SetSize36,
    Ratio16x9,
    Ratio4x3,
    ReturnObjectsToDefault,
    ReturnMetersToDefault,
    FullScreen,  // "Fullscreen" / "Resume to Previous Layout"
    SetBorder,
    SetLabelProperties,
    SetAudioMeters,
    SetVideoRatioAutoDetect,
    SetVideoFrozen,
    SetVideoBlack,
    SetVideoCc,
    SelectInputSource,  // "Select Input Source ..." / "Set Input Source Type..."
    VgaInputCalibration,
    VgaInputAdjustment,
    SetWindowSize,
    SetPositionSize,
    SetSafeArea,
    SetTally,  // "Set Tally..." / "Set TSL ..." / "Set Dynamic Name Tally ..."
    SetTslAddress,
    SendToBack,
    AddLabel,
    SetSportsEvent,
    Copy,
    // "Display Menu"
    Undo,
    Redo,
    WindowManager,
    SetAllWindowLabelNames,
    ResetAllWindowObjects,
    Layout2x2,
    Layout3x3,
    Layout4x4,
    Layout5x5,
    Layout6x6,
    Layout8x8,
    PbpA,
    PbpB,
    ResetAll,
    CopyLayoutToAllDisplays,
    FullScreenToBackground,
    // "LED"
    TallySkinNone,
    TallySkinGreen1,
    TallySkinGreen2,
    TallySkinGreen3,
    TallySkinGreen4,
    TallySkinRed1,
    TallySkinRed2,
    TallySkinRed3,
    TallySkinRed4,
    AdjustSize,
    // "TIME-CLOCK", "METER Menu", "TP_MENU": the dialog of the item the menu is opened on.
    SetProperties,
    SetControl,
};

// The position of `command` in the range first..last (from 0), or none outside it.
std::optional<int> RangePosition(MenuCommand command, MenuCommand first, MenuCommand last);
// The variants of the range commands, by position in their range.
std::optional<int> SetSizeDivisor(MenuCommand command);  // 2..6 for "1 / 4" … "1 / 36"
std::optional<int> LayoutGridSize(MenuCommand command);  // 2, 3, 4, 5, 6, 8
std::optional<int> TallySkinNumber(MenuCommand command);  // 0 "NONE", 1..8

// A stable name for each command (object names of the Qt actions, test output).
std::string_view MenuCommandName(MenuCommand command);

// One entry: a command, or a submenu (command None) with its entries.
struct MenuEntry {
    std::string caption;
    MenuCommand command = MenuCommand::None;
    bool enabled = true;
    std::vector<MenuEntry> submenu;
};

// A menu as it is shown for one press.
struct PreparedMenu {
    ContextMenuKind kind = ContextMenuKind::None;
    std::string title;  // "Selection", "Window Menu", … "Display Menu"
    std::vector<MenuEntry> entries;

    // The entry (searched through the submenus) that runs `command`; null when removed.
    const MenuEntry* find(MenuCommand command) const;
    MenuEntry* find(MenuCommand command);
};

// The menu's title and its entries before any rule, in menu order.
std::string_view ContextMenuTitle(ContextMenuKind kind);
PreparedMenu ContextMenuEntries(ContextMenuKind kind);

// The menu a right press opens: read after the press selected as a left press would.
struct MenuChoice {
    ContextMenuKind kind = ContextMenuKind::None;
    std::string logText;  // sent to the debug log channel when the menu opens; empty = none
};
MenuChoice ChooseContextMenu(const DisplayLayout& display);

// What the rules need beyond the layout model. Defaults: the plain case.
struct ModuleFacts {
    bool alternativeNumbering = false;  // the module's connection is in its alternative numbering mode
    bool dynamicNames = false;          // the dynamic-name switch of the module's connection
    bool vgaInputs = false;             // the module's connection record marks VGA inputs
    std::uint8_t tallyMode = 0;         // the module's tally mode byte (system file)
};
struct MenuFacts {
    bool lockAllObjects = false;  // "Lock all objects"
    bool offlineMode = false;     // the program works offline
    // Per module; empty: ModuleFacts{} for every module.
    std::function<ModuleFacts(const ModuleRecord&)> module;
};

// The menu of `kind` prepared for the display's current selection (the selected item, and for
// "Selection" the multi-selection): entries removed, disabled and renamed by the rules.
PreparedMenu PrepareContextMenu(ContextMenuKind kind, const DisplayLayout& display, const MenuFacts& facts = {});

// Chosen and prepared in one: the menu a right press opens now.
struct OpenedMenu {
    MenuChoice choice;
    PreparedMenu menu;
};
OpenedMenu OpenContextMenu(const DisplayLayout& display, const MenuFacts& facts = {});

// The members of the multi-selection counted as the "Selection" rules count them.
struct SelectionCounts {
    int members = 0;
    int windows = 0;
    int labels = 0;          // short and long labels that belong to no group
    int groupedLabels = 0;   // labels already in a group (the rules count them as other objects)
    int otherObjects = 0;    // lamps, tags, meter bars, clocks, temperature, logo
    int meterBars = 0;
    bool anyFullScreen = false;
    bool firstIsWindow = false;
    bool secondIsWindow = false;
};
SelectionCounts CountSelection(const DisplayLayout& display);

// What the operator is told after "Reset ALL": "Done." when the full write reached every module
// (or had nothing to send), else "Done." with the modules (from 1, in chain order) that refused
// or did not answer.
struct ResetAllReport {
    std::string text;
    MessageIcon icon = MessageIcon::Information;
};
ResetAllReport ReportResetAll(const LayoutWriteResult& result);

}  // namespace tessaly
