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

using testing::Box;
using testing::ModuleShowsWindowAt;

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

// The lamp record (window block offset 52 + 44 × lamp, geometry at record offset 16) of the
// first window of the module's first unit of the chain (the unit that carries the borders).
struct LampRecord {
    Box box;
    bool shown = false;
    friend bool operator==(const LampRecord&, const LampRecord&) = default;
};

bool ModuleHasLampRecord(const sim::VirtualModule& module, const LampRecord& lamp) {
    for (int unit = 0; unit < module.unitCount(); ++unit) {
        const std::vector<Byte> image = module.layoutImage(unit);
        const std::size_t record = 5816 + 52;  // window block 0 (image byte 5816), its first lamp
        const std::size_t g = record + 16;
        const LampRecord seen{Box{le16(image, g), le16(image, g + 2), le16(image, g + 4), le16(image, g + 6)},
                              (le32(image, record) & 0x80000000u) != 0};
        if (seen == lamp) return true;
    }
    return false;
}

TEST_F(CliLayout, LayoutThreeByThreePutsTheModulesWindowsIntoTheirCells) {
    const CliResult r = run({"edit", "--display", "1", "--script", "layout 3x3"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(Lines(r.out).at(0), "1: layout 3x3: applied");
    EXPECT_EQ(Lines(r.out).at(1), "write-outs: 1");
    // Eight windows in module order and input order, 640 x 360 cells; the first keeps its
    // 6-pixel colour border inside its cell, the third's border skin is drawn inside its own.
    const std::vector<Box> cells = {{6, 6, 628, 348},      {640, 0, 640, 360},   {1280, 0, 640, 360},
                                    {0, 360, 640, 360},    {640, 360, 640, 360}, {1280, 360, 640, 360},
                                    {0, 720, 640, 360},    {640, 720, 640, 360}};
    for (const Box& cell : cells)
        EXPECT_TRUE(ModuleShowsWindowAt(*module, cell)) << cell.x << "," << cell.y << " " << cell.width;
}

TEST_F(CliLayout, LampSizesSetOnTheCanvasReachTheModule) {
    // The first unit's first lamp: 24 x 24 at (24, 32).
    ASSERT_TRUE(ModuleHasLampRecord(*module, LampRecord{Box{24, 32, 24, 24}, true}));
    const CliResult r = run({"edit", "--display", "1", "--script",
                             "click w1.lamp1; adjust-size; resize w1.lamp1 bottom-right 16 8"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(ModuleHasLampRecord(*module, LampRecord{Box{24, 32, 40, 32}, true}));
    // Every run starts from the module's latest stored layout: the lamp is 24 x 24 again.
    const CliResult none = run({"edit", "--display", "1", "--script", "click w1.lamp1; tally-skin 0"});
    ASSERT_EQ(none.exitStatus, 0) << none.err;
    EXPECT_TRUE(ModuleHasLampRecord(*module, LampRecord{Box{24, 32, 24, 24}, false})) << none.out;
}

TEST_F(CliLayout, ObjectCommandsSayWhyTheyRefuse) {
    struct Case {
        std::string script;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"layout pbp-a", "refused: Can't process more 4 windows"},
        {"select w1 m1.label1; swap", "refused: Swap needs two selected windows."},
        {"click w2; tally-skin 3", "refused: The command acts on a tally lamp."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const CliResult r = run({"edit", "--display", "1", "--script", c.script});
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err.find(c.refusal), std::string::npos) << r.err;
    }
    const CliResult pbp = run({"edit", "--display", "1", "--script", "layout pbp-b"});
    EXPECT_NE(pbp.err.find("Can't process more 4 windows\n"), std::string::npos) << pbp.err;  // the message box
    EXPECT_EQ(run({"edit", "--display", "1", "--script", "size 1/7"}).exitStatus, 2);
    EXPECT_EQ(run({"edit", "--display", "1", "--script", "tally-skin 9"}).exitStatus, 2);
}

}  // namespace
}  // namespace tessaly
