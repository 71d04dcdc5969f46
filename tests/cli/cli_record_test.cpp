// tessaly-cli record show|verify: layout record files judged from outside, as a field engineer
// checks a preset or latest-layout file before loading it.

#include <gtest/gtest.h>

#include <cctype>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "common/ports.h"
#include "sim/latest_layout.h"
#include "support/temp_dir.h"
#include "transfer/layout_records.h"
#include "support/case_name.h"

namespace tessaly {
namespace {

using tessaly::testing::CaseName;

using testing::CliResult;
using testing::Json;
using testing::RunCli;
using testing::TempDir;

// Pins the clock at 2026-03-04 05:06:07 UTC, so the save time and date that BuildLayoutRecord
// writes are known in advance.
class FixedClock : public Clock {
  public:
    std::chrono::system_clock::time_point now() const override {
        using namespace std::chrono;
        return sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
    }
};

class CliRecord : public ::testing::Test {
  protected:
    // Returns the bare name, not the full path, because run starts the CLI in this folder. The
    // ofstream is a temporary that closes at the end of the statement, so the file is complete
    // before any run reads it.
    std::string write(const std::string& name, const std::vector<Byte>& bytes) {
        std::ofstream(folder.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return name;
    }
    CliResult run(std::vector<std::string> args) { return RunCli(args, folder.path()); }
    TempDir folder;
};

// A module's own latest layout (built by the virtual module's code, not the program's).
std::vector<Byte> moduleRecord() {
    return sim::latestLayoutRecord(0, true);
}

// bytes is a plain function pointer, so the captureless lambdas below convert to it. exitStatus
// and verdict are what both the text form and the JSON form must report.
struct VerifyCase {
    const char* what;
    std::vector<Byte> (*bytes)();
    int exitStatus;
    const char* verdict;
};

class CliRecordVerify : public CliRecord, public ::testing::WithParamInterface<VerifyCase> {};

// The same file is verified twice, as text and then with --json, and both runs must agree on the
// exit status and the verdict.
TEST_P(CliRecordVerify, VerdictAndExitStatus) {
    const std::string file = write("rec.pt1", GetParam().bytes());
    const CliResult text = run({"record", "verify", file});
    EXPECT_EQ(text.exitStatus, GetParam().exitStatus) << GetParam().what << text.err;
    // The text form is exactly one line: the name as passed, a colon, then the verdict.
    EXPECT_EQ(text.out, file + ": " + GetParam().verdict + "\n");

    const CliResult json = run({"record", "verify", file, "--json"});
    EXPECT_EQ(json.exitStatus, GetParam().exitStatus);
    const auto doc = Json::parse(json.out);
    ASSERT_TRUE(doc.has_value()) << json.out;
    EXPECT_EQ((*doc)["verdict"].string(), GetParam().verdict);
    // valid must be true exactly when the exit status is 0.
    EXPECT_EQ((*doc)["valid"].boolean(), GetParam().exitStatus == 0);
}

INSTANTIATE_TEST_SUITE_P(Files, CliRecordVerify,
                         ::testing::Values(VerifyCase{"as the module stores it", &moduleRecord, 0, "valid"},
                                           VerifyCase{"one byte changed",
                                                      [] {
                                                          auto r = moduleRecord();
                                                          // Flipping the top bit of a single byte leaves the
                                                          // length unchanged, so only the checksum can catch
                                                          // the change.
                                                          r[5000] ^= 0x80;
                                                          return r;
                                                      },
                                                      1, "bad checksum"},
                                           VerifyCase{"last window block missing",
                                                      [] {
                                                          auto r = moduleRecord();
                                                          // 476 is the window block length that the show test
                                                          // reads from a header, so this removes exactly one
                                                          // window block from the end.
                                                          r.resize(r.size() - 476);
                                                          return r;
                                                      },
                                                      1, "cut"},
                                           VerifyCase{"empty file", [] { return std::vector<Byte>{}; }, 1,
                                                      "too short"}),
                         [](const auto& c) { return CaseName(c); });

TEST_F(CliRecord, ShowPrintsTheHeaderFields) {
    // The file is saved as ASCII Cafe.pt3, while the name inside the header is UTF-8 Café.pt3. The
    // name line must therefore come from the header, not from the file name.
    std::vector<Byte> image(kModuleLayoutImageSize, 0x11);
    const LayoutRecord built = BuildLayoutRecord(std::span<const Byte, kModuleLayoutImageSize>(image), 2,
                                                 *CheckRecordName("Caf\xC3\xA9.pt3").name, FixedClock());
    const std::string file = write("Cafe.pt3", {built.begin(), built.end()});

    const CliResult text = run({"record", "show", file});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    EXPECT_NE(text.out.find("name: Caf\xC3\xA9.pt3\n"), std::string::npos) << text.out;
    // 18367 seconds since midnight is 5 × 3600 + 6 × 60 + 7, the FixedClock time of day.
    EXPECT_NE(text.out.find("save time: 05:06:07 UTC (18367)\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("mark: e17b\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("verdict: valid\n"), std::string::npos) << text.out;

    const CliResult json = run({"record", "show", file, "--json"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    const auto doc = Json::parse(json.out);
    ASSERT_TRUE(doc.has_value()) << json.out;
    EXPECT_EQ((*doc)["name"].string(), "Caf\xC3\xA9.pt3");
    // The bytes actually read and the record's own size field must both be 7812 for a whole, valid
    // file.
    EXPECT_EQ((*doc)["bytesRead"].integer(), 7812);
    EXPECT_EQ((*doc)["sizeField"].integer(), 7812);
    EXPECT_EQ((*doc)["saveTime"].integer(), 18367);
    // 2026 × 365 + 3 × 30 + 4
    EXPECT_EQ((*doc)["saveDate"].integer(), 739584);
    EXPECT_EQ((*doc)["headerBlockLength"].integer(), 5816);
    EXPECT_EQ((*doc)["windowBlockLength"].integer(), 476);
    // The checksum fields are compared to each other, not to fixed values, so the test does not
    // depend on how the checksum is computed.
    EXPECT_EQ((*doc)["storedChecksum"].string(), (*doc)["computedChecksum"].string());
}

// A file that cannot be read exits with 1, like a bad record. An unknown subcommand ("check") or a
// missing file argument is a usage error and exits with 2.
TEST_F(CliRecord, MissingFileAndUsage) {
    const CliResult missing = run({"record", "verify", "nothing.pt1"});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("Cannot read nothing.pt1."), std::string::npos) << missing.err;
    EXPECT_EQ(run({"record", "check", "x"}).exitStatus, 2);
    EXPECT_EQ(run({"record", "show"}).exitStatus, 2);
}

}  // namespace
}  // namespace tessaly
