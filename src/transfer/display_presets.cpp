/*
 * Keeps a display's preset files matched between each module's file listing and its folder of the
 * local mirror. These are layout records named like base.ptN for display N, or base.all. Beyond
 * that matching, the file drives the preset dialog's save, load and delete, and the restore of
 * local presets to the modules. DisplayPresetSession::Synchronise reads every module's listing,
 * fetches or deletes files as DecidePresetSync decides, and fills names_ and moduleFiles_. names_
 * holds the merged local preset names, at most kMaxPresetFiles; moduleFiles_ holds one listing per
 * module, by position. PrepareSave, DeleteOne and DeleteAll work from what Synchronise left there,
 * while SaveDisplayPreset and LoadDisplayPreset hand the transfer to ctx.records and name the
 * modules that failed.
 */
#include "transfer/display_presets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/bytes.h"
#include "common/text_format.h"
#include "link/layout_record.h"
#include "transfer/layout_records.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// The system file of a unit; never a preset, never deleted by one.
constexpr std::string_view kSystemFileName = "_G_L_O_B_A_L_.sys";

// Exact, case-sensitive membership.
bool Contains(std::span<const std::string> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string Utf8OrBytes(std::string_view oem) { return OemNameText(oem); }
std::string Join(const std::vector<std::string>& parts) { return JoinTexts(parts); }

// Nothing only when the file cannot be opened.
std::optional<std::vector<Byte>> ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<Byte>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ModuleFileEntry> ReadListing(Link& link, const ConnectionKey& key) { return ReadModuleListing(link, key); }

bool Listed(const std::vector<ModuleFileEntry>& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const ModuleFileEntry& e) { return e.name == name; });
}

void RemoveLocal(const MirrorLocation& mirror, const ConnectionKey& key, std::string_view name) {
    RemoveLocalPresetFile(mirror, key, name);
}

}  // namespace

// When OemToUtf8 gives nothing, the raw bytes are returned as text so a name can still be shown.
std::string OemNameText(std::string_view oem) {
    const auto text = OemToUtf8(oem);
    return text ? *text : std::string(oem);
}

// A negative List_Files result counts as zero bytes and gives an empty listing; otherwise only the
// n bytes returned are parsed.
std::vector<ModuleFileEntry> ReadModuleListing(Link& link, const ConnectionKey& key) {
    std::vector<Byte> listing(kFileListingSize);
    const int n = std::max(0, List_Files(link, key, listing));
    return ParseFileListing(ConstBytes(listing).first(static_cast<std::size_t>(n)));
}

void RemoveLocalPresetFile(const MirrorLocation& mirror, const ConnectionKey& key, std::string_view name) {
    // A name from a module's listing never leaves the unit's folder.
    if (name.empty() || name == "." || name == ".." || IsProtectedFileName(name) ||
        name.find('/') != std::string_view::npos)
        return;
    // The error_code overload keeps a missing file or a failed removal silent.
    std::error_code ec;
    fs::remove(ModuleFilePath(mirror, key, name), ec);
}

std::string JoinTexts(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += ", ";
        out += p;
    }
    return out;
}

// ---- Names ----------------------------------------------------------------------------------------

std::string_view FileExtension(std::string_view name) {
    // The extension keeps its dot and only the last one counts: "a.pt2" gives ".pt2", "x.b.all"
    // gives ".all", and a name without a dot gives an empty view.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view FileBaseName(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(0, dot);
}

// Only ASCII letters fold. Any byte of 0x80 or above must match exactly, so OEM letters differing
// only in case stay different names.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80 || std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// A name without an extension counts as a preset for every display, and .ptN only for display N.
// The last and latest layout files never count.
bool IsDisplayPresetName(std::string_view name, int displayNumber) {
    if (name.empty() || name == kLastLayoutFileName || name == kLatestLayoutFileName) return false;
    const std::string_view ext = FileExtension(name);
    return ext.empty() || ext == ".all" || ext == ".pt" + std::to_string(displayNumber);
}

