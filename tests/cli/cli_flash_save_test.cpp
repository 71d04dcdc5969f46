// tessaly-cli flash-save --workdir: the program's two flash menu commands after its start-up in
// the working folder, against a virtual module of two units on loopback.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_module_folder.h"
#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "sim/module_model.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;
using testing::Lines;

class CliFlashSave : public testing::CliModuleFolder {
  protected:
    void SetUp() override {
        CliModuleFolder::SetUp();
        // One progress read ends each unit's save.
        module->setFlashSaveShape(4096, 4096);
    }

    CliResult flashSave(std::vector<std::string> extra) {
        std::vector<std::string> args{"flash-save", "--workdir", folder.path().string(), "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return run(args);
    }

    // The progress texts and messages from the first that starts with `first` on.
    static std::vector<std::string> linesFrom(const std::string& err, const std::string& first) {
        std::vector<std::string> lines = Lines(err);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; });
        return std::vector<std::string>(at, lines.end());
    }

    bool keptLocally(const std::string& name) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path() / "eModuleSave"))
            if (entry.path().filename() == name) return true;
        return false;
    }
};

TEST_F(CliFlashSave, TheConfigurationCommandSavesStoresTheLatestLayoutAndEveryUnitsState) {
    const CliResult r = flashSave({});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const testing::Json doc = Document(r);
    EXPECT_EQ(doc["modules"].integer(), 2);
    EXPECT_TRUE(doc["ok"].boolean());

    // The menu command's own texts, in its order: each module's save, then the display's latest
    // layout on its units, their stores, and its last layout kept on this PC.
    std::vector<std::string> texts = linesFrom(r.err, "Module 1: Save OSD to Flash...");
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [](const std::string& l) { return l.find("Process Write APPBuffer") != std::string::npos; }),
                texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"Module 1: Save OSD to Flash...", "Module 2: Save OSD to Flash...",
                                               "Display 1: Save LATEST Status...",
                                               "Process: (1 / 2) RA-8 - 1 save _L_A_T_E_S_T_.....",
                                               "Process: (2 / 2) RA-8 - 0 save _L_A_T_E_S_T_.....",
                                               "(1 / 2) Process Save to Flash...", "(2 / 2) Process Save to Flash...",
                                               "Process: (1 / 2) RA-8 - 1 save LAST_LAYOUT.pt.....",
                                               "Process: (2 / 2) RA-8 - 0 save LAST_LAYOUT.pt.....", "Done."}));
    for (int unit = 0; unit < 2; ++unit) {
        EXPECT_EQ(module->flashSavesStarted(unit), 1) << unit;
        EXPECT_EQ(module->latestStateStores(unit), 1) << unit;
        EXPECT_TRUE(module->file(unit, "_L_A_T_E_S_T_").has_value()) << unit;
    }
    EXPECT_EQ(module->latestStateStores(sim::kController), 1);
    EXPECT_TRUE(keptLocally("LAST_LAYOUT.pt"));
}

TEST_F(CliFlashSave, TheThemeCommandOnlySavesTheModules) {
    const CliResult r = flashSave({"--themes"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (int unit = 0; unit < 2; ++unit) {
        EXPECT_EQ(module->flashSavesStarted(unit), 1) << unit;
        EXPECT_EQ(module->latestStateStores(unit), 0) << unit;
    }
    EXPECT_FALSE(keptLocally("LAST_LAYOUT.pt"));
    EXPECT_EQ(Lines(r.err).back(), "Done.");
}

// Without a working folder (a field check by address), a refused save is named, not "Done." alone.
TEST_F(CliFlashSave, RefusedSavesAreNamedAndTheExitStatusSaysSo) {
    module->setRefusal(0x83);
    const CliResult r = run({"flash-save", module->address(), "--units", "2", "--json"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_EQ(Document(r)["startRefused"].integer(), 2);
    const std::vector<std::string> texts = linesFrom(r.err, "Done.");
    EXPECT_EQ(texts, (std::vector<std::string>{"Done.", "Module 1: Save to Flash refused (status 0x83)",
                                               "Module 2: Save to Flash refused (status 0x83)"}));
}

}  // namespace
}  // namespace tessaly
