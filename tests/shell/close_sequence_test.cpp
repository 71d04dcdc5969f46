#include <gtest/gtest.h>

#include <fstream>

#include "layout/layout_model.h"
#include "shell/close_sequence.h"
#include "shell/flash_commands.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedOperator;
using testing::TempDir;

struct CloseFixture : ::testing::Test {
    TempDir dir;
    Program program;
    ScriptedOperator op;
    int dialogRuns = 0;
    QuitDialogSetup seenSetup;
    QuitDialogResult answer;

    CloseFixture() {
        program.workingFolder = dir.path();
        program.modeFolder = "a_online";
    }
    QuitDialogRunner runner() {
        return [this](const QuitDialogSetup& s) {
            ++dialogRuns;
            seenSetup = s;
            return answer;
        };
    }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(dir.path())) out.push_back(fs::relative(e.path(), dir.path()));
        return out;
    }
};

TEST_F(CloseFixture, AllConnectionsDownOnlineSkipsTheDialogAndWritesOnlyTheSettings) {
    program.settings.setGuiSize(1);
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::DestroyWindow);
    EXPECT_EQ(dialogRuns, 0);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(op.questions.empty());
    ASSERT_EQ(files(), std::vector<fs::path>{"QX_GUI.set"});
    GuiSettings back;
    ASSERT_TRUE(back.load(dir.path() / "QX_GUI.set"));
    EXPECT_EQ(back.guiSize(), 1);
    EXPECT_FALSE(program.frameClosing);  // behaves as "Quit without save"
}

TEST_F(CloseFixture, OfflineModeShowsTheDialogAndKeepsItsCheckBoxes) {
    program.settings.setOfflineMode(true);
    program.settings.setSaveThemeOnQuit(true);

    answer = {QuitChoice::Cancel, true, false};
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::KeepRunning);
    EXPECT_EQ(dialogRuns, 1);
    EXPECT_FALSE(seenSetup.saveConfigToFlash);
    EXPECT_TRUE(seenSetup.saveThemeToFlash);
    EXPECT_FALSE(seenSetup.rebootEnabled);  // no connection is up
    // Cancel still records the check boxes, but nothing is written and the program goes on.
    EXPECT_TRUE(program.settings.saveConfigOnQuit());
    EXPECT_FALSE(program.settings.saveThemeOnQuit());
    EXPECT_TRUE(files().empty());

    answer = {QuitChoice::QuitAndSave, true, true};
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::DestroyWindow);
    EXPECT_TRUE(program.frameClosing);
    GuiSettings back;
    ASSERT_TRUE(back.load(dir.path() / "QX_GUI.set"));
    EXPECT_TRUE(back.saveConfigOnQuit());
    EXPECT_TRUE(back.saveThemeOnQuit());
}

TEST_F(CloseFixture, SavingWritesEveryModulesSystemFileIntoItsMirrorFolder) {
    program.settings.setOfflineMode(true);
    program.modeFolder = "offline";
    for (int unit : {0, 1}) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(2, unit);
        m->systemFile.fill(static_cast<Byte>(0x40 + unit));
        ASSERT_TRUE(program.modules.add(std::move(m)));
    }
    // The second unit's file cannot be written (a folder stands in its place): it is skipped.
    fs::create_directories(dir.path() / "eModuleSave/offline/SM_03_1/_G_L_O_B_A_L_.sys");

    answer = {QuitChoice::QuitAndSave, false, false};
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::DestroyWindow);
    EXPECT_TRUE(op.messages.empty());
    const auto written = dir.path() / "eModuleSave/offline/SM_03_0/_G_L_O_B_A_L_.sys";
    ASSERT_EQ(fs::file_size(written), 7712u);
    std::ifstream in(written, std::ios::binary);
    std::vector<char> bytes(7712);
    in.read(bytes.data(), 7712);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0x40; }));
    EXPECT_TRUE(fs::is_directory(dir.path() / "eModuleSave/offline/SM_03_1/_G_L_O_B_A_L_.sys"));
    EXPECT_TRUE(fs::exists(dir.path() / "QX_GUI.set"));

    // "Quit without save" writes no system file.
    fs::remove_all(dir.path() / "eModuleSave");
    answer = {QuitChoice::QuitWithoutSave, false, false};
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::DestroyWindow);
    EXPECT_FALSE(fs::exists(dir.path() / "eModuleSave"));
}

