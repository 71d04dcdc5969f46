#pragma once
// The fixture of the CLI tests that start the program without a window: two units of a module
// in use (each holding its latest layout) on loopback, and a working folder whose address list
// names the module. `run` gives the tool the module's port.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "common/bytes.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly::testing {

// A rectangle in module pixels, as a --json document or a layout image gives it.
struct Box {
    long long x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

// Every window slot of every unit of the module, as its layout image holds it (the x without its
// switched-off bit): window blocks of 476 bytes from image byte 5816, geometry at block byte 44.
inline std::vector<Box> ModuleWindows(const sim::VirtualModule& module) {
    constexpr std::size_t kWindowBlocks = 5816;
    constexpr std::size_t kWindowBlockSize = 476;
    constexpr std::size_t kWindowGeometry = 44;
    constexpr std::uint16_t kSwitchedOffBit = 0x1000;
    std::vector<Box> out;
    for (int unit = 0; unit < module.unitCount(); ++unit) {
        const std::vector<Byte> image = module.layoutImage(unit);
        for (std::size_t slot = 0; slot < 4; ++slot) {
            const std::size_t g = kWindowBlocks + kWindowBlockSize * slot + kWindowGeometry;
            out.push_back(Box{le16(image, g) & ~kSwitchedOffBit, le16(image, g + 2), le16(image, g + 4),
                              le16(image, g + 6)});
        }
    }
    return out;
}

// Whether some unit of the module shows a window at exactly this rectangle.
inline bool ModuleShowsWindowAt(const sim::VirtualModule& module, const Box& box) {
    for (const Box& b : ModuleWindows(module))
        if (b == box) return true;
    return false;
}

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
