// raw: one module command of the command set, a device memory block transfer, or a status block
// read, sent to a module at ADDR and judged.
//
// --json prints one document instead of the lines: a command {"reply", "result", "accepted",
// "value"?, "version"?} (or {"sent": true} for one that awaits no reply), a status block or
// device read {"data", "complete"}, a device write {"written"} or {"block", "result"}; bytes as
// one run of hex pairs.

#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "link/link.h"

namespace tessaly::cli {
namespace {

// One entry per command code: the reply mode the exchange uses and, when set, a device byte that
// replaces the one worked out from the unit or from --controller.
struct CommandRule {
    ReplyMode mode;
    std::optional<Byte> fixedDevice;  // else the unit or, with --controller, 0xF1
};

// The command set as the tool may send it; block commands have their own options.
const std::map<int, CommandRule>& commandRules() {
    // Built once on the first call. Codes 0x00 and 0x01 are not in it, since runRaw treats them as
    // block commands, and any code not listed is refused before a connection is made. 0x6B is
    // listed, but runRaw answers it through Read_Board_Version before the rule is consulted.
    static const std::map<int, CommandRule> rules{
        {0x02, {ReplyMode::Drain, kDeviceController}}, {0x0A, {ReplyMode::Drain, {}}},
        {0x0B, {ReplyMode::Drain, {}}},                {0x0C, {ReplyMode::Drain, {}}},
        {0x0D, {ReplyMode::Drain, {}}},                {0x0F, {ReplyMode::Drain, {}}},
        {0x10, {ReplyMode::Reply, {}}},                {0x11, {ReplyMode::Reply, {}}},
        {0x12, {ReplyMode::Drain, {}}},                {0x14, {ReplyMode::Reply, {}}},
        {0x15, {ReplyMode::Drain, {}}},                {0x16, {ReplyMode::Drain, {}}},
        {0x18, {ReplyMode::Drain, kDeviceController}}, {0x19, {ReplyMode::Drain, {}}},
        {0x1A, {ReplyMode::Drain, {}}},                {0x1B, {ReplyMode::Drain, {}}},
        {0x1C, {ReplyMode::Drain, {}}},                {0x1F, {ReplyMode::Reply, kDeviceController}},
        {0x21, {ReplyMode::Drain, {}}},                {0x22, {ReplyMode::SendOnly, kDeviceNoReply}},
        {0x23, {ReplyMode::SendOnly, kDeviceNoReply}}, {0x24, {ReplyMode::Drain, {}}},
        {0x27, {ReplyMode::Drain, {}}},                {0x6B, {ReplyMode::Reply, kDeviceBoardVersion}},
        {0xFC, {ReplyMode::Drain, {}}},                {0xFF, {ReplyMode::SendOnly, kDeviceNoReply}},
    };
    return rules;
}

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli raw --help)\n";
    return kExitUsage;
}

// The result number comes from the caller, while "accepted" and "value" come from judging the
// link's last reply, so the two can disagree. A value is shown only for an accepted reply.
void printReply(const Link& link, int result, bool json,
                std::optional<std::uint32_t> version = std::nullopt) {
    const auto& r = link.lastReply();
    const ReplyJudgement j = judgeReply(r);
    if (json) {
        JsonWriter doc;
        doc.beginObject()
            .field("reply", HexBytes(r.data(), r.size()))
            .field("result", result)
            .field("accepted", j.accepted);
        if (j.accepted) doc.field("value", j.value);
        if (version) doc.field("version", HexText(*version));
        std::cout << doc.endObject().text() << '\n';
        return;
    }
    std::cout << "reply: " << formatHex(r.data(), r.size()) << '\n' << "result: " << result << '\n';
    if (j.accepted) std::cout << "value: " << j.value << '\n';
    // std::dec is restored so that no later number written to std::cout comes out in hex.
    if (version) std::cout << "version: 0x" << std::hex << *version << std::dec << '\n';
}

// size can be smaller than data.size(). After a failed device read, only the bytes received so far
// are printed, with complete false.
void printData(const std::vector<Byte>& data, std::size_t size, bool complete, bool json) {
    if (json)
        std::cout << JsonWriter()
                         .beginObject()
                         .field("data", HexBytes(data.data(), size))
                         .field("complete", complete)
                         .endObject()
                         .text()
                  << '\n';
    else
        std::cout << formatHex(data.data(), size) << '\n';
}

