// tessaly-cli's command line from outside: every argument error, refusal and failure gives its
// exit status (0 success, 1 the operation failed, 2 usage) and says why on stderr, with nothing
// on stdout unless it succeeded, and leaves the folder it ran in as it was. None of these runs
// reaches a module: the discovery refusals end before a socket is opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_process.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::FolderContents;
using testing::RunCli;
using testing::TempDir;

// Which captured stream of the run a case's expected text is searched in.
enum class Stream { Out, Err };

// One run of the tool: its arguments after the program name, the exit status it must give, and a
// piece of the text it must print.
struct ExitCase {
    std::vector<std::string> args;
    // Compared exactly; any non-zero value also requires an empty stdout in the test below.
    int exitStatus;
    Stream stream;     // where the text appears
    std::string text;  // a part of what the tool prints there
};

// Joins the arguments with single spaces after the tool's name, for SCOPED_TRACE, so a failing
// case is named by its command line; arguments are not quoted, so one holding a space or a new
// line, such as the two-line edit script, prints as written.
std::string Describe(const std::vector<std::string>& args) {
    std::string s = "tessaly-cli";
    for (const std::string& a : args) s += " " + a;
    return s;
}

// The table is a function-local static, built on the first call and returned by reference, so
// later calls share the same vector; cases run in the order listed: successes, then usage errors,
// then failures.
const std::vector<ExitCase>& Cases() {
    // The two --port cases sit just outside the 16-bit port range, 0 below it and 0x10000 (65536)
    // above it, and --size 10x10 falls below the 64 its message names, so range ends are probed
    // from outside.
    static const std::vector<ExitCase> cases{
        // Success: help texts.
        {{"--help"}, 0, Stream::Out, "usage: tessaly-cli [--workdir DIR] [--yes] COMMAND"},
        {{"inventory", "--help"},
         0,
         Stream::Out,
         "usage: tessaly-cli inventory ADDR... [--port 2009] [--json]"},
        {{"theme", "list", "."}, 0, Stream::Out, "1: Border SKIN - None"},

        // Usage: the tool as a whole.
        {{}, 2, Stream::Err, "usage: tessaly-cli"},
        {{"frobnicate"}, 2, Stream::Err, "unknown command: frobnicate"},
        {{"--workdir"}, 2, Stream::Err, "missing value for --workdir"},

        // Usage: options of the subcommands.
        {{"inventory"}, 2, Stream::Err, "inventory needs 1 to 50 module addresses"},
        {{"inventory", "127.0.0.1", "--port", "0"}, 2, Stream::Err, "invalid value for --port: 0"},
        {{"inventory", "127.0.0.1", "--port", "0x10000"},
         2,
         Stream::Err,
         "invalid value for --port: 0x10000"},
        {{"inventory", "127.0.0.1", "--port"}, 2, Stream::Err, "missing value for --port"},
        {{"inventory", "127.0.0.1", "--verbose"}, 2, Stream::Err, "unknown option --verbose"},
        {{"inventory", "127.0.0.1", "--json=yes"}, 2, Stream::Err, "unknown option --json"},
        {{"raw", "127.0.0.1"},
         2,
         Stream::Err,
         "give one of --command, --read-device, --write-device, --machine-io"},
        {{"raw", "127.0.0.1", "--command", "0x99"}, 2, Stream::Err, "not a command of the command set"},
        {{"raw", "127.0.0.1", "--unit", "1", "--controller", "--command", "0x10"},
         2,
         Stream::Err,
         "--unit and --controller exclude each other"},
        {{"raw", "127.0.0.1", "--write-device", "4", "--address", "0", "--hex", "zz"},
         2,
         Stream::Err,
         "not hexadecimal bytes: zz"},
        {{"raw", "127.0.0.1", "--read-device", "4", "--length", "16"},
         2,
         Stream::Err,
         "--address is needed for a device transfer"},
        {{"files"}, 2, Stream::Err, "files needs an action: list, get, put or rm"},
        {{"files", "copy", "127.0.0.1"}, 2, Stream::Err, "unknown files action: copy"},
        {{"files", "get", "127.0.0.1"}, 2, Stream::Err, "files get needs a module address and a file name"},
        {{"sysfile", "list"}, 2, Stream::Err, "sysfile needs the action show"},
        {{"sysfile", "show", "127.0.0.1"}, 2, Stream::Err, "sysfile show needs --unit N"},
        {{"flash-save"}, 2, Stream::Err, "flash-save needs 1 to 50 module addresses"},
        {{"flash-save", "127.0.0.1", "--units", "17"}, 2, Stream::Err, "invalid value for --units: 17"},
        {{"retrieve", "127.0.0.1"}, 2, Stream::Err, "retrieve takes no addresses"},
        {{"load", "127.0.0.1"}, 2, Stream::Err, "load takes no addresses"},
        {{"logview", "extra"}, 2, Stream::Err, "unexpected argument extra"},
        {{"canvas", "--png", "out.png"}, 2, Stream::Err, "canvas needs --display N"},
        {{"canvas", "--display", "1", "--size", "10x10"},
         2,
         Stream::Err,
         "--size needs WxH, each 64 to 8192"},
        {{"canvas", "--display", "0"}, 2, Stream::Err, "invalid value for --display: 0"},
        {{"edit", "--display", "1"},
         2,
         Stream::Err,
         "edit needs a script: a file (or - for standard input), or --script TEXT"},
        {{"edit", "--display", "1", "--script", "select w1\njump w1 by 3 4"},
         2,
         Stream::Err,
         "line 2: no such gesture: jump"},
        {{"edit", "--display", "1", "--script", "resize w1 middle 3 4"},
         2,
         Stream::Err,
         "resize needs NAME HANDLE DX DY"},
        {{"edit", "--display", "1", "--script", "move w1 by 3"},
         2,
         Stream::Err,
         "line 1: move needs NAME by DX DY or NAME to X Y"},
        {{"picture", "encode", "in.png"},
         2,
         Stream::Err,
         "picture needs encode IMAGE OUT.omp or decode IN OUT.png"},
        {{"bitmap", "decode", "in.vtf", "out.png", "--code", "5"},
         2,
         Stream::Err,
         "invalid value for --code: 5"},
        {{"theme"}, 2, Stream::Err, "theme needs build DIR or list [DIR]"},

        // Usage: discovery sweeps loopback networks only, unless --allow-network says otherwise.
        {{"discover"}, 2, Stream::Err, "discover needs --net a.b.c (loopback), or --allow-network"},
        {{"discover", "--net", "192.168.1"},
         2,
         Stream::Err,
         "--net 192.168.1 refused: only loopback networks 127.x.y are swept unless --allow-network is given"},
        {{"discover", "--net", "127.0.0,10.0.0"},
         2,
         Stream::Err,
         "--net 10.0.0 refused: only loopback networks"},
        {{"discover", "--net", "127.0"}, 2, Stream::Err, "--net 127.0: not a network a.b.c"},
        {{"discover", "--net", "127.0.0", "--seconds", "0"},
         2,
         Stream::Err,
         "invalid value for --seconds: 0"},
        {{"discover", "127.0.0.1"}, 2, Stream::Err, "discover takes no addresses"},

        // Usage: what keeps its results in the working folder needs one.
        {{"retrieve"},
         2,
         Stream::Err,
         "retrieve keeps what it reads in the working folder: give --workdir DIR, or run it in a folder that "
         "holds "
         "eModuleSave/default"},
        {{"files", "get", "127.0.0.1", "_L_A_T_E_S_T_", "--verified", "LAST_LAYOUT.pt"},
         2,
         Stream::Err,
         "files get --verified keeps what it reads in the working folder"},

        // Failures.
        {{"--workdir", "no-such-folder", "inventory", "127.0.0.1"},
         1,
         Stream::Err,
         "cannot change into no-such-folder"},
        {{"load"}, 1, Stream::Err, "Error loss  \"eModuleSave\\default\"  folder !"},
        {{"canvas", "--display", "1"}, 1, Stream::Err, "Error loss  \"eModuleSave\\default\"  folder !"},
        {{"edit", "--display", "1", "missing-script.txt"}, 1, Stream::Err, "cannot read missing-script.txt"},
        {{"theme", "build", "unit"}, 1, Stream::Err, "no factory folder"},
        {{"picture", "decode", "missing.omp", "out.png"}, 1, Stream::Err, "cannot read missing.omp"},
        {{"bitmap", "decode", "missing.rec", "out.png"}, 1, Stream::Err, "cannot read missing.rec"},
    };
    return cases;
}

