// inventory: what each module consists of, as the module search dialog's tree shows it.
//
//   inventory ADDR... [--port P] [--json]
//
// Connects address i through connection slot i and takes its inventory: the tree's root "PC",
// then per module its line, its units' lines (indented two spaces per tree level) and
// "Total QSB: n". In a working folder the information block is saved as "z_ModuleINFO_IO.dat" in
// its online mirror, as the search does, and a module that cannot be reached is shown as
// " ADDR - Not Connected", followed by what its saved block tells; anywhere else nothing is saved
// or read from disk and the folder stays as it was. --json prints the same as one JSON document
// with the keys, versions and tree lines of every module.
//
// Exit status: 0 when every module answered, 1 when one did not (or its controller was not
// ready), 2 usage.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "cli/tree_output.h"
#include "cli/working_folder.h"
#include "common/record_sizes.h"
#include "link/inventory.h"
#include "link/link.h"

namespace tessaly::cli {
namespace {

struct ModuleResult {
    ModuleInventory record;
    InventoryReport report;
    bool reached = false;
};

std::string outcomeName(const ModuleResult& m) {
    if (!m.reached) return m.report.outcome == InventoryOutcome::Saved ? "saved" : "not-connected";
    return m.report.outcome == InventoryOutcome::Read ? "read" : "not-ready";
}

std::string keyHex(const ConnectionKey& key) {
    std::string s;
    char buf[4];
    for (const Byte b : key.bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

std::vector<TreeLine> linesOf(const ModuleResult& m) {
    std::vector<TreeLine> lines;
    if (!m.reached) lines.push_back({1, NotConnectedLine(m.record.address)});
    for (const TreeLine& l : InventoryTreeLines(m.report)) lines.push_back(l);
    return lines;
}

void printText(const std::vector<ModuleResult>& modules) {
    std::cout << kTreeRoot << '\n';
    for (const ModuleResult& m : modules) {
        printTreeLines(std::cout, linesOf(m));
    }
}

void printJson(const std::vector<ModuleResult>& modules) {
    JsonWriter json;
    json.beginObject().key("modules").beginArray();
    for (const ModuleResult& m : modules) {
        const InventoryReport& r = m.report;
        json.beginObject()
            .field("address", m.record.address)
            .field("outcome", outcomeName(m))
            .field("name", r.moduleName)
            .field("modelText", m.record.modelText())
            .field("controllerFirmware", HexText(r.controllerFirmware))
            .field("capabilityWord", m.record.capabilityWord)
            .field("broadcast", m.record.broadcast)
            .field("unitCount", r.unitCount);
        json.key("positions").beginArray();
        for (const Byte p : r.positions) json.value(int{p});
        json.endArray().key("keys").beginArray();
        for (int k = 0; k < m.record.unitCount && k < kMaxUnitsPerConnection; ++k) {
            const ConnectionKey& key = m.record.keys[static_cast<std::size_t>(k)];
            json.beginObject()
                .field("unit", key.unit())
                .field("name", Module_Name(m.record, key, false))
                .field("key", keyHex(key))
                .endObject();
        }
        json.endArray().key("units").beginArray();
        for (const UnitReport& unit : r.units) {
            json.beginObject().field("unit", unit.unit).field("firmware", HexText(unit.firmware));
            if (unit.versions) {
                json.field("fp", HexText(unit.versions->fp))
                    .field("A", HexText(unit.versions->a))
                    .field("B", HexText(unit.versions->b))
                    .field("d_fp", HexText(unit.versions->dfp));
            }
            json.endObject();
        }
        json.endArray();
        if (r.board88Version) json.field("board88Version", HexText(*r.board88Version));
        json.key("lines").beginArray();
        for (const TreeLine& line : linesOf(m))
            json.beginObject().field("depth", line.depth).field("text", line.text).endObject();
        json.endArray().endObject();
    }
    json.endArray().endObject();
    std::cout << json.text() << '\n';
}

}  // namespace

int runInventory(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json"}, {"--port"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    if (!a.ok()) {
        std::cerr << a.error() << "\n(see tessaly-cli inventory --help)\n";
        return kExitUsage;
    }
    const std::vector<std::string>& addresses = a.positionals();
    if (addresses.empty() || addresses.size() > static_cast<std::size_t>(kConnectionSlots)) {
        std::cerr << "inventory needs 1 to " << kConnectionSlots << " module addresses\n";
        return kExitUsage;
    }

    // The information blocks are saved in the online mirror of the working folder, as the search
    // saves them; outside a working folder into a scratch folder that goes with the run.
    std::optional<ScratchFolder> scratch;
    std::filesystem::path mirrorRoot;
    if (ctx.workingFolder) {
        mirrorRoot = *ctx.workingFolder;
    } else {
        mirrorRoot = scratch.emplace().path();
        if (mirrorRoot.empty()) {
            std::cerr << "cannot make a scratch folder for the information blocks\n";
            return kExitFailed;
        }
    }

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    ModuleInformationArea information;
    const InventoryPlace place{MirrorLocation{mirrorRoot, std::string(kOnlineFolder)}, &information};

    std::vector<ModuleResult> modules(addresses.size());
    bool allRead = true;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const int slot = static_cast<int>(i);
        ModuleResult& m = modules[i];
        m.record.address = addresses[i];
        if (link.Connect_Module(slot, addresses[i]) == 1) {
            m.reached = true;
            m.report = ReadModuleInventory(link, slot, m.record, place);
        } else {
            m.report = ReadOfflineInventory(slot, m.record, place.mirror);
        }
        if (!m.reached || m.report.outcome != InventoryOutcome::Read) allRead = false;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) link.closeSlot(static_cast<int>(i));

    if (a.has("--json"))
        printJson(modules);
    else
        printText(modules);
    return allRead ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