// Wider than IsDisplayPresetName: any extension starting with ".pt" counts, whatever display it
// names, while a name without an extension does not.
bool IsPresetFile(std::string_view name) {
    if (name == kLastLayoutFileName) return false;
    const std::string_view ext = FileExtension(name);
    return ext == ".all" || ext.starts_with(".pt");
}

bool IsProtectedFileName(std::string_view name) {
    return name == kLastLayoutFileName || name == kLatestLayoutFileName || name == kBeforeFullFileName ||
           name == kSystemFileName || name == kOsdDataBaseFileName || name == kModuleInfoFileName;
}

// The typed extension is dropped: "Evening.all" on display 2 becomes "Evening.pt2".
std::string BuildPresetRecordName(std::string_view typedName, int displayNumber) {
    return FormatText("%s.pt%d", std::string(FileBaseName(typedName)).c_str(), displayNumber);
}

// ---- Synchronisation ------------------------------------------------------------------------------

PresetSyncDecision DecidePresetSync(std::string_view moduleName, std::span<const std::string> localNames,
                                    int displayNumber, int presetCount, bool listed) {
    PresetSyncDecision d;
    // A name that is no preset of this display keeps the decision's default action.
    if (!IsDisplayPresetName(moduleName, displayNumber)) return d;
    if (Contains(localNames, moduleName)) {
        d.action = PresetSyncAction::Keep;
        return d;
    }
    // A local name differing only in ASCII case is replaced by the module's spelling.
    for (const std::string& local : localNames) {
        if (EqualIgnoringCase(local, moduleName)) {
            d.action = PresetSyncAction::ReplaceLocal;
            d.localName = local;
            return d;
        }
    }
    // The file is fetched when another module already holds the name locally or the list still has
    // room. Otherwise it is deleted on the module, so the list never grows past kMaxPresetFiles.
    d.action = listed || presetCount < kMaxPresetFiles ? PresetSyncAction::Fetch : PresetSyncAction::DeleteOnModule;
    return d;
}

std::vector<std::string> LocalPresetNames(const MirrorLocation& mirror, const ConnectionKey& key,
                                          int displayNumber) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or stepping through the folder ends the loop, so a missing folder gives no
    // names.
    for (fs::directory_iterator it(ModuleFilePath(mirror, key), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        std::string name = it->path().filename().string();
        if (IsDisplayPresetName(name, displayNumber) && !IsProtectedFileName(name)) names.push_back(std::move(name));
    }
    // Sorting makes the cap keep the same alphabetically first names on every call.
    std::sort(names.begin(), names.end());
    if (names.size() > static_cast<std::size_t>(kMaxPresetFiles)) names.resize(kMaxPresetFiles);
    return names;
}

// ---- Slots ------------------------------------------------------------------------------------------

std::optional<std::uint8_t> ChoosePresetSlot(std::span<const ModuleFileEntry> entries, std::string_view recordName,
                                             bool replacement) {
    // Only slots 0 to kHighestPresetSlot are tracked; entries with a higher slot are ignored.
    std::array<bool, kHighestPresetSlot + 1> taken{};
    for (const ModuleFileEntry& e : entries) {
        // A replacement reuses the slot the module already stores the name in, so the overwrite
        // lands in place. Otherwise the lowest free slot wins: with slots 0, 1 and 3 taken, slot
        // 2.
        if (replacement && e.name == recordName && e.slot <= kHighestPresetSlot) return static_cast<std::uint8_t>(e.slot);
        if (e.slot <= kHighestPresetSlot) taken[e.slot] = true;
    }
    for (int s = 0; s <= kHighestPresetSlot; ++s)
        if (!taken[static_cast<std::size_t>(s)]) return static_cast<std::uint8_t>(s);
    return std::nullopt;
}

