// flash-save: saves the modules' working data to flash, following each unit's progress.
//
// With --workdir DIR it is the program's own menu command over the program's start-up in that
// folder: "Save configurations to flash ..." (the PC configuration, every module's flash save,
// each display's latest layout and every unit's latest state, each display's "LAST_LAYOUT.pt"),
// or with --themes "Save theme elements to flash ...".
//
// With module addresses instead (a field check without a working folder), it saves every unit
// behind them and stores each unit's current state as its latest state. Units are numbered as
// modules in address order (units 0 to U-1 of each address); each address's units form one
// display. The latest layouts are not rewritten: the modules keep the ones they hold.
//
// Progress texts and message boxes go to stderr as the program words them; the counts to stdout
// (--json: {"modules", "startRefused", "timedOut", "unitStoresFailed", "controllerStoresFailed",
// "ok"}).

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_flash_save.h"
#include "cli/headless_startup.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "common/record_sizes.h"
#include "link/flash_save.h"
#include "link/link.h"
#include "shell/flash_commands.h"

namespace tessaly::cli {

namespace {

int report(const FlashSaveReport& report, std::size_t modules, bool json) {
    if (json) {
        std::cout << JsonWriter()
                         .beginObject()
                         .field("modules", modules)
                         .field("startRefused", report.startRefused)
                         .field("timedOut", report.timedOut)
                         .field("unitStoresFailed", report.unitStoreFailed)
                         .field("controllerStoresFailed", report.controllerStoreFailed)
                         .field("ok", report.ok())
                         .endObject()
                         .text()
                  << '\n';
    } else {
        std::cout << "modules: " << modules << "\nstart refused: " << report.startRefused
                  << "\ntimed out: " << report.timedOut << "\nunit stores failed: " << report.unitStoreFailed
                  << "\ncontroller stores failed: " << report.controllerStoreFailed << '\n';
    }
    return report.ok() ? kExitOk : kExitFailed;
}

// The menu commands themselves, after the program's start-up in the working folder; they end
// with the program's own "Done." and its lines for the modules that did not save.
int runMenuFlashCommand(CliContext& ctx, std::uint16_t port, bool themes, bool json) {
    HeadlessStartup started = RunHeadlessStartup(ctx, false, port);
    if (!started.program) return started.exitStatus;
    Program& program = *started.program;
    const FlashSaveReport r = themes ? SaveThemeElementsToFlash(program, ctx.op)
                                     : SaveConfigurationsToFlash(program, ctx.op);
    return report(r, static_cast<std::size_t>(program.modules.count()), json);
}

}  // namespace

int runFlashSave(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json", "--themes"}, {"--port", "--units", "--workdir"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    const auto units = a.number("--units", 1, 16).value_or(1);
    if (!a.ok()) {
        std::cerr << a.error() << "\n(see tessaly-cli flash-save --help)\n";
        return kExitUsage;
    }
    const std::vector<std::string>& addresses = a.positionals();
    if (a.value("--workdir")) {
        if (!addresses.empty() || a.value("--units")) {
            std::cerr << "flash-save --workdir takes its modules from the working folder: no addresses, no --units\n";
            return kExitUsage;
        }
        if (!EnterSubcommandWorkdir(a.value("--workdir"))) return kExitFailed;
        return runMenuFlashCommand(ctx, static_cast<std::uint16_t>(port), a.has("--themes"), a.has("--json"));
    }
    if (a.has("--themes")) {
        std::cerr << "flash-save --themes needs --workdir\n";
        return kExitUsage;
    }
    if (addresses.empty() || addresses.size() > static_cast<std::size_t>(kConnectionSlots)) {
        std::cerr << "flash-save needs 1 to " << kConnectionSlots << " module addresses\n";
        return kExitUsage;
    }

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    FlashSaveInput input;
    for (std::size_t slot = 0; slot < addresses.size(); ++slot) {
        if (link.Connect_Module(static_cast<int>(slot), addresses[slot]) != 1) {
            ctx.op.message(addresses[slot] + " - Not Connected", "", MessageIcon::Warning);
            return kExitFailed;
        }
        std::vector<ConnectionKey>& display = input.displays.emplace_back();
        for (int u = 0; u < units; ++u) {
            const ConnectionKey key = ConnectionKey::forUnit(static_cast<int>(slot), u);
            input.modules.push_back({key, static_cast<int>(input.modules.size()) + 1});
            display.push_back(key);
        }
    }

    const FlashSaveReport r = FlashSave(link, ctx.op, input);
    ctx.op.message(FlashSaveDoneText(r), "QX Tessaly", MessageIcon::Information);
    return report(r, input.modules.size(), a.has("--json"));
}

}  // namespace tessaly::cli
