// load: the program's start-up without a window, from the working folder to the first display.
//
//   load [--offline] [--workdir DIR] [--port P] [--json]
//
// Runs what the program runs when it opens: the working folder checks ("eModuleSave/default"
// must exist, the write test, the mirror folders, "QX_GUI.set", the special-mode question), the
// module search over the modules listed in "QX_MvIP_ADDRESS.ini" (with --offline over
// "IP_Module_System.set", nothing contacted) and its OK (latest layouts into the mirror when the
// retrieve option asks for it, the module table, the list files and "QX_GUI.set" written), then
// every module's data load, the displays, and "Done.". The operator's messages and progress
// texts go to stderr as the program words them; the search's status lines too. stdout gets the
// frame title and each display: number, size, output, its modules and its windows.
//
// The search never sweeps for modules here: a working folder whose settings ask for Auto
// Discovery is searched over its listed addresses, and the setting itself is kept.
//
// Exit status: 0 when the start-up reached "Done.", 1 when it stopped (working folder, no
// module, the search refused OK), 2 usage.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/headless_startup.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "layout/layout_item.h"
#include "link/inventory.h"
#include "shell/startup.h"

namespace tessaly::cli {
namespace {

// What stdout shows of one module of the module table.
struct ModuleSummary {
    int tableIndex = 0;  // from 0
    std::string address;
    std::string name;
    int connection = 0;  // slot + 1
    int unit = 0;
    std::vector<const LayoutItem*> windows;
};

ModuleSummary summarise(const Program& program, const std::vector<ModuleInventory>& records,
                        const ModuleRecord& m, int tableIndex) {
    const int slot = m.slot();
    ModuleSummary s;
    s.tableIndex = tableIndex;
    s.address =
        slot >= 0 && slot < program.addresses.count() ? program.addresses[slot].address() : std::string("?");
    s.name = Module_Name(records, m.key, false);
    s.connection = slot + 1;
    s.unit = m.key.unit();
    for (const LayoutItem* w : m.windowItems) {
        if (w == nullptr) break;
        s.windows.push_back(w);
    }
    return s;
}

std::string moduleLine(const ModuleSummary& m) {
    char text[200];
    std::snprintf(text, sizeof text, "  module %d: %s  %s  (connection %d, unit %d)", m.tableIndex + 1,
                  m.address.c_str(), m.name.c_str(), m.connection, m.unit);
    return text;
}

void printModule(const ModuleSummary& m) {
    std::cout << moduleLine(m) << '\n';
    for (const LayoutItem* w : m.windows) {
        const Rect& r = w->moduleRect;
        std::cout << "    window " << int{w->windowNumber} + 1 << ": input " << int{w->inputIndex} + 1
                  << " at " << r.left << "," << r.top << " " << r.width() << " x " << r.height()
                  << (w->shown ? "" : " (off)") << '\n';
    }
}

void writeModule(JsonWriter& json, const ModuleSummary& m) {
    json.beginObject()
        .field("module", m.tableIndex + 1)
        .field("address", m.address)
        .field("name", m.name)
        .field("connection", m.connection)
        .field("unit", m.unit);
    json.key("windows").beginArray();
    for (const LayoutItem* w : m.windows) {
        const Rect& r = w->moduleRect;
        json.beginObject()
            .field("window", int{w->windowNumber} + 1)
            .field("input", int{w->inputIndex} + 1)
            .field("left", r.left)
            .field("top", r.top)
            .field("width", r.width())
            .field("height", r.height())
            .field("shown", w->shown)
            .endObject();
    }
    json.endArray().endObject();
}

int tableIndexOf(const Program& program, const ModuleRecord* m) {
    for (int k = 0; k < program.modules.count(); ++k)
        if (&program.modules.at(k) == m) return k;
    return 0;
}

// The frame title and each display: number, size, output, its modules and their windows; then
// the modules that no display took. As text, or with `json` as one document: {"title",
// "displays": [{"display", "width", "height", "output", "windowCount", "modules": [{"module",
// "address", "name", "connection", "unit", "windows": [{"window", "input", "left", "top",
// "width", "height", "shown"}]}]}], "unattached": [modules]}. Sizes in module pixels.
void printDisplays(const Program& program, const ModuleStartupResult& result, bool json) {
    std::vector<ModuleInventory> records;
    for (int i = 0; i < program.addresses.count(); ++i)
        records.push_back(InventoryFromEntry(program.addresses[i].bytes()));

    JsonWriter doc;
    if (json)
        doc.beginObject().field("title", result.title).key("displays").beginArray();
    else
        std::cout << "title: \"" << result.title << "\"\n";
    for (int d = 0; d < program.displays.count(); ++d) {
        const DisplayLayout& display = program.displays.at(d);
        const ModuleRecord* last = display.modules().empty() ? nullptr : display.modules().back();
        const int output = last != nullptr ? last->key.unit() + 1 : 0;
        if (json) {
            doc.beginObject()
                .field("display", d + 1)
                .field("width", display.resolutionRect.width())
                .field("height", display.resolutionRect.height())
                .field("output", output)
                .field("windowCount", display.windowCount)
                .key("modules")
                .beginArray();
        } else {
            std::cout << "Display " << d + 1 << ": " << display.resolutionRect.width() << " x "
                      << display.resolutionRect.height() << ", output " << output << ", "
                      << display.moduleCount() << " module(s), " << display.windowCount << " window(s)\n";
        }
        for (const ModuleRecord* m : display.modules()) {
            const ModuleSummary summary = summarise(program, records, *m, tableIndexOf(program, m));
            if (json)
                writeModule(doc, summary);
            else
                printModule(summary);
        }
        if (json) doc.endArray().endObject();
    }
    if (json) doc.endArray().key("unattached").beginArray();
    for (const int k : result.unattachedModules) {
        const ModuleSummary summary = summarise(program, records, program.modules.at(k), k);
        if (json) {
            writeModule(doc, summary);
        } else {
            std::cout << "not in a display (its chain already has 20 modules):\n"
                      << moduleLine(summary) << '\n';
        }
    }
    if (json) std::cout << doc.endArray().endObject().text() << '\n';
}

}  // namespace

int runLoad(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--offline", "--json"}, {"--port", "--workdir"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    if (!a.ok() || !a.positionals().empty()) {
        std::cerr << (a.ok() ? "load takes no addresses: it reads QX_MvIP_ADDRESS.ini" : a.error())
                  << "\n(see tessaly-cli load --help)\n";
        return kExitUsage;
    }
    namespace fs = std::filesystem;
    if (!EnterSubcommandWorkdir(a.value("--workdir"))) return kExitFailed;

    HeadlessStartup started = RunHeadlessStartup(ctx, a.has("--offline"), static_cast<std::uint16_t>(port));
    if (!started.program) return started.exitStatus;
    Program& program = *started.program;
    const ModuleStartupResult& result = started.result;
    printDisplays(program, result, a.has("--json"));
    program.link.connections().closeAll();
    return kExitOk;
}

}  // namespace tessaly::cli
