/*
 * Tests display presets in two stages. First, table-driven cases check the pure rules for names,
 * sync decisions and slot choice. Then DisplayPresetSession, SaveDisplayPreset, LoadDisplayPreset
 * and RestorePresetsToModules run against a PresetRig of virtual modules. The rig keeps a local
 * mirror folder for each module as well as the files on each module. Tests seed both sides with
 * putLocal and putOnModule and open a session, which is synchronised before its names are read.
 * They then check what is left on each side and the texts recorded in rig.op. Answers to
 * confirmation questions are queued in rig.op.answers before the call that asks them.
 */
#include "transfer/display_presets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/layout_record.h"
#include "support/case_name.h"
#include "preset_rig.h"

namespace tessaly {
namespace {

using testing::PresetRig;

// ---- Names ------------------------------------------------------------------------------------------

TEST(PresetNames, SaveNameReplacesAnyExtensionWithTheDisplayNumber) {
    // Everything after the last dot is replaced, so "Morning.all" for display 2 becomes
    // "Morning.pt2". Inner dots survive, as "News.Room.pt1" shows, and display 12 gets the
    // two-digit "pt12".
    EXPECT_EQ(BuildPresetRecordName("Morning", 1), "Morning.pt1");
    EXPECT_EQ(BuildPresetRecordName("Morning.all", 2), "Morning.pt2");
    EXPECT_EQ(BuildPresetRecordName("News.Room.pt1", 12), "News.Room.pt12");
}

// Protected names are rejected even when the extension looks like a preset's, as "LAST_LAYOUT.pt"
// shows, while "A.pt7" and "A.all" are accepted as preset files.
TEST(PresetNames, ProgramFilesAreNeverPresets) {
    for (const char* name : {"LAST_LAYOUT.pt", "_L_A_T_E_S_T_", "_G_L_O_B_A_L_.sys", "B_E_F_O_R_E_F_U_L_L.tmp"})
        EXPECT_TRUE(IsProtectedFileName(name)) << name;
    EXPECT_FALSE(IsPresetFile("LAST_LAYOUT.pt"));
    EXPECT_FALSE(IsPresetFile("_G_L_O_B_A_L_.sys"));
    EXPECT_TRUE(IsPresetFile("A.pt7"));
    EXPECT_TRUE(IsPresetFile("A.all"));
    // IsDisplayPresetName also refuses protected names for display 1, including the one with no
    // extension at all.
    EXPECT_FALSE(IsDisplayPresetName("LAST_LAYOUT.pt", 1));
    EXPECT_FALSE(IsDisplayPresetName("_L_A_T_E_S_T_", 1));
}

// ---- Synchronisation, one listing entry at a time -----------------------------------------------------

struct SyncCase {
    // Label that CaseName turns into the generated parameter name.
    const char* what;
    // Name as a module lists it, with the letter case the module stores.
    std::string moduleName;
    // Names already present in the local mirror folder.
    std::vector<std::string> local;
    int display;
    // Number of presets already counted before this entry; 30 is the value at which an unlisted
    // new name is dropped.
    int count;
    // Whether the name is already in the session's listing, for example because another module
    // listed it.
    bool listed;
    PresetSyncAction action;
    // Expected local spelling to be replaced; empty for every action but ReplaceLocal.
    std::string localName;
};

class PresetSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(PresetSync, DecidesWhatTheLocalMirrorNeeds) {
    const SyncCase& c = GetParam();
    // The decision carries both the action and, for a replacement, which local file it supersedes.
    const PresetSyncDecision d = DecidePresetSync(c.moduleName, c.local, c.display, c.count, c.listed);
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.localName, c.localName);
}

using A = PresetSyncAction;
// Case-insensitive matching makes "NEWS.pt1" replace the local "News.pt1". With count 30, an
// unlisted name is deleted on the module, but an already listed one is fetched because it is
// already counted. Extensions compare whole, so ".pt12" is not display 1's and ".pt1" not display
// 12's. Base names compare whole too, so News and NewsRoom never match. ".all" files and names
// without an extension are fetched, and protected names are ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, PresetSync,
    ::testing::Values(SyncCase{"exact", "News.pt1", {"News.pt1"}, 1, 1, true, A::Keep, ""},
                      SyncCase{"case differs", "NEWS.pt1", {"News.pt1"}, 1, 1, true, A::ReplaceLocal, "News.pt1"},
                      SyncCase{"missing", "Sport.pt1", {"News.pt1"}, 1, 1, false, A::Fetch, ""},
                      SyncCase{"missing global", "Day.all", {}, 1, 0, false, A::Fetch, ""},
                      SyncCase{"missing no extension", "Plain", {}, 1, 0, false, A::Fetch, ""},
                      SyncCase{"31st deleted", "Sport.pt1", {}, 1, 30, false, A::DeleteOnModule, ""},
                      SyncCase{"31st listed by another module", "Sport.pt1", {}, 1, 30, true, A::Fetch, ""},
                      SyncCase{"other display", "Sport.pt2", {}, 1, 0, false, A::Ignore, ""},
                      SyncCase{"display 1 passes over display 12", "Sport.pt12", {}, 1, 0, false, A::Ignore, ""},
                      SyncCase{"display 12 passes over display 1", "Sport.pt1", {}, 12, 0, false, A::Ignore, ""},
                      SyncCase{"display 12 takes its own", "Sport.pt12", {}, 12, 0, false, A::Fetch, ""},
                      SyncCase{"News is not NewsRoom", "News.pt1", {"NewsRoom.pt1"}, 1, 1, false, A::Fetch, ""},
                      SyncCase{"NewsRoom is not News", "NewsRoom.pt1", {"News.pt1"}, 1, 1, false, A::Fetch, ""},
                      SyncCase{"latest layout", "_L_A_T_E_S_T_", {}, 1, 0, false, A::Ignore, ""},
                      SyncCase{"last layout", "LAST_LAYOUT.pt", {}, 1, 0, false, A::Ignore, ""}),
    testing::CaseName<::testing::TestParamInfo<SyncCase>>);

