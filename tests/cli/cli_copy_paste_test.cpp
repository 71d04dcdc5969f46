// tessaly-cli edit's copy and paste against a virtual module on loopback: what a paste changes
// reaches the module's layout image through the one write-out.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/cli_module_folder.h"
#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "common/bytes.h"
#include "support/loopback_module.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;
using testing::Json;
using testing::Lines;

using testing::Box;
using testing::ModuleWindows;

// True when any box in `boxes` equals `box` exactly, found by a linear scan; an empty list gives
// false.
bool Holds(const std::vector<Box>& boxes, const Box& box) {
    for (const Box& b : boxes)
        if (b == box) return true;
    return false;
}

class CliCopyPaste : public testing::CliModuleFolder {
  protected:
    // The windows of display 1 by name, module pixels, as the program holds them.
    std::map<std::string, Box> windows(const Json& display) {
        std::map<std::string, Box> out;
        for (const Json& item : display["items"].array()) {
            const std::string name = item["name"].string();
            // Only names of exactly two characters starting with 'w' are kept, so w1 to w9 count
            // while items such as w1.lamp1 or m1.label1 are skipped; a window named w10 would be
            // skipped too.
            if (name.size() != 2 || name[0] != 'w') continue;
            const Json& m = item["module"];
            out[name] = Box{m["x"].integer(), m["y"].integer(), m["width"].integer(), m["height"].integer()};
        }
        return out;
    }
};

TEST_F(CliCopyPaste, APastedWindowSizeReachesTheModule) {
    const CliResult start = run({"canvas", "--display", "1", "--geometry", "--json"});
    ASSERT_EQ(start.exitStatus, 0) << start.err;
    const std::map<std::string, Box> before = windows(Document(start));
    // All three windows must be present here, because the checks below read them with at(), which
    // would otherwise throw.
    ASSERT_TRUE(before.count("w1") && before.count("w2") && before.count("w5"));

    // The resize shrinks w1 by 40 and 24 at its bottom-right corner before the copy, so the size
    // the paste carries is a changed one.
    const CliResult r = run({"edit", "--display", "1", "--json", "--script",
                             "resize w1 bottom-right -40 -24; copy; select w2 w5; paste"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Json doc = Document(r);
    const Json& steps = doc["steps"];
    // One step per gesture of the semicolon-separated script: steps[1] is the copy and steps[3]
    // the paste.
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1]["result"].string(), "copied w1");
    EXPECT_EQ(steps[3]["result"].string(), "applied");
    EXPECT_NE(r.err.find("Paste item ( 1 / 2 ) ...."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Paste item ( 2 / 2 ) ...."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Done."), std::string::npos) << r.err;

    const std::map<std::string, Box> after = windows(doc["display"]);
    const Box source = after.at("w1");
    EXPECT_EQ(source.width, before.at("w1").width - 40);
    const std::vector<Box> held = ModuleWindows(*module);
    for (const char* name : {"w2", "w5"}) {
        SCOPED_TRACE(name);
        const Box& was = before.at(name);
        // The paste keeps each target's position and gives it the source's width and height.
        const Box pasted{was.x, was.y, source.width, source.height};
        EXPECT_EQ(after.at(name), pasted);
        // `held` comes from the virtual module itself, so finding the new rectangle and losing the
        // old one shows the write-out reached the module, not only the program's own geometry.
        EXPECT_TRUE(Holds(held, pasted));
        EXPECT_FALSE(Holds(held, was));
    }

    // With `clear` run before it, the paste changes nothing: the program's " Paste False !" text
    // goes to stderr and the step is refused, which ends the run with status 1.
    const CliResult nothing = run({"edit", "--display", "1", "--script", "clear; paste"});
    EXPECT_EQ(nothing.exitStatus, 1);
    EXPECT_NE(nothing.err.find(" Paste False !"), std::string::npos) << nothing.err;
    EXPECT_NE(nothing.err.find("paste: refused: nothing was pasted"), std::string::npos) << nothing.err;
}

}  // namespace
}  // namespace tessaly
