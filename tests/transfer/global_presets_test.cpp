/*
 * Tests global presets, the ".all" files shared across displays. CompleteGlobalPresets offers only
 * names held by every display in the same letter case. GlobalPresetSession, SaveAllDisplayLayouts
 * and DeleteCommonFilesNamed then run against a rig of three displays. Each session is opened
 * before use, and confirmations are queued in rig.op.answers ahead of the call that asks.
 */
#include "transfer/global_presets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preset_rig.h"

namespace tessaly {
namespace {

using testing::PresetRig;

// Evening.all is missing from the second list's peer d[2], and "Late.ALL" differs in case from
// "Late.all". ".pt1" names never qualify, so only Morning.all is complete. The label counts every
// listed name of a display, four here.
TEST(CompleteGlobalPresets, OnlyAllNamesThatEveryDisplayHolds) {
    std::vector<GlobalDisplayFiles> d(3);
    d[0].names = {"Morning.all", "Evening.all", "Show.pt1", "Late.all"};
    d[1].names = {"Evening.all", "Morning.all", "Late.all"};
    d[2].names = {"Morning.all", "Show.pt1", "Late.ALL"};
    EXPECT_EQ(CompleteGlobalPresets(d), std::vector<std::string>{"Morning.all"});
    d[0].number = 1;
    EXPECT_EQ(d[0].label(), "Display: 1 - ( 4 / 30 files )");
}

// Three displays of one unit each on one virtual module.
class GlobalPresetsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // Three displays, each of one unit; the rig must start, since this fixture does not skip.
        ASSERT_TRUE(rig.start({3}, {true, true, true}));
        ASSERT_EQ(rig.displays.count(), 3);
    }
    GlobalPresetSession open(PresetMode mode) {
        GlobalPresetSession s(*rig.ctx, rig.displays, mode);
        s.Open();
        return s;
    }
    PresetRig rig;
};

// Display 1 holds three files and display 3 only Morning.all. Scopes list None, then All Display,
// then each display, so scope index 3 means "Display: 2".
TEST_F(GlobalPresetsEndToEnd, OnlyPresetsOnEveryDisplayAreOffered) {
    for (int m : {0, 1, 2}) rig.putOnModule(m, "Morning.all");
    for (int m : {0, 1}) rig.putOnModule(m, "Evening.all");  // missing on display 3
    rig.putOnModule(0, "Show.pt1");
    const GlobalPresetSession s = open(PresetMode::Load);
    EXPECT_EQ(s.complete(), std::vector<std::string>{"Morning.all"});
    EXPECT_EQ(s.displays()[0].label(), "Display: 1 - ( 3 / 30 files )");
    EXPECT_EQ(s.displays()[2].label(), "Display: 3 - ( 1 / 30 files )");
    EXPECT_TRUE(s.okEnabled());
    // The name field drops ".all" from the selected complete preset.
    EXPECT_EQ(s.nameFieldFor(0), "Morning");
    EXPECT_EQ(s.scopes(), (std::vector<std::string>{"None", "All Display", "Display: 1", "Display: 2", "Display: 3"}));
}

