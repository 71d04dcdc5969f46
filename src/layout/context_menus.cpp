/*
 * Builds the canvas context menus. ChooseContextMenu picks a menu kind and a log line from the
 * display's selection. ContextMenuEntries builds that kind's fixed tree of entries.
 * PrepareContextMenu trims it: it removes, disables or renames entries according to selection
 * counts for the Selection menu, and according to the item and its module's facts for the Window
 * menu. OpenContextMenu chains choose and prepare. The remaining free functions map contiguous
 * ranges of MenuCommand to numbers, name commands, and turn a layout write result into a report.
 */
#include "layout/context_menus.h"

#include <algorithm>

#include "common/connection_key.h"
#include "common/text_format.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly {

namespace {

namespace li = layout_image;

using C = MenuCommand;

// A leaf entry, enabled, with no submenu.
MenuEntry Item(std::string_view caption, MenuCommand command) {
    return MenuEntry{std::string(caption), command, true, {}};
}

// A submenu header carries MenuCommand::None, which find never matches, so a header can be reached
// only through its children.
MenuEntry Sub(std::string_view caption, std::vector<MenuEntry> entries) {
    return MenuEntry{std::string(caption), MenuCommand::None, true, std::move(entries)};
}

// The long-label record's byte 9: bit 7 is the window's dynamic-name switch.
constexpr std::size_t kLabelDynamicNameByte = 9;
constexpr std::uint8_t kLabelDynamicNameBit = 0x80;
// FormatText fills the %s with the menu's name in ChooseContextMenu.
constexpr const char* kMenuOpenFormat = "  ~~~~~   is  %s Menu  ~~~~~";
// Used verbatim as the log line of the Selection menu.
constexpr std::string_view kSelectionLog = "        is Select Obj Menu ";

bool IsLabel(const LayoutItem& item) {
    return item.kind == ItemKind::ShortLabel || item.kind == ItemKind::LongLabel;
}

// A member of a group other than its anchor.
bool InGroupAsMember(const LayoutItem& item) {
    // A label with a nonzero group number counts as a member when it has no group object, or when
    // its group's anchor is a different item.
    return item.groupNumber != 0 && (item.group == nullptr || item.group->anchor != &item);
}

bool IsFullScreen(const DisplayLayout& display, const LayoutItem& item) {
    // An item is full screen either by its own flag or by being the display's fullScreenItem.
    return item.fullScreen || (display.fullScreenItem.valid() && display.fullScreenItem == item.id);
}

// Depth-first and pre-order: each entry is visited before its submenu.
template <typename Entries, typename Visit>
void ForEachEntry(Entries& entries, const Visit& visit) {
    for (auto& e : entries) {
        visit(e);
        ForEachEntry(e.submenu, visit);
    }
}

// Removes every entry with the command at any depth, together with that entry's submenu.
void Remove(PreparedMenu& menu, MenuCommand command) {
    std::function<void(std::vector<MenuEntry>&)> strip = [&](std::vector<MenuEntry>& entries) {
        std::erase_if(entries, [&](const MenuEntry& e) { return e.command == command; });
        for (MenuEntry& e : entries) strip(e.submenu);
    };
    strip(menu.entries);
}

// Only the first match in depth-first order is changed. An absent command is ignored. Rename below
// works the same way.
void Disable(PreparedMenu& menu, MenuCommand command) {
    if (MenuEntry* e = menu.find(command)) e->enabled = false;
}

void Rename(PreparedMenu& menu, MenuCommand command, std::string_view caption) {
    if (MenuEntry* e = menu.find(command)) e->caption = std::string(caption);
}

// Default facts are used when there is no module or no module callback.
ModuleFacts FactsOf(const MenuFacts& facts, const ModuleRecord* module) {
    if (module == nullptr || !facts.module) return ModuleFacts{};
    return facts.module(*module);
}

// A unit counts as this type when its connection key's kType40 byte is nonzero.
bool Type40Unit(const ModuleRecord* module) {
    return module != nullptr && module->key.bytes[ConnectionKey::kType40] != 0;
}

void PrepareSelection(PreparedMenu& menu, const DisplayLayout& display) {
    const SelectionCounts c = CountSelection(display);
    // The anchor is the one window, or with no window the one free label; lamps, tags, meter
    // bars and the other objects join it. A label already in a group cannot join another.
    const bool groupable = c.members >= 2 && c.windows <= 1 && (c.windows == 1 || c.labels == 1) &&
                           c.groupedLabels == 0;
    if (!groupable) Disable(menu, C::Group);
    // Set Object is disabled for a mix of windows and labels, for any other object, and for any
    // label already grouped.
    if ((c.windows > 0 && c.labels > 0) || c.otherObjects > 0 || c.groupedLabels > 0) Disable(menu, C::SetObject);
    if (c.meterBars == 0) {
        // The whole "Stand Alone" submenu goes.
        std::erase_if(menu.entries, [](const MenuEntry& e) {
            return std::any_of(e.submenu.begin(), e.submenu.end(),
                               [](const MenuEntry& s) { return s.command == C::StandAloneOn; });
        });
    }
    // Any full-screen member disables closing, resizing and positioning for the whole selection.
    if (c.anyFullScreen)
        for (MenuCommand cmd : {C::Close, C::SetPositionSize, C::SetWindowSize}) Disable(menu, cmd);
    // Swap exchanges two windows' rectangles: both members must be windows.
    if (!(c.members == 2 && c.firstIsWindow && c.secondIsWindow)) Disable(menu, C::Swap);
}

// The entries only a window has, removed for a label.
constexpr MenuCommand kWindowOnly[] = {
    C::SetBorder,          C::SetAudioMeters, C::SetSafeArea,    C::ReturnMetersToDefault, C::SetVideoRatioAutoDetect,
    C::SetWindowSize,      C::AddLabel,       C::SetVideoFrozen, C::SetVideoBlack,         C::SelectInputSource,
    C::FullScreen,         C::SetVideoCc,     C::VgaInputCalibration,
};

// Labels share the Window menu kind. The label branch returns early, so the window rules below
// never apply to a label.
void PrepareWindowMenu(PreparedMenu& menu, const DisplayLayout& display, const LayoutItem& item,
                       const MenuFacts& facts) {
    const ModuleRecord* module = item.module;
    const ModuleFacts mf = FactsOf(facts, module);
    if (IsLabel(item)) {
        // A free label keeps Set TSL Address. Only a label of a window loses it.
        if (item.parentWindow != nullptr) Remove(menu, C::SetTslAddress);
        for (MenuCommand cmd : kWindowOnly) Remove(menu, cmd);
        // VGA Input Adjustment is disabled for labels, not removed.
        Disable(menu, C::VgaInputAdjustment);
        // A label of a window carries its own font: its tally is the window's.
        if (item.parentWindow != nullptr) Remove(menu, C::SetTally);
        return;
    }
    // A window.
    for (MenuCommand cmd : {C::SetSportsEvent, C::SetLabelProperties, C::SetTslAddress}) Remove(menu, cmd);
    // Input selection is disabled under alternative numbering, for a kType40 unit, and in offline
    // mode.
    if (mf.alternativeNumbering || Type40Unit(module) || facts.offlineMode) Disable(menu, C::SelectInputSource);

    bool dynamicName = false;
    if (module != nullptr && item.longLabel != nullptr) {
        // The switch byte lies at the long label's record offset plus kLabelDynamicNameByte in the
        // module image. The bounds check keeps a short image reading as "no dynamic name".
        const std::size_t at = item.longLabel->recordOffset + kLabelDynamicNameByte;
        dynamicName = at < module->image.bytes.size() && (module->image.bytes[at] & kLabelDynamicNameBit) != 0;
    }
    // With a dynamic name, the Set Tally entry is only renamed. Otherwise it is disabled when both
    // low bits of the tally mode are set under alternative numbering.
    if (dynamicName)
        Rename(menu, C::SetTally, mf.dynamicNames ? "Set Dynamic Name Tally ..." : "Set TSL ...");
    else if ((mf.tallyMode & 0x03) == 0x03 && mf.alternativeNumbering)
        Disable(menu, C::SetTally);

    // Add Label is removed for windows too, so it never appears in a prepared Window menu.
    Remove(menu, C::AddLabel);
    if (facts.lockAllObjects)
        for (MenuCommand cmd : {C::SetObject, C::SetWindowSize, C::SetPositionSize, C::AddLabel}) Disable(menu, cmd);
    // A full-screen window offers a way back instead of Fullscreen, and loses the entries that
    // would move, resize or close it.
    if (IsFullScreen(display, item)) {
        Rename(menu, C::FullScreen, "Resume to Previous Layout");
        for (MenuCommand cmd : {C::SendToBack, C::SetWindowSize, C::SetPositionSize, C::Close}) Disable(menu, cmd);
    }
    // The slot index is checked against kWindowSlots before inputType reads it.
    const bool vga = module != nullptr && mf.vgaInputs && item.inputIndex < li::kWindowSlots &&
                     module->image.inputType(item.inputIndex) == li::kInputTypeVga;
    if (!vga) Disable(menu, C::VgaInputAdjustment);
    Remove(menu, C::VgaInputCalibration);
    if (Type40Unit(module)) Rename(menu, C::SelectInputSource, "Set Input Source Type...");
}

}  // namespace

