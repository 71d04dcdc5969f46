// files: the file stores of one unit (or, with --controller, of the connection's controller).
//
//   files list ADDR [--raw]                    the store's listing: "slot<TAB>name" per used entry
//   files get ADDR NAME [--out FILE]           a file, into FILE or as hex on stdout
//   files get ADDR NAME --verified LOCAL [--mode FOLDER] [--attempts N]
//                                              a layout record, checked and stored in the local
//                                              mirror below the working folder as LOCAL
//   files put ADDR FILE                        stores the image in FILE (it names itself)
//   files rm ADDR NAME                         deletes a file
// Common options: --port P, --unit N | --controller, --json (what is printed as one JSON
// document: {"files": [{"slot", "name"}]}, {"listing"}, {"name", "bytes", "data" | "out"},
// {"name", "bytes", "stored"}, {"written"} or {"deleted"}; bytes as one run of hex pairs).
// --verified stores into the mirror and so needs a working folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_files.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "common/byte_reader.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/record_sizes.h"
#include "link/file_transfer.h"
#include "link/link.h"

namespace tessaly::cli {
namespace {

// Every argument error in runFiles ends here, so all of them print the reason with a pointer to
// the help text and share the usage exit status.
int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli files --help)\n";
    return kExitUsage;
}

// A nonzero status is reported as a refusal with its number; otherwise a reply that was not
// accepted counts as no answer. The return value depends only on acceptance, so callers can also
// return it after printing a successful result.
int describeReply(const LinkResult& reply) {
    if (reply.status() != 0) {
        std::cerr << "refused, status " << reply.status() << '\n';
    } else if (!reply.accepted()) {
        std::cerr << "no answer\n";
    }
    return reply.accepted() ? kExitOk : kExitFailed;
}

}  // namespace

