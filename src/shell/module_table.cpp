/*
 * Builds the module table from the address list and keeps each unit's mirror folder in step with
 * it. BuildModuleTableFromList makes one record per unit, creates the unit's folder from its key
 * and takes the unit's last layout image from there. ArrangeUnitFolders reads slot and unit from
 * each folder name with UnitFolderSlot and renames folders when entries move. CopyMirrorFolders
 * copies those folders' files between mirror roots. Filesystem failures are reported through error
 * codes rather than exceptions.
 */
#include "shell/module_table.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/paths.h"
#include "link/inventory.h"
#include "link/layout_record.h"
#include "shell/load_module_data.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

}  // namespace

int CopyMirrorFolders(const fs::path& from, const fs::path& to) {
    int copied = 0;
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        // Only directories whose names start with the unit folder prefix are copied; files at the
        // top level and other folders are skipped.
        if (!it->is_directory(e) || !StartsWith(it->path().filename().string(), kUnitFolderPrefix)) continue;
        const fs::path target = to / it->path().filename();
        fs::create_directories(target, e);
        // An error while walking this folder ends only this folder's walk; the outer loop goes on
        // with the next unit folder.
        for (fs::directory_iterator f(it->path(), e), fend; !e && f != fend; f.increment(e)) {
            std::error_code fe;
            if (!f->is_regular_file(fe)) continue;
            if (fs::copy_file(f->path(), target / f->path().filename(), fs::copy_options::overwrite_existing, fe))
                ++copied;
        }
    }
    return copied;
}

int BuildModuleTableFromList(Program& program) {
    // Both tables are emptied first, so a rebuild never keeps records or displays formed from an
    // earlier list.
    program.displays.clear();
    program.modules.clear();
    const MirrorLocation mirror = program.mirror();
    const bool offline = program.settings.offlineMode();
    for (int i = 0; i < program.addresses.count(); ++i) {
        const ModuleAddressEntry& entry = program.addresses[i];
        for (int k = 0; k < entry.keyCount(); ++k) {
            auto module = NewModuleRecord(entry.key(k));
            // The key's firmware width byte is overwritten before ModuleFilePath uses the key, so
            // an offline or disconnected unit's folder is named after the changed key.
            if (offline || !program.link.connections().connected(module->key.slot()))
                module->key.bytes[ConnectionKey::kFirmwareWidth] = kKeyFirmwareWide;
            const fs::path folder = ModuleFilePath(mirror, module->key);
            std::error_code ec;
            fs::create_directories(folder, ec);
            if (auto image = LoadLocalLayoutImage(folder / kLastLayoutFileName)) module->image.bytes = *image;
            // When the table refuses a record, the build stops and returns the count added so far;
            // later units are left out.
            if (!program.modules.add(std::move(module))) return program.modules.count();
        }
    }
    return program.modules.count();
}

namespace {

// The slot of a unit folder's name ("SM_" + slot + 1 as two digits + "_" + unit), and its unit;
// nothing for any other name.
std::optional<std::pair<int, int>> UnitFolderSlot(std::string_view name) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Lengths 7 to 9 leave one to three unit digits after the two slot digits; for example
    // "SM_03_12" gives slot 2 and unit 12.
    if (name.size() < 7 || name.size() > 9 || !StartsWith(name, kUnitFolderPrefix) || name[5] != '_') return std::nullopt;
    if (!digit(name[3]) || !digit(name[4])) return std::nullopt;
    int unit = 0;
    for (const char c : name.substr(6)) {
        if (!digit(c)) return std::nullopt;
        unit = unit * 10 + (c - '0');
    }
    const int number = (name[3] - '0') * 10 + (name[4] - '0');
    // A slot number of 00 or a unit above 255 is rejected. A slot number past the connection slots
    // still passes, and the caller gives it no destination.
    if (number < 1 || unit > 255) return std::nullopt;
    return std::pair{number - 1, unit};
}

}  // namespace

bool ArrangeUnitFolders(const fs::path& mirrorRoot, const std::vector<int>& origins, int slotsBefore) {
    // Slots below this count held an entry before or hold one now, so their folders without a
    // destination are deleted rather than left alone.
    const int slotsInUse = std::max(slotsBefore, static_cast<int>(origins.size()));
    // Where the folders of each slot go.
    std::vector<int> destination(kConnectionSlots, -1);
    for (std::size_t i = 0; i < origins.size(); ++i) {
        // Maps each old slot to its new one; -1 origins and out-of-range origins map nothing. For
        // example, origins {2, -1, 0} send slot 2 to 0 and slot 0 to 2, and slot 1 gets no
        // destination.
        if (origins[i] >= 0 && origins[i] < kConnectionSlots) destination[static_cast<std::size_t>(origins[i])] = static_cast<int>(i);
    }
    struct Folder {
        fs::path path;
        int slot;
        int unit;
    };
    std::vector<Folder> folders;
    std::error_code ec;
    for (fs::directory_iterator it(mirrorRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_directory(e)) continue;
        if (const auto found = UnitFolderSlot(it->path().filename().string()))
            folders.push_back({it->path(), found->first, found->second});
    }

    // Folders that change their slot pass through a staging folder (its name is no unit
    // folder's), so that a slot's old folders are out of the way before new ones arrive.
    const fs::path staging = mirrorRoot / "~arranging";
    bool ok = true;
    std::vector<std::string> staged;
    for (const Folder& f : folders) {
        std::error_code e;
        // A folder whose slot is past the connection slots has no destination, and the check at
        // the next step leaves it alone when it is also past slotsInUse.
        const int to = f.slot < kConnectionSlots ? destination[static_cast<std::size_t>(f.slot)] : -1;
        if (to == f.slot) continue;
        if (to < 0 && f.slot >= slotsInUse) continue;  // no entry's, before or after
        if (to < 0) {
            fs::remove_all(f.path, e);
            ok = ok && !e;
            continue;
        }
        fs::create_directories(staging, e);
        const std::string name = ModuleFolderName(ConnectionKey::forUnit(to, f.unit));
        fs::rename(f.path, staging / name, e);
        // A failed rename marks the result false and leaves that folder in place; the remaining
        // folders are still handled.
        if (e) {
            ok = false;
            continue;
        }
        staged.push_back(name);
    }
    for (const std::string& name : staged) {
        std::error_code e;
        // Staged folders take their final names only after the first loop has renamed or deleted
        // every old folder.
        fs::rename(staging / name, mirrorRoot / name, e);
        ok = ok && !e;
    }
    std::error_code e;
    if (fs::exists(staging, e)) fs::remove(staging, e);  // only when it is empty
    return ok;
}

}  // namespace tessaly
