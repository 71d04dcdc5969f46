/*
 * Lists, per display, the preset names its modules hold, and offers as global presets the ".all"
 * names found on every display. It also saves, loads and deletes those presets across all
 * displays, and runs the two File > Preset commands. GlobalPresetSession::Open must run first. It
 * fills files_ with each display's names and each module's listing in chain order, and the later
 * methods index files_ by display and module position. Every delete goes through
 * DeleteOnModuleAndLocally, which removes the mirror copy before it asks the module. Failures are
 * gathered as unique "Display N: module" labels and reported once through ctx.op at the end.
 */
#include "transfer/global_presets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/text_format.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

// Linear search with an exact, case-sensitive match.
bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// True when a module listing has an entry of exactly this name. It is used to tell a refused
// delete of a file the module never had from one it kept.
bool Listed(const std::vector<ModuleFileEntry>& entries, std::string_view name) {
    return std::any_of(entries.begin(), entries.end(), [&](const ModuleFileEntry& e) { return e.name == name; });
}

// "<base>.all" from a typed name with any extension removed.
RecordNameCheck GlobalRecordName(std::string_view typedName) {
    // For example, "Stage.pt1" gives "Stage.all". The refusal text of the returned check is what
    // PrepareSave and SaveAllDisplayLayoutsAs show when the name is not accepted.
    return CheckRecordName(FormatText("%s.all", std::string(FileBaseName(typedName)).c_str()));
}

// True for empty text and for text of only spaces and tabs; any other character, a line break
// included, counts as content.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// display.number counts from 0 here, so 1 is added. position must be a valid index into
// display.modules(). For example, number 0 with a module named "M" gives "Display 1: M".
std::string ModuleLabel(const PresetContext& ctx, const DisplayLayout& display, int position) {
    return FormatText("Display %d: %s", display.number + 1,
                      ctx.moduleName(*display.modules()[static_cast<std::size_t>(position)]).c_str());
}

// Keeps first-seen order, so a module that fails for several files is named once in the report.
void AddUnique(std::vector<std::string>& list, std::string text) {
    if (!Contains(list, text)) list.push_back(std::move(text));
}

// Deletes one file on a module and in its folder; false when the module listed the file and
// kept it.
bool DeleteOnModuleAndLocally(PresetContext& ctx, const ConnectionKey& key, const std::string& name,
                              const std::vector<ModuleFileEntry>* listing) {
    // The local copy goes whatever the module answers. A protected name is removed locally only,
    // is never sent to the module, and counts as success.
    RemoveLocalPresetFile(ctx.mirror, key, name);
    if (IsProtectedFileName(name)) return true;
    const LinkResult r = Delete_File(ctx.link, key, name);
    // A refused delete still counts as done when the given listing did not list the name, since
    // the module had nothing to delete. With no listing, every refusal is a failure.
    return r.accepted() || (listing != nullptr && !Listed(*listing, name));
}

}  // namespace

// For example, display 2 with 3 names gives "Display: 2 - ( 3 / 30 files )".
std::string GlobalDisplayFiles::label() const {
    return FormatText(kGlobalBranchFormat, number, static_cast<int>(names.size()));
}

// The first display's names drive the result, so its order is kept. Matching is exact,
// case-sensitive, and limited to the ".all" extension. No displays gives an empty list; one
// display gives all its ".all" names. Example: display 1 {A.all, B.all, C.pt1} and display 2
// {B.all} give {B.all}.
std::vector<std::string> CompleteGlobalPresets(const std::vector<GlobalDisplayFiles>& displays) {
    std::vector<std::string> complete;
    if (displays.empty()) return complete;
    for (const std::string& name : displays.front().names) {
        if (FileExtension(name) != ".all") continue;
        if (std::all_of(displays.begin() + 1, displays.end(),
                        [&](const GlobalDisplayFiles& d) { return Contains(d.names, name); }))
            complete.push_back(name);
    }
    return complete;
}

// Keeps references only, so the context and the table must outlive the session; nothing is read
// until Open.
GlobalPresetSession::GlobalPresetSession(PresetContext& ctx, DisplayTable& displays, PresetMode mode)
    : ctx_(ctx), table_(displays), mode_(mode) {}