// The first argument picks the action and the rest is parsed as options. All checks run before any
// local file is read or any connection is opened, then the actions branch in the order list, rm,
// put, get --verified and plain get.
int runFiles(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return usage("files needs an action: list, get, put or rm");
    const std::string action = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    ParsedArgs a =
        parseArgs(rest, ArgSpec{{"--controller", "--raw", "--json"},
                                {"--port", "--unit", "--out", "--verified", "--mode", "--attempts"}});
    // The numbers are read before the ok() check, so an out-of-range value shows up there as a
    // parse error. The defaults are unit 0 and one attempt.
    const auto port = a.number("--port", 1, 65535).value_or(kModulePort);
    const auto unitNumber = a.number("--unit", 0, 15).value_or(0);
    const auto attempts = a.number("--attempts", 1, 100).value_or(1);
    if (!a.ok()) return usage(a.error());
    if (a.has("--unit") && a.has("--controller")) return usage("--unit and --controller exclude each other");
    // The list action takes only the module address. The others take the address plus a second
    // positional: the module file name for get and rm, or the local file path for put.
    const std::size_t wanted = action == "list" ? 1 : 2;
    if (action != "list" && action != "get" && action != "put" && action != "rm")
        return usage("unknown files action: " + action);
    if (a.positionals().size() != wanted)
        return usage(action == "list" ? "files list needs a module address"
                                      : "files " + action + " needs a module address and a file name");
    // --verified is only valid with get, for a unit rather than the controller, and without --out,
    // because its output goes into the mirror.
    if (a.has("--verified") && (action != "get" || a.has("--controller") || a.has("--out")))
        return usage("--verified reads a unit's layout record with get, without --out");

    // This runs after the usage checks, so a malformed command is reported as a usage error before
    // the missing folder is.
    if (a.has("--verified") && !ctx.workingFolder) return NeedsWorkingFolder("files get --verified");

    const std::string moduleAddress = a.positionals()[0];
    const Target selector = a.has("--controller") ? kSelectController : kSelectUnit;
    const bool json = a.has("--json");

    std::vector<Byte> image;
    if (action == "put") {
        // Nothing larger than one store request carries is read at all.
        const std::string& path = a.positionals()[1];
        // The file is read before connecting, so an unreadable or oversized local file fails
        // without touching the network. Nothing above kLargestModuleFile is loaded into memory.
        LocalFileRead local = ReadFileBytes(path, kLargestModuleFile);
        if (local.status == LocalFileStatus::TooLarge) {
            std::error_code ec;
            // The size is looked up only for the message. If the lookup fails, "more" is printed
            // instead of a number.
            const std::uintmax_t size = std::filesystem::file_size(path, ec);
            std::cerr << path << ": " << (ec ? std::string("more") : std::to_string(size))
                      << " bytes, more than one store request carries (" << kLargestModuleFile << ")\n";
            return kExitFailed;
        }
        if (!local.ok()) {
            std::cerr << "cannot read " << path << '\n';
            return kExitFailed;
        }
        image = std::move(local.bytes);
    }

    Link link(LinkOptions{LinkTiming{}, static_cast<std::uint16_t>(port)});
    link.setOperator(&ctx.op);
    if (link.Connect_Module(0, moduleAddress) != 1) {
        ctx.op.message(moduleAddress + " - Not Connected", "", MessageIcon::Warning);
        return kExitFailed;
    }
    // The connection is always slot 0. With --controller the unit number stays 0 and the selector
    // alone chooses the controller's store.
    const ConnectionKey key = ConnectionKey::forUnit(0, static_cast<int>(unitNumber));

    if (action == "list") {
        std::vector<Byte> listing(kFileListingSize);
        LinkResult reply;
        // The listing buffer has a fixed size, and n is how many bytes the module filled. Both the
        // raw output and the parsing below use only those first n bytes.
        const int n = List_Files(link, key, listing, &reply, selector);
        if (!reply.accepted()) return describeReply(reply);
        if (a.has("--raw")) {
            const auto size = static_cast<std::size_t>(n);
            if (json)
                std::cout << JsonWriter()
                                 .beginObject()
                                 .field("listing", HexBytes(listing.data(), size))
                                 .endObject()
                                 .text()
                          << '\n';
            else
                std::cout << formatHex(listing.data(), size) << '\n';
            return kExitOk;
        }
        // With entries parsed from the filled part only, stale buffer bytes beyond n never produce
        // phantom entries.
        const auto entries = ParseFileListing(ConstBytes(listing).first(static_cast<std::size_t>(n)));
        if (json) {
            JsonWriter out;
            out.beginObject().key("files").beginArray();
            for (const ModuleFileEntry& e : entries)
                out.beginObject().field("slot", e.slot).field("name", e.name).endObject();
            std::cout << out.endArray().endObject().text() << '\n';
        } else {
            for (const ModuleFileEntry& e : entries) std::cout << e.slot << '\t' << e.name << '\n';
        }
        return kExitOk;
    }

    const std::string fileName = a.positionals()[1];
    if (action == "rm") {
        const LinkResult reply = Delete_File(link, key, fileName, selector);
        if (reply.accepted() && json)
            std::cout << JsonWriter().beginObject().field("deleted", fileName).endObject().text() << '\n';
        return describeReply(reply);
    }

    if (action == "put") {
        // On success the size is printed first, then describeReply returns kExitOk, since the
        // reply was accepted.
        const LinkResult reply = Write_File_Image(link, selector, key, image);
        if (!reply.accepted()) return describeReply(reply);
        if (json)
            std::cout << JsonWriter().beginObject().field("written", image.size()).endObject().text() << '\n';
        else
            std::cout << "written: " << image.size() << " bytes\n";
        return describeReply(reply);
    }

    // The local name given with --verified is where the record goes in the mirror. The mirror
    // folder defaults to the online folder unless --mode names another.
    if (auto local = a.value("--verified")) {
        FileTransfer transfer(link);
        const MirrorLocation mirror{*ctx.workingFolder,
                                    a.value("--mode").value_or(std::string(kOnlineFolder))};
        // No layout of the module is known here: an older, shorter record is widened with zeros.
        const std::vector<Byte> currentImage(kModuleLayoutImageSize, 0);
        int retries = 0;
        int result = 0;
        // A result of 0 or a checksum error is retried, and any other result is taken as a byte
        // count that ends the loop. For example, with --attempts 3, a checksum error followed by
        // 512 stops after the second read with 512. The retries counter is passed to every
        // attempt.
        for (long long i = 0; i < attempts; ++i) {
            result = transfer.Read_Verified_File(fileName, *local, key, retries, currentImage, moduleAddress, mirror,
                                                 ctx.op);
            if (result != 0 && result != kVerifiedReadChecksumError) break;
        }
        if (result == 0 || result == kVerifiedReadChecksumError) {
            std::cerr << fileName << ": no checked record\n";
            return kExitFailed;
        }
        // A read can succeed without a file being stored (the record with length word 0). Whether
        // the path exists decides between reporting the path and reporting null.
        const std::filesystem::path stored = ModuleFilePath(mirror, key, *local);
        const bool isStored = std::filesystem::exists(stored);
        if (json) {
            JsonWriter out;
            out.beginObject().field("name", fileName).field("bytes", result).key("stored");
            if (isStored)
                out.value(stored.string());
            else
                out.null();
            std::cout << out.endObject().text() << '\n';
        } else if (isStored) {
            std::cout << "stored: " << stored.string() << " (" << result << " bytes read)\n";
        } else {
            std::cout << "read: " << result << " bytes with length word 0, not checked, not stored\n";
        }
        return kExitOk;
    }

    std::vector<Byte> buffer(kFileBufferSize);
    FileReadStatus status;
    // At most kFileReadMaximum bytes are requested into the buffer. The status tells whether the
    // module's reply was accepted and whether the announced length was fully received.
    const int n = Read_File(link, selector, key, fileName, kFileReadMaximum, buffer, &status);
    if (!status.reply.accepted()) return describeReply(status.reply);
    // A partial read is a failure even though n bytes arrived, and nothing is written or printed
    // to stdout. The extra note appears when the file is longer than a reply can announce.
    if (!status.complete) {
        std::cerr << fileName << ": incomplete, read " << n << " bytes, announced " << status.announced
                  << (status.longerThanAnnounced ? " (the file is longer than a reply can announce)" : "") << '\n';
        return kExitFailed;
    }
    const auto out = a.value("--out");
    // The --out file is written before anything goes to stdout, so a write failure leaves stdout
    // empty.
    if (out && !WriteFileAtomically(*out, buffer.data(), static_cast<std::size_t>(n))) {
        std::cerr << "cannot write " << *out << '\n';
        return kExitFailed;
    }
    const auto size = static_cast<std::size_t>(n);
    if (json) {
        JsonWriter doc;
        doc.beginObject().field("name", fileName).field("bytes", n);
        if (out)
            doc.field("out", *out);
        else
            doc.field("data", HexBytes(buffer.data(), size));
        std::cout << doc.endObject().text() << '\n';
    } else if (out) {
        std::cout << "read: " << n << " bytes\n";
    } else {
        std::cout << formatHex(buffer.data(), size) << '\n';
    }
    return kExitOk;
}

}  // namespace tessaly::cli
