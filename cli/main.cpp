// tessaly-cli: the core's module operations without a window.
//
//   tessaly-cli [--workdir DIR] [--yes] COMMAND ...
//
// Results go to stdout, the operator's messages and progress texts to stderr. Exit status:
// 0 success, 1 the operation failed, 2 usage.

#include <array>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_canvas.h"
#include "cli/cmd_discover.h"
#include "cli/cmd_files.h"
#include "cli/cmd_flash_save.h"
#include "cli/cmd_glyphs.h"
#include "cli/cmd_inventory.h"
#include "cli/cmd_label.h"
#include "cli/cmd_layout.h"
#include "cli/cmd_load.h"
#include "cli/cmd_picture.h"
#include "cli/cmd_presets.h"
#include "cli/cmd_retrieve.h"
#include "cli/cmd_record.h"
#include "cli/cmd_sysfile.h"
#include "cli/commands.h"
#include "cli/working_folder.h"

namespace tessaly::cli {
namespace {

// The subcommands, each with a name, a usage text, a summary and a handler. printHelp lists them
// in this order, and run picks the first entry whose name equals the command exactly. The 20 must
// match the number of entries: more initialisers than that does not compile. A "\n" plus spaces
// inside a usage or summary continues it on an indented line of the help. Adjacent string literals
// are joined, so a text split across literals ("working " "folder") reads as one.
const std::array<Subcommand, 20> kSubcommands{{
    {"logview", "[--port 4480] [--address 127.0.0.1] [--once] [--json]",
     "debug viewer: listen and print each log record (until interrupted, or the closing record with --once)",
     &runLogview},
    {"raw",
     "ADDR [--port 2009] [--unit N | --controller] [--log HOST:PORT] [--json]\n"
     "          (--command CODE [--data HEX] [--input N]\n"
     "           | --read-device ID --address A --length N\n"
     "           | --write-device ID --address A --hex HEX\n"
     "           | --machine-io LENGTH)",
     "one module command, a device memory block transfer or a status block read; prints the judged reply",
     &runRaw},
    {"sysfile", "show ADDR [--port 2009] --unit N [--json]",
     "a unit's system file _G_L_O_B_A_L_.sys, normalised as the program loads it; prints each field as name: "
     "value",
     &runSysfile},
    {"record", "show|verify FILE [--json]",
     "a layout record file (preset, latest layout): its header fields and whether its checksum over the bytes "
     "read holds",
     &runRecord},
    {"files",
     "list|get|put|rm ADDR [--port 2009] [--unit N | --controller] [--json] ...\n"
     "          list ADDR [--raw] | get ADDR NAME [--out FILE] | get ADDR NAME --verified LOCAL [--mode "
     "a_online]\n"
     "          [--attempts N] | put ADDR FILE | rm ADDR NAME",
     "a module's file store: list it, read a file (or a layout record checked into the local mirror of the "
     "working "
     "folder), store or delete one",
     &runFiles},
    {"flash-save", "--workdir DIR [--themes] [--port 2009] [--json]  |  ADDR... [--port 2009] [--units U] [--json]",
     "with --workdir: the program's \"Save configurations to flash ...\" (or with --themes \"Save theme\n"
     "          elements to flash ...\") after its start-up there; with addresses: save every unit's working\n"
     "          data to flash with progress, then store each unit's latest state",
     &runFlashSave},
    {"discover",
     "--net 127.0.0[,...] [--seconds 3] [--request-port 60528] [--reply-port 60102] [--allow-network]\n"
     "          [--json]",
     "sweep networks with the browse request and print each module that answers (loopback networks only "
     "unless "
     "--allow-network)",
     &runDiscover},
    {"inventory", "ADDR... [--port 2009] [--json]",
     "each module's controller, units, keys and firmware versions, as the module search tree shows them (the "
     "information blocks are saved only in a working folder)",
     &runInventory},
    {"retrieve", "[--port 2009] [--presets] [--json]",
     "every module of the working folder's QX_MvIP_ADDRESS.ini: its latest layout (and with --presets its "
     "preset "
     "files) into the local mirror, as the module search's OK retrieves them",
     &runRetrieve},
    {"load", "[--offline] [--workdir DIR] [--port 2009] [--json]",
     "the program's start-up without a window: search the listed modules, load every module's data, form the "
     "displays and print them",
     &runLoad},
    {"canvas",
     "[--offline] [--workdir DIR] [--port 2009] --display N [--png OUT.png] [--geometry [--all]]\n"
     "          [--size WxH] [--json]",
     "the start-up without a window, then display N drawn as the canvas draws it (1280x720 unless "
     "--size), and with --geometry every shown item's (--all: every item's) module and canvas rectangle",
     &runCanvas},
    {"edit",
     "[--offline] [--workdir DIR] [--port 2009] --display N (SCRIPT | --script TEXT) [--png OUT.png]\n"
     "          [--all] [--size WxH] [--json]   gestures, one a line or separated by \";\":\n"
     "          click NAME | ctrl-click NAME | select NAME... | clear | move NAME by DX DY\n"
     "          | move NAME to X Y | resize NAME HANDLE DX DY | band X1 Y1 X2 Y2\n"
     "          | align top|left|right|center|bottom | arrange horizontal|vertical [SPACING] | delete\n"
     "          | key left|right|up|down|delete|ctrl [COUNT] | undo | redo | snap on|off | lock on|off\n"
     "          | group | ungroup | back | standalone on|off | size 1/4|1/9|1/16|1/25|1/36\n"
     "          | ratio 16:9|4:3 | defaults objects|meters|all | layout 2x2|3x3|4x4|5x5|6x6|8x8|pbp-a|pbp-b\n"
     "          | swap | background | fullscreen | adjust-size | tally-skin 0..8 | copy-layout-all\n"
     "          | reset-all\n"
     "          | copy | paste\n"
     "          (NAME: w3, w3.lamp2, w3.tag1, m1.label5, m1.long5, m1.meter17, m1.clock, m1.analog,\n"
     "          m1.temp, m1.logo; HANDLE: top-left, top, top-right, left, right, bottom-left, bottom,\n"
     "          bottom-right; module pixels)",
     "the start-up without a window, then a script of canvas gestures on display N through the "
     "canvas's editing code; prints what each did and the display's items",
     &runEdit},
    {"label",
     "render TEXT [--font FACE] [--height H] [--bold] [--italic] --out REC.bin [--png OUT.png] [--json]\n"
     "          | write TEXT --display N --label NAME [--font FACE] [--height H] [--workdir DIR] [--port 2009]\n"
     "          [--json]",
     "a Unicode label's bitmap record rendered from TEXT (render), or written after the start-up into the "
     "live label area of the module that shows label NAME of display N, the label marked Unicode and the "
     "display written out (write)",
     &runLabel},
    {"glyphs", "build --font FACE --height H [--bold] [--italic] --out FILE [--json]",
     "the glyph table of a PC font (characters 32 to 126 drawn in the font, as the modules compose ASCII "
     "label texts from it) into FILE; prints the lengths of its ASCII and name parts and the font height",
     &runGlyphs},
    {"layout",
     "show|write|full|fullscreen [--offline] [--workdir DIR] [--port 2009] --display N [--json]\n"
     "          write [--force] | full [--mode M] | fullscreen --window W",
     "the start-up without a window, then display N's layout as the write-out sees it (show: each module's "
     "windows and the groups a write-out would send), or a write-out of its changes, a full write, or a "
     "window to full screen and back",
     &runLayout},
    {"preset",
     "list|save|load|delete|restore [--offline] [--workdir DIR] [--port 2009] --display D [NAME] [--json]",
     "display presets: the start-up without a window, the preset dialog's synchronisation of the local mirror, "
     "then list, save, load or delete preset NAME of display D, or restore every module's local presets to it",
     &runPreset},
    {"gpreset",
     "list|save|load|delete [--offline] [--workdir DIR] [--port 2009] [NAME | --all [--scope none|all|D]]\n"
     "          [--json]",
     "global presets: the start-up without a window, then list the displays' preset files and the presets on "
     "every display, or save, load or delete global preset NAME (--all: every preset of the scope)",
     &runGlobalPreset},
    {"picture", "encode IMAGE OUT.omp [--bare] | decode IN OUT.png [--item N] [--json]",
     "a colour picture: an image file to an .omp picture file, or an .omp file (or picture N of an .osd "
     "skin) to PNG",
     &runPicture},
    {"bitmap", "encode IMAGE OUT | decode IN OUT.png [--code C] [--json]",
     "a label bitmap record from a grey image, or a record (or a .vtf font's glyph or glyph sheet) to PNG",
     &runBitmap},
    {"theme", "build DIR [--default DEFAULTDIR] [--all] | list [DIR] [--default DEFAULTDIR] [--json]",
     "a unit folder's EOD files from the factory files, or the theme elements manager's lines", &runTheme},
}};

// The global options, then for each subcommand "  name usage" with its summary on the next line,
// indented by six spaces. It goes to stdout for --help, which exits 0, and to stderr on a usage
// error, which exits 2.
void printHelp(std::ostream& out) {
    out << "usage: tessaly-cli [--workdir DIR] [--yes] COMMAND ...\n\n"
           "  --workdir DIR  work in DIR (the program's working folder)\n"
           "                 Files of the tool's own choosing (the mirror below eModuleSave/) are only\n"
           "                 written into the working folder: DIR, or a current folder that holds\n"
           "                 eModuleSave/default. Commands print results on stdout, with --json as one\n"
           "                 JSON document a line.\n"
           "  --yes          answer the operator's questions with Yes (default: the safe answer)\n"
           "  --help         this text\n\ncommands:\n";
    for (const Subcommand& s : kSubcommands) {
        out << "  " << s.name << ' ' << s.usage << "\n      " << s.summary << '\n';
    }
    out << "\nexit status: 0 success, 1 the operation failed, 2 usage\n";
}

// Global options are read only up to the first argument that is not one of them. That argument is
// the command, and everything after it goes to the handler unchanged. "tessaly-cli --yes load
// --offline" sets yes, picks "load" and passes {"--offline"}.
int run(int argc, char** argv) {
    // argv[0], the program's own name, is skipped.
    std::vector<std::string> args(argv + 1, argv + argc);
    bool yes = false;
    std::filesystem::path workdir;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A --help before the command prints the full help and exits 0, whatever follows it.
        if (a == "--help" || a == "-h") {
            printHelp(std::cout);
            return kExitOk;
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "--workdir") {
            // "--workdir" as the last argument is a usage error. Otherwise the next argument is
            // taken as the folder whatever it is, so "--workdir --yes" names a folder "--yes".
            if (i + 1 >= args.size()) {
                std::cerr << "missing value for --workdir\n";
                return kExitUsage;
            }
            workdir = args[++i];
        } else if (a.rfind("--workdir=", 0) == 0) {
            workdir = a.substr(std::strlen("--workdir="));
        } else {
            // Any other argument ends the option scan and becomes the command. So "--json load" is
            // reported as "unknown command: --json".
            break;
        }
    }
    // No command at all: the help goes to stderr with the usage status.
    if (i >= args.size()) {
        printHelp(std::cerr);
        return kExitUsage;
    }
    const std::string command = args[i];
    // Everything after the command is passed on; the index is cast to a signed type for the
    // iterator arithmetic.
    const std::vector<std::string> rest(args.begin() + static_cast<long>(i) + 1, args.end());

