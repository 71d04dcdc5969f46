// tessaly-cli edit and layout against a virtual module on loopback: gestures now reach the
// module's layout image, and the layout command shows what a write-out would send, writes,
// and takes a window to full screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_module_folder.h"
#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "common/bytes.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;
using testing::Json;
using testing::Lines;
using testing::RunCli;
using testing::TempDir;

constexpr std::size_t kWindowBlocks = 5816;
constexpr std::size_t kWindowBlockSize = 476;
constexpr std::size_t kWindowGeometry = 44;
constexpr std::uint16_t kSwitchedOffBit = 0x1000;

struct Box {
    long long x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// Whether some unit of the module shows a window at exactly this rectangle.
bool ModuleShowsWindowAt(const sim::VirtualModule& module, const Box& box) {
    for (int unit = 0; unit < module.unitCount(); ++unit) {
        const std::vector<Byte> image = module.layoutImage(unit);
        for (std::size_t slot = 0; slot < 4; ++slot) {
            const std::size_t g = kWindowBlocks + kWindowBlockSize * slot + kWindowGeometry;
            const Box shown{le16(image, g) & ~kSwitchedOffBit, le16(image, g + 2), le16(image, g + 4),
                            le16(image, g + 6)};
            if (shown == box) return true;
        }
    }
    return false;
}

class CliLayout : public testing::CliModuleFolder {
  protected:
    Box windowRect(const std::string& name) {
        const CliResult r = run({"canvas", "--display", "1", "--geometry", "--json"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const Json doc = Document(r);
        for (const Json& item : doc["items"].array())
            if (item["name"].string() == name) {
                const Json& m = item["module"];
                return Box{m["x"].integer(), m["y"].integer(), m["width"].integer(), m["height"].integer()};
            }
        ADD_FAILURE() << "no item " << name;
        return {};
    }
};

TEST_F(CliLayout, AnEditedWindowReachesTheModule) {
    const Box before = windowRect("w2");
    ASSERT_TRUE(ModuleShowsWindowAt(*module, before));
    const CliResult r = run({"edit", "--display", "1", "--script", "move w2 by 24 16"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Lines(r.out).at(1), "write-outs: 1");
    const Box after{before.x + 24, before.y + 16, before.width, before.height};
    EXPECT_TRUE(ModuleShowsWindowAt(*module, after));
    EXPECT_FALSE(ModuleShowsWindowAt(*module, before));
}

TEST_F(CliLayout, ShowWriteAndFullScreen) {
    // Right after the start-up the module holds what the program holds: only item 100 is pending.
    const CliResult shown = run({"layout", "show", "--display", "1", "--json"});
    ASSERT_EQ(shown.exitStatus, 0) << shown.err;
    const Json doc = Document(shown);
    ASSERT_EQ(doc["modules"].size(), 2u);
    for (const Json& m : doc["modules"].array()) {
        ASSERT_EQ(m["pendingItems"].size(), 1u);
        EXPECT_EQ(m["pendingItems"][0].integer(), 100);
        EXPECT_FALSE(m["pendingMeterTable"].boolean());
        EXPECT_EQ(m["windows"].size(), 4u);
    }

    const CliResult forced = run({"layout", "write", "--display", "1", "--force"});
    ASSERT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_EQ(forced.out, "write display 1: written\n");

    const CliResult full = run({"layout", "fullscreen", "--display", "1", "--window", "3", "--json"});
    ASSERT_EQ(full.exitStatus, 0) << full.err;
    const Json f = Document(full);
    EXPECT_TRUE(f["fullScreen"].boolean());
    EXPECT_EQ(f["width"].integer(), 1920);
    EXPECT_EQ(f["height"].integer(), 1080);
    EXPECT_TRUE(ModuleShowsWindowAt(*module, Box{0, 0, 1920, 1080}));

    const CliResult bad = run({"layout", "fullscreen", "--display", "1", "--window", "9"});
    EXPECT_EQ(bad.exitStatus, 1);
    EXPECT_NE(bad.err.find("display 1 has no window 9"), std::string::npos) << bad.err;
    EXPECT_EQ(run({"layout", "show"}).exitStatus, 2);
}

}  // namespace
}  // namespace tessaly