TEST_F(CloseFixture, DecliningTheRebootKeepsTheProgramRunning) {
    program.settings.setOfflineMode(true);
    answer = {QuitChoice::RebootModules, false, false};
    op.answers = {false};
    EXPECT_EQ(RunCloseSequence(program, op, runner()), CloseOutcome::KeepRunning);
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text, "Warnning reboot all modules , makesure have write all file to flash , Continue?");
    EXPECT_EQ(op.questions[0].caption, "Warnning");
    // The settings record is written whatever the choice, before the reboot question.
    EXPECT_TRUE(fs::exists(dir.path() / "QX_GUI.set"));
    // The close was abandoned: the program is not closing, and its commands end with "Done."
    // again.
    EXPECT_FALSE(program.frameClosing);
    SaveThemeElementsToFlash(program, op);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().text, "Done.");
}

// A pause of the close keeps the window alive as every wait of the link does: one heartbeat
// per poll, counted from 0.
TEST(PauseWithHeartbeat, BeatsOncePerPoll) {
    using std::chrono::milliseconds;
    struct Case {
        milliseconds pause;
        milliseconds poll;
        std::vector<std::pair<int, int>> beats;
    };
    const Case cases[] = {
        {milliseconds(0), milliseconds(1), {}},
        {milliseconds(3), milliseconds(1), {{0, 0}, {0, 1}, {0, 2}}},
        {milliseconds(5), milliseconds(2), {{0, 0}, {0, 1}, {0, 2}}},  // the last poll is shorter
        {milliseconds(2), milliseconds(0), {{0, 0}}},                  // no poll length: one beat
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pause.count());
        ScriptedOperator op;
        PauseWithHeartbeat(op, c.pause, c.poll);
        EXPECT_EQ(op.heartbeats, c.beats);
    }
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// A module that is up: the quit dialog is shown online, the reboot button is enabled only while
// every module's connection is up, and "Reboot Modules" sends the bare reboot command.
TEST(CloseSequenceOnline, RebootReachesTheModuleAndEveryConnectionIsClosed) {
    const auto module = testing::startLoopbackModule(2);
    ASSERT_TRUE(module) << "no loopback address can be bound here";
    TempDir dir;
    LinkOptions options;
    options.timing = LinkTiming::fast();
    options.timing.rebootPause = std::chrono::milliseconds(1);
    options.timing.rebootSettle = std::chrono::milliseconds(3);
    options.modulePort = module->port();
    Program program(options);
    program.workingFolder = dir.path();
    program.modeFolder = "a_online";
    for (int unit : {0, 1}) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(0, unit);
        ASSERT_TRUE(program.modules.add(std::move(m)));
    }
    ASSERT_EQ(program.link.Connect_Module(0, module->address()), 1);

    EXPECT_TRUE(PrepareQuitDialog(program).rebootEnabled);
    ScriptedOperator op;
    op.answers = {true};
    int shown = 0;
    auto runner = [&](const QuitDialogSetup& setup) {
        ++shown;
        EXPECT_TRUE(setup.rebootEnabled);
        return QuitDialogResult{QuitChoice::RebootModules, false, false};
    };
    EXPECT_EQ(RunCloseSequence(program, op, runner), CloseOutcome::DestroyWindow);
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(module->waitForRequests(1, std::chrono::seconds(5)));
    const auto requests = module->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].device, 0xFF);
    EXPECT_EQ(requests[0].command, 0xFF);
    EXPECT_FALSE(requests[0].status.has_value());  // never answered
    EXPECT_FALSE(program.link.connections().connected(0));
    // The pause after the connection's reboot command and the settling pause keep the window
    // alive: a heartbeat per poll of the link.
    EXPECT_EQ(op.heartbeats, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}, {0, 1}, {0, 2}}));
    // "Reboot Modules" saves like "Quit and save" before it asks.
    EXPECT_TRUE(fs::exists(dir.path() / "eModuleSave/a_online/SM_01_1/_G_L_O_B_A_L_.sys"));

    // With one module's connection down the reboot button is disabled.
    program.modules.at(1).key = ConnectionKey::forUnit(1, 0);
    ASSERT_EQ(program.link.Connect_Module(0, module->address()), 1);
    EXPECT_FALSE(PrepareQuitDialog(program).rebootEnabled);
}

}  // namespace
}  // namespace tessaly