// Relies on the enumerators from first to last being contiguous and in menu order. Example:
// SetSize9 in SetSize4..SetSize36 gives 1, and a command outside the range gives nullopt.
std::optional<int> RangePosition(MenuCommand command, MenuCommand first, MenuCommand last) {
    const auto c = static_cast<int>(command);
    const auto f = static_cast<int>(first);
    const auto l = static_cast<int>(last);
    if (c < f || c > l) return std::nullopt;
    return c - f;
}

std::optional<int> SetSizeDivisor(MenuCommand command) {
    // Position plus 2 is the side of the split: SetSize4 gives 2, SetSize16 gives 4, SetSize36
    // gives 6. The Ratio commands fall outside the range and give nullopt.
    const auto p = RangePosition(command, C::SetSize4, C::SetSize36);
    return p ? std::optional<int>(*p + 2) : std::nullopt;
}

std::optional<int> LayoutGridSize(MenuCommand command) {
    static constexpr int kGrid[] = {2, 3, 4, 5, 6, 8};
    // Positions 0..5 index kGrid, so Layout5x5 gives 5 and Layout8x8 gives 8. PbpA and PbpB are
    // outside the range.
    const auto p = RangePosition(command, C::Layout2x2, C::Layout8x8);
    return p ? std::optional<int>(kGrid[*p]) : std::nullopt;
}

