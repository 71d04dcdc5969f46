// record: a layout record file as the program reads it back.
//
//   record show FILE [--json]    the header fields as stored, and the verdict
//   record verify FILE [--json]  the verdict only; exit status 1 unless the record is valid
//
// The checksum is computed over the bytes the file holds, not over the length its header states;
// a file shorter than the blocks its header announces is "cut" (see VerifyLayoutRecord).

#include "cli/cmd_record.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/json_writer.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "transfer/layout_records.h"
#include "transfer/record_name.h"

namespace tessaly::cli {
namespace {

// Far above a record of any block lengths a header can state (92 + 65535 + 4 × 65535 bytes).
constexpr std::size_t kMaxRecordFile = 1u << 20;

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli record --help)\n";
    return kExitUsage;
}

std::string clockText(std::uint32_t secondOfDay) {
    return FormatText("%02u:%02u:%02u", secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

}  // namespace

int runRecord(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json"}, {}});
    if (!a.ok()) return usage(a.error());
    const auto& positionals = a.positionals();
    if (positionals.empty() || (positionals.front() != "show" && positionals.front() != "verify"))
        return usage("record needs the action show or verify");
    if (positionals.size() != 2) return usage("record " + positionals.front() + " needs exactly one file");
    const bool show = positionals.front() == "show";
    const std::string& file = positionals[1];

    const LocalFileRead read = ReadFileBytes(file, kMaxRecordFile);
    if (read.status == LocalFileStatus::TooLarge) {
        ctx.op.message(file + " is not a layout record: it is larger than 1 MiB.", "", MessageIcon::Warning);
        return kExitFailed;
    }
    if (!read.ok()) {
        ctx.op.message("Cannot read " + file + ".", "", MessageIcon::Warning);
        return kExitFailed;
    }

    const RecordSummary s = SummariseLayoutRecord(read.bytes);
    const bool valid = s.verdict == RecordVerdict::Valid;
    const std::string verdict = RecordVerdictText(s.verdict);
    // The name as the operator reads it; bytes the code page cannot give stay as they are (the
    // JSON writer shows them as replacement characters).
    const std::string name = OemToUtf8(s.oemName).value_or(s.oemName);

    if (a.has("--json")) {
        JsonWriter json;
        json.beginObject().field("file", file).field("verdict", verdict).field("valid", valid);
        if (show) {
            json.field("bytesRead", s.bytesRead)
                .field("name", name)
                .field("sizeField", s.sizeField)
                .field("mark", HexText(s.mark))
                .field("storedChecksum", HexText(s.storedChecksum))
                .field("computedChecksum", HexText(s.computedChecksum))
                .field("saveTime", s.saveTime)
                .field("saveTimeText", clockText(s.saveTime))
                .field("saveDate", s.saveDate)
                .field("headerBlockLength", s.headerBlockLength)
                .field("windowBlockLength", s.windowBlockLength);
        }
        std::cout << json.endObject().text() << '\n';
    } else if (show) {
        std::cout << "name: " << name << '\n'
                  << "bytes read: " << s.bytesRead << '\n'
                  << "size field: " << s.sizeField << '\n'
                  << FormatText("mark: %04x\n", static_cast<unsigned>(s.mark))
                  << FormatText("checksum: stored %08x, computed %08x\n", s.storedChecksum,
                                s.computedChecksum)
                  << "save time: " << clockText(s.saveTime) << " UTC (" << s.saveTime << ")\n"
                  << "save date: " << s.saveDate << '\n'
                  << "block lengths: " << s.headerBlockLength << ' ' << s.windowBlockLength << '\n'
                  << "verdict: " << verdict << '\n';
    } else {
        std::cout << file << ": " << verdict << '\n';
    }
    return valid ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