// ---- Slot choice ------------------------------------------------------------------------------------------

struct SlotCase {
    const char* what;
    // Label areas already used on the module, each with its slot number and stored name.
    std::vector<ModuleFileEntry> entries;
    std::string name;
    // Whether the save replaces an existing preset, which lets it keep that preset's slot.
    bool replacement;
    // Expected slot; nullopt means no slot is left.
    std::optional<int> slot;
};

class PresetSlot : public ::testing::TestWithParam<SlotCase> {};

TEST_P(PresetSlot, ChoosesALabelAreaThatExists) {
    const SlotCase& c = GetParam();
    const auto slot = ChoosePresetSlot(c.entries, c.name, c.replacement);
    // Asserting presence first keeps the next line from dereferencing an empty optional when the
    // two disagree.
    ASSERT_EQ(slot.has_value(), c.slot.has_value());
    if (slot) {
        EXPECT_EQ(*slot, *c.slot);
    }
}

// Builds consecutive slots from "from" to "to" inclusive, each named "P<slot>.pt1"; Slots(0, 5)
// gives P0.pt1 through P5.pt1.
std::vector<ModuleFileEntry> Slots(int from, int to) {
    std::vector<ModuleFileEntry> e;
    for (int s = from; s <= to; ++s) e.push_back({static_cast<std::uint16_t>(s), "P" + std::to_string(s) + ".pt1"});
    return e;
}

// In "gap", removing index 3 of slots 0..5 makes 3 the lowest free slot. "full" fills 0..26, so
// nothing is left. "high" holds 0 and 1 plus 40 and 60; the replaced Old.pt1 at 40 does not keep
// its slot and gets 2, and 60 is not treated as taken either. A replacement must match exactly, so
// "p4.pt1" lands on 6 after 0..5.
std::vector<SlotCase> SlotCases() {
    std::vector<ModuleFileEntry> full = Slots(0, 26);
    std::vector<ModuleFileEntry> gap = Slots(0, 5);
    gap.erase(gap.begin() + 3);
    std::vector<ModuleFileEntry> high = Slots(0, 1);
    high.push_back({40, "Old.pt1"});
    high.push_back({60, "Odd.pt1"});
    return {
        SlotCase{"empty module", {}, "A.pt1", false, 0},
        SlotCase{"lowest free", gap, "A.pt1", false, 3},
        SlotCase{"replacement keeps its slot", Slots(0, 5), "P4.pt1", true, 4},
        SlotCase{"replacement needs the exact name", Slots(0, 5), "p4.pt1", true, 6},
        SlotCase{"a new name does not reuse a slot", Slots(0, 5), "P4.pt1", false, 6},
        SlotCase{"replacement absent gets the lowest free", Slots(0, 2), "Q.pt1", true, 3},
        SlotCase{"no slot above 26", full, "A.pt1", false, std::nullopt},
        SlotCase{"a replaced slot above 26 moves down", high, "Old.pt1", true, 2},
        SlotCase{"numbers above 49 are ignored", high, "A.pt1", false, 2},
    };
}

