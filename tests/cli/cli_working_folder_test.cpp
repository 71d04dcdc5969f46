// tessaly-cli writes into a folder of its own accord only when that folder is the working folder:
// the one given with --workdir, or a current folder that holds eModuleSave/default. The
// inventory, which saves each module's information block as the module search does, shows it
// against a virtual module on loopback.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::FolderContents;
using testing::RunCli;
using testing::TempDir;

// The information blocks saved below `folder`: z_ModuleINFO_IO.dat files of the online mirror.
std::vector<fs::path> SavedInformationBlocks(const fs::path& folder) {
    std::vector<fs::path> found;
    const fs::path online = folder / "eModuleSave" / "a_online";
    if (!fs::is_directory(online)) return found;
    for (const auto& e : fs::recursive_directory_iterator(online))
        if (e.path().filename() == "z_ModuleINFO_IO.dat") found.push_back(e.path());
    return found;
}

class CliWorkingFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        module = testing::startLoopbackModule(2);
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
    }

    std::vector<std::string> inventoryArgs(std::vector<std::string> before = {}, bool json = false) const {
        before.insert(before.end(),
                      {"inventory", module->address(), "--port", std::to_string(module->port())});
        if (json) before.push_back("--json");
        return before;
    }

    std::unique_ptr<sim::VirtualModule> module;
};

TEST_F(CliWorkingFolder, InventoryInAnEmptyFolderLeavesItEmpty) {
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        TempDir folder;
        const CliResult r = RunCli(inventoryArgs({}, json), folder.path());
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_NE(r.out.find("Total QSB: 2"), std::string::npos) << r.out;
        EXPECT_EQ(FolderContents(folder.path()), std::vector<std::string>{});
    }
}

TEST_F(CliWorkingFolder, InventoryInAWorkingFolderSavesTheInformationBlock) {
    // The current folder holds the factory folder: it is the working folder.
    TempDir prepared;
    fs::create_directories(prepared.path() / "eModuleSave" / "default");
    CliResult r = RunCli(inventoryArgs(), prepared.path());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    auto saved = SavedInformationBlocks(prepared.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(fs::file_size(saved.front()), 2048u);

    // --workdir names the working folder, whatever it holds; the current folder stays as it was.
    TempDir here;
    TempDir named;
    r = RunCli(inventoryArgs({"--workdir", named.path().string()}), here.path());
    ASSERT_TRUE(r.ended);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    saved = SavedInformationBlocks(named.path());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(fs::file_size(saved.front()), 2048u);
    EXPECT_EQ(FolderContents(here.path()), std::vector<std::string>{});
}

TEST_F(CliWorkingFolder, AnUnreachableModuleIsShownFromItsSavedBlockOnlyInAWorkingFolder) {
    TempDir prepared;
    fs::create_directories(prepared.path() / "eModuleSave" / "default");
    ASSERT_EQ(RunCli(inventoryArgs(), prepared.path()).exitStatus, 0);
    const std::string address = module->address();
    const std::string port = std::to_string(module->port());
    module->stop();

    // The working folder still knows the module's two units; an empty folder knows nothing.
    const CliResult known = RunCli({"inventory", address, "--port", port}, prepared.path());
    EXPECT_EQ(known.exitStatus, 1);
    EXPECT_NE(known.out.find(address + " - Not Connected"), std::string::npos) << known.out;
    EXPECT_NE(known.out.find("Total QSB: 2"), std::string::npos) << known.out;

    TempDir empty;
    const CliResult unknown = RunCli({"inventory", address, "--port", port}, empty.path());
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_NE(unknown.out.find(address + " - Not Connected"), std::string::npos) << unknown.out;
    EXPECT_EQ(unknown.out.find("Total QSB: 2"), std::string::npos) << unknown.out;
    EXPECT_EQ(FolderContents(empty.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessaly
