#pragma once
// The fixture of the CLI tests that start the program without a window: two units of a module
// in use (each holding its latest layout) on loopback, and a working folder whose address list
// names the module. `run` gives the tool the module's port.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly::testing {

class CliModuleFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ModuleOptions options;
        options.unitCount = 2;
        options.latestLayouts = true;
        module = startLoopbackModule(options);
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        std::filesystem::create_directories(folder.path() / "eModuleSave" / "default");
        std::ofstream(folder.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary) << module->address() << "\r\n";
    }

    CliResult run(std::vector<std::string> args) {
        args.insert(args.end(), {"--port", std::to_string(module->port())});
        return RunCli(args, folder.path());
    }

    std::unique_ptr<sim::VirtualModule> module;
    TempDir folder;
};

}  // namespace tessaly::testing