// Each SlotCase becomes one parameterised test named from its label.
INSTANTIATE_TEST_SUITE_P(Table, PresetSlot, ::testing::ValuesIn(SlotCases()),
                         testing::CaseName<::testing::TestParamInfo<SlotCase>>);

// ---- Against two virtual modules that form one display ---------------------------------------------------

class DisplayPresetsEndToEnd : public ::testing::Test {
  protected:
    // The rig builds one display from two modules; the test is skipped rather than failed when the
    // rig cannot start on this machine.
    void SetUp() override {
        if (!rig.start({1, 1}, {false, true})) GTEST_SKIP() << "127.0.0.3 cannot be bound here";
        ASSERT_EQ(rig.displays.count(), 1);
        ASSERT_EQ(rig.displays.at(0).moduleCount(), 2);
    }
    DisplayLayout& display() { return rig.displays.at(0); }
    // Synchronises before returning, so every test starts from a mirror already reconciled with
    // the modules.
    DisplayPresetSession open(PresetMode mode) {
        DisplayPresetSession s(*rig.ctx, display(), mode);
        s.Synchronise();
        return s;
    }

    PresetRig rig;
};

TEST_F(DisplayPresetsEndToEnd, OpeningBringsTheMirrorInLineWithTheModules) {
    rig.putLocal(0, "News.pt1");
    rig.putOnModule(0, "NEWS.pt1");      // same preset, other letter case: taken from the module
    rig.putOnModule(1, "Sport.pt1");     // missing locally: fetched
    rig.putOnModule(1, "Other.pt2");     // another display's
    rig.putOnModule(1, "Twelve.pt12");   // display 12's, not display 1's
    rig.putOnModule(0, "Day.all");       // a global preset, listed beside the display's
    rig.putLocal(0, "NewsRoom.pt1");
    rig.putOnModule(0, "News.pt1x");     // no preset of display 1 either
    rig.putLocal(1, "LAST_LAYOUT.pt");

    const DisplayPresetSession s = open(PresetMode::Load);
    std::vector<std::string> names = s.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Day.all", "NEWS.pt1", "NewsRoom.pt1", "Sport.pt1"}));
    EXPECT_EQ(s.title(), "LOAD Preset     ( 4 / 30 )");
    EXPECT_FALSE(rig.local(0, "News.pt1"));
    EXPECT_TRUE(rig.local(0, "NEWS.pt1"));
    EXPECT_TRUE(rig.local(0, "NewsRoom.pt1"));
    EXPECT_TRUE(rig.local(1, "Sport.pt1"));
    EXPECT_FALSE(rig.local(1, "Other.pt2"));
    EXPECT_FALSE(rig.local(1, "Twelve.pt12"));
    EXPECT_TRUE(rig.local(1, "LAST_LAYOUT.pt"));
    // Modules appear in progress texts as "M1-0" and "M2-0"; the check comes first, each fetch
    // adds a Retrieve line, and "Done." closes the list.
    EXPECT_EQ(rig.op.progressTexts.front(), "Check 1: M1-0 Files...");
    EXPECT_NE(std::find(rig.op.progressTexts.begin(), rig.op.progressTexts.end(), "M2-0 Retrieve Sport.pt1 Preset ..."),
              rig.op.progressTexts.end());
    EXPECT_EQ(rig.op.progressTexts.back(), "Done.");
    // The name field shows the preset without its extension.
    EXPECT_EQ(s.nameFieldFor(0).find('.'), std::string::npos);
}

// Thirty local presets fill the list, so Extra.pt1 on module 2 is the 31st: it is deleted there
// and never copied into the mirror.
TEST_F(DisplayPresetsEndToEnd, AFullListDeletesThe31stOnTheModule) {
    for (int i = 0; i < 30; ++i) rig.putLocal(0, "L" + std::to_string(i) + ".pt1");
    rig.putOnModule(1, "Extra.pt1");
    const DisplayPresetSession s = open(PresetMode::Save);
    EXPECT_EQ(s.count(), 30);
    EXPECT_FALSE(rig.onModule(1, "Extra.pt1"));
    EXPECT_FALSE(rig.local(1, "Extra.pt1"));
}