std::optional<int> TallySkinNumber(MenuCommand command) {
    // TallySkinNone gives 0, the green types 1..4 and the red types 5..8.
    return RangePosition(command, C::TallySkinNone, C::TallySkinRed4);
}

std::string_view MenuCommandName(MenuCommand command) {
    switch (command) {
        case C::None: return "None";
        case C::Group: return "Group";
        case C::StandAloneOn: return "StandAloneOn";
        case C::StandAloneOff: return "StandAloneOff";
        case C::SetObject: return "SetObject";
        case C::Swap: return "Swap";
        case C::Paste: return "Paste";
        case C::AlignTop: return "AlignTop";
        case C::AlignLeft: return "AlignLeft";
        case C::AlignRight: return "AlignRight";
        case C::AlignCenter: return "AlignCenter";
        case C::AlignBottom: return "AlignBottom";
        case C::ArrangeHorizontal: return "ArrangeHorizontal";
        case C::ArrangeVertical: return "ArrangeVertical";
        case C::Close: return "Close";
        case C::UnGroup: return "UnGroup";
        case C::SetSize4: return "SetSize4";
        case C::SetSize9: return "SetSize9";
        case C::SetSize16: return "SetSize16";
        case C::SetSize25: return "SetSize25";
        case C::SetSize36: return "SetSize36";
        case C::Ratio16x9: return "Ratio16x9";
        case C::Ratio4x3: return "Ratio4x3";
        case C::ReturnObjectsToDefault: return "ReturnObjectsToDefault";
        case C::ReturnMetersToDefault: return "ReturnMetersToDefault";
        case C::FullScreen: return "FullScreen";
        case C::SetBorder: return "SetBorder";
        case C::SetLabelProperties: return "SetLabelProperties";
        case C::SetAudioMeters: return "SetAudioMeters";
        case C::SetVideoRatioAutoDetect: return "SetVideoRatioAutoDetect";
        case C::SetVideoFrozen: return "SetVideoFrozen";
        case C::SetVideoBlack: return "SetVideoBlack";
        case C::SetVideoCc: return "SetVideoCc";
        case C::SelectInputSource: return "SelectInputSource";
        case C::VgaInputCalibration: return "VgaInputCalibration";
        case C::VgaInputAdjustment: return "VgaInputAdjustment";
        case C::SetWindowSize: return "SetWindowSize";
        case C::SetPositionSize: return "SetPositionSize";
        case C::SetSafeArea: return "SetSafeArea";
        case C::SetTally: return "SetTally";
        case C::SetTslAddress: return "SetTslAddress";
        case C::SendToBack: return "SendToBack";
        case C::AddLabel: return "AddLabel";
        case C::SetSportsEvent: return "SetSportsEvent";
        case C::Copy: return "Copy";
        case C::Undo: return "Undo";
        case C::Redo: return "Redo";
        case C::WindowManager: return "WindowManager";
        case C::SetAllWindowLabelNames: return "SetAllWindowLabelNames";
        case C::ResetAllWindowObjects: return "ResetAllWindowObjects";
        case C::Layout2x2: return "Layout2x2";
        case C::Layout3x3: return "Layout3x3";
        case C::Layout4x4: return "Layout4x4";
        case C::Layout5x5: return "Layout5x5";
        case C::Layout6x6: return "Layout6x6";
        case C::Layout8x8: return "Layout8x8";
        case C::PbpA: return "PbpA";
        case C::PbpB: return "PbpB";
        case C::ResetAll: return "ResetAll";
        case C::CopyLayoutToAllDisplays: return "CopyLayoutToAllDisplays";
        case C::FullScreenToBackground: return "FullScreenToBackground";
        case C::TallySkinNone: return "TallySkinNone";
        case C::TallySkinGreen1: return "TallySkinGreen1";
        case C::TallySkinGreen2: return "TallySkinGreen2";
        case C::TallySkinGreen3: return "TallySkinGreen3";
        case C::TallySkinGreen4: return "TallySkinGreen4";
        case C::TallySkinRed1: return "TallySkinRed1";
        case C::TallySkinRed2: return "TallySkinRed2";
        case C::TallySkinRed3: return "TallySkinRed3";
        case C::TallySkinRed4: return "TallySkinRed4";
        case C::AdjustSize: return "AdjustSize";
        case C::SetProperties: return "SetProperties";
        case C::SetControl: return "SetControl";
    }
    // Reached only by a value outside the listed enumerators.
    return "?";
}

