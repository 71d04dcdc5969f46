// flash-save: saves the working data of every unit behind the given module addresses to flash,
// following each unit's progress, then stores every unit's current state as its latest state.
// Units are numbered as modules in address order (units 0 to U-1 of each address); each
// address's units form one display. The latest layouts are not rewritten: the modules keep the
// ones they hold. Progress texts and message boxes go to stderr as the program words them; the
// counts to stdout (--json: {"modules", "startRefused", "timedOut", "unitStoresFailed",
// "controllerStoresFailed", "ok"}).

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_flash_save.h"
#include "cli/json_writer.h"
#include "common/record_sizes.h"
#include "link/flash_save.h"
#include "link/link.h"

namespace tessaly::cli {

int runFlashSave(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json"}, {"--port", "--units"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    const auto units = a.number("--units", 1, 16).value_or(1);
    if (!a.ok()) {
        std::cerr << a.error() << "\n(see tessaly-cli flash-save --help)\n";
        return kExitUsage;
    }
    const std::vector<std::string>& addresses = a.positionals();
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

    const FlashSaveReport report = FlashSave(link, ctx.op, input);
    if (a.has("--json")) {
        std::cout << JsonWriter()
                         .beginObject()
                         .field("modules", input.modules.size())
                         .field("startRefused", report.startRefused)
                         .field("timedOut", report.timedOut)
                         .field("unitStoresFailed", report.unitStoreFailed)
                         .field("controllerStoresFailed", report.controllerStoreFailed)
                         .field("ok", report.ok())
                         .endObject()
                         .text()
                  << '\n';
    } else {
        std::cout << "modules: " << input.modules.size() << "\nstart refused: " << report.startRefused
                  << "\ntimed out: " << report.timedOut << "\nunit stores failed: " << report.unitStoreFailed
                  << "\ncontroller stores failed: " << report.controllerStoreFailed << '\n';
    }
    if (!report.ok()) return kExitFailed;
    ctx.op.message("Done.", "QX Tessaly", MessageIcon::Information);
    return kExitOk;
}

}  // namespace tessaly::cli