TEST_F(DisplayPresetsEndToEnd, SaveListLoadAndDeleteOnBothModules) {
    // Save.
    DisplayPresetSession save = open(PresetMode::Save);
    EXPECT_EQ(save.title(), "SAVE Preset     ( 0 / 30 )");
    const auto plan = save.PrepareSave("Show.txt");
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->name.oem(), "Show.pt1");
    EXPECT_EQ(plan->presetSlots.size(), 2u);
    EXPECT_TRUE(SaveDisplayPreset(*rig.ctx, display(), *plan).ok());
    EXPECT_EQ(rig.op.messages.back().text, "Done.");
    EXPECT_EQ(rig.op.messages.back().caption, "QX Tessaly");
    EXPECT_EQ(rig.op.messages.back().icon, MessageIcon::Information);
    for (int m : {0, 1}) {
        EXPECT_TRUE(rig.onModule(m, "Show.pt1"));
        EXPECT_TRUE(rig.local(m, "Show.pt1"));
    }

    // List: another opening finds it; load it back after a change of the model.
    DisplayPresetSession load = open(PresetMode::Load);
    EXPECT_EQ(load.names(), std::vector<std::string>{"Show.pt1"});
    // Flipping one bit of module 2's model image means the later equality can only hold if loading
    // the preset rewrote the image.
    const auto saved = rig.modules.at(1).image.bytes;
    rig.modules.at(1).image.bytes[layout_image::kTemperatureRecord + 20] ^= 1;
    const auto loaded = LoadDisplayPreset(*rig.ctx, display(), load.names()[0]);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->loadedModules, 2);
    EXPECT_EQ(rig.modules.at(1).image.bytes, saved);
    EXPECT_EQ(display().lastLoadedName, "Show.pt1");
    EXPECT_EQ(rig.op.messages.back().text, "Done.");
    for (int m : {0, 1}) {
        // Record loads reach the units asynchronously, so the test waits for exactly one per unit
        // before counting them.
        EXPECT_TRUE(rig.waitForRecordLoads(m, 1));
        EXPECT_EQ(rig.vmOf(m).recordLoads(rig.unitOf(m)), 1);
    }
    // A fresh session preselects the entry matching lastLoadedName, here index 0.
    EXPECT_EQ(open(PresetMode::Load).preselected(), 0);

    // Delete, after a No that leaves everything.
    rig.op.answers = {false};
    EXPECT_FALSE(load.DeleteOne(0).has_value());
    EXPECT_TRUE(rig.onModule(0, "Show.pt1"));
    rig.op.answers = {true};
    EXPECT_EQ(load.DeleteOne(0), -1);
    EXPECT_EQ(rig.op.questions.back().text, "Are you sure to Delete Show.pt1 file ?");
    EXPECT_EQ(rig.op.questions.back().caption, "Warnning");
    EXPECT_EQ(rig.op.messages.back().text, "Done");
    for (int m : {0, 1}) {
        EXPECT_FALSE(rig.onModule(m, "Show.pt1"));
        EXPECT_FALSE(rig.local(m, "Show.pt1"));
    }
}

// Module and mirrors store "Show.pt1", so "SHOW" matches case-insensitively and triggers the
// replace question. No yields no plan; Yes yields a replacement plan under the stored spelling.
TEST_F(DisplayPresetsEndToEnd, ReplacingAdoptsTheStoredLetterCase) {
    rig.putLocal(0, "Show.pt1");
    rig.putLocal(1, "Show.pt1");
    rig.putOnModule(0, "Show.pt1");
    rig.putOnModule(1, "Show.pt1");
    DisplayPresetSession s = open(PresetMode::Save);
    rig.op.answers = {false};
    EXPECT_FALSE(s.PrepareSave("SHOW").has_value());
    EXPECT_EQ(rig.op.questions.back().text, "Show.pt1 already exists. \nDo you want to replace it?");
    EXPECT_EQ(rig.op.questions.back().caption, "Save");
    rig.op.answers = {true};
    const auto plan = s.PrepareSave("SHOW");
    ASSERT_TRUE(plan.has_value());
    EXPECT_TRUE(plan->replacement);
    EXPECT_EQ(plan->name.oem(), "Show.pt1");
}

