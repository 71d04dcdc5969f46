// tessaly-cli --json read back: against a virtual module on loopback, each document parses and
// says what the text form says; the document builders keep any text a module sends parseable.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/cmd_discover.h"
#include "cli/json_reader.h"
#include "cli/json_writer.h"
#include "sim/browse_responder.h"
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

// Turns each pair of hex digits into one byte, so "7F80" gives 0x7F then 0x80; an empty string
// gives no bytes, and a lone trailing digit is dropped because a pair needs i + 1 inside the
// string.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Each test gets a fresh two-unit virtual module on loopback and its own temporary folder, which
// is the working directory of every run.
class CliJson : public ::testing::Test {
  protected:
    void SetUp() override {
        // Two units that hold their latest layouts, as modules in use do.
        sim::ModuleOptions options;
        options.unitCount = 2;
        options.latestLayouts = true;
        module = testing::startLoopbackModule(options);
        // Without a bound loopback address there is no module to talk to, so the test ends here.
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
    }

    CliResult run(std::vector<std::string> args) {
        // Module commands take the address first, then the options.
        args.insert(args.end(), {"--port", std::to_string(module->port())});
        // The runs share the fixture's folder, so files a test writes there, such as the address
        // list for load, are what the tool finds.
        return RunCli(args, folder.path());
    }

    std::unique_ptr<sim::VirtualModule> module;
    TempDir folder;
};

