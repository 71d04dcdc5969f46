#include "shell/layout_retrieval.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/text_format.h"
#include "link/file_transfer.h"
#include "link/module_name.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

std::string Extension(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Deletes the files of a unit's mirror folder before its layouts are fetched anew. The theme
// database and the information block the search has just saved stay.
void ClearUnitFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(ec)) continue;
        if (name == kOsdDataBaseFileName || name == kModuleInfoFileName) continue;
        fs::remove(it->path(), ec);
    }
}

}  // namespace

bool IsPresetFileName(std::string_view name) {
    const std::string ext = Extension(name);
    return ext == ".all" || StartsWith(ext, ".pt");
}

RetrieveReport RetrieveLatestLayouts(Program& program, Operator& op, const RetrieveSettings& settings) {
    RetrieveReport report;
    Link& link = program.link;
    FileTransfer transfer(link);
    const MirrorLocation mirror = program.mirror();
    // A record written by an older, shorter format keeps zeros where it has nothing: the units'
    // current images are not read before the module table exists.
    const ModuleLayoutImage blank;
    op.progressSetSteps(program.addresses.totalUnits());

    for (int i = 0; i < program.addresses.count(); ++i) {
        const ModuleAddressEntry& entry = program.addresses[i];
        const ModuleInventory record = InventoryFromEntry(entry.bytes());
        for (int k = 0; k < entry.keyCount(); ++k) {
            if (!link.connections().connected(i)) break;
            const ConnectionKey key = entry.key(k);
            const fs::path folder = ModuleFilePath(mirror, key);
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (settings.clearUnitFolders) ClearUnitFolder(folder);

            std::vector<Byte> listing(kFileListingSize);
            const int listed = std::max(0, List_Files(link, key, listing));
            const std::string name = Module_Name(record, key, false);
            op.progressText(FormatText(kRetrieveLatestFormat, name.c_str()));

            // Every failed read counts, whatever its cause: a read that brings nothing (the file
            // is missing, the module went silent) raises no retry counter of the file transfer.
            int retries = 0;
            int failed = 0;
            for (;;) {
                const int r = transfer.Read_Verified_File(kLatestLayoutFileName, kLastLayoutFileName, key, retries,
                                                          blank.span(), name, mirror, op);
                if (r != 0 && r != kVerifiedReadChecksumError) break;
                if (++failed > settings.maxFailedAttempts) {
                    op.message(kControlFalseText, "", MessageIcon::Error);
                    report.outcome = RetrieveOutcome::ControlFalse;
                    report.failedUnits.push_back(name);
                    return report;
                }
            }
            ++report.unitsRetrieved;

            int once = 0;
            transfer.Read_Verified_File(kBeforeFullFileName, kBeforeFullFileName, key, once, blank.span(), name,
                                        mirror, op);
            if (!settings.presets) continue;
            for (const ModuleFileEntry& listed_entry :
                 ParseFileListing(ConstBytes(listing).first(static_cast<std::size_t>(listed)))) {
                const std::string& file = listed_entry.name;
                if (!IsPresetFileName(file)) continue;
                op.progressText(FormatText(kRetrievePresetFormat, name.c_str(), file.c_str()));
                int tries = 0;
                const int r =
                    transfer.Read_Verified_File(file, file, key, tries, blank.span(), name, mirror, op);
                if (r != 0 && r != kVerifiedReadChecksumError) ++report.presetFilesRead;
            }
        }
    }
    return report;
}

}  // namespace tessaly