// Positions outside the display are skipped, and a module name is listed once however many
// positions share it.
std::string JoinModuleNames(const PresetContext& ctx, const DisplayLayout& display, std::span<const int> positions) {
    std::vector<std::string> names;
    for (int p : positions) {
        if (p < 0 || p >= display.moduleCount()) continue;
        std::string name = ctx.moduleName(*display.modules()[static_cast<std::size_t>(p)]);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
    }
    return Join(names);
}

// ---- The dialog's core ------------------------------------------------------------------------------

DisplayPresetSession::DisplayPresetSession(PresetContext& ctx, DisplayLayout& display, PresetMode mode)
    : ctx_(ctx), display_(display), mode_(mode) {}

void DisplayPresetSession::Synchronise() {
    const int d = displayNumber();
    const auto& modules = display_.modules();
    // Each synchronisation starts from scratch; moduleFiles_ gets one empty listing per module
    // position.
    names_.clear();
    moduleFiles_.assign(modules.size(), {});
    std::vector<std::vector<std::string>> local;
    // The first pass merges only local names, so names_ reflects the mirror before any module is
    // asked. Names beyond the cap stay in local but not in names_.
    for (const ModuleRecord* m : modules) {
        local.push_back(LocalPresetNames(ctx_.mirror, m->key, d));
        for (const std::string& name : local.back())
            if (!Contains(names_, name) && count() < kMaxPresetFiles) names_.push_back(name);
    }
    // Whether any module still holds a name locally. A name re-spelled on one module must stay
    // listed while another still has it.
    const auto heldLocally = [&](std::string_view name) {
        return std::any_of(local.begin(), local.end(), [&](const auto& l) { return Contains(l, name); });
    };

    FileTransfer transfer(ctx_.link);
    ctx_.op.progressSetSteps(static_cast<int>(modules.size()));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        ModuleRecord& module = *modules[i];
        const std::string moduleName = ctx_.moduleName(module);
        ctx_.op.progressText(FormatText(kPresetCheckFormat, static_cast<int>(i) + 1, moduleName.c_str()));
        moduleFiles_[i] = ReadListing(ctx_.link, module.key);

        const auto fetch = [&](const std::string& name) {
            for (int attempt = 1;; ++attempt) {
                ctx_.op.progressText(FormatText(kPresetRetrieveFormat, moduleName.c_str(), name.c_str()));
                int retries = 0;
                const int r = transfer.Read_Verified_File(name, name, module.key, retries, module.image.span(),
                                                          moduleName, ctx_.mirror, ctx_.op);
                std::error_code ec;
                // A read counts only when it neither failed nor hit a checksum error and the file
                // now exists locally. The name then joins this module's local list and names_.
                if (r != 0 && r != kVerifiedReadChecksumError &&
                    fs::is_regular_file(ModuleFilePath(ctx_.mirror, module.key, name), ec)) {
                    local[i].push_back(name);
                    if (!Contains(names_, name)) names_.push_back(name);
                    return;
                }
                if (r == kVerifiedReadChecksumError) ctx_.op.message(kPresetChecksumText, kPresetProgramCaption, MessageIcon::Error);
                // At most kMaxRetrieveAttempts tries, and each repeat only after the operator
                // answers yes.
                if (attempt >= kMaxRetrieveAttempts) return;
                if (!ctx_.op.question(kPresetRetryText, kPresetRetryCaption, QuestionButtons::YesNo)) return;
            }
        };

        for (const ModuleFileEntry& entry : moduleFiles_[i]) {
            // A name this program could not store (it would leave the unit's folder, or never
            // come back from the module the same) is no preset to mirror.
            if (!CheckRecordName(OemNameText(entry.name)).ok()) continue;
            const PresetSyncDecision decision =
                DecidePresetSync(entry.name, local[i], d, count(), Contains(names_, entry.name));
            switch (decision.action) {
                case PresetSyncAction::Ignore:
                case PresetSyncAction::Keep:
                    break;
                case PresetSyncAction::ReplaceLocal:
                    // The differently cased local file is removed before the fetch, so a failed
                    // fetch leaves this module with neither spelling locally.
                    RemoveLocal(ctx_.mirror, module.key, decision.localName);
                    std::erase(local[i], decision.localName);
                    if (!heldLocally(decision.localName)) std::erase(names_, decision.localName);
                    fetch(entry.name);
                    break;
                case PresetSyncAction::Fetch:
                    fetch(entry.name);
                    break;
                case PresetSyncAction::DeleteOnModule:
                    (void)Delete_File(ctx_.link, module.key, entry.name);
                    break;
            }
        }
        // Files deleted on the module above are no longer part of its listing.
        std::erase_if(moduleFiles_[i], [&](const ModuleFileEntry& e) {
            // An entry goes when it is a display preset that neither this module's local files nor
            // names_ hold, which also drops names whose fetch failed.
            return IsDisplayPresetName(e.name, d) && !Contains(local[i], e.name) && !Contains(names_, e.name);
        });
    }
    ctx_.op.progressText(kPresetDoneText);
    ctx_.op.progressShowStop(false);
}

