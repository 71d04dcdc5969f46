// theme: a unit's theme element files (EOD files) from the factory files, and the theme elements
// manager's list.
//
//   theme build DIR [--default DEFAULTDIR] [--all]   build the EOD files DIR lacks (with --all:
//                                                    every one anew) from the factory folder,
//                                                    by default eModuleSave/default of the
//                                                    working folder
//   theme list [DIR] [--default DEFAULTDIR]          the manager's lines for the EOD files of
//                                                    DIR, or for the factory files
//
// The operator's messages of the assembly go to stderr as the program words them; the names of
// the files written go to stdout. --json prints one document instead: {"lines": [{"kind", "item",
// "text"}]} for list, {"built": [paths], "writeFailed": [paths]} for build.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_picture.h"
#include "cli/json_writer.h"
#include "theme/eod_file.h"
#include "theme/theme_manager.h"

namespace tessaly::cli {
namespace {

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli theme --help)\n";
    return kExitUsage;
}

}  // namespace

int runTheme(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--all", "--json"}, {"--default"}});
    if (!a.ok()) return usage(a.error());
    const bool json = a.has("--json");
    const auto& p = a.positionals();
    if (p.empty() || (p[0] != "build" && p[0] != "list")) return usage("theme needs build DIR or list [DIR]");

    std::error_code ec;
    const std::filesystem::path defaults = a.has("--default")
                                               ? std::filesystem::path(*a.value("--default"))
                                               : DefaultElementFolder(std::filesystem::current_path(ec));
    if (p[0] == "list") {
        if (p.size() > 2) return usage("theme list takes at most one folder");
        const auto lines = p.size() == 2 ? ThemeManagerLinesOfFolder(p[1]) : ThemeManagerLinesOfDefaults(defaults);
        if (json) {
            JsonWriter doc;
            doc.beginObject().key("lines").beginArray();
            for (const ThemeManagerLine& line : lines)
                doc.beginObject()
                    .field("kind", EodInfo(line.kind).moduleFile)
                    .field("item", line.item)
                    .field("text", line.text)
                    .endObject();
            std::cout << doc.endArray().endObject().text() << '\n';
        } else {
            for (const ThemeManagerLine& line : lines) std::cout << line.text << '\n';
        }
        return kExitOk;
    }

    if (p.size() != 2) return usage("theme build needs exactly one unit folder");
    if (!std::filesystem::is_directory(defaults, ec)) {
        std::cerr << "no factory folder " << defaults.string() << '\n';
        return kExitFailed;
    }
    const std::filesystem::path unit = p[1];
    std::filesystem::create_directories(unit, ec);
    if (ec) {
        std::cerr << "cannot create " << unit.string() << ": " << ec.message() << '\n';
        return kExitFailed;
    }
    const EodBuildReport report =
        BuildEodFiles(defaults, unit, ctx.op, a.has("--all") ? EodBuildMode::All : EodBuildMode::MissingOnly);
    for (EodKind kind : report.writeFailed)
        std::cerr << "cannot write " << (unit / EodInfo(kind).moduleFile).string() << '\n';
    if (json) {
        JsonWriter doc;
        doc.beginObject().key("built").beginArray();
        for (EodKind kind : report.built) doc.value((unit / EodInfo(kind).moduleFile).string());
        doc.endArray().key("writeFailed").beginArray();
        for (EodKind kind : report.writeFailed) doc.value((unit / EodInfo(kind).moduleFile).string());
        std::cout << doc.endArray().endObject().text() << '\n';
    } else {
        for (EodKind kind : report.built) std::cout << (unit / EodInfo(kind).moduleFile).string() << '\n';
    }
    return report.writeFailed.empty() ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
