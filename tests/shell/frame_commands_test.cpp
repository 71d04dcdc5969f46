/*
 * Checks the frame's command table and the menu state built from it. Ids and names must be unique,
 * every menu path must start at a menu bar caption, and every tool bar command must exist in the
 * table. A fixed list of rows pins where each command sits, its caption, hidden flag and keys.
 * PrepareFrameItem is then read for checked, greyed, visible and caption states taken from
 * GuiSettings and the clipboard flag. The About line is built from a program stamp or from the
 * program path when there is none.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "shell/frame_commands.h"
#include "shell/gui_size.h"

namespace tessaly {
namespace {

namespace fc = frame_command;

TEST(FrameCommands, NumbersAndNamesAreUniqueAndEveryMenuPathStartsAtTheMenuBar) {
    std::set<int> ids;
    std::set<std::string> names;
    std::set<std::string> tops;
    for (std::string_view top : FrameMenuBar()) {
        std::string t(top);
        // Menu bar captions carry '&' marks, such as "E&xit" in the table below. They are stripped
        // so they compare with the plain first segment of a command's menu path.
        std::erase(t, '&');
        tops.insert(t);
    }
    for (const FrameCommand& c : FrameCommands()) {
        SCOPED_TRACE(std::string(c.caption));
        EXPECT_TRUE(ids.insert(c.id).second);
        EXPECT_TRUE(names.insert(std::string(c.name)).second);
        // An empty menu means the command is reached by keys only, so it has no path to check.
        if (c.menu.empty()) continue;
        // For a one-level path such as "File", find gives npos and substr(0, npos) keeps the whole
        // path.
        EXPECT_EQ(tops.count(std::string(c.menu.substr(0, c.menu.find('/')))), 1u);
    }
    // Tool bar buttons name commands of the table.
    for (const auto& bar : {MainToolBarButtons(), CanvasToolBarButtons()})
        for (const FrameToolButton& b : bar) {
            // Buttons whose command is 0 are skipped; each other button must resolve to a table
            // entry.
            if (b.command != 0) {
                EXPECT_NE(FindFrameCommand(b.command), nullptr) << b.tooltip;
            }
        }
}

// Where each command sits, as the operator finds it: a row per command of the menus that other
// parts of the program name, the hidden ones and those reached by keys only.
TEST(FrameCommands, TheTablePlacesEachCommandWithItsKeys) {
    struct Row {
        int id;
        std::string menu;
        std::string caption;
        bool hidden;
        std::vector<std::string> keys;
    };
    const std::vector<Row> rows = {
        {fc::kPresetLoad, "File/Preset", "Load...", false, {}},
        {fc::kSaveAllDisplayLayouts, "File/Preset", "Save All Display Layouts...", true, {}},
        {fc::kDeleteCommonFiles, "File/Preset", "Delete Common Files...", true, {}},
        {fc::kDeleteAllPresets, "File/Preset", "Delete All", true, {}},
        {fc::kGlobalPresetSave, "File/Global Preset", "Save...", false, {}},
        {fc::kSaveConfigurationsToFlash, "File/Module", "Save configurations to flash ...", false, {}},
        {fc::kExit, "File", "E&xit", false, {}},
        {32934, "System/Global/Display Layout", "4 x 4", false, {}},
        {fc::kControlBoardGpiDefinition, "System", "Control Board GPI Definition...", true, {}},
        {fc::kRouterInputSourceNames, "System", "Set RB Input Source Name and GPI Tally...", true, {}},
        {fc::kBorderCrop, "System/Special Mode", "Enable Border Crop Video", false, {}},
        {32824, "Workspace/GUI SIZE", "1280 x 720", false, {}},
        {fc::kLockAllObjects, "Workspace/GUI Mode", "Lock all objects", false, {}},
        {fc::kDisableWindowSizeLimit, "Workspace", "Disable window size limit", true, {}},
        {fc::kAbout, "Help", "&About...", false, {}},
        {fc::kUpdateToModule, "", "Update to Module", false, {"F5"}},
        {fc::kOutputTiming, "", "Output Timing", false, {"Ctrl+Shift+F1"}},
        {fc::kCtrlShiftO, "", "Ctrl+Shift+O", false, {"Ctrl+Shift+O"}},
        {fc::kCopy, "", "Copy", false, {"Ctrl+C", "Ctrl+Ins"}},
        {fc::kCut, "", "Cut", false, {"Ctrl+X", "Shift+Del"}},
        {fc::kPaste, "", "Paste", false, {"Ctrl+V", "Shift+Ins"}},
        {fc::kUndo, "", "Undo", false, {"Ctrl+Z", "Alt+Backspace"}},
        {fc::kNextPane, "", "Next Pane", false, {"F6"}},
        {fc::kPreviousPane, "", "Previous Pane", false, {"Shift+F6"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        const FrameCommand* c = FindFrameCommand(r.id);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->menu, r.menu);
        EXPECT_EQ(c->caption, r.caption);
        EXPECT_EQ(c->hidden, r.hidden);
        std::vector<std::string> keys;
        // Empty shortcut slots are dropped, so the comparison covers only the keys actually set,
        // in table order.
        for (std::string_view k : c->shortcuts)
            if (!k.empty()) keys.emplace_back(k);
        EXPECT_EQ(keys, r.keys);
    }
    // The six hidden items are exactly the ones the menu initialisation removes.
    std::set<int> hidden;
    for (const FrameCommand& c : FrameCommands())
        if (c.hidden) hidden.insert(c.id);
    // The exact id set means that any command hidden or unhidden beyond these six fails here.
    EXPECT_EQ(hidden, (std::set<int>{32909, 32978, 32985, 32989, 32990, 32980}));
}

TEST(FrameCommands, MenuInitialisationFollowsTheSettings) {
    GuiSettings settings;
    settings.setSnapToGrid(true);
    settings.setGuiSize(1);
    settings.setShowSourceNumbers(false);
    settings.setLockAllObjects(true);
    FrameMenuInputs inputs{&settings, true};
    // The lambda reads settings and inputs by reference on each call, so the changes made further
    // down take effect on the next call.
    const auto state = [&](int id) { return PrepareFrameItem(*FindFrameCommand(id), inputs); };

    EXPECT_TRUE(state(fc::kSnapToGrid).checked);
    EXPECT_TRUE(state(fc::kLockAllObjects).checked);
    EXPECT_FALSE(state(fc::kSourceNumbers).checked);
    EXPECT_FALSE(state(fc::kBorderCrop).checked);
    // With GUI size 1, only item 32824 ("1280 x 720" in the placement table) among the size items
    // is checked.
    for (int id = fc::kGuiSizeFirst; id <= fc::kGuiSizeLast; ++id) EXPECT_EQ(state(id).checked, id == 32824) << id;
    EXPECT_FALSE(state(fc::kAbout).checked);

    // With the clipboard flag true, the window paste item is greyed; clearing the flag ungreys it.
    EXPECT_TRUE(state(fc::kGlobalWindowPaste).greyed);
    inputs.windowClipboardEmpty = false;
    EXPECT_FALSE(state(fc::kGlobalWindowPaste).greyed);

    EXPECT_EQ(state(fc::kSetTslAddress).caption, "Set Window Dynamic Name Status and Tally...");
    EXPECT_FALSE(state(fc::kDisableWindowSizeLimit).visible);
    EXPECT_TRUE(state(fc::kPresetLoad).visible);

    settings.setSnapToGrid(false);
    settings.setGuiSize(3);
    EXPECT_FALSE(state(fc::kSnapToGrid).checked);
    // Size index 3 moves the check to the last size item.
    EXPECT_TRUE(state(fc::kGuiSizeLast).checked);
    EXPECT_EQ(fc::kGuiSizeFirst, kGuiSizeFirstCommand);
}

TEST(FrameCommands, AboutVersionLineCarriesTheProgramStamp) {
    EXPECT_EQ(AboutVersionLine(ProgramStamp{2024, 5, 7, 9, 41, 3}, "/opt/tessaly/bin/tessaly"),
              "QX Tessaly Version 3.0 \n 2024/ 5/7 \n ( A094103 )");
    EXPECT_EQ(AboutVersionLine(ProgramStamp{2025, 12, 31, 23, 59, 58}, ""),
              "QX Tessaly Version 3.0 \n 2025/12/31 \n ( A235958 )");
    // Without a stamp the line falls back to an error text followed by the program path.
    EXPECT_EQ(AboutVersionLine(std::nullopt, "/opt/tessaly/bin/tessaly"),
              "Read program Version false ! \n path: /opt/tessaly/bin/tessaly");
}

}  // namespace
}  // namespace tessaly