std::string DisplayPresetSession::title() const {
    // For example, "LOAD" or "SAVE" together with the number of presets listed.
    return FormatText(kPresetTitleFormat, mode_ == PresetMode::Load ? "LOAD" : "SAVE", count());
}

std::string DisplayPresetSession::nameFieldFor(int index) const {
    if (index < 0 || index >= count()) return {};
    // The name field shows the base name without its extension, converted to UTF-8 when possible.
    return Utf8OrBytes(FileBaseName(names_[static_cast<std::size_t>(index)]));
}

int DisplayPresetSession::preselected() const {
    // -1 when the last loaded name is not among the listed presets.
    const auto it = std::find(names_.begin(), names_.end(), display_.lastLoadedName);
    return it == names_.end() ? -1 : static_cast<int>(it - names_.begin());
}

std::optional<PresetSavePlan> DisplayPresetSession::PrepareSave(std::string_view typedName) {
    // An empty name, or one of only spaces and tabs, counts as no name.
    if (typedName.find_first_not_of(" \t") == std::string_view::npos) {
        ctx_.op.message(kNoFileNameText, kPresetProgramCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    // The name is checked as it will be stored, with the .ptN suffix of this display.
    RecordNameCheck check = CheckRecordName(BuildPresetRecordName(typedName, displayNumber()));
    if (!check.ok()) {
        ctx_.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    bool replacement = false;
    for (const std::string& listed : names_) {
        // A listed preset equal up to ASCII case makes this a replacement; the question is asked
        // for the first match only.
        if (!EqualIgnoringCase(listed, check.name->oem())) continue;
        if (!ctx_.op.question(FormatText(kReplaceFormat, Utf8OrBytes(listed).c_str()), kSaveCaption,
                              QuestionButtons::YesNo))
            return std::nullopt;
        // The preset keeps the letter case it is stored under.
        RecordNameCheck listedCheck = CheckRecordName(Utf8OrBytes(listed));
        // The listed spelling is used only when it passes the check itself; otherwise the typed
        // one stays.
        if (listedCheck.ok()) check = std::move(listedCheck);
        replacement = true;
        break;
    }
    // A replacement is allowed even when the list is full.
    if (!replacement && count() >= kMaxPresetFiles) {
        ctx_.op.message(kPresetsFullText, kPresetProgramCaption, MessageIcon::Error);
        return std::nullopt;
    }
    std::vector<std::uint8_t> presetSlots;
    const auto& modules = display_.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // A module position without a listing is treated as holding no files, so it gets its
        // lowest slot, 0.
        const std::vector<ModuleFileEntry>& entries =
            i < moduleFiles_.size() ? moduleFiles_[i] : std::vector<ModuleFileEntry>{};
        const auto slot = ChoosePresetSlot(entries, check.name->oem(), replacement);
        // One module without a free slot stops the whole save before anything is written.
        if (!slot) {
            ctx_.op.message(FormatText(kNoFreeSlotFormat, ctx_.moduleName(*modules[i]).c_str()), kPresetProgramCaption,
                            MessageIcon::Error);
            return std::nullopt;
        }
        presetSlots.push_back(*slot);
    }
    // presetSlots holds one slot per module, in module order.
    return PresetSavePlan{std::move(*check.name), std::move(presetSlots), replacement};
}

bool DisplayPresetSession::deleteEverywhere(const std::string& name, std::vector<int>& failed) {
    const auto& modules = display_.modules();
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const ConnectionKey& key = modules[i]->key;
        RemoveLocal(ctx_.mirror, key, name);
        // RemoveLocal already ignores protected names; this keeps them from being deleted on the
        // module.
        if (IsProtectedFileName(name)) continue;
        // The delete goes to every module, whether its listing shows the name or not.
        const LinkResult r = Delete_File(ctx_.link, key, name);
        // A module that never held the name has nothing to delete; only one that listed it
        // and kept it has failed.
        if (i < moduleFiles_.size() && Listed(moduleFiles_[i], name)) {
            // An accepted delete also drops the entry from the listing, so a later
            // ChoosePresetSlot sees that slot free.
            if (r.accepted())
                std::erase_if(moduleFiles_[i], [&](const ModuleFileEntry& e) { return e.name == name; });
            else if (std::find(failed.begin(), failed.end(), static_cast<int>(i)) == failed.end())
                failed.push_back(static_cast<int>(i));
        }
    }
    // Always true; failures are reported only through failed.
    return true;
}

std::optional<int> DisplayPresetSession::DeleteOne(int index) {
    if (index < 0 || index >= count()) return std::nullopt;
    const std::string name = names_[static_cast<std::size_t>(index)];
    if (!ctx_.op.question(FormatText(kDeleteOneFormat, Utf8OrBytes(name).c_str()), kWarningCaption,
                          QuestionButtons::YesNo))
        return std::nullopt;
    std::vector<int> failed;
    deleteEverywhere(name, failed);
    // The name leaves the list even when some modules kept the file.
    names_.erase(names_.begin() + index);
    if (failed.empty())
        ctx_.op.message(kPresetDoneShortText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx_.op.message(FormatText(kPresetNotDeletedFormat, Utf8OrBytes(name).c_str(),
                                   JoinModuleNames(ctx_, display_, failed).c_str()),
                        kPresetProgramCaption, MessageIcon::Warning);
    if (names_.empty()) return -1;
    // The selection stays at the same index, which now shows the next name; removing the last name
    // moves it to 0. With 3 names, deleting index 2 leaves 2 names, so 0.
    return index < count() ? index : 0;
}

bool DisplayPresetSession::DeleteAll() {
    if (!ctx_.op.question(kDeleteAllPresetsText, kWarningCaption, QuestionButtons::YesNo)) return false;
    std::vector<int> failed;
    // failed gathers module positions over all names, each listed once. The message cannot say
    // which preset stayed, hence "a preset".
    for (const std::string& name : names_) deleteEverywhere(name, failed);
    names_.clear();
    if (failed.empty())
        ctx_.op.message(kPresetDoneShortText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx_.op.message(
            FormatText(kPresetNotDeletedFormat, "a preset", JoinModuleNames(ctx_, display_, failed).c_str()),
            kPresetProgramCaption, MessageIcon::Warning);
    return true;
}

// ---- Menu operations ----------------------------------------------------------------------------------

RecordTransferReport SaveDisplayPreset(PresetContext& ctx, DisplayLayout& display, const PresetSavePlan& plan) {
    RecordTransferReport report = ctx.records.save(display, plan.name, plan.presetSlots, false);
    // Modules that refused the record and those whose local copy failed are both reported as not
    // stored.
    std::vector<int> failed = report.refusedModules;
    failed.insert(failed.end(), report.localFailedModules.begin(), report.localFailedModules.end());
    if (failed.empty())
        ctx.op.message(kPresetDoneText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx.op.message(FormatText(kPresetNotStoredFormat, plan.name.text().c_str(),
                                  JoinModuleNames(ctx, display, failed).c_str()),
                       kPresetProgramCaption, MessageIcon::Warning);
    return report;
}

std::optional<RecordTransferReport> LoadDisplayPreset(PresetContext& ctx, DisplayLayout& display,
                                                      std::string_view listedName) {
    RecordNameCheck check = CheckRecordName(Utf8OrBytes(listedName));
    if (!check.ok()) {
        ctx.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    // Set before the load, so the dialog preselects this name next time even when some modules
    // fail.
    display.lastLoadedName = check.name->oem();
    RecordTransferReport report = ctx.records.load(display, *check.name);
    // Checksum failures, local failures and refusals all count as not loaded.
    std::vector<int> failed = report.checksumFailedModules;
    failed.insert(failed.end(), report.localFailedModules.begin(), report.localFailedModules.end());
    failed.insert(failed.end(), report.refusedModules.begin(), report.refusedModules.end());
    if (failed.empty())
        ctx.op.message(kPresetDoneText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx.op.message(FormatText(kPresetNotLoadedFormat, check.name->text().c_str(),
                                  JoinModuleNames(ctx, display, failed).c_str()),
                       kPresetProgramCaption, MessageIcon::Warning);
    return report;
}

namespace {

struct RestoreFile {
    std::string localName;
    std::string newName;  // OEM
    std::vector<Byte> bytes;
};

// The module's 1-based display number, found by pointer identity; 0 when no display holds it.
int DisplayNumberOf(const DisplayTable& displays, const ModuleRecord& module) {
    for (int d = 0; d < displays.count(); ++d)
        for (const ModuleRecord* m : displays.at(d).modules())
            if (m == &module) return d + 1;
    return 0;
}

}  // namespace

RestoreReport RestorePresetsToModules(PresetContext& ctx, ModuleTable& modules, DisplayTable& displays) {
    RestoreReport report;
    if (!ctx.op.question(kRestoreQuestionText, kPresetProgramCaption, QuestionButtons::YesNo)) {
        report.declined = true;
        return report;
    }
    const int total = modules.count();
    ctx.op.progressSetSteps(total);
    for (int p = 0; p < total; ++p) {
        ModuleRecord& module = modules.at(p);
        const std::string moduleName = ctx.moduleName(module);
        const int displayNumber = DisplayNumberOf(displays, module);

        // Every local file is read and checked before anything on the module is cleared.
        std::vector<std::string> localNames;
        std::error_code ec;
        for (fs::directory_iterator it(ModuleFilePath(ctx.mirror, module.key), ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code fileEc;
            if (!it->is_regular_file(fileEc)) continue;
            std::string name = it->path().filename().string();
            if (IsPresetFile(name) && !IsProtectedFileName(name)) localNames.push_back(std::move(name));
        }
        std::sort(localNames.begin(), localNames.end());
        // The cap applies after sorting, so the same alphabetically first files are restored each
        // time.
        if (localNames.size() > static_cast<std::size_t>(kMaxRestoredFiles)) localNames.resize(kMaxRestoredFiles);

        std::vector<RestoreFile> files;
        for (const std::string& name : localNames) {
            auto bytes = ReadWholeFile(ModuleFilePath(ctx.mirror, module.key, name));
            // An unreadable file shows size 0 in the progress text.
            const int size = bytes ? static_cast<int>(bytes->size()) : 0;
            ctx.op.progressText(FormatText(kRestoreFileFormat, p + 1, total, name.c_str(), size));
            std::string newName = name;
            // A preset of another display is renumbered for this module's display: "Night.pt3" on
            // a module of display 1 becomes "Night.pt1". An .all name, or a module in no display,
            // keeps its name.
            if (displayNumber > 0 && FileExtension(name).starts_with(".pt"))
                newName = FormatText("%s.pt%d", std::string(FileBaseName(name)).c_str(), displayNumber);
            const bool usableName = newName.size() <= kMaxRecordNameBytes;
            // A bad file is reported and skipped; the module's other files are still restored.
            if (!bytes || !usableName || VerifyLayoutRecord(*bytes) != RecordVerdict::Valid ||
                bytes->size() > kLargestModuleFile) {
                // The stored checksum is read only when at least 8 bytes exist; both checksums go
                // into the message so a mismatch is visible.
                const std::uint32_t stored = bytes && bytes->size() >= 8 ? le32(*bytes, layout_record::kChecksum) : 0;
                const std::uint32_t computed = bytes ? LayoutRecordChecksum(*bytes) : 0;
                const std::string text = FormatText(kRestoreBadFileFormat, name.c_str(), size, static_cast<int>(stored),
                                                    static_cast<int>(computed));
                ctx.op.progressText(text);
                report.badFiles.push_back(moduleName + ": " + name);
                continue;
            }
            files.push_back(RestoreFile{name, std::move(newName), std::move(*bytes)});
        }

        // Two local files that would be stored under one name: which one the operator means is
        // not known, so the module is left as it is.
        bool collided = false;
        for (std::size_t a = 0; a < files.size() && !collided; ++a)
            for (std::size_t b = a + 1; b < files.size(); ++b)
                if (EqualIgnoringCase(files[a].newName, files[b].newName)) {
                    ctx.op.message(FormatText(kRestoreCollisionFormat, moduleName.c_str(),
                                              files[a].localName.c_str(), files[b].localName.c_str(),
                                              files[a].newName.c_str()),
                                   kPresetProgramCaption, MessageIcon::Warning);
                    report.collidedModules.push_back(moduleName);
                    collided = true;
                    break;
                }
        if (collided) continue;

        ctx.op.progressText(FormatText(kRestoreClearFormat, p + 1, total));
        // Clearing happens only after every local file was checked and no names collided. It
        // deletes every preset the module lists, including ones not restored.
        for (const ModuleFileEntry& entry : ReadListing(ctx.link, module.key))
            if (IsPresetFile(entry.name) && !IsProtectedFileName(entry.name))
                (void)Delete_File(ctx.link, module.key, entry.name);

        ctx.op.progressText(FormatText(kRestoreWriteFormat, p + 1, total));
        bool moduleFailed = false;
        for (RestoreFile& f : files) {
            ctx.op.progressText(FormatText(kRestoreFileFormat, p + 1, total, f.localName.c_str(),
                                           static_cast<int>(f.bytes.size())));
            if (f.newName != f.localName) {
                // A renamed record gets its name field zeroed, the new name copied in and its
                // checksum recomputed. The local file is rewritten under the new name, and the old
                // file goes only when that write succeeded.
                std::fill_n(f.bytes.begin() + layout_record::kName, layout_record::kNameSize, Byte{0});
                std::copy(f.newName.begin(), f.newName.end(), f.bytes.begin() + layout_record::kName);
                setLe32(f.bytes, layout_record::kChecksum, LayoutRecordChecksum(f.bytes));
                if (WriteFileAtomically(ModuleFilePath(ctx.mirror, module.key, f.newName), f.bytes.data(),
                                        f.bytes.size()))
                    RemoveLocal(ctx.mirror, module.key, f.localName);
            }
            // The record is sent to the module even when the local rename could not be written.
            if (Write_File_Image(ctx.link, kSelectUnit, module.key, f.bytes).accepted())
                ++report.filesWritten;
            else
                moduleFailed = true;
        }
        // A module is named once however many of its files were refused.
        if (moduleFailed) report.refusedModules.push_back(moduleName);
        ctx.op.progressText(kPresetDoneText);
    }
    ctx.op.progressShowStop(false);
    // Refused modules and modules left as they were after a collision are reported together.
    std::vector<std::string> failed = report.refusedModules;
    failed.insert(failed.end(), report.collidedModules.begin(), report.collidedModules.end());
    if (failed.empty())
        ctx.op.message(kPresetDoneText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx.op.message(FormatText(kRestoreFailedFormat, Join(failed).c_str()), kPresetProgramCaption, MessageIcon::Warning);
    return report;
}

}  // namespace tessaly