const MenuEntry* PreparedMenu::find(MenuCommand command) const {
    const MenuEntry* found = nullptr;
    ForEachEntry(entries, [&](const MenuEntry& e) {
        // The walk visits every entry, but only the first match in depth-first order is kept.
        // MenuCommand::None is never found, so submenu headers cannot be disabled or renamed.
        if (found == nullptr && e.command == command && command != C::None) found = &e;
    });
    return found;
}

MenuEntry* PreparedMenu::find(MenuCommand command) {
    // The non-const overload reuses the const search. The object is non-const here, so the entry
    // it returns may be modified.
    return const_cast<MenuEntry*>(static_cast<const PreparedMenu&>(*this).find(command));
}

std::string_view ContextMenuTitle(ContextMenuKind kind) {
    switch (kind) {
        // Kind None has an empty title.
        case ContextMenuKind::None: return "";
        case ContextMenuKind::Selection: return "Selection";
        case ContextMenuKind::Window: return "Window Menu";
        case ContextMenuKind::Led: return "LED";
        case ContextMenuKind::TimeClock: return "TIME-CLOCK";
        case ContextMenuKind::TpMenu: return "TP_MENU";
        case ContextMenuKind::Meter: return "METER Menu";
        case ContextMenuKind::Simple: return "SimpleMenu";
        case ContextMenuKind::Display: return "Display Menu";
    }
    return "";
}