namespace tessaly {
namespace {

// The quit dialog's two flash check boxes run the flash commands while the program closes.
struct FlashOnQuitCase {
    const char* name;
    bool config;
    bool theme;
    int flashStartsPerUnit;     // command 0x14 to each unit
    int latestStoresPerUnit;    // command 0x15 to each unit
    int controllerStores;       // command 0x15 to the controller
    std::vector<int> lastLayoutSaves;  // displays whose "LAST_LAYOUT.pt" was saved, in order
    friend void PrintTo(const FlashOnQuitCase& c, std::ostream* os) { *os << c.name; }
};

class FlashOnQuit : public ::testing::TestWithParam<FlashOnQuitCase> {};

TEST_P(FlashOnQuit, RunsTheSavesTheOperatorTicked) {
    const FlashOnQuitCase& c = GetParam();
    auto module = testing::startLoopbackModule(2);
    ASSERT_NE(module, nullptr);
    TempDir dir;
    Program program(LinkOptions{testing::loopbackModuleTiming(), module->port()});
    program.workingFolder = dir.path();
    program.modeFolder = "a_online";
    // The two units as the inventory keys them: the first key names the higher position and
    // carries the first-of-connection mark.
    for (const int unit : {1, 0}) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(0, unit);
        m->key.bytes[ConnectionKey::kFirstOfConnection] = unit == 1 ? 1 : 0;
        ASSERT_TRUE(program.modules.add(std::move(m)));
    }
    ASSERT_EQ(program.link.Connect_Module(0, module->address()), 1);
    FormDisplays(program.modules, program.displays, [&](int slot) { return program.link.connections().connected(slot); },
                 false);
    ASSERT_EQ(program.displays.count(), 1);
    std::vector<int> saves;
    std::vector<std::size_t> requestsAtSave;
    program.saveLastLayout = [&](int display) {
        saves.push_back(display);
        requestsAtSave.push_back(module->requests().size());
    };

    ScriptedOperator op;
    program.link.setOperator(&op);
    auto runner = [&](const QuitDialogSetup&) { return QuitDialogResult{QuitChoice::QuitAndSave, c.config, c.theme}; };
    EXPECT_EQ(RunCloseSequence(program, op, runner), CloseOutcome::DestroyWindow);

    for (const int unit : {0, 1}) {
        EXPECT_EQ(module->flashSavesStarted(unit), c.flashStartsPerUnit) << unit;
        EXPECT_EQ(module->latestStateStores(unit), c.latestStoresPerUnit) << unit;
    }
    EXPECT_EQ(module->latestStateStores(sim::kController), c.controllerStores);
    // The PC configuration goes with the configurations.
    EXPECT_EQ(module->file(sim::kController, "ux_PC_Config.set").has_value(), c.config);
    // Every display's last layout is saved first, before anything reaches the modules; the
    // configuration save keeps it once more after the display's units stored their states.
    EXPECT_EQ(saves, c.lastLayoutSaves);
    ASSERT_FALSE(requestsAtSave.empty());
    EXPECT_EQ(requestsAtSave[0], 0u);
    // Closing: no "Done." holds the quit up.
    EXPECT_TRUE(program.frameClosing);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_FALSE(program.link.connections().connected(0));
}

INSTANTIATE_TEST_SUITE_P(
    CloseSequence, FlashOnQuit,
    ::testing::Values(FlashOnQuitCase{"neither", false, false, 0, 0, 0, {0}},
                      FlashOnQuitCase{"configurations", true, false, 1, 1, 1, {0, 0}},
                      FlashOnQuitCase{"theme_elements", false, true, 1, 0, 0, {0}},
                      FlashOnQuitCase{"both", true, true, 2, 1, 1, {0, 0}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
