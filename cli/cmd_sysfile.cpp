// sysfile: a unit's system file "_G_L_O_B_A_L_.sys" as the program sees it.
//
//   sysfile show ADDR [--port P] --unit N [--json]
//
// Reads the unit's file, lays it over a new record and normalises it as the start-up load does,
// then prints every named field as "name: value", one per line (--json: {"fields": [{"name",
// "value"}, ...]} in the same order).

#include "cli/cmd_sysfile.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/json_writer.h"
#include "link/link.h"
#include "settings/system_file_transfer.h"

namespace tessaly::cli {
namespace {

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli sysfile --help)\n";
    return kExitUsage;
}

}  // namespace

int runSysfile(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json"}, {"--port", "--unit"}});
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    const auto unit = a.number("--unit", 0, 15);
    if (!a.ok()) return usage(a.error());
    const auto& positionals = a.positionals();
    if (positionals.empty() || positionals.front() != "show") return usage("sysfile needs the action show");
    if (positionals.size() != 2) return usage("sysfile show needs exactly one module address");
    if (!unit) return usage("sysfile show needs --unit N");
    const std::string moduleAddress = positionals[1];

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    if (link.Connect_Module(0, moduleAddress) != 1) {
        ctx.op.message(moduleAddress + " - Not Connected", "", MessageIcon::Warning);
        return kExitFailed;
    }
    const ConnectionKey key = ConnectionKey::forUnit(0, static_cast<int>(*unit));

    std::vector<Byte> received(kSystemFileReadRoomLarge);
    FileReadStatus status;
    const int n = ReadSystemFile(link, key, received, kSelectUnit, &status);
    link.closeSlot(0);
    if (!SystemFileReadComplete(received, n, status)) {
        // Nothing, or only part of the file: showing it would show defaults as the unit's values.
        ctx.op.message(kReadSystemFileFailedText, "", MessageIcon::Warning);
        return kExitFailed;
    }

    SystemFile file;
    std::copy_n(received.begin(), std::min(static_cast<std::size_t>(n), system_file::kSize), file.bytes.begin());
    NormaliseSystemFile(file.span());
    const auto fields = DescribeSystemFile(file);
    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject().key("fields").beginArray();
        for (const auto& [name, value] : fields)
            json.beginObject().field("name", name).field("value", value).endObject();
        std::cout << json.endArray().endObject().text() << '\n';
    } else {
        for (const auto& [name, value] : fields) std::cout << name << ": " << value << '\n';
    }
    return kExitOk;
}

}  // namespace tessaly::cli