// The exit status follows the judgement of the last reply, not the result code that was printed.
int accepted(const Link& link) { return judgeReply(link.lastReply()).accepted ? kExitOk : kExitFailed; }

}  // namespace

int runRaw(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(
        args, ArgSpec{{"--controller", "--json"},
                      {"--port", "--unit", "--log", "--command", "--data", "--input", "--read-device",
                       "--write-device", "--address", "--length", "--hex", "--machine-io"}});
    // Out-of-range values make a.ok() false and become a usage error below. The port falls back to
    // kModulePort and the unit to 0.
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    const auto unit = a.number("--unit", 0, 15).value_or(0);
    const auto code = a.number("--command", 0, 255);
    const auto input = a.number("--input", 0, 0x3F);
    const auto readDevice = a.number("--read-device", 0, 127);
    const auto writeDevice = a.number("--write-device", 0, 127);
    // The range runs up to 0xFFFFFFFF, so the value needs 64 bits here. It is narrowed to uint32
    // only when the transfer starts.
    const auto address = a.number("--address", 0, 0xFFFFFFFFLL);
    const auto length = a.number("--length", 0, 0x7FFFFFFF);
    const auto machineIo = a.number("--machine-io", 0, 0x7FFFFFFF);
    if (!a.ok()) return usage(a.error());
    if (a.positionals().size() != 1) return usage("raw needs exactly one module address");
    if (a.has("--unit") && a.has("--controller")) return usage("--unit and --controller exclude each other");
    // Exactly one action must be given. --input, --address, --length, --data and --hex only
    // qualify it.
    const int actions = int(code.has_value()) + int(readDevice.has_value()) + int(writeDevice.has_value()) +
                        int(machineIo.has_value());
    if (actions != 1) return usage("give one of --command, --read-device, --write-device, --machine-io");
    const std::string moduleAddress = a.positionals().front();
    const Target selector = a.has("--controller") ? kSelectController : kSelectUnit;
    const bool json = a.has("--json");

    std::vector<Byte> data;
    // A command takes its payload from --data; every other action reads --hex. Text that is not
    // hex pairs is a usage error.
    if (auto hex = a.value(code ? "--data" : "--hex")) {
        auto parsed = parseHex(*hex);
        if (!parsed) return usage("not hexadecimal bytes: " + *hex);
        data = *parsed;
    }
    if ((readDevice || writeDevice) && !address) return usage("--address is needed for a device transfer");
    if (readDevice && !length) return usage("--length is needed for --read-device");
    if (writeDevice && !a.has("--hex")) return usage("--hex is needed for --write-device");
    // 0x01 is always refused here. 0x00 passes only with --input N and then goes to device
    // kDeviceInputBoard + N; for example --command 0 --input 5 addresses kDeviceInputBoard + 5.
    if (code && (*code == 0x01 || (*code == 0x00 && !input)))
        return usage("block commands: use --read-device, --write-device or --machine-io (0x00 needs --input N)");
    // 0x00 is skipped in this check because it has no rule in the table.
    if (code && *code != 0x00 && !commandRules().count(static_cast<int>(*code)))
        return usage("not a command of the command set");

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    // HOST:PORT is split at the last colon, so the host part may itself contain colons. If the log
    // cannot start, the run still goes on after a warning.
    if (auto log = a.value("--log")) {
        const auto colon = log->rfind(':');
        const auto logPort = colon == std::string::npos ? std::nullopt : parseNumber(log->substr(colon + 1));
        if (!logPort || *logPort < 1 || *logPort > 65535) return usage("--log needs HOST:PORT");
        if (!link.debugLog().start(log->substr(0, colon), static_cast<std::uint16_t>(*logPort)))
            ctx.op.message("Connecto false !", "", MessageIcon::Warning);
    }
    // Only a return of 1 counts as connected. Anything else shows the program's message and exits
    // with kExitFailed before anything is sent.
    if (link.Connect_Module(0, moduleAddress) != 1) {
        ctx.op.message(moduleAddress + " - Not Connected", "", MessageIcon::Warning);
        return kExitFailed;
    }
    // Connection 0 is used, with the chosen unit. --unit cannot be combined with --controller, so
    // with --controller the unit stays 0.
    const ConnectionKey key = ConnectionKey::forUnit(0, static_cast<int>(unit));

    if (code) {
        const Byte c = static_cast<Byte>(*code);
        // The board version read goes through its own link call, so the result is taken from
        // judging the reply it leaves behind.
        if (c == 0x6B) {
            const std::uint32_t version = link.Read_Board_Version(0);
            printReply(link, judgeReply(link.lastReply()).result, json, version);
            return accepted(link);
        }
        // By default the device byte comes from the key and the selector. A rule's fixed device
        // overrides it; for example 0x02 always goes to kDeviceController.
        Byte device = Link::deviceFor(key, selector);
        ReplyMode mode = ReplyMode::Drain;
        if (c == 0x00) {
            device = static_cast<Byte>(kDeviceInputBoard + *input);
        } else {
            const CommandRule& rule = commandRules().at(c);
            mode = rule.mode;
            if (rule.fixedDevice) device = *rule.fixedDevice;
        }
        if (c == 0x10 || c == 0x11) link.Flush_Input(key);
        // The raw tool shows the protocol's own number for the result.
        const int result = link.exchange(key, c, device, data, mode).code();
        // A send-only command has no reply to judge, so sending it counts as success.
        if (mode == ReplyMode::SendOnly) {
            if (json)
                std::cout << JsonWriter().beginObject().field("sent", true).endObject().text() << '\n';
            else
                std::cout << "sent, no reply awaited\n";
            return kExitOk;
        }
        printReply(link, result, json);
        return accepted(link);
    }

    if (machineIo) {
        // --machine-io gives the byte count. The zero-filled buffer of that size goes to the link,
        // and the call's success both marks the printed data complete and sets the exit status.
        std::vector<Byte> block(static_cast<std::size_t>(*machineIo));
        const bool ok = link.ReadWrite_MachineIO_A(selector, key, static_cast<int>(block.size()), block);
        printData(block, block.size(), ok, json);
        return ok ? kExitOk : kExitFailed;
    }

    const bool write = writeDevice.has_value();
    const Byte deviceId = static_cast<Byte>(write ? *writeDevice : *readDevice);
    // A write sends every byte given in --hex, while a read asks for --length bytes.
    const int total = write ? static_cast<int>(data.size()) : static_cast<int>(*length);
    const auto base = static_cast<std::uint32_t>(*address);
    if (write) {
        // Blocks until the module accepts the last, shorter one (possibly empty).
        for (int block = 0;; ++block) {
            // The same data and total are passed for each block number. A result of 1 asks for the
            // next block, 2 ends the write, and any other value stops the loop and reports that
            // block and its result.
            const int r = link.ReadWrite_Device(true, selector, key, block, deviceId, base, total, data);
            if (r == 1) continue;
            if (r == 2) {
                if (json)
                    std::cout << JsonWriter().beginObject().field("written", total).endObject().text()
                              << '\n';
                else
                    std::cout << "written: " << total << " bytes\n";
                return kExitOk;
            }
            if (json)
                std::cout
                    << JsonWriter().beginObject().field("block", block).field("result", r).endObject().text()
                    << '\n';
            else
                std::cout << "block " << block << " result: " << r << '\n';
            return kExitFailed;
        }
    }
    // The buffer is sized to the whole read up front and zeroed. got counts only the bytes the
    // module has returned.
    data.assign(static_cast<std::size_t>(total), 0);
    int got = 0;
    // Blocks are asked for until they cover total. With a block size of 256 and a total of 600,
    // blocks 0, 1 and 2 expect 256, 256 and 88 bytes. A total of 0 runs no block and prints empty,
    // complete data.
    for (int block = 0; block * frame::kBlockSize < total; ++block) {
        const int expected = std::min(frame::kBlockSize, total - block * frame::kBlockSize);
        const int r = link.ReadWrite_Device(false, selector, key, block, deviceId, base, total, data);
        // A short or failed block ends the read. The bytes received so far are printed as
        // incomplete, and the shortfall goes to stderr.
        if (r != expected) {
            printData(data, static_cast<std::size_t>(got), false, json);
            std::cerr << "block " << block << ": read " << r << " of " << expected << " bytes\n";
            return kExitFailed;
        }
        got += r;
    }
    printData(data, static_cast<std::size_t>(got), true, json);
    return kExitOk;
}

}  // namespace tessaly::cli