PreparedMenu ContextMenuEntries(ContextMenuKind kind) {
    PreparedMenu menu;
    menu.kind = kind;
    menu.title = std::string(ContextMenuTitle(kind));
    std::vector<MenuEntry>& e = menu.entries;
    switch (kind) {
        // Kind None yields an empty menu.
        case ContextMenuKind::None:
            break;
        case ContextMenuKind::Selection:
            e = {Item("Group", C::Group),
                 Sub("Stand Alone", {Item("ON", C::StandAloneOn), Item("OFF", C::StandAloneOff)}),
                 Item("Set Object...", C::SetObject),
                 Item("Swap", C::Swap),
                 Item("Paste", C::Paste),
                 Sub("Align", {Item("Top", C::AlignTop), Item("Left", C::AlignLeft), Item("Right", C::AlignRight),
                               Item("Center", C::AlignCenter), Item("Bottom", C::AlignBottom)}),
                 Sub("Auto Arrange", {Item("Horizontal", C::ArrangeHorizontal), Item("Vertical", C::ArrangeVertical)}),
                 Item("Close", C::Close)};
            break;
        case ContextMenuKind::Window:
            e = {Item("UnGroup", C::UnGroup),
                 Sub("Set Size", {Item("1 / 4", C::SetSize4), Item("1 / 9", C::SetSize9), Item("1 / 16", C::SetSize16),
                                  Item("1 / 25", C::SetSize25), Item("1 / 36", C::SetSize36),
                                  Item("Ratio 16:9", C::Ratio16x9), Item("Ratio 4:3", C::Ratio4x3)}),
                 Item("Return Objects to Default Position", C::ReturnObjectsToDefault),
                 Item("Return Meters to Default Position", C::ReturnMetersToDefault),
                 Item("Fullscreen", C::FullScreen),
                 Item("Set Objects...", C::SetObject),
                 Item("Set Border ...", C::SetBorder),
                 Item("Set Label Properties...", C::SetLabelProperties),
                 Item("Set Audio Meters...", C::SetAudioMeters),
                 Item("Set Video Ratio Auto-detect ...", C::SetVideoRatioAutoDetect),
                 Item("Set Video Frozen Configuration ...", C::SetVideoFrozen),
                 Item("Set Video Black Configuration ...", C::SetVideoBlack),
                 Item("Set Video CC Configuration ...", C::SetVideoCc),
                 Item("Select Input Source ...", C::SelectInputSource),
                 Item("VGA Input Calibration ....", C::VgaInputCalibration),
                 Item("VGA Input Adjustment ....", C::VgaInputAdjustment),
                 Item("Set Window Size...", C::SetWindowSize),
                 Item("Set Position / Size ...", C::SetPositionSize),
                 Item("Set Safe Area...", C::SetSafeArea),
                 Item("Set Tally...", C::SetTally),
                 Item("Set TSL Address...", C::SetTslAddress),
                 Item("Send to back", C::SendToBack),
                 Item("Add Label ...", C::AddLabel),
                 Item("Set Daktronics Sports Event...", C::SetSportsEvent),
                 Item("Copy", C::Copy),
                 Item("Paste", C::Paste),
                 Item("Close", C::Close)};
            break;
        case ContextMenuKind::Display:
            // "Redo" beside "Undo" is this program's own addition.
            e = {Item("Undo", C::Undo),
                 Item("Redo", C::Redo),
                 Item("Window Manager...", C::WindowManager),
                 Item("Set all windows UMD label name...", C::SetAllWindowLabelNames),
                 Item("Reset ALL Window Obj to Default", C::ResetAllWindowObjects),
                 Sub("Layout", {Item("2 x 2", C::Layout2x2), Item("3 x 3", C::Layout3x3), Item("4 x 4", C::Layout4x4),
                                Item("5 x 5", C::Layout5x5), Item("6 x 6", C::Layout6x6), Item("8 x 8", C::Layout8x8),
                                Item("PBP - A", C::PbpA), Item("PBP - B", C::PbpB)}),
                 Item("Reset ALL", C::ResetAll),
                 Item("Copy window layout to all displays", C::CopyLayoutToAllDisplays),
                 Item("Fullscreen to background", C::FullScreenToBackground)};
            break;
        case ContextMenuKind::Led:
            e = {Sub("Tally Skin",
                     {Item("NONE", C::TallySkinNone), Item("Green Type 1", C::TallySkinGreen1),
                      Item("Green Type 2", C::TallySkinGreen2), Item("Green Type 3", C::TallySkinGreen3),
                      Item("Green Type 4", C::TallySkinGreen4), Item("Red Type 1", C::TallySkinRed1),
                      Item("Red Type 2", C::TallySkinRed2), Item("Red Type 3", C::TallySkinRed3),
                      Item("Red Type 4", C::TallySkinRed4)}),
                 Item("Adjust SIZE", C::AdjustSize),
                 Item("Copy", C::Copy),
                 Item("Paste", C::Paste),
                 Item("Close", C::Close)};
            break;
        case ContextMenuKind::TimeClock:
            e = {Item("Set Properties...", C::SetProperties), Item("Set Control ...", C::SetControl),
                 Item("Close", C::Close)};
            break;
        // Meter and TpMenu share the same entries and differ only in title.
        case ContextMenuKind::Meter:
        case ContextMenuKind::TpMenu:
            e = {Item("Set Properties...", C::SetProperties), Item("Copy", C::Copy), Item("Paste", C::Paste),
                 Item("Close", C::Close)};
            break;
        case ContextMenuKind::Simple:
            e = {Item("Close", C::Close)};
            break;
    }
    return menu;
}

