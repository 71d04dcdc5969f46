/*
 * Tests context menus. OpenContextMenu looks at what the press left selected and chooses a menu
 * kind, a title and a log text. It then builds that menu's entries and enables, disables, removes
 * or renames them according to the selection and the MenuFacts given. ContextMenuEntries returns a
 * kind's full list, and the range helpers turn a submenu command into its number. The fixture
 * builds one module with every object shown. Each table test resets the fixture state its rows
 * change before arranging the next row, and it compares flattened command maps against expected
 * sets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "layout/context_menus.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using C = MenuCommand;
using testing::ModuleShape;

// One module of four windows with every object shown; short and long labels 0..3 belong to
// windows 0..3, labels 4..7 are free.
class ContextMenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modules.add(testing::makeModule(ModuleShape{}));
        BuildModel(
            modules, displays, [](int) { return true; }, false);
    }
    DisplayLayout& display() { return displays.at(0); }
    ModuleRecord& module() { return modules.at(0); }
    LayoutItem& window(int slot) { return *module().windowItems[static_cast<std::size_t>(slot)]; }
    // Returns the first display item of the kind, or nullptr. For Indicator items it also matches
    // isLamp, because tally lamps and status tags share that kind but open different menus.
    LayoutItem* firstOf(ItemKind kind, bool lamp = false) {
        for (int i = 0; i < display().itemCount(); ++i) {
            LayoutItem& it = display().item(i);
            if (it.kind == kind && (kind != ItemKind::Indicator || it.isLamp == lamp)) return &it;
        }
        return nullptr;
    }
    // As a press leaves it: the item selected, and the multi-selection as given.
    void select(const LayoutItem* item, const std::vector<const LayoutItem*>& multi = {}) {
        // Starts from an empty selection so that earlier rows leave nothing behind. A failed
        // ASSERT here only leaves this helper, not the test.
        display().clearSelection();
        for (const LayoutItem* m : multi) ASSERT_TRUE(display().addToMultiSelection(m->id));
        // A null item leaves a default ItemId, meaning that nothing is selected.
        display().selectedItem = item != nullptr ? item->id : ItemId{};
    }

    ModuleTable modules;
    DisplayTable displays;
};

// Every entry's command with its state, flattened: removed entries are absent.
struct Shown {
    std::string caption;
    bool enabled = true;
};
std::map<C, Shown> Flatten(const PreparedMenu& menu) {
    std::map<C, Shown> out;
    // The walk calls itself, so it is held in a std::function that the lambda captures by
    // reference. A plain lambda cannot name itself.
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& entries) {
        for (const MenuEntry& e : entries) {
            // Entries whose command is None, such as submenu headers, are skipped but their
            // submenus are still walked. A command seen twice keeps the last entry's state.
            if (e.command != C::None) out[e.command] = Shown{e.caption, e.enabled};
            walk(e.submenu);
        }
    };
    walk(menu.entries);
    return out;
}

// Reads only the given level. Submenus are reached through SubmenuOf.
std::vector<std::string> Captions(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const MenuEntry& e : entries) out.push_back(e.caption);
    return out;
}

// Searches top-level entries only. It throws when the caption is missing so the test fails at once
// instead of reading a bad reference.
const MenuEntry& SubmenuOf(const PreparedMenu& menu, const std::string& caption) {
    for (const MenuEntry& e : menu.entries)
        if (e.caption == caption) return e;
    throw std::logic_error("no submenu " + caption);
}

// Several rows pick the same kind but differ in log text. Short and long labels open the Window
// kind with "Label Menu" logged, and a logo logs nothing.
TEST_F(ContextMenuTest, ThePressSelectionChoosesTheMenuAndItsLogText) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        ContextMenuKind kind;
        std::string title;
        std::string log;
    };
    LayoutItem* lamp = firstOf(ItemKind::Indicator, true);
    LayoutItem* tag = firstOf(ItemKind::Indicator, false);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(tag, nullptr);
    const std::vector<Case> cases = {
        {"window", [&] { select(&window(1)); }, ContextMenuKind::Window, "Window Menu",
         "  ~~~~~   is  Window Menu  ~~~~~"},
        {"short label", [&] { select(module().shortLabelItems[5]); }, ContextMenuKind::Window, "Window Menu",
         "  ~~~~~   is  Label Menu  ~~~~~"},
        {"long label", [&] { select(module().longLabelItems[0]); }, ContextMenuKind::Window, "Window Menu",
         "  ~~~~~   is  Label Menu  ~~~~~"},
        {"tally lamp", [&] { select(lamp); }, ContextMenuKind::Led, "LED", "  ~~~~~   is  LED Menu  ~~~~~"},
        {"digital clock", [&] { select(module().digitalClockItem); }, ContextMenuKind::TimeClock, "TIME-CLOCK",
         "  ~~~~~   is  Digital Clock Menu  ~~~~~"},
        {"analog clock", [&] { select(module().analogClockItem); }, ContextMenuKind::TimeClock, "TIME-CLOCK",
         "  ~~~~~   is  Analog Clock Menu  ~~~~~"},
        {"status tag", [&] { select(tag); }, ContextMenuKind::TpMenu, "TP_MENU",
         "  ~~~~~   is  Temputer Menu  ~~~~~"},
        {"temperature", [&] { select(module().temperatureItem); }, ContextMenuKind::TpMenu, "TP_MENU",
         "  ~~~~~   is  Temputer Menu  ~~~~~"},
        {"meter bar", [&] { select(module().meterItems[0]); }, ContextMenuKind::Meter, "METER Menu",
         "  ~~~~~   is  Meter Menu  ~~~~~"},
        {"logo: no log text", [&] { select(module().logoItem); }, ContextMenuKind::Simple, "SimpleMenu", ""},
        {"member of the multi-selection", [&] { select(&window(0), {&window(0), &window(2)}); },
         ContextMenuKind::Selection, "Selection", "        is Select Obj Menu "},
        {"nothing", [&] { select(nullptr); }, ContextMenuKind::Display, "Display Menu",
         "  ~~~~~   is  Display Menu  ~~~~~"},
        {"nothing, the front item full-screen",
         [&] {
             select(nullptr);
             display().item(0).fullScreen = true;
         },
         ContextMenuKind::None, "", ""},
        {"offline display",
         [&] {
             select(&window(1));
             display().offline = true;
         },
         ContextMenuKind::None, "", ""},
    };
    // Each row may set offline or full-screen state, so both are cleared before every arrange.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display().offline = false;
        display().item(0).fullScreen = false;
        c.arrange();
        const OpenedMenu opened = OpenContextMenu(display());
        EXPECT_EQ(opened.choice.kind, c.kind);
        EXPECT_EQ(opened.choice.logText, c.log);
        EXPECT_EQ(opened.menu.title, c.title);
        // Entries are empty exactly when no menu is chosen: with nothing selected and item 0
        // full-screen, or when the display is offline even with a selection.
        EXPECT_EQ(opened.menu.entries.empty(), c.kind == ContextMenuKind::None);
    }
}

// Captions are compared in order and exactly as spelled, because the operator reads them in that
// order.
TEST(ContextMenuEntries, EveryMenuHoldsItsEntriesAsTheOperatorReadsThem) {
    using V = std::vector<std::string>;
    const PreparedMenu selection = ContextMenuEntries(ContextMenuKind::Selection);
    EXPECT_EQ(Captions(selection.entries),
              (V{"Group", "Stand Alone", "Set Object...", "Swap", "Paste", "Align", "Auto Arrange", "Close"}));
    EXPECT_EQ(Captions(SubmenuOf(selection, "Stand Alone").submenu), (V{"ON", "OFF"}));
    EXPECT_EQ(Captions(SubmenuOf(selection, "Align").submenu), (V{"Top", "Left", "Right", "Center", "Bottom"}));
    EXPECT_EQ(Captions(SubmenuOf(selection, "Auto Arrange").submenu), (V{"Horizontal", "Vertical"}));

    const PreparedMenu window = ContextMenuEntries(ContextMenuKind::Window);
    EXPECT_EQ(Captions(window.entries),
              (V{"UnGroup",
                 "Set Size",
                 "Return Objects to Default Position",
                 "Return Meters to Default Position",
                 "Fullscreen",
                 "Set Objects...",
                 "Set Border ...",
                 "Set Label Properties...",
                 "Set Audio Meters...",
                 "Set Video Ratio Auto-detect ...",
                 "Set Video Frozen Configuration ...",
                 "Set Video Black Configuration ...",
                 "Set Video CC Configuration ...",
                 "Select Input Source ...",
                 "VGA Input Calibration ....",
                 "VGA Input Adjustment ....",
                 "Set Window Size...",
                 "Set Position / Size ...",
                 "Set Safe Area...",
                 "Set Tally...",
                 "Set TSL Address...",
                 "Send to back",
                 "Add Label ...",
                 "Set Daktronics Sports Event...",
                 "Copy",
                 "Paste",
                 "Close"}));
    EXPECT_EQ(Captions(SubmenuOf(window, "Set Size").submenu),
              (V{"1 / 4", "1 / 9", "1 / 16", "1 / 25", "1 / 36", "Ratio 16:9", "Ratio 4:3"}));

    const PreparedMenu displayMenu = ContextMenuEntries(ContextMenuKind::Display);
    EXPECT_EQ(Captions(displayMenu.entries),
              (V{"Undo", "Redo", "Window Manager...", "Set all windows UMD label name...",
                 "Reset ALL Window Obj to Default", "Layout", "Reset ALL", "Copy window layout to all displays",
                 "Fullscreen to background"}));
    EXPECT_EQ(Captions(SubmenuOf(displayMenu, "Layout").submenu),
              (V{"2 x 2", "3 x 3", "4 x 4", "5 x 5", "6 x 6", "8 x 8", "PBP - A", "PBP - B"}));

    const PreparedMenu led = ContextMenuEntries(ContextMenuKind::Led);
    EXPECT_EQ(Captions(led.entries), (V{"Tally Skin", "Adjust SIZE", "Copy", "Paste", "Close"}));
    EXPECT_EQ(Captions(SubmenuOf(led, "Tally Skin").submenu),
              (V{"NONE", "Green Type 1", "Green Type 2", "Green Type 3", "Green Type 4", "Red Type 1", "Red Type 2",
                 "Red Type 3", "Red Type 4"}));
    EXPECT_EQ(Captions(ContextMenuEntries(ContextMenuKind::TimeClock).entries),
              (V{"Set Properties...", "Set Control ...", "Close"}));
    for (ContextMenuKind k : {ContextMenuKind::Meter, ContextMenuKind::TpMenu})
        EXPECT_EQ(Captions(ContextMenuEntries(k).entries), (V{"Set Properties...", "Copy", "Paste", "Close"}));
    EXPECT_EQ(Captions(ContextMenuEntries(ContextMenuKind::Simple).entries), (V{"Close"}));
}

// SetSize4 gives 2 and SetSize36 gives 6, the side of the 1 / 4 and 1 / 36 grids. TallySkinNumber
// counts the position in the skin submenu, NONE being 0, so Red Type 4 is 8. The ratio, PBP and
// Adjust SIZE entries have no number.
TEST(ContextMenuEntries, RangeCommandsGiveTheirVariantByPosition) {
    EXPECT_EQ(SetSizeDivisor(C::SetSize4), 2);
    EXPECT_EQ(SetSizeDivisor(C::SetSize36), 6);
    EXPECT_EQ(SetSizeDivisor(C::Ratio16x9), std::nullopt);
    EXPECT_EQ(LayoutGridSize(C::Layout6x6), 6);
    EXPECT_EQ(LayoutGridSize(C::Layout8x8), 8);
    EXPECT_EQ(LayoutGridSize(C::PbpA), std::nullopt);
    EXPECT_EQ(TallySkinNumber(C::TallySkinNone), 0);
    EXPECT_EQ(TallySkinNumber(C::TallySkinGreen4), 4);
    EXPECT_EQ(TallySkinNumber(C::TallySkinRed4), 8);
    EXPECT_EQ(TallySkinNumber(C::AdjustSize), std::nullopt);
}

// The "Selection" rules, one situation per row.
TEST_F(ContextMenuTest, SelectionRulesEnableAndRemoveByWhatIsSelected) {
    // Each row gives the expected enabled state of Group, Set Object, Swap and Close, and whether
    // both Stand Alone entries are kept.
    struct Case {
        std::string name;
        std::function<std::vector<const LayoutItem*>()> members;
        bool group;
        bool setObject;
        bool standAloneShown;
        bool swap;
        bool close;
    };
    ItemGroup& g = display().groups[0];
    // Puts label 7 in group 0 with window 3 as its anchor. Both sides get group number 1, so the
    // rows can show that a label already grouped blocks Group.
    const auto groupLabel7UnderWindow3 = [&] {
        g.anchor = &window(3);
        ASSERT_TRUE(g.addMember(module().shortLabelItems[7]));
        window(3).group = &g;
        window(3).groupNumber = 1;
        module().shortLabelItems[7]->groupNumber = 1;
    };
    const std::vector<Case> cases = {
        {"two windows", [&] { return std::vector<const LayoutItem*>{&window(0), &window(1)}; }, false, true, false,
         true, true},
        {"a window and a free label",
         [&] { return std::vector<const LayoutItem*>{&window(0), module().shortLabelItems[5]}; }, true, false,
         false, false, true},
        {"a window and a meter bar",
         [&] { return std::vector<const LayoutItem*>{&window(0), module().meterItems[3]}; }, true, false, true,
         false, true},
        {"a free label and a clock",
         [&] { return std::vector<const LayoutItem*>{module().shortLabelItems[5], module().digitalClockItem}; },
         true, false, false, false, true},
        {"two free labels: no single anchor",
         [&] { return std::vector<const LayoutItem*>{module().shortLabelItems[5], module().shortLabelItems[6]}; },
         false, true, false, false, true},
        {"a window and a label already grouped",
         [&] {
             groupLabel7UnderWindow3();
             return std::vector<const LayoutItem*>{&window(0), module().shortLabelItems[7]};
         },
         false, false, false, false, true},
        {"a label first, then a window",
         [&] { return std::vector<const LayoutItem*>{module().shortLabelItems[5], &window(0)}; }, true, false,
         false, false, true},
        {"three windows", [&] { return std::vector<const LayoutItem*>{&window(0), &window(1), &window(2)}; }, false,
         true, false, false, true},
        {"a full-screen member",
         [&] {
             // A full-screen member disables Close but leaves the rest as for two windows.
             window(1).fullScreen = true;
             return std::vector<const LayoutItem*>{&window(0), &window(1)};
         },
         false, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change the group, window 3, label 7 and window 1, so all four are reset before the
        // next row.
        g.clear();
        window(3).group = nullptr;
        window(3).groupNumber = 0;
        module().shortLabelItems[7]->groupNumber = 0;
        window(1).fullScreen = false;
        const std::vector<const LayoutItem*> members = c.members();
        // The selected item is the first member, so the press lands on the multi-selection and the
        // Selection menu is chosen.
        select(members.front(), members);
        const OpenedMenu opened = OpenContextMenu(display());
        ASSERT_EQ(opened.choice.kind, ContextMenuKind::Selection);
        const std::map<C, Shown> shown = Flatten(opened.menu);
        EXPECT_EQ(shown.at(C::Group).enabled, c.group);
        EXPECT_EQ(shown.at(C::SetObject).enabled, c.setObject);
        EXPECT_EQ(shown.count(C::StandAloneOn) == 1 && shown.count(C::StandAloneOff) == 1, c.standAloneShown);
        EXPECT_EQ(shown.at(C::Swap).enabled, c.swap);
        EXPECT_EQ(shown.at(C::Close).enabled, c.close);
        // Nothing else is touched by these rules.
        for (C untouched : {C::Paste, C::AlignTop, C::AlignBottom, C::ArrangeHorizontal, C::ArrangeVertical})
            EXPECT_TRUE(shown.at(untouched).enabled);
    }
}

// The "Window Menu" rules: for each situation, the entries removed, disabled and renamed
// compared with the menu's full list.
TEST_F(ContextMenuTest, WindowMenuRulesRemoveDisableAndRename) {
    // Each row lists how the opened menu differs from the full Window list: entries removed,
    // entries disabled, and captions changed.
    struct Case {
        std::string name;
        std::function<const LayoutItem*()> arrange;
        MenuFacts facts;
        std::set<C> removed;
        std::set<C> disabled;
        std::map<C, std::string> renamed;
    };
    // A window's menu always loses these five, and a label's menu loses the labelRemoved set.
    const std::set<C> windowRemoved = {C::SetSportsEvent, C::SetLabelProperties, C::SetTslAddress, C::AddLabel,
                                       C::VgaInputCalibration};
    const std::set<C> labelRemoved = {C::SetBorder,          C::SetAudioMeters,  C::SetSafeArea,
                                      C::ReturnMetersToDefault, C::SetVideoRatioAutoDetect, C::SetWindowSize,
                                      C::AddLabel,           C::SetVideoFrozen,  C::SetVideoBlack,
                                      C::SelectInputSource,  C::FullScreen,      C::SetVideoCc,
                                      C::VgaInputCalibration};
    const auto plus = [](std::set<C> a, std::initializer_list<C> b) {
        a.insert(b);
        return a;
    };
    // Builds MenuFacts whose module callback returns the same ModuleFacts for any module. Each
    // row's name tells which of its four values it sets.
    const auto facts = [](bool lock, bool offline, ModuleFacts mf) {
        MenuFacts f;
        f.lockAllObjects = lock;
        f.offlineMode = offline;
        f.module = [mf](const ModuleRecord&) { return mf; };
        return f;
    };
    const auto w1 = [&] { return &window(1); };
    const auto dynamicW1 = [&] {
        // Sets bit 0x80 of byte 9 in long label 1's record, the bit the row names call
        // dynamic-name.
        module().image.bytes[li::longLabel(1) + 9] |= 0x80;
        return &window(1);
    };
    // Input Adjustment is disabled in every row but one. That row is the selected window's own
    // input typed VGA on a connection that marks VGA inputs.
    const std::vector<Case> cases = {
        {"a window", w1, {}, windowRemoved, {C::VgaInputAdjustment}, {}},
        {"a window, offline", w1, facts(false, true, {}), windowRemoved,
         {C::VgaInputAdjustment, C::SelectInputSource}, {}},
        {"a window of a type-0x40 unit",
         [&] {
             // A nonzero byte at kType40 in the connection key both renames Select Input Source
             // and disables it.
             module().key.bytes[ConnectionKey::kType40] = 1;
             return &window(1);
         },
         {}, windowRemoved, {C::VgaInputAdjustment, C::SelectInputSource},
         {{C::SelectInputSource, "Set Input Source Type..."}}},
        {"a window, alternative numbering", w1, facts(false, false, {true, false, false, 0}), windowRemoved,
         {C::VgaInputAdjustment, C::SelectInputSource}, {}},
        {"a window, alternative numbering and both tally mode bits", w1,
         facts(false, false, {true, false, false, 3}), windowRemoved,
         {C::VgaInputAdjustment, C::SelectInputSource, C::SetTally}, {}},
        {"a window, both tally mode bits alone", w1, facts(false, false, {false, false, false, 3}), windowRemoved,
         {C::VgaInputAdjustment}, {}},
        {"a window with the dynamic-name bit", dynamicW1, {}, windowRemoved, {C::VgaInputAdjustment},
         {{C::SetTally, "Set TSL ..."}}},
        {"dynamic-name bit and the connection's dynamic names, tally mode ignored", dynamicW1,
         facts(false, false, {true, true, false, 3}), windowRemoved, {C::VgaInputAdjustment, C::SelectInputSource},
         {{C::SetTally, "Set Dynamic Name Tally ..."}}},
        {"Lock all objects", w1, facts(true, false, {}), windowRemoved,
         {C::VgaInputAdjustment, C::SetObject, C::SetWindowSize, C::SetPositionSize}, {}},
        {"full-screen",
         [&] {
             window(1).fullScreen = true;
             return &window(1);
         },
         {}, windowRemoved, {C::VgaInputAdjustment, C::SendToBack, C::SetWindowSize, C::SetPositionSize, C::Close},
         {{C::FullScreen, "Resume to Previous Layout"}}},
        {"a VGA input on a connection that marks VGA inputs",
         [&] {
             module().image.setInputType(1, li::kInputTypeVga);
             return &window(1);
         },
         facts(false, false, {false, false, true, 0}), windowRemoved, {}, {}},
        {"a VGA input, the connection marks none",
         [&] {
             module().image.setInputType(1, li::kInputTypeVga);
             return &window(1);
         },
         {}, windowRemoved, {C::VgaInputAdjustment}, {}},
        {"another input's type is VGA",
         [&] {
             module().image.setInputType(0, li::kInputTypeVga);
             return &window(1);
         },
         facts(false, false, {false, false, true, 0}), windowRemoved, {C::VgaInputAdjustment}, {}},
        {"a window's label", [&] { return module().shortLabelItems[1]; }, {},
         plus(labelRemoved, {C::SetTslAddress, C::SetTally}), {C::VgaInputAdjustment}, {}},
        {"a free label, locked", [&] { return module().longLabelItems[6]; }, facts(true, false, {}), labelRemoved,
         {C::VgaInputAdjustment}, {}},
    };
    // The reference list every row is compared against, taken with no selection rules applied.
    const std::map<C, Shown> full = Flatten(ContextMenuEntries(ContextMenuKind::Window));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows change the full-screen flag, the key byte, the dynamic-name byte and the input
        // types of windows 0 and 1. All are reset so each row starts from the built state.
        window(1).fullScreen = false;
        module().key.bytes[ConnectionKey::kType40] = 0;
        module().image.bytes[li::longLabel(1) + 9] = 0;
        module().image.setInputType(0, 0);
        module().image.setInputType(1, 0);
        select(c.arrange());
        const OpenedMenu opened = OpenContextMenu(display(), c.facts);
        ASSERT_EQ(opened.choice.kind, ContextMenuKind::Window);
        const std::map<C, Shown> shown = Flatten(opened.menu);
        std::set<C> removed;
        std::set<C> disabled;
        std::map<C, std::string> renamed;
        // A command missing from the opened menu counts only as removed. A kept one may be both
        // disabled and renamed, as in the full-screen row.
        for (const auto& [command, entry] : full) {
            const auto it = shown.find(command);
            if (it == shown.end()) {
                removed.insert(command);
                continue;
            }
            if (!it->second.enabled) disabled.insert(command);
            if (it->second.caption != entry.caption) renamed[command] = it->second.caption;
        }
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(disabled, c.disabled);
        EXPECT_EQ(renamed, c.renamed);
    }
}

}  // namespace
}  // namespace tessaly
