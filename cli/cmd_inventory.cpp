// inventory: what each module consists of, as the module search dialog's tree shows it.
//
//   inventory ADDR... [--port P] [--json]
//
// Connects address i through connection slot i and takes its inventory: the tree's root "PC",
// then per module its line, its units' lines (indented two spaces per tree level) and
// "Total QSB: n". The information block is saved as "z_ModuleINFO_IO.dat" in the online mirror
// of the working folder, as the search does; a module that cannot be reached is shown as
// " ADDR - Not Connected", followed by what its saved block tells. --json prints the same as one
// JSON document with the keys, versions and tree lines of every module.
//
// Exit status: 0 when every module answered, 1 when one did not (or its controller was not
// ready), 2 usage.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/tree_output.h"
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

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::string hexWord(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    return jsonString(buf);
}

std::string keyHex(const ConnectionKey& key) {
    std::string s;
    char buf[4];
    for (const Byte b : key.bytes) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return jsonString(s);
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
    std::ostringstream o;
    o << "{\"modules\": [";
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const ModuleResult& m = modules[i];
        const InventoryReport& r = m.report;
        o << (i ? ",\n  " : "\n  ") << "{\"address\": " << jsonString(m.record.address)
          << ", \"outcome\": " << jsonString(outcomeName(m)) << ", \"name\": " << jsonString(r.moduleName)
          << ", \"modelText\": " << jsonString(m.record.modelText())
          << ", \"controllerFirmware\": " << hexWord(r.controllerFirmware)
          << ", \"capabilityWord\": " << m.record.capabilityWord
          << ", \"broadcast\": " << (m.record.broadcast ? "true" : "false")
          << ", \"unitCount\": " << r.unitCount << ", \"positions\": [";
        for (std::size_t p = 0; p < r.positions.size(); ++p) o << (p ? ", " : "") << int{r.positions[p]};
        o << "], \"keys\": [";
        for (int k = 0; k < m.record.unitCount && k < kMaxUnitsPerConnection; ++k) {
            const ConnectionKey& key = m.record.keys[static_cast<std::size_t>(k)];
            o << (k ? ", " : "") << "{\"unit\": " << key.unit()
              << ", \"name\": " << jsonString(Module_Name(m.record, key, false))
              << ", \"key\": " << keyHex(key) << '}';
        }
        o << "], \"units\": [";
        for (std::size_t u = 0; u < r.units.size(); ++u) {
            const UnitReport& unit = r.units[u];
            o << (u ? ", " : "") << "{\"unit\": " << unit.unit
              << ", \"firmware\": " << hexWord(unit.firmware);
            if (unit.versions) {
                o << ", \"fp\": " << hexWord(unit.versions->fp) << ", \"A\": " << hexWord(unit.versions->a)
                  << ", \"B\": " << hexWord(unit.versions->b)
                  << ", \"d_fp\": " << hexWord(unit.versions->dfp);
            }
            o << '}';
        }
        o << "]";
        if (r.board88Version) o << ", \"board88Version\": " << hexWord(*r.board88Version);
        o << ", \"lines\": [";
        const auto lines = linesOf(m);
        for (std::size_t l = 0; l < lines.size(); ++l)
            o << (l ? ", " : "") << "{\"depth\": " << lines[l].depth
              << ", \"text\": " << jsonString(lines[l].text) << '}';
        o << "]}";
    }
    o << "\n]}\n";
    std::cout << o.str();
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

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    ModuleInformationArea information;
    const InventoryPlace place{MirrorLocation{std::filesystem::current_path(), std::string(kOnlineFolder)},
                               &information, InventoryTiming{}};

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
