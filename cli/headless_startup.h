#pragma once
// The program's start-up without a window, from the working folder to "Done.": what load runs,
// and what canvas and edit run before they draw or edit a display.
//
// In the current folder (the working folder): the working folder checks, the module search over
// the modules listed in "QX_MvIP_ADDRESS.ini" (offline over "IP_Module_System.set", nothing
// contacted; never a sweep) and its OK, every module's data load, the displays and "Done.". The
// operator's messages, progress texts and the search's status lines go to stderr.

#include <cstdint>
#include <memory>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "transfer/layout_write_out.h"

namespace tessaly::cli {

struct HeadlessStartup {
    HeadlessStartup() = default;
    HeadlessStartup(HeadlessStartup&&) = default;
    HeadlessStartup& operator=(HeadlessStartup&&) = default;
    // The run's connections end with it.
    ~HeadlessStartup();

    // Display `number` (from 1); null, with the reason on stderr, when the start-up formed fewer.
    DisplayLayout* display(long long number);

    std::unique_ptr<Program> program;  // null when the start-up stopped
    // The program's write-out (made before the start-up, which loads the last layouts through
    // it); it goes before the program it refers to.
    std::unique_ptr<LayoutWriteOut> writeOut;
    ModuleStartupResult result;
    int exitStatus = kExitOk;  // kExitFailed when it stopped (and the reason is on stderr)
};

HeadlessStartup RunHeadlessStartup(CliContext& ctx, bool offline, std::uint16_t port);

}  // namespace tessaly::cli