// With thirty presets a new name is refused with an error and nothing is written. "l7" matches
// "L7.pt1" case-insensitively, so after a Yes it is accepted as a replacement.
TEST_F(DisplayPresetsEndToEnd, ThirtyPresetsRefuseThe31stButStillReplace) {
    for (int i = 0; i < 30; ++i) rig.putLocal(0, "L" + std::to_string(i) + ".pt1");
    DisplayPresetSession s = open(PresetMode::Save);
    EXPECT_FALSE(s.PrepareSave("New").has_value());
    EXPECT_EQ(rig.op.messages.back().text, "Error!! Preset files have more 30 files,can't save new preset file  !!");
    EXPECT_FALSE(rig.onModule(0, "New.pt1"));
    rig.op.answers = {true};
    EXPECT_TRUE(s.PrepareSave("l7").has_value());
}

// Blank names and names containing a slash are refused before any plan exists. A refusal set on
// module 2's virtual module makes the save fail, yet module 1 keeps its copy and the message names
// only the module that refused.
TEST_F(DisplayPresetsEndToEnd, NamesTheModulesThatRefusedTheSaveInsteadOfDone) {
    DisplayPresetSession s = open(PresetMode::Save);
    EXPECT_FALSE(s.PrepareSave("   ").has_value());
    EXPECT_EQ(rig.op.messages.back().text, "No File Name , False!!");
    EXPECT_FALSE(s.PrepareSave("a/b").has_value());  // would leave the mirror folder
    const auto plan = s.PrepareSave("Show");
    ASSERT_TRUE(plan.has_value());
    rig.vmOf(1).setRefusal(Byte{0xE8});
    EXPECT_FALSE(SaveDisplayPreset(*rig.ctx, display(), *plan).ok());
    EXPECT_EQ(rig.op.messages.back().text, "Done, but Show.pt1 was not stored on: M2-0.");
    EXPECT_TRUE(rig.onModule(0, "Show.pt1"));
}

// Only A.pt1 and B.all count as presets; DeleteAll removes them from the modules and mirrors.
// LAST_LAYOUT.pt stays local, and "_L_A_T_E_S_T_" is found on module 1 afterwards.
TEST_F(DisplayPresetsEndToEnd, DeleteAllLeavesTheProgramsOwnFiles) {
    rig.putLocal(0, "A.pt1");
    rig.putLocal(0, "LAST_LAYOUT.pt");
    rig.putOnModule(1, "B.all");
    DisplayPresetSession s = open(PresetMode::Load);
    ASSERT_EQ(s.count(), 2);
    rig.op.answers = {true};
    EXPECT_TRUE(s.DeleteAll());
    EXPECT_EQ(rig.op.questions.back().text, "Are you sure to Delete All Preset files ?");
    EXPECT_EQ(s.count(), 0);
    EXPECT_FALSE(rig.local(0, "A.pt1"));
    EXPECT_FALSE(rig.onModule(1, "B.all"));
    EXPECT_FALSE(rig.local(1, "B.all"));
    EXPECT_TRUE(rig.local(0, "LAST_LAYOUT.pt"));
    EXPECT_TRUE(rig.onModule(0, "_L_A_T_E_S_T_"));
}

// ---- Restore presets to module ------------------------------------------------------------------------------