TEST_F(CliJson, InventorySaysWhatTheTreeSays) {
    // The same command in text and in JSON form, so the document can be checked against the text
    // the tool prints.
    const CliResult text = run({"inventory", module->address()});
    const CliResult json = run({"inventory", module->address(), "--json"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    ASSERT_EQ(json.exitStatus, 0) << json.err;

    const Json doc = Document(json);
    ASSERT_EQ(doc["modules"].size(), 1u);
    const Json& m = doc["modules"][0];
    EXPECT_EQ(m["address"].string(), module->address());
    EXPECT_EQ(m["outcome"].string(), "read");
    EXPECT_EQ(m["unitCount"].integer(), 2);
    ASSERT_EQ(m["keys"].size(), 2u);
    ASSERT_EQ(m["units"].size(), 2u);
    EXPECT_EQ(m["units"][0]["unit"].integer(), 0);
    EXPECT_EQ(m["units"][1]["unit"].integer(), 1);

    // The tree lines, indented as the text form indents them below its root "PC".
    std::vector<std::string> fromJson{"PC"};
    // Each tree line is indented by two spaces per depth level, so a line of depth 2 gets four
    // spaces before its text, rebuilding the text form line by line.
    for (const Json& line : m["lines"].array())
        fromJson.push_back(std::string(2 * static_cast<std::size_t>(line["depth"].integer()), ' ') +
                           line["text"].string());
    EXPECT_EQ(fromJson, Lines(text.out));
}

TEST_F(CliJson, FileStoreListGetAndRemove) {
    // The bytes include nul, 0x7F, 0x80, 0xFE and 0xFF, so the hex round trip is tested on both
    // sides of the high bit and at both ends of the byte range.
    const std::vector<std::uint8_t> bytes{0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF, 'O', 'K'};
    module->putFile(0, "CAM_NAMES.txt", std::vector<Byte>(bytes.begin(), bytes.end()));

    const CliResult listed = run({"files", "list", module->address(), "--unit", "0", "--json"});
    ASSERT_EQ(listed.exitStatus, 0) << listed.err;
    const Json files = Document(listed)["files"];
    std::vector<std::string> names;
    for (const Json& f : files.array()) {
        names.push_back(f["name"].string());
        EXPECT_GE(f["slot"].integer(), 0);
    }
    // The listed names must match the module's own list in content and order.
    EXPECT_EQ(names, module->files(0));

    const CliResult got = run({"files", "get", module->address(), "CAM_NAMES.txt", "--json"});
    ASSERT_EQ(got.exitStatus, 0) << got.err;
    const Json file = Document(got);
    EXPECT_EQ(file["name"].string(), "CAM_NAMES.txt");
    EXPECT_EQ(file["bytes"].integer(), static_cast<long long>(bytes.size()));
    // The file comes back as hex text in `data`, which FromHex turns back into the stored bytes.
    EXPECT_EQ(FromHex(file["data"].string()), bytes);

    const CliResult removed = run({"files", "rm", module->address(), "CAM_NAMES.txt", "--json"});
    ASSERT_EQ(removed.exitStatus, 0) << removed.err;
    EXPECT_EQ(Document(removed)["deleted"].string(), "CAM_NAMES.txt");
    // The removal is checked on the module itself, not only in the tool's reply.
    EXPECT_FALSE(module->file(0, "CAM_NAMES.txt").has_value());
}

TEST_F(CliJson, SystemFileFieldsAreTheTextLines) {
    const CliResult text = run({"sysfile", "show", module->address(), "--unit", "1"});
    const CliResult json = run({"sysfile", "show", module->address(), "--unit", "1", "--json"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const Json doc = Document(json);
    std::vector<std::string> fromJson;
    // Each field written as name, colon and value must give the text form's line at the same
    // place.
    for (const Json& f : doc["fields"].array())
        fromJson.push_back(f["name"].string() + ": " + f["value"].string());
    EXPECT_FALSE(fromJson.empty());
    EXPECT_EQ(fromJson, Lines(text.out));
}

TEST_F(CliJson, RawCommandReplyIsJudged) {
    // The version is read back as hexadecimal digits, so 0x20240131 is printed as "20240131".
    module->setBoardVersion(0x20240131);
    const CliResult r = run({"raw", module->address(), "--command", "0x6B", "--json"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Json doc = Document(r);
    EXPECT_TRUE(doc["accepted"].boolean());
    EXPECT_EQ(doc["result"].integer(), 1);
    EXPECT_EQ(doc["version"].string(), "20240131");
    EXPECT_FALSE(doc["reply"].string().empty());
}

TEST_F(CliJson, ARefusalFailsWithItsStatusAndPrintsNoDocument) {
    // A refusal status of 3 from the module makes the command fail with exit 1, names the status
    // on stderr and leaves stdout empty, with no partial document.
    module->setRefusal(Byte{0x03});
    const CliResult r = run({"files", "list", module->address(), "--json"});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("refused, status 3"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(CliJson, LoadShowsTheDisplaysTheStartUpFormed) {
    // A working folder whose address list names the module; its factory folder may be empty.
    std::filesystem::create_directories(folder.path() / "eModuleSave" / "default");
    std::ofstream(folder.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary) << module->address() << "\r\n";

    const CliResult text = run({"load"});
    const CliResult json = run({"load", "--json"});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_NE(json.err.find("Done."), std::string::npos);

    const Json doc = Document(json);
    // The text form's first line is the title in quotes.
    EXPECT_EQ("title: \"" + doc["title"].string() + "\"", Lines(text.out).at(0));
    ASSERT_EQ(doc["displays"].size(), 1u);
    const Json& display = doc["displays"][0];
    EXPECT_EQ(display["width"].integer(), 1920);
    EXPECT_EQ(display["height"].integer(), 1080);
    ASSERT_EQ(display["modules"].size(), 2u);
    std::vector<long long> units;
    long long windows = 0;
    for (const Json& m : display["modules"].array()) {
        EXPECT_EQ(m["address"].string(), module->address());
        EXPECT_EQ(m["connection"].integer(), 1);
        units.push_back(m["unit"].integer());
        for (const Json& w : m["windows"].array()) {
            EXPECT_TRUE(w["shown"].boolean());
            EXPECT_GT(w["width"].integer(), 0);
            ++windows;
        }
    }
    // The chain runs from the last unit to unit 0, whose output the display shows.
    EXPECT_EQ(units, (std::vector<long long>{1, 0}));
    // windowCount must equal the windows listed across both modules of the display.
    EXPECT_EQ(windows, display["windowCount"].integer());
    EXPECT_EQ(doc["unattached"].size(), 0u);

    // The display line of the text form is rebuilt from the document's values; the text form puts
    // it right after the title.
    const std::string displayLine = "Display 1: 1920 x 1080, output " +
                                    std::to_string(display["output"].integer()) + ", 2 module(s), " +
                                    std::to_string(windows) + " window(s)";
    EXPECT_EQ(Lines(text.out).at(1), displayLine);
}

TEST(CliJsonDocuments, DiscoveredModulesParseBack) {
    DiscoveredList list;
    const auto first = list.offer(sim::BuildBrowseReply({127, 0, 0, 2}, 0x20100301, 2), "127.0.0.2");
    const auto second = list.offer(sim::BuildBrowseReply({127, 0, 0, 9}, 0x2010abcd, 1), "127.0.0.3");
    // Both replies must be taken into the list.
    ASSERT_TRUE(first && second);

    std::string error;
    const auto doc = Json::parse(cli::DiscoveryJson(list.found()), &error);
    ASSERT_TRUE(doc) << error;
    const Json& modules = (*doc)["modules"];
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0]["address"].string(), "127.0.0.2");
    EXPECT_EQ(modules[0]["line"].string(), "1,IP: 127.0.0.2 (ver.20100301) (TotalQSB:2)");
    EXPECT_EQ(modules[0]["version"].string(), "20100301");
    EXPECT_EQ(modules[0]["boardCount"].integer(), 2);
    // The sender is what the address list takes; the reply may name another address.
    EXPECT_EQ(modules[1]["address"].string(), "127.0.0.3");
    EXPECT_EQ(modules[1]["replyAddress"].string(), "127.0.0.9");
    EXPECT_EQ(modules[1]["version"].string(), "2010abcd");

    // An empty list still gives a document, with an empty modules array.
    const auto none = Json::parse(cli::DiscoveryJson({}));
    ASSERT_TRUE(none);
    EXPECT_EQ((*none)["modules"].size(), 0u);
}

struct TextCase {
    std::string text;     // as a module or a file may hand it over
    std::string decoded;  // what a reader of the document gets
};

TEST(CliJsonDocuments, AnyTextStaysParseable) {
    // The nul character is appended as a character of its own, since a string built from a literal
    // stops at its first nul; the invalid cases show one U+FFFD per bad byte, for example three
    // for the encoded surrogate's three bytes.
    const std::vector<TextCase> cases{
        {"CAM 1", "CAM 1"},
        {"quote \" and backslash \\", "quote \" and backslash \\"},
        {std::string("tab\tnew line\ncontrol\x01 nul", 23) + std::string(1, '\0'),
         std::string("tab\tnew line\ncontrol\x01 nul", 23) + std::string(1, '\0')},
        {"UTF-8: \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5", "UTF-8: \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA5"},
        // Code page bytes, a cut sequence, an overlong form and a surrogate become U+FFFD each.
        {"CP1252 \x80\xE9", "CP1252 \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.decoded);
        // The same text goes in as an object field and as an array element, next to a number, a
        // boolean and a null, so escaping is checked in both places and must not disturb the
        // values after it.
        cli::JsonWriter w;
        w.beginObject()
            .field("text", c.text)
            .key("list")
            .beginArray()
            .value(c.text)
            .value(7)
            .value(false)
            .null();
        w.endArray().endObject();
        std::string error;
        const auto doc = Json::parse(w.text(), &error);
        // On a parse failure the writer's whole output is shown next to the parser's error.
        ASSERT_TRUE(doc) << error << ": " << w.text();
        EXPECT_EQ((*doc)["text"].string(), c.decoded);
        // Four elements in the order written: the text, 7, false and null.
        ASSERT_EQ((*doc)["list"].size(), 4u);
        EXPECT_EQ((*doc)["list"][0].string(), c.decoded);
        EXPECT_EQ((*doc)["list"][1].integer(), 7);
        EXPECT_FALSE((*doc)["list"][2].boolean());
        EXPECT_TRUE((*doc)["list"][3].isNull());
    }
}

}  // namespace
}  // namespace tessaly