MenuChoice ChooseContextMenu(const DisplayLayout& display) {
    // An offline display opens no menu.
    if (display.offline) return {};
    const LayoutItem* selected = display.find(display.selectedItem);
    if (selected == nullptr) {
        // Empty canvas: no menu while the front item covers the display.
        if (display.itemCount() > 0 && display.item(0).fullScreen) return {};
        return {ContextMenuKind::Display, FormatText(kMenuOpenFormat, "Display")};
    }
    // A grouped item opens the Selection menu, whatever its own kind.
    if (selected->grouped) return {ContextMenuKind::Selection, std::string(kSelectionLog)};
    switch (selected->kind) {
        case ItemKind::Window:
            return {ContextMenuKind::Window, FormatText(kMenuOpenFormat, "Window")};
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
            return {ContextMenuKind::Window, FormatText(kMenuOpenFormat, "Label")};
        case ItemKind::Indicator:
            // A lamp indicator opens the LED menu, and any other indicator opens the TpMenu.
            if (selected->isLamp) return {ContextMenuKind::Led, FormatText(kMenuOpenFormat, "LED")};
            return {ContextMenuKind::TpMenu, FormatText(kMenuOpenFormat, "Temputer")};
        case ItemKind::Temperature:
            return {ContextMenuKind::TpMenu, FormatText(kMenuOpenFormat, "Temputer")};
        case ItemKind::DigitalClock:
            return {ContextMenuKind::TimeClock, FormatText(kMenuOpenFormat, "Digital Clock")};
        case ItemKind::AnalogClock:
            return {ContextMenuKind::TimeClock, FormatText(kMenuOpenFormat, "Analog Clock")};
        case ItemKind::AudioMeter:
            return {ContextMenuKind::Meter, FormatText(kMenuOpenFormat, "Meter")};
        case ItemKind::Logo:
            // A logo gets the Simple menu with an empty log line.
            return {ContextMenuKind::Simple, std::string()};
    }
    return {};
}

SelectionCounts CountSelection(const DisplayLayout& display) {
    SelectionCounts c;
    const std::vector<ItemId>& ids = display.multiSelection();
    // Ids that find no item are skipped and do not count, so first and second refer to found
    // items. Example: [window, missing id, label] gives members 2, firstIsWindow true,
    // secondIsWindow false.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const LayoutItem* item = display.find(ids[i]);
        if (item == nullptr) continue;
        ++c.members;
        const bool window = item->kind == ItemKind::Window;
        if (c.members == 1) c.firstIsWindow = window;
        if (c.members == 2) c.secondIsWindow = window;
        if (window)
            ++c.windows;
        else if (IsLabel(*item))
            ++(InGroupAsMember(*item) ? c.groupedLabels : c.labels);
        else
            ++c.otherObjects;
        // Meter bars are counted here as well as among otherObjects.
        if (item->kind == ItemKind::AudioMeter) ++c.meterBars;
        if (IsFullScreen(display, *item)) c.anyFullScreen = true;
    }
    return c;
}

PreparedMenu PrepareContextMenu(ContextMenuKind kind, const DisplayLayout& display, const MenuFacts& facts) {
    PreparedMenu menu = ContextMenuEntries(kind);
    const LayoutItem* selected = display.find(display.selectedItem);
    switch (kind) {
        case ContextMenuKind::Selection:
            PrepareSelection(menu, display);
            break;
        case ContextMenuKind::Window:
            // The Window menu is left unprepared when nothing is selected.
            if (selected != nullptr) PrepareWindowMenu(menu, display, *selected, facts);
            break;
        default:
            break;
    }
    return menu;
}

OpenedMenu OpenContextMenu(const DisplayLayout& display, const MenuFacts& facts) {
    OpenedMenu opened;
    opened.choice = ChooseContextMenu(display);
    opened.menu = PrepareContextMenu(opened.choice.kind, display, facts);
    return opened;
}

// Example: failedModules {0, 3} gives "Done." followed by a line listing modules 1 and 4,
// one-based, with the Warning icon. Success keeps only "Done." with the Information icon.
ResetAllReport ReportResetAll(const LayoutWriteResult& result) {
    ResetAllReport report{"Done.", MessageIcon::Information};
    if (result.ok()) return report;
    report.text += "\nModules not rewritten:";
    for (std::size_t i = 0; i < result.failedModules.size(); ++i)
        report.text += (i == 0 ? " " : ", ") + std::to_string(result.failedModules[i] + 1);
    report.icon = MessageIcon::Warning;
    return report;
}

}  // namespace tessaly