// "MORNING" matches the stored "Morning.all" case-insensitively, so the replace question is asked.
// The saved name nevertheless keeps the typed case. Save first deletes the old spelling on every
// display, reporting each deletion, and then writes MORNING.all everywhere.
TEST_F(GlobalPresetsEndToEnd, SaveDeletesTheOtherLetterCaseEverywhereThenLoads) {
    for (int m : {0, 1, 2}) {
        rig.putOnModule(m, "Morning.all");
        rig.putLocal(m, "Morning.all");
    }
    GlobalPresetSession s = open(PresetMode::Save);
    rig.op.answers = {true};
    const auto name = s.PrepareSave("MORNING");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(rig.op.questions.back().text, "Morning.all already exists. \nDo you want to replace it?");
    EXPECT_EQ(name->oem(), "MORNING.all");
    EXPECT_TRUE(s.Save(*name));
    EXPECT_EQ(rig.op.messages.back().text, "Done.");
    for (int m : {0, 1, 2}) {
        EXPECT_FALSE(rig.onModule(m, "Morning.all"));
        EXPECT_FALSE(rig.local(m, "Morning.all"));
        EXPECT_TRUE(rig.onModule(m, "MORNING.all"));
        EXPECT_TRUE(rig.local(m, "MORNING.all"));
    }
    EXPECT_NE(std::find(rig.op.progressTexts.begin(), rig.op.progressTexts.end(), "Display 2: Delete  Morning.all ..."),
              rig.op.progressTexts.end());

    GlobalPresetSession load = open(PresetMode::Load);
    ASSERT_EQ(load.complete(), std::vector<std::string>{"MORNING.all"});
    // Loading index 0 applies the preset on all three displays and records it as lastLoadedName on
    // each.
    EXPECT_TRUE(load.Load(0));
    // Every unit shows the loaded record, and the model holds what it shows.
    for (int m : {0, 1, 2}) {
        // One apply per display, each to the whole connection: three loads per unit.
        EXPECT_TRUE(rig.waitForRecordLoads(m, 3));
        const auto& image = rig.modules.at(m).image.bytes;
        EXPECT_EQ(rig.vmOf(m).layoutImage(rig.unitOf(m)), std::vector<Byte>(image.begin(), image.end()));
    }
    for (int d : {0, 1, 2}) EXPECT_EQ(rig.displays.at(d).lastLoadedName, "MORNING.all");
}

// Deleting the only complete preset removes it from every module and mirror; the question's
// caption differs from the display session's.
TEST_F(GlobalPresetsEndToEnd, DeleteOneRemovesItFromEveryDisplay) {
    for (int m : {0, 1, 2}) {
        rig.putOnModule(m, "Morning.all");
        rig.putLocal(m, "Morning.all");
    }
    GlobalPresetSession s = open(PresetMode::Load);
    rig.op.answers = {true};
    EXPECT_EQ(s.DeleteOne(0), -1);
    EXPECT_EQ(rig.op.questions.back().text, "Are you sure to Delete Morning.all file ?");
    EXPECT_EQ(rig.op.questions.back().caption, "Warnning !!");
    EXPECT_EQ(rig.op.messages.back().text, "Done");
    for (int m : {0, 1, 2}) {
        EXPECT_FALSE(rig.onModule(m, "Morning.all"));
        EXPECT_FALSE(rig.local(m, "Morning.all"));
    }
}

// DeleteAll(3) is scoped to Display 2: only that module loses its files. DeleteAll(0) removes
// every display's presets, both global and numbered. LAST_LAYOUT.pt and "_L_A_T_E_S_T_" remain in
// both cases.
TEST_F(GlobalPresetsEndToEnd, ScopeNoneDeletesThePresetsOfAllDisplaysAndOneDisplayOnlyItsOwn) {
    for (int m : {0, 1, 2}) {
        rig.putOnModule(m, "Morning.all");
        rig.putOnModule(m, "Show.pt" + std::to_string(m + 1));
        rig.putLocal(m, "Show.pt" + std::to_string(m + 1));
        rig.putLocal(m, "LAST_LAYOUT.pt");
    }
    {
        GlobalPresetSession s = open(PresetMode::Load);
        rig.op.answers = {true};
        EXPECT_TRUE(s.DeleteAll(3));  // "Display: 2"
        EXPECT_EQ(rig.op.questions.back().text, "Are you sure to Delete all files ?");
        EXPECT_FALSE(rig.onModule(1, "Morning.all"));
        EXPECT_TRUE(rig.onModule(0, "Morning.all"));
        EXPECT_TRUE(rig.onModule(2, "Show.pt3"));
    }
    GlobalPresetSession s = open(PresetMode::Load);
    rig.op.answers = {true};
    EXPECT_TRUE(s.DeleteAll(0));  // "None"
    for (int m : {0, 1, 2}) {
        EXPECT_FALSE(rig.onModule(m, "Morning.all"));
        EXPECT_FALSE(rig.onModule(m, "Show.pt" + std::to_string(m + 1)));
        EXPECT_FALSE(rig.local(m, "Show.pt" + std::to_string(m + 1)));
        EXPECT_TRUE(rig.local(m, "LAST_LAYOUT.pt"));
        EXPECT_TRUE(rig.onModule(m, "_L_A_T_E_S_T_"));
    }
}