    for (const Subcommand& s : kSubcommands) {
        if (command != s.name) continue;
        // A --help or -h anywhere after the command, even where an option's value is expected,
        // prints only this subcommand's usage and exits 0. This happens before the folder change
        // and before the handler runs.
        for (const std::string& a : rest) {
            if (a == "--help" || a == "-h") {
                std::cout << "usage: tessaly-cli " << s.name << ' ' << s.usage << "\n  " << s.summary << '\n';
                return kExitOk;
            }
        }
        std::error_code ec;
        // The folder changes only once a known command is found, so an unknown command or a --help
        // never changes folder. A failed change ends with status 1, not 2, and the handler then
        // works in the new current folder.
        if (!workdir.empty()) {
            std::filesystem::current_path(workdir, ec);
            if (ec) {
                std::cerr << "cannot change into " << workdir.string() << ": " << ec.message() << '\n';
                return kExitFailed;
            }
        }
        // The operator answers questions with Yes only when --yes was given. FindWorkingFolder is
        // told whether an explicit folder was given, since the help text says the working folder
        // is DIR, or else a current folder that holds eModuleSave/default.
        CliOperator op(yes);
        CliContext ctx{op, yes, FindWorkingFolder(!workdir.empty())};
        // The handler's return value becomes the exit status.
        return s.run(ctx, rest);
    }
    // No subcommand has this name: the error and the help go to stderr, with the usage status.
    std::cerr << "unknown command: " << command << '\n';
    printHelp(std::cerr);
    return kExitUsage;
}

}  // namespace
}  // namespace tessaly::cli

// run's return value becomes the process exit status: 0, 1 or 2 as the help text lists.
int main(int argc, char** argv) { return tessaly::cli::run(argc, argv); }