TEST_F(DisplayPresetsEndToEnd, RestoreChecksEveryFileFirstRenumbersOnlyPtAndRefusesCollisions) {
    // Module 1: a preset of another display number, a global preset, a bad file, the last layout.
    rig.putLocal(0, "A.pt2");
    rig.putLocal(0, "Day.all");
    // rig.record yields a valid record; inverting byte 200 spoils its checksum, so the restore
    // rejects the file and reports its size and sum.
    std::vector<Byte> bad = rig.record(0, "Bad.pt1");
    bad[200] ^= 0xFF;
    rig.putLocal(0, "Bad.pt1", bad);
    rig.putLocal(0, "LAST_LAYOUT.pt");
    rig.putOnModule(0, "Stale.pt1");
    // Module 2: two files that would both become X.pt1.
    rig.putLocal(1, "X.pt1");
    rig.putLocal(1, "X.pt3");
    rig.putOnModule(1, "Kept.pt1");

    // One Yes answers the opening warning; nothing is asked after it.
    rig.op.answers = {true};
    const RestoreReport r = RestorePresetsToModules(*rig.ctx, rig.modules, rig.displays);
    EXPECT_EQ(rig.op.questions.front().text, "This will REPLACE ALL presets on all Modules!");

    // Module 1: A.pt2 is now A.pt1 (locally too, with its own name inside), Day.all unchanged.
    EXPECT_TRUE(rig.onModule(0, "A.pt1"));
    EXPECT_TRUE(rig.local(0, "A.pt1"));
    EXPECT_FALSE(rig.local(0, "A.pt2"));
    // The renumbered record carries its new name at byte offset 8 and still passes the checksum,
    // so the restore rewrites both.
    const auto a = rig.vmOf(0).file(0, "A.pt1");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(a->data() + 8)), "A.pt1");
    EXPECT_TRUE(LayoutRecordChecksumMatches(*a));
    EXPECT_TRUE(rig.onModule(0, "Day.all"));
    EXPECT_FALSE(rig.onModule(0, "Bad.pt1"));
    EXPECT_FALSE(rig.onModule(0, "LAST_LAYOUT.pt"));
    EXPECT_FALSE(rig.onModule(0, "Stale.pt1"));
    EXPECT_TRUE(rig.onModule(0, "_L_A_T_E_S_T_"));
    // Bad files are reported as "<module>: <name>" and are not restored; the module's old files
    // and LAST_LAYOUT.pt are gone, and "_L_A_T_E_S_T_" is present.
    EXPECT_EQ(r.badFiles, std::vector<std::string>{"M1-0: Bad.pt1"});
    EXPECT_TRUE(std::any_of(rig.op.progressTexts.begin(), rig.op.progressTexts.end(),
                            [](const std::string& t) { return t.starts_with("Bad.pt1 File SIZE(7812) SUM("); }));

    // Module 2 is left as it was.
    EXPECT_EQ(r.collidedModules, std::vector<std::string>{"M2-0"});
    // X.pt1 and X.pt3 would both become X.pt1, so module 2 is skipped entirely: Kept.pt1 survives,
    // no X.pt1 is written and the local X.pt3 keeps its name.
    EXPECT_TRUE(rig.onModule(1, "Kept.pt1"));
    EXPECT_FALSE(rig.onModule(1, "X.pt1"));
    EXPECT_TRUE(rig.local(1, "X.pt3"));
    EXPECT_EQ(rig.op.messages.back().text, "Done, but the presets were not restored on: M2-0.");
}

TEST_F(DisplayPresetsEndToEnd, RestoreDeclinedTouchesNothing) {
    rig.putOnModule(0, "Stale.pt1");
    rig.op.answers = {false};
    // Answering No sets declined and deletes nothing on the module.
    EXPECT_TRUE(RestorePresetsToModules(*rig.ctx, rig.modules, rig.displays).declined);
    EXPECT_TRUE(rig.onModule(0, "Stale.pt1"));
}

// ---- Display 12 never adopts display 1's presets ----------------------------------------------------------

TEST(DisplayPresetsTwelveDisplays, DisplayTwelveListsOnlyItsOwn) {
    // Builds twelve displays and opens a session on the twelfth.
    PresetRig rig;
    // Twelve displays of one unit each on one module needs twelve units; a module has at most
    // eight, so display 12 is formed from a chain whose last display is the 12th by giving the
    // model twelve displays of two modules' units.
    if (!rig.start({8, 4}, std::vector<bool>(12, true))) GTEST_SKIP() << "127.0.0.3 cannot be bound here";
    ASSERT_EQ(rig.displays.count(), 12);
    const int last = 11;
    // One.pt1 belongs to display 1, so the twelfth display's session neither lists nor fetches it
    // and leaves it on the module.
    rig.putOnModule(last, "One.pt1");
    rig.putOnModule(last, "Twelve.pt12");
    DisplayPresetSession s(*rig.ctx, rig.displays.at(last), PresetMode::Load);
    s.Synchronise();
    EXPECT_EQ(s.names(), std::vector<std::string>{"Twelve.pt12"});
    EXPECT_FALSE(rig.local(last, "One.pt1"));
    EXPECT_TRUE(rig.onModule(last, "One.pt1"));
}

}  // namespace
}  // namespace tessaly