// Rebuilds files_ and complete_ from scratch. Each module's listing is read over the link once,
// and later methods reuse it instead of asking again.
void GlobalPresetSession::Open() {
    files_.clear();
    int steps = 0;
    // The total module count of all displays is set as the step count before any reading.
    for (int d = 0; d < table_.count(); ++d) steps += table_.at(d).moduleCount();
    ctx_.op.progressSetSteps(steps);
    for (int d = 0; d < table_.count(); ++d) {
        DisplayLayout& display = table_.at(d);
        GlobalDisplayFiles files;
        files.number = d + 1;
        for (int i = 0; i < display.moduleCount(); ++i) {
            const ModuleRecord& module = *display.modules()[static_cast<std::size_t>(i)];
            ctx_.op.progressText(FormatText(kPresetCheckFormat, i + 1, ctx_.moduleName(module).c_str()));
            // The listing is kept even when it holds no presets, so moduleFiles[i] stays aligned
            // with display.modules()[i]. Save, Load and the deletes rely on that alignment.
            files.moduleFiles.push_back(ReadModuleListing(ctx_.link, module.key));
            for (const ModuleFileEntry& e : files.moduleFiles.back())
                if (IsPresetFile(e.name) && !Contains(files.names, e.name) && !files.full())
                    files.names.push_back(e.name);
        }
        files_.push_back(std::move(files));
    }
    // Computed only after every display has been read, since a name must be on all of them.
    complete_ = CompleteGlobalPresets(files_);
    ctx_.op.progressShowStop(false);
}

bool GlobalPresetSession::anyDisplayFull() const {
    return std::any_of(files_.begin(), files_.end(), [](const GlobalDisplayFiles& f) { return f.full(); });
}

// Load needs at least one complete preset. Save disables OK as soon as any display has reached the
// preset limit.
bool GlobalPresetSession::okEnabled() const {
    return mode_ == PresetMode::Load ? !complete_.empty() : !anyDisplayFull();
}

// Out of range gives an empty string. Otherwise the name shows without its extension, converted
// from OEM bytes, e.g. "Stage.all" gives "Stage".
std::string GlobalPresetSession::nameFieldFor(int index) const {
    if (index < 0 || index >= static_cast<int>(complete_.size())) return {};
    return OemNameText(FileBaseName(complete_[static_cast<std::size_t>(index)]));
}

// Index 0 is "None", 1 is "All Display" and 2 + k is display k + 1, the mapping DeleteAll reads.
std::vector<std::string> GlobalPresetSession::scopes() const {
    std::vector<std::string> s{kScopeNone, kScopeAllDisplays};
    for (int d = 0; d < table_.count(); ++d) s.push_back(FormatText(kScopeDisplayFormat, d + 1));
    return s;
}

