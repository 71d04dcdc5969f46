// tessaly-cli canvas and edit against a virtual module on loopback: the display drawn into a PNG
// by the canvas's painter, its items' rectangles as text and as JSON, and gesture scripts run
// through the canvas's editing code.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_module_folder.h"
#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "gfx/canvas_painter.h"
#include "gfx/image_io.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;
using testing::Lines;
using testing::Json;
using testing::RunCli;
using testing::TempDir;

struct Box {
    long long x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};
Box BoxOf(const Json& j) {
    return Box{j["x"].integer(), j["y"].integer(), j["width"].integer(), j["height"].integer()};
}
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

// The items of a geometry document by name.
std::map<std::string, const Json*> ItemsByName(const Json& display) {
    std::map<std::string, const Json*> items;
    for (const Json& item : display["items"].array()) items[item["name"].string()] = &item;
    return items;
}

// Two units of a module in use (each holding its latest layout) form display 1; the working
// folder's address list names the module.
using CliCanvas = testing::CliModuleFolder;

TEST_F(CliCanvas, DrawsTheDisplayAndListsItsItemsAsTheCanvasPlacesThem) {
    const std::string png = (folder.path() / "display1.png").string();
    const CliResult json = run({"canvas", "--display", "1", "--png", png, "--geometry", "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const CliResult text = run({"canvas", "--display", "1", "--geometry"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;

    // 1920 x 1080 in a 1280 x 720 canvas: five steps of 240 module pixels, scale 0.625.
    const Json doc = Document(json);
    EXPECT_EQ(doc["display"].integer(), 1);
    EXPECT_EQ(doc["width"].integer(), 1920);
    EXPECT_EQ(doc["height"].integer(), 1080);
    EXPECT_DOUBLE_EQ(doc["scale"].number(), 0.625);
    EXPECT_EQ(doc["grid"].integer(), 5);
    EXPECT_EQ(doc["canvas"]["width"].integer(), 1200);
    EXPECT_EQ(doc["canvas"]["height"].integer(), 675);
    const long long ox = doc["origin"]["x"].integer();
    const long long oy = doc["origin"]["y"].integer();
    EXPECT_EQ(ox, 40);
    EXPECT_EQ(oy, 23);

    // Every shown item: its module rectangle, and the canvas rectangle derived from it.
    const auto items = ItemsByName(doc);
    for (const char* name : {"w1", "w4", "w5", "w8", "m1.label1", "m2.label4", "m1.meter1", "w1.lamp1",
                             "m1.analog", "m1.temp", "m2.clock", "m2.logo"})
        EXPECT_EQ(items.count(name), 1u) << name;
    ASSERT_EQ(items.count("w1"), 1u);
    const Json& w1 = *items.at("w1");
    EXPECT_EQ(w1["kind"].string(), "window");
    EXPECT_TRUE(w1["shown"].boolean());
    EXPECT_FALSE(w1["selected"].boolean());
    const Box m = BoxOf(w1["module"]);
    const Box canvas = BoxOf(w1["canvas"]);
    EXPECT_EQ(canvas, (Box{m.x * 5 / 8, m.y * 5 / 8, (m.x + m.width) * 5 / 8 - m.x * 5 / 8,
                           (m.y + m.height) * 5 / 8 - m.y * 5 / 8}));

    // The text lists the same items in the same order.
    const std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), doc["items"].size() + 1);
    EXPECT_EQ(lines[0], "display 1: 1920 x 1080, scale 0.625, grid 5, canvas 1200 x 675 at 40,23");
    for (std::size_t i = 0; i < doc["items"].size(); ++i)
        EXPECT_EQ(lines[i + 1].substr(0, lines[i + 1].find("  ")), doc["items"][i]["name"].string());

    // The picture: the canvas colour round the display, its frame, and the window's frame.
    std::string error;
    const auto picture = LoadImageFile(png, &error);
    ASSERT_TRUE(picture) << error;
    ASSERT_EQ(picture->width, 1280);
    ASSERT_EQ(picture->height, 720);
    const auto pixel = [&](long long x, long long y) {
        return picture->pixels[static_cast<std::size_t>(y * picture->width + x)] & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(5, 5), canvas_colour::kOutside);
    EXPECT_EQ(pixel(ox, oy), canvas_colour::kDisplayFrame);
    EXPECT_EQ(pixel(ox + canvas.x, oy + canvas.y + canvas.height / 2), canvas_colour::kItemFrame);
}