// Each case gets its own empty temporary folder as the working directory, so nothing one run
// leaves can change the next, and the folder check at the end judges that run alone.
TEST(CliExitStatus, EveryCaseGivesItsStatusAndTextAndLeavesTheFolderAlone) {
    for (const ExitCase& c : Cases()) {
        SCOPED_TRACE(Describe(c.args));
        TempDir folder;
        const CliResult r = RunCli(c.args, folder.path());
        // A run that did not end has no status or output worth judging; being an ASSERT, this
        // stops the whole test, not just this case.
        ASSERT_TRUE(r.ended);
        EXPECT_EQ(r.exitStatus, c.exitStatus) << "stderr: " << r.err;
        const std::string& shown = c.stream == Stream::Out ? r.out : r.err;
        // The expected text only has to appear somewhere in the chosen stream, so a case can name
        // just its telling part: for --net 127.0.0,10.0.0 it is enough that 10.0.0 is the network
        // named as refused.
        EXPECT_NE(shown.find(c.text), std::string::npos) << "printed: " << shown;
        // Usage errors and failures must print nothing on stdout; for the success cases stdout is
        // where the expected text was already found.
        if (c.exitStatus != 0) {
            EXPECT_EQ(r.out, "");
        }
        // The folder must still be empty afterwards, for failures such as load or canvas that look
        // for eModuleSave and for the successful runs alike.
        EXPECT_EQ(FolderContents(folder.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tessaly
