// retrieve: the module search's retrieval without a window, as a backup of the modules' layouts.
//
//   retrieve [--port P] [--presets] [--json]
//
// Needs a working folder. Takes the modules listed in its "QX_MvIP_ADDRESS.ini", connects entry i
// through connection slot i and reads its inventory as the module search does (the search's
// status texts go to stderr, its tree to stdout), then reads every unit's "_L_A_T_E_S_T_" into
// "LAST_LAYOUT.pt" and its "B_E_F_O_R_E_F_U_L_L.tmp" in the online mirror
// (eModuleSave/a_online/SM_nn_u), with --presets also every ".all" and ".pt*" file of the unit.
// Unlike the dialog's OK, nothing in the mirror is deleted first and neither list file nor
// "QX_GUI.set" is written. A latest layout that fails more than ten times ends the run with
// "Control false ! Quit Program ...". --json prints the tree and the counts as one document:
// {"lines": [{"depth", "text"}] (the tree below its root), "unitsRetrieved", "presetFilesRead", "mirror",
// "allReached", "completed"}.
//
// Exit status: 0 when every listed module was reached and every unit's latest layout arrived,
// 1 otherwise, 2 usage.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/tree_output.h"
#include "cli/working_folder.h"
#include "shell/module_search.h"

namespace tessaly::cli {
int runRetrieve(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--presets", "--json"}, {"--port"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    if (!a.ok() || !a.positionals().empty()) {
        std::cerr << (a.ok() ? "retrieve takes no addresses: it reads QX_MvIP_ADDRESS.ini" : a.error())
                  << "\n(see tessaly-cli retrieve --help)\n";
        return kExitUsage;
    }

    if (!ctx.workingFolder) return NeedsWorkingFolder("retrieve");
    const bool json = a.has("--json");

    namespace fs = std::filesystem;
    Program program(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    program.workingFolder = *ctx.workingFolder;
    program.modeFolder = std::string(kOnlineFolder);
    program.link.setOperator(&ctx.op);
    if (!fs::exists(program.workingFolder / kAddressIniFileName)) {
        std::cerr << "no " << kAddressIniFileName << " in " << program.workingFolder.string() << '\n';
        return kExitFailed;
    }
    std::error_code ec;
    fs::create_directories(program.workingFolder / kMirrorFolder / kOnlineFolder, ec);
    // The search as the program opens it online with typed addresses: the sequence starts at once.
    program.settings.setOfflineMode(false);
    program.settings.bytes()[GuiSettings::kAutoDiscovery] = 0;

    StatusPrinter printer;
    ModuleSearch search(program, ctx.op, &printer);
    search.open();
    search.waitForSequence();

    const auto tree = search.treeLines();
    if (!json) {
        std::cout << kTreeRoot << '\n';
        printTreeLines(std::cout, tree);
    }

    const ModuleAddressList list = search.addresses();
    if (list.empty()) {
        std::cerr << "no module addresses in " << kAddressIniFileName << '\n';
        return kExitFailed;
    }
    bool allReached = true;
    for (int i = 0; i < list.count(); ++i) allReached = allReached && program.link.connections().connected(i);

    RetrieveSettings settings;
    settings.presets = a.has("--presets");
    settings.clearUnitFolders = false;
    const RetrieveReport report = RetrieveLatestLayouts(program, ctx.op, settings);
    program.link.connections().closeAll();

    const std::string mirror = MirrorRoot(program.mirror()).string();
    if (json) {
        JsonWriter doc;
        doc.beginObject().key("lines").beginArray();
        for (const SearchTreeLine& line : tree)
            doc.beginObject().field("depth", line.depth).field("text", line.text).endObject();
        doc.endArray()
            .field("unitsRetrieved", report.unitsRetrieved)
            .field("presetFilesRead", report.presetFilesRead)
            .field("mirror", mirror)
            .field("allReached", allReached)
            .field("completed", report.outcome == RetrieveOutcome::Done);
        std::cout << doc.endObject().text() << '\n';
    } else {
        std::cout << "retrieved " << report.unitsRetrieved << " unit(s), " << report.presetFilesRead
                  << " preset file(s) into " << mirror << '\n';
    }
    return report.outcome == RetrieveOutcome::Done && allReached ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