// Checks in order: blank name, name validity, the replace question, then the full displays. Each
// refusal tells the operator and returns nothing, so the caller saves only on a returned name.
std::optional<RecordName> GlobalPresetSession::PrepareSave(std::string_view typedName) {
    if (Blank(typedName)) {
        ctx_.op.message(kNoFileNameText, kPresetProgramCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    RecordNameCheck check = GlobalRecordName(typedName);
    if (!check.ok()) {
        ctx_.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    for (const std::string& listed : complete_) {
        // The comparison ignores letter case, so typing "stage" while "Stage.all" is listed still
        // asks before replacing it.
        if (!EqualIgnoringCase(listed, check.name->oem())) continue;
        if (!ctx_.op.question(FormatText(kReplaceFormat, OemNameText(listed).c_str()), kSaveCaption,
                              QuestionButtons::YesNo))
            return std::nullopt;
        // One question is enough even if several listed names match ignoring case.
        break;
    }
    // A full display takes no new file; one that already holds the name only has it replaced.
    for (const GlobalDisplayFiles& f : files_) {
        if (!f.full()) continue;
        const bool holds = std::any_of(f.names.begin(), f.names.end(),
                                       [&](const std::string& n) { return EqualIgnoringCase(n, check.name->oem()); });
        if (!holds) {
            ctx_.op.message(kPresetsFullText, kPresetProgramCaption, MessageIcon::Error);
            return std::nullopt;
        }
    }
    // check is local, so its name can be moved out.
    return std::move(*check.name);
}

// Both sizes bound the loop, so a display added to the table after Open is not touched. Failures
// from the case deletes and from the save land in the same list.
bool GlobalPresetSession::Save(const RecordName& name) {
    std::vector<std::string> failed;
    for (std::size_t d = 0; d < files_.size() && static_cast<int>(d) < table_.count(); ++d) {
        DisplayLayout& display = table_.at(static_cast<int>(d));
        GlobalDisplayFiles& files = files_[d];
        ctx_.op.progressText(FormatText(kGlobalSaveFormat, files.number));
        // The modules store names as given: a preset of the same name in another letter case
        // would stay beside the new one.
        for (const std::string& listed : std::vector<std::string>(files.names)) {
            // The loop walks a copy because std::erase below removes entries from files.names.
            // Only names that match ignoring case but differ exactly are deleted, e.g. "STAGE.all"
            // when saving "Stage.all". The exact name is overwritten by the save.
            if (listed == name.oem() || !EqualIgnoringCase(listed, name.oem())) continue;
            for (int i = 0; i < display.moduleCount(); ++i) {
                ctx_.op.progressText(FormatText(kGlobalCaseDeleteFormat, files.number, listed.c_str()));
                // Module position i indexes the listing read at Open, in the same chain order.
                const auto& listing = files.moduleFiles[static_cast<std::size_t>(i)];
                if (!DeleteOnModuleAndLocally(ctx_, display.modules()[static_cast<std::size_t>(i)]->key, listed,
                                              &listing))
                    AddUnique(failed, ModuleLabel(ctx_, display, i));
            }
            // The name leaves the display's list even when some module kept it.
            std::erase(files.names, listed);
        }
        const RecordTransferReport report = ctx_.records.save(display, name, {}, true);
        // refusedModules and localFailedModules hold module positions in the display, turned into
        // labels here.
        for (int p : report.refusedModules) AddUnique(failed, ModuleLabel(ctx_, display, p));
        for (int p : report.localFailedModules) AddUnique(failed, ModuleLabel(ctx_, display, p));
        // A display at the limit gets no new entry, so names never grows past kMaxPresetFiles.
        if (!Contains(files.names, name.oem()) && !files.full()) files.names.push_back(name.oem());
    }
    // Recomputed because names were both erased and added above.
    complete_ = CompleteGlobalPresets(files_);
    ctx_.op.progressShowStop(false);
    if (failed.empty())
        ctx_.op.message(kPresetDoneText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx_.op.message(FormatText(kGlobalNotStoredFormat, name.text().c_str(), JoinTexts(failed).c_str()),
                        kPresetProgramCaption, MessageIcon::Warning);
    // True only when every module of every display stored the record; the message shows the name's
    // text form.
    return failed.empty();
}

// Out of range returns false with no message. The OEM name is checked again, and a refusal stops
// Load before any transfer.
bool GlobalPresetSession::Load(int index) {
    if (index < 0 || index >= static_cast<int>(complete_.size())) return false;
    const RecordNameCheck check = CheckRecordName(OemNameText(complete_[static_cast<std::size_t>(index)]));
    if (!check.ok()) {
        ctx_.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        return false;
    }
    const std::string& oem = check.name->oem();
    std::vector<std::string> failed;
    // One transfer object serves every fetch of this load.
    FileTransfer transfer(ctx_.link);
    for (int d = 0; d < table_.count(); ++d) {
        DisplayLayout& display = table_.at(d);
        ctx_.op.progressText(FormatText(kGlobalLoadFormat, d + 1));
        // Loading reads the local mirror: a module that lists the preset but whose folder lacks
        // it (the folder was cleared at start-up) has it fetched first.
        for (int i = 0; i < display.moduleCount() && static_cast<std::size_t>(d) < files_.size(); ++i) {
            ModuleRecord& m = *display.modules()[static_cast<std::size_t>(i)];
            std::error_code ec;
            // The error_code overload does not throw. A failed check counts as absent and falls
            // through to the fetch when the module lists the file.
            if (fs::is_regular_file(ModuleFilePath(ctx_.mirror, m.key, oem), ec)) continue;
            // Only files the module listed at Open are fetched; the rest is left to
            // ctx_.records.load to report.
            if (!Listed(files_[static_cast<std::size_t>(d)].moduleFiles[static_cast<std::size_t>(i)], oem)) continue;
            // The fetch result is not kept; Load judges success only by the report of
            // ctx_.records.load below.
            int retries = 0;
            (void)transfer.Read_Verified_File(oem, oem, m.key, retries, m.image.span(), ctx_.moduleName(m), ctx_.mirror,
                                              ctx_.op);
        }
        const RecordTransferReport r = ctx_.records.load(display, *check.name);
        // Nothing to load names the whole display, counted from 1, rather than single modules.
        if (r.nothingToLoad) AddUnique(failed, FormatText("Display %d", d + 1));
        for (int p : r.checksumFailedModules) AddUnique(failed, ModuleLabel(ctx_, display, p));
        for (int p : r.localFailedModules) AddUnique(failed, ModuleLabel(ctx_, display, p));
    }
    ctx_.op.progressShowStop(false);
    if (!failed.empty())
        ctx_.op.message(FormatText(kPresetNotLoadedFormat, check.name->text().c_str(), JoinTexts(failed).c_str()),
                        kPresetProgramCaption, MessageIcon::Warning);
    return failed.empty();
}

// Returns nothing for an out-of-range index or a declined question, without any deletion.
std::optional<int> GlobalPresetSession::DeleteOne(int index) {
    if (index < 0 || index >= static_cast<int>(complete_.size())) return std::nullopt;
    // A copy, not a reference, because the entry is erased from complete_ further down.
    const std::string name = complete_[static_cast<std::size_t>(index)];
    if (!ctx_.op.question(FormatText(kDeleteOneFormat, OemNameText(name).c_str()), kGlobalWarningCaption,
                          QuestionButtons::YesNo))
        return std::nullopt;
    std::vector<std::string> failed;
    for (std::size_t d = 0; d < files_.size() && static_cast<int>(d) < table_.count(); ++d) {
        DisplayLayout& display = table_.at(static_cast<int>(d));
        GlobalDisplayFiles& files = files_[d];
        ctx_.op.progressText(FormatText(kGlobalDeleteFileFormat, files.number));
        for (int i = 0; i < display.moduleCount(); ++i) {
            ctx_.op.progressText(FormatText(kGlobalDeleteProcessFormat, files.number, i + 1, display.moduleCount()));
            const auto& listing = files.moduleFiles[static_cast<std::size_t>(i)];
            // Every module is asked, even those whose listing lacked the name. For those, the
            // listing turns a refusal into success.
            if (!DeleteOnModuleAndLocally(ctx_, display.modules()[static_cast<std::size_t>(i)]->key, name, &listing))
                AddUnique(failed, ModuleLabel(ctx_, display, i));
        }
        std::erase(files.names, name);
    }
    // The entry is removed directly, not recomputed; the name left every display's list above.
    complete_.erase(complete_.begin() + index);
    ctx_.op.progressShowStop(false);
    if (failed.empty())
        ctx_.op.message(kPresetDoneShortText, kPresetProgramCaption, MessageIcon::Information);
    else
        ctx_.op.message(FormatText(kGlobalNotDeletedFormat, OemNameText(name).c_str(), JoinTexts(failed).c_str()),
                        kPresetProgramCaption, MessageIcon::Warning);
    // The next selection is the same index, which now shows the following entry. Deleting the last
    // entry wraps to 0. For example, with 3 entries, deleting index 2 leaves 2, and 2 is not < 2,
    // so the result is 0.
    if (complete_.empty()) return -1;
    return index < static_cast<int>(complete_.size()) ? index : 0;
}

bool GlobalPresetSession::DeleteAll(int scopeIndex) {
    // Declining returns false with nothing deleted.
    if (!ctx_.op.question(kGlobalDeleteAllText, kGlobalWarningCaption, QuestionButtons::YesNo)) return false;
    std::vector<std::string> failed;
    for (std::size_t d = 0; d < files_.size() && static_cast<int>(d) < table_.count(); ++d) {
        // Scope 0 ("None") and 1 ("All Display") take every display; 2 + k display k + 1.
        if (scopeIndex >= 2 && static_cast<int>(d) != scopeIndex - 2) continue;
        DisplayLayout& display = table_.at(static_cast<int>(d));
        GlobalDisplayFiles& files = files_[d];
        ctx_.op.progressText(FormatText(kGlobalDeleteFileFormat, files.number));
        for (int i = 0; i < display.moduleCount(); ++i) {
            const ConnectionKey& key = display.modules()[static_cast<std::size_t>(i)]->key;
            const auto& listing = files.moduleFiles[static_cast<std::size_t>(i)];
            // Each name in the display's list is deleted on each module. Names a module does not
            // hold pass through its listing.
            for (const std::string& name : files.names) {
                ctx_.op.progressText(
                    FormatText(kGlobalDeleteNameProcessFormat, files.number, name.c_str(), i + 1, display.moduleCount()));
                if (!DeleteOnModuleAndLocally(ctx_, key, name, &listing)) AddUnique(failed, ModuleLabel(ctx_, display, i));
            }
            // Every preset file of the unit's folder goes too, never the program's own files.
            std::error_code ec;
            std::vector<std::string> local;
            // The iteration stops at the first error. A folder that cannot be opened simply yields
            // no local files.
            for (fs::directory_iterator it(ModuleFilePath(ctx_.mirror, key), ec), end; !ec && it != end;
                 it.increment(ec)) {
                std::error_code fileEc;
                std::string n = it->path().filename().string();
                if (it->is_regular_file(fileEc) && IsPresetFile(n)) local.push_back(std::move(n));
            }
            // Names are gathered first and removed afterwards, so removal does not disturb the
            // directory iteration.
            for (const std::string& n : local) RemoveLocalPresetFile(ctx_.mirror, key, n);
        }
        // The list is cleared even when some modules kept files.
        files.names.clear();
    }
    // A cleared display holds no names, so whenever one was cleared the recomputed list is empty.
    complete_ = CompleteGlobalPresets(files_);
    ctx_.op.progressShowStop(false);
    if (!failed.empty())
        ctx_.op.message(FormatText(kGlobalNotDeletedFormat, "a preset", JoinTexts(failed).c_str()), kPresetProgramCaption,
                        MessageIcon::Warning);
    return failed.empty();
}

// ---- File > Preset commands -----------------------------------------------------------------------

SaveAllReport SaveAllDisplayLayouts(PresetContext& ctx, DisplayTable& displays, NamePrompt& prompt,
                                    CommonFileNames& names) {
    // A cancelled prompt returns a cancelled report and shows no message.
    const auto typed = prompt.askName(kSaveAllPromptCaption, names.saveAll);
    if (!typed) {
        SaveAllReport r;
        r.cancelled = true;
        return r;
    }
    SaveAllReport report = SaveAllDisplayLayoutsAs(ctx, displays, *typed);
    // recordName is set only once the name passed its check. The ".all" form is then offered next
    // time, e.g. typed "Show" is offered again as "Show.all".
    if (!report.recordName.empty()) names.saveAll = OemNameText(report.recordName);
    return report;
}

// Works without a session: every module's listing is read fresh, and display numbers in the report
// count from 1.
SaveAllReport SaveAllDisplayLayoutsAs(PresetContext& ctx, DisplayTable& displays, std::string_view typedName) {
    SaveAllReport report;
    if (Blank(typedName)) {
        ctx.op.message(kNoFileNameText, kPresetProgramCaption, MessageIcon::Warning);
        report.cancelled = true;
        return report;
    }
    const RecordNameCheck check = GlobalRecordName(typedName);
    if (!check.ok()) {
        ctx.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        report.cancelled = true;
        return report;
    }
    report.recordName = check.name->oem();
    for (int d = 0; d < displays.count(); ++d) {
        DisplayLayout& display = displays.at(d);
        ctx.op.progressText(FormatText(kGlobalSaveFormat, d + 1));
        bool full = false;
        for (const ModuleRecord* m : display.modules()) {
            const auto listing = ReadModuleListing(ctx.link, m->key);
            // The name being saved is left out of the count, so overwriting it needs no free
            // place. For example, 30 presets including "Show.all" count 29, which is not full.
            const auto held = std::count_if(listing.begin(), listing.end(), [&](const ModuleFileEntry& e) {
                return IsPresetFile(e.name) && e.name != check.name->oem();
            });
            // One full module passes over the whole display, so none of that display's modules
            // receives the file.
            if (held >= kMaxPresetFiles) full = true;
        }
        if (full) {
            report.skippedDisplays.push_back(d + 1);
            continue;
        }
        const RecordTransferReport saved = ctx.records.save(display, *check.name, {}, true);
        for (int p : saved.refusedModules) AddUnique(report.failedModules, ModuleLabel(ctx, display, p));
        for (int p : saved.localFailedModules) AddUnique(report.failedModules, ModuleLabel(ctx, display, p));
        // A display counts as saved even when some of its modules failed; those modules are listed
        // in failedModules.
        report.savedDisplays.push_back(d + 1);
    }
    ctx.op.progressShowStop(false);
    std::vector<std::string> skipped;
    for (int d : report.skippedDisplays) skipped.push_back(std::to_string(d));
    // Only one message is shown, and module failures take precedence over skipped displays.
    if (!report.failedModules.empty())
        ctx.op.message(FormatText(kGlobalNotStoredFormat, check.name->text().c_str(),
                                  JoinTexts(report.failedModules).c_str()),
                       kPresetProgramCaption, MessageIcon::Warning);
    else if (!skipped.empty())
        ctx.op.message(FormatText(kSaveAllSkippedFormat, JoinTexts(skipped).c_str()), kPresetProgramCaption,
                       MessageIcon::Warning);
    else
        ctx.op.message(kPresetDoneText, kPresetProgramCaption, MessageIcon::Information);
    return report;
}

DeleteCommonReport DeleteCommonFiles(PresetContext& ctx, ModuleTable& modules, NamePrompt& prompt,
                                     CommonFileNames& names) {
    const auto typed = prompt.askName(kDeleteCommonPromptCaption, names.deleteCommon);
    if (!typed) {
        DeleteCommonReport r;
        r.cancelled = true;
        return r;
    }
    // The typed name is remembered before it is checked, so a refused name is offered again too.
    names.deleteCommon = *typed;
    return DeleteCommonFilesNamed(ctx, modules, *typed);
}

DeleteCommonReport DeleteCommonFilesNamed(PresetContext& ctx, ModuleTable& modules, std::string_view typedName) {
    DeleteCommonReport report;
    if (Blank(typedName)) {
        ctx.op.message(kNoFileNameText, kPresetProgramCaption, MessageIcon::Warning);
        report.cancelled = true;
        return report;
    }
    // A blank name reports cancelled; a name that fails the check reports refused.
    const RecordNameCheck check = CheckRecordName(typedName);
    if (!check.ok()) {
        ctx.op.message(check.refusal, kPresetNameCaption, MessageIcon::Warning);
        report.refused = true;
        return report;
    }
    const std::string& name = check.name->oem();
    // With an extension, e.g. "Show.all", only that file goes. Without one, e.g. "Show", every
    // preset file whose base name is "Show" goes.
    const bool hasExtension = !FileExtension(name).empty();
    // Only preset files: never the system file, the latest layout or the local last layout.
    if (hasExtension && (!IsPresetFile(name) || IsProtectedFileName(name))) {
        ctx.op.message(kCommonDeleteRefusedText, kPresetProgramCaption, MessageIcon::Warning);
        report.refused = true;
        return report;
    }
    // Works on the module table, not on displays, with one progress step per module.
    ctx.op.progressSetSteps(modules.count());
    for (int k = 0; k < modules.count(); ++k) {
        ModuleRecord& module = modules.at(k);
        const std::string moduleName = ctx.moduleName(module);
        bool failed = false;
        if (hasExtension) {
            ctx.op.progressText(FormatText(kCommonDeleteFormat, k + 1, moduleName.c_str(), name.c_str()));
            const auto listing = ReadModuleListing(ctx.link, module.key);
            // Read before the delete so filesDeleted counts only modules that held the file. A
            // module without it counts neither as deleted nor as failed.
            const bool listed = Listed(listing, name);
            if (!DeleteOnModuleAndLocally(ctx, module.key, name, &listing)) failed = true;
            else if (listed) ++report.filesDeleted;
        } else {
            ctx.op.progressText(FormatText(kCommonDeleteAnyFormat, k + 1, moduleName.c_str(), name.c_str()));
            const auto listing = ReadModuleListing(ctx.link, module.key);
            for (const ModuleFileEntry& e : listing) {
                // The base-name match is exact. Files that are not presets, and protected files,
                // are skipped even when their base name matches.
                if (FileBaseName(e.name) != name || !IsPresetFile(e.name) || IsProtectedFileName(e.name)) continue;
                if (DeleteOnModuleAndLocally(ctx, module.key, e.name, &listing)) ++report.filesDeleted;
                else failed = true;
            }
        }
        // A module is named once, however many of its files failed.
        if (failed) AddUnique(report.failedModules, moduleName);
    }
    ctx.op.progressShowStop(false);
    if (!report.failedModules.empty())
        ctx.op.message(FormatText(kGlobalNotDeletedFormat, check.name->text().c_str(),
                                  JoinTexts(report.failedModules).c_str()),
                       kPresetProgramCaption, MessageIcon::Warning);
    // No success message is shown here; the caller reads filesDeleted from the report.
    return report;
}

}  // namespace tessaly
