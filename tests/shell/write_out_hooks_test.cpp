// The write-out in the program's procedures: start-up's layout step, the flash save's latest
// layouts and the close sequence's last layouts, against a virtual module of two units.

#include "shell/write_out_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "layout/layout_model.h"
#include "shell/close_sequence.h"
#include "shell/flash_commands.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
namespace li = layout_image;
using testing::ScriptedOperator;
using testing::TempDir;

class WriteOutHooks : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ModuleOptions options;
        options.unitCount = 2;
        options.latestLayouts = true;
        module = testing::startLoopbackModule(std::move(options));
        ASSERT_NE(module, nullptr);
        program = std::make_unique<Program>(LinkOptions{testing::loopbackModuleTiming(), module->port()});
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
        // The units as the inventory keys them: the higher position first, with the
        // first-of-connection mark; each shows its latest layout.
        for (const int unit : {1, 0}) {
            auto m = std::make_unique<ModuleRecord>();
            m->key = ConnectionKey::forUnit(0, unit);
            m->key.bytes[ConnectionKey::kFirstOfConnection] = unit == 1 ? 1 : 0;
            m->windowCount = 4;
            const std::vector<Byte> shown = module->layoutImage(unit);
            std::copy(shown.begin(), shown.end(), m->image.bytes.begin());
            ASSERT_TRUE(program->modules.add(std::move(m)));
        }
        ASSERT_EQ(program->link.Connect_Module(0, module->address()), 1);
        ModuleAddressEntry entry = ModuleAddressEntry::forAddress(module->address());
        entry.setUnitCount(2);
        entry.setKey(0, program->modules.at(0).key);
        entry.setKey(1, program->modules.at(1).key);
        program->addresses.append(entry);
        FormDisplays(program->modules, program->displays, [](int) { return true; }, false);
        ASSERT_EQ(program->displays.count(), 1);
        BuildDisplayItems(program->displays.at(0));
        for (int k = 0; k < 2; ++k) program->modules.at(k).copyImageToLastWritten();
        program->link.setOperator(&op);

        writeOut = std::make_unique<LayoutWriteOut>(WriteOutContext(
            program->link, program->addresses, program->modules, program->mirror(), op, clock));
        InstallLayoutWriteOut(*program, *writeOut);
    }

    fs::path mirrorFile(int k, const char* name) const {
        return ModuleFilePath(program->mirror(), program->modules.at(k).key, name);
    }
    // Moves window 0 of the first unit in the model's image only (not yet written out).
    void editWithoutWriting() {
        ModuleLayoutImage& image = program->modules.at(0).image;
        Geometry g = image.windowPosition(0);
        g.x = static_cast<std::uint16_t>(g.x + 32);
        image.setWindowGeometry(0, g);
    }
    std::vector<Byte> storedImage(int unit, const char* name) const {
        const auto file = module->file(unit, name);
        if (!file || file->size() < 92) return {};
        return std::vector<Byte>(file->begin() + 92, file->end());
    }

    TempDir dir;
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Program> program;
    ScriptedOperator op;
    SystemClock clock;
    std::unique_ptr<LayoutWriteOut> writeOut;
};

TEST_F(WriteOutHooks, TheFlashSaveStoresEachDisplaysLatestLayoutOnItsUnitsAndKeepsItLocally) {
    editWithoutWriting();
    (void)SaveConfigurationsToFlash(*program, op);
    const auto& image = program->modules.at(0).image.bytes;
    // The first unit of the display is unit position 1.
    EXPECT_EQ(storedImage(1, "_L_A_T_E_S_T_"), std::vector<Byte>(image.begin(), image.end()));
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(fs::exists(mirrorFile(k, "LAST_LAYOUT.pt"))) << k;
    EXPECT_FALSE(fs::exists(mirrorFile(0, "_L_A_T_E_S_T_")));
    // The latest layout reaches the units before they store their states.
    const std::vector<sim::RecordedRequest> requests = module->requests();
    const auto firstStore = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.command == 0x12; });
    const auto firstState = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.command == 0x15; });
    ASSERT_NE(firstStore, requests.end());
    ASSERT_NE(firstState, requests.end());
    EXPECT_LT(firstStore - requests.begin(), firstState - requests.begin());
}

TEST_F(WriteOutHooks, QuitAndSaveKeepsEveryDisplaysLastLayoutLocallyOnly) {
    editWithoutWriting();
    module->clearRequests();
    auto runner = [](const QuitDialogSetup&) { return QuitDialogResult{QuitChoice::QuitAndSave, false, false}; };
    EXPECT_EQ(RunCloseSequence(*program, op, runner), CloseOutcome::DestroyWindow);
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(fs::exists(mirrorFile(k, "LAST_LAYOUT.pt"))) << k;
    for (const sim::RecordedRequest& r : module->requests()) EXPECT_NE(r.command, 0x12);
}

TEST_F(WriteOutHooks, StartUpLoadsTheLastLayoutOrWritesTheDisplayWhole) {
    DisplayLayout& display = program->displays.at(0);
    const Geometry saved = program->modules.at(0).image.windowPosition(0);
    program->saveLastLayout(0);
    editWithoutWriting();
    BuildDisplayItems(display);

    // Retrieve option 1: the last layout comes back into the model.
    program->settings.setRetrieveOptions(GuiSettings::kRetrieveConfig);
    LoadStartupLayout(*program, display);
    EXPECT_EQ(program->modules.at(0).image.windowPosition(0), saved);

    // Retrieve option 0 in default mode: nothing is loaded, the display is written whole and
    // stored as the units' latest layout.
    program->defaultMode = true;
    program->settings.setRetrieveOptions(0);
    editWithoutWriting();
    LoadStartupLayout(*program, display);
    const auto& image = program->modules.at(0).image.bytes;
    EXPECT_NE(program->modules.at(0).image.windowPosition(0), saved);
    EXPECT_EQ(storedImage(1, "_L_A_T_E_S_T_"), std::vector<Byte>(image.begin(), image.end()));
}

}  // namespace
}  // namespace tessaly
