// tessaly-cli preset and gpreset against a virtual module on loopback: presets saved, listed,
// loaded and deleted from outside the program, with the questions answered by --yes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;
using testing::Json;
using testing::RunCli;
using testing::TempDir;

// Collects each element of a JSON array as a string, so a listed preset array compares with a
// std::vector in one EXPECT_EQ.
std::vector<std::string> Strings(const Json& array) {
    std::vector<std::string> out;
    for (const Json& j : array.array()) out.push_back(j.string());
    return out;
}

// Two units of a module in use form display 1; the working folder's address list names it.
class CliPresets : public ::testing::Test {
  protected:
    // Fails the fixture before any test runs if no loopback address binds; the address list is
    // written into the working folder, with a CRLF ending, because each run of the tool starts in
    // that folder and finds the module through it.
    void SetUp() override {
        sim::ModuleOptions options;
        options.unitCount = 2;
        options.latestLayouts = true;
        module = testing::startLoopbackModule(options);
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        std::filesystem::create_directories(folder.path() / "eModuleSave" / "default");
        std::ofstream(folder.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary) << module->address() << "\r\n";
    }

    // The port is always appended; `yes` puts --yes in front of the subcommand, so it answers
    // every question the run would ask.
    CliResult run(std::vector<std::string> args, bool yes = false) {
        args.insert(args.end(), {"--port", std::to_string(module->port())});
        if (yes) args.insert(args.begin(), "--yes");
        return RunCli(args, folder.path());
    }
    // The record load (0x0B) awaits no reply: waits until the unit has acted on one, within a
    // bound far above loopback times.
    bool recordLoaded() const {
        // 1000 tries of 5 ms give a bound of about five seconds, and only unit 0's count is
        // checked.
        for (int i = 0; i < 1000; ++i) {
            if (module->recordLoads(0) >= 1) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // True only when both units, 0 and 1, hold a file of this name.
    bool onUnits(const std::string& name) const {
        return module->file(0, name).has_value() && module->file(1, name).has_value();
    }

    std::unique_ptr<sim::VirtualModule> module;
    TempDir folder;
};

TEST_F(CliPresets, SaveListLoadAndDeleteADisplayPreset) {
    const CliResult saved = run({"preset", "save", "--display", "1", "Show", "--json"});
    ASSERT_EQ(saved.exitStatus, 0) << saved.err;
    EXPECT_TRUE(Document(saved)["ok"].boolean());
    // The saved name gains the .pt1 extension: "Show" becomes "Show.pt1".
    EXPECT_EQ(Document(saved)["name"].string(), "Show.pt1");
    EXPECT_TRUE(onUnits("Show.pt1"));
    // The "Done." notice is looked for on stderr, leaving stdout to the one JSON line that
    // Document expects.
    EXPECT_NE(saved.err.find("Done."), std::string::npos);

    const CliResult listed = run({"preset", "list", "--display", "1", "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_EQ(Document(listed)["title"].string(), "LOAD Preset     ( 1 / 30 )");
    EXPECT_EQ(Strings(Document(listed)["presets"]), std::vector<std::string>{"Show.pt1"});

    // The lowercase "show" still loads the preset saved as "Show".
    const CliResult loaded = run({"preset", "load", "--display", "1", "show"});
    ASSERT_EQ(loaded.exitStatus, 0) << loaded.err;
    EXPECT_TRUE(recordLoaded());
    // Exactly one load, so the wait did not pass over a second one.
    EXPECT_EQ(module->recordLoads(0), 1);

    // Without --yes the question gets the safe answer: nothing is deleted.
    const CliResult kept = run({"preset", "delete", "--display", "1", "Show"});
    EXPECT_EQ(kept.exitStatus, 1);
    EXPECT_NE(kept.err.find("Are you sure to Delete Show.pt1 file ?"), std::string::npos);
    EXPECT_TRUE(onUnits("Show.pt1"));
    // With --yes the same command succeeds and the file is gone from both units.
    const CliResult deleted = run({"preset", "delete", "--display", "1", "Show"}, true);
    ASSERT_EQ(deleted.exitStatus, 0) << deleted.err;
    EXPECT_FALSE(module->file(0, "Show.pt1").has_value());
    EXPECT_FALSE(module->file(1, "Show.pt1").has_value());

    // Once the file is deleted, loading that name is refused with exit status 1.
    EXPECT_EQ(run({"preset", "load", "--display", "1", "Show"}).exitStatus, 1);
}

TEST_F(CliPresets, GlobalPresetsSaveListLoadAndDelete) {
    const CliResult saved = run({"gpreset", "save", "Day"});
    ASSERT_EQ(saved.exitStatus, 0) << saved.err;
    EXPECT_TRUE(onUnits("Day.all"));

    const CliResult listed = run({"gpreset", "list", "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const Json doc = Document(listed);
    EXPECT_EQ(Strings(doc["complete"]), std::vector<std::string>{"Day.all"});
    // The first display's label counts its files: one of 30 here.
    EXPECT_EQ(doc["displays"].array().at(0)["label"].string(), "Display: 1 - ( 1 / 30 files )");

    ASSERT_EQ(run({"gpreset", "load", "Day"}).exitStatus, 0);
    EXPECT_TRUE(recordLoaded());
    // Deleting a global preset also asks first, so --yes is needed for exit status 0.
    ASSERT_EQ(run({"gpreset", "delete", "Day"}, true).exitStatus, 0);
    EXPECT_FALSE(module->file(0, "Day.all").has_value());
}

// Each usage mistake exits with 2, set apart from the refusals above, which exit with 1.
TEST_F(CliPresets, UsageMistakesExitWithTwo) {
    EXPECT_EQ(run({"preset", "list"}).exitStatus, 2);                        // no display
    EXPECT_EQ(run({"preset", "rename", "--display", "1", "A"}).exitStatus, 2);
    EXPECT_EQ(run({"preset", "save", "--display", "1"}).exitStatus, 2);      // no name
    EXPECT_EQ(run({"gpreset", "list", "Extra"}).exitStatus, 2);
    EXPECT_EQ(run({"gpreset", "save", "A", "--all"}).exitStatus, 2);
}

}  // namespace
}  // namespace tessaly