TEST_F(CliCanvas, EditRunsGesturesThroughTheCanvasEditor) {
    // Window 5 is the second unit's first window: same x as window 1, in the lower half.
    const std::string script =
        "# gestures as the operator makes them\n"
        "select w1\n"
        "move w1 by 100 50\n"
        "resize w1 bottom-right -48 -52\n"
        "move w5 by 40 0; select w1 w5\n"
        "align left\n"
        "undo\n"
        "redo\n"
        "select w1 w5\n"
        "key right 2\n";
    std::ofstream(folder.path() / "gestures.txt", std::ios::binary) << script;
    const CliResult before = run({"canvas", "--display", "1", "--geometry", "--json"});
    ASSERT_EQ(before.exitStatus, 0) << before.err;
    const Json startDoc = Document(before);
    const auto start = ItemsByName(startDoc);
    const Box w1 = BoxOf((*start.at("w1"))["module"]);
    const Box w5 = BoxOf((*start.at("w5"))["module"]);

    const CliResult r = run({"edit", "--display", "1", "gestures.txt", "--json"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Json doc = Document(r);
    std::vector<std::string> results;
    for (const Json& step : doc["steps"].array()) {
        results.push_back(step["gesture"].string() + ": " + step["result"].string());
        EXPECT_FALSE(step["refused"].boolean());
    }
    EXPECT_EQ(results,
              (std::vector<std::string>{"select w1: selected", "move w1 by 100 50: applied",
                                        "resize w1 bottom-right -48 -52: applied", "move w5 by 40 0: applied",
                                        "select w1 w5: selected", "align left: applied", "undo: applied",
                                        "redo: applied", "select w1 w5: selected", "key right 2: applied"}));
    EXPECT_EQ(doc["steps"][4]["line"].integer(), 5);

    // Aligned on the further left of the two (window 5 moved right by 40, window 1 by 100), then,
    // selected again after Undo and Redo cleared the selection, two arrow keys of one grid cell
    // (8 module pixels) each.
    const auto items = ItemsByName(doc["display"]);
    EXPECT_EQ(BoxOf((*items.at("w1"))["module"]),
              (Box{w5.x + 40 + 16, w1.y + 50, w1.width - 48, w1.height - 52}));
    EXPECT_EQ(BoxOf((*items.at("w5"))["module"]), (Box{w5.x + 40 + 16, w5.y, w5.width, w5.height}));
    EXPECT_TRUE((*items.at("w1"))["multi"].boolean());
    EXPECT_TRUE((*items.at("w5"))["selected"].boolean());
    // Every release, key release, Undo and Redo wrote out: 1 + 1 + 1 + 1 + 3 + 1 + 1 + 1 + 3 + 2.
    EXPECT_EQ(doc["writeOuts"].integer(), 15);
    const std::string status = doc["status"].string();
    EXPECT_EQ(status.substr(0, status.find(')') + 1),
              "(" + std::to_string(w5.x + 56) + " , " + std::to_string(w5.y) + " , " +
                  std::to_string(w5.width) + " , " + std::to_string(w5.height) + ")");
    EXPECT_NE(status.find("Source No.1  (Window No.5)"), std::string::npos) << status;
}

TEST_F(CliCanvas, ARefusedGestureEndsTheScriptWithStatusOne) {
    const CliResult r =
        run({"edit", "--display", "1", "--script", "move w1 by 8 0; undo; undo; move w1 by 8 0"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("No More Level !"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 1: undo: refused: nothing to undo"), std::string::npos) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1: move w1 by 8 0: applied");
    EXPECT_EQ(lines[1], "1: undo: applied");
    EXPECT_EQ(lines[2], "1: undo: refused: nothing to undo");
    EXPECT_EQ(lines[3], "write-outs: 2");

    const CliResult unknown = run({"edit", "--display", "1", "--script", "move w99 by 8 0"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_NE(unknown.err.find("refused: no item w99"), std::string::npos) << unknown.err;

    const CliResult missing = run({"canvas", "--display", "3"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("no display 3: the start-up formed 1"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tessaly