// Display 3 already holds thirty files, so it is skipped and named in the final message. The
// prompt is prefilled with "CommonFile.all", and the typed "Late.pt1" is stored as "Late.all",
// which names.saveAll remembers for the next prompt.
TEST_F(GlobalPresetsEndToEnd, SaveAllTakesAllForThePtExtensionAndReportsFullDisplays) {
    for (int i = 0; i < 30; ++i) rig.putOnModule(2, "F" + std::to_string(i) + ".pt3");
    struct Prompt : NamePrompt {
        std::string offered;
        std::optional<std::string> askName(std::string_view, std::string_view prefilled) override {
            offered = prefilled;
            return std::string("Late.pt1");
        }
    } prompt;
    CommonFileNames names;
    const SaveAllReport r = SaveAllDisplayLayouts(*rig.ctx, rig.displays, prompt, names);
    EXPECT_EQ(prompt.offered, "CommonFile.all");
    EXPECT_EQ(names.saveAll, "Late.all");
    EXPECT_EQ(r.savedDisplays, (std::vector<int>{1, 2}));
    EXPECT_EQ(r.skippedDisplays, std::vector<int>{3});
    EXPECT_TRUE(rig.onModule(0, "Late.all"));
    EXPECT_TRUE(rig.onModule(1, "Late.all"));
    EXPECT_FALSE(rig.onModule(2, "Late.all"));
    EXPECT_FALSE(rig.onModule(0, "Late.pt1"));
    EXPECT_EQ(rig.op.messages.back().text, "Done. Not saved on display 3: it already holds 30 preset files.");
}

TEST_F(GlobalPresetsEndToEnd, DeleteCommonFilesOnlyTakesPresetFiles) {
    for (int m : {0, 1, 2}) {
        rig.putOnModule(m, "Late.all");
        rig.putOnModule(m, "Late.pt" + std::to_string(m + 1));
        rig.putOnModule(m, "Later.all");
        rig.putLocal(m, "Late.all");
        rig.putLocal(m, "LAST_LAYOUT.pt");
    }
    rig.vmOf(0).putFile(0, "_G_L_O_B_A_L_.sys", std::vector<Byte>(16, 1));
    // Protected names and the non-preset "Notes.txt" are refused with the same message, and
    // nothing is deleted.
    for (const char* refused : {"_G_L_O_B_A_L_.sys", "LAST_LAYOUT.pt", "Notes.txt"}) {
        EXPECT_TRUE(DeleteCommonFilesNamed(*rig.ctx, rig.modules, refused).refused) << refused;
        EXPECT_EQ(rig.op.messages.back().text, kCommonDeleteRefusedText);
    }
    EXPECT_TRUE(rig.onModule(0, "_G_L_O_B_A_L_.sys"));
    EXPECT_TRUE(rig.local(0, "LAST_LAYOUT.pt"));

    // No extension: every preset file of that base name, on every module and locally.
    const DeleteCommonReport r = DeleteCommonFilesNamed(*rig.ctx, rig.modules, "Late");
    EXPECT_EQ(r.filesDeleted, 6);
    for (int m : {0, 1, 2}) {
        EXPECT_FALSE(rig.onModule(m, "Late.all"));
        EXPECT_FALSE(rig.onModule(m, "Late.pt" + std::to_string(m + 1)));
        EXPECT_FALSE(rig.local(m, "Late.all"));
        EXPECT_TRUE(rig.onModule(m, "Later.all"));
        EXPECT_TRUE(rig.local(m, "LAST_LAYOUT.pt"));
    }
    EXPECT_NE(std::find(rig.op.progressTexts.begin(), rig.op.progressTexts.end(), "2: M1-1 Delete Late.* Files..."),
              rig.op.progressTexts.end());
}

}  // namespace
}  // namespace tessaly
