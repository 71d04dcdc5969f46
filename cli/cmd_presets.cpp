// preset and gpreset: display presets and global presets of the working folder's modules.
//
//   preset  list|save|load|delete|restore [--offline] [--workdir DIR] [--port P] --display D [NAME] [--json]
//   gpreset list|save|load|delete [--offline] [--workdir DIR] [--port P] [NAME | --all [--scope none|all|D]]
//           [--json]
//
// Each runs the start-up without a window, then what the preset dialog (or the global preset
// dialog) does when it opens: the local mirror is brought in line with the modules (display
// presets) or the modules' listings are read (global presets). Then:
//   list     the listed presets (text: the dialog's title or branch labels, then one name a line);
//   save     NAME as the dialog's OK in SAVE mode saves it (the replace question is answered by
//            --yes; without it nothing is replaced);
//   load     the listed preset NAME (with or without its extension) into the display(s);
//   delete   the listed preset NAME, after the question (--yes); gpreset delete --all deletes the
//            presets of the scope ("none" and "all": every display; D: display D);
//   restore  every module's local presets back to it (File > Preset > "Restore presets to module").
// Messages and progress texts go to stderr as the program words them.
//
// --json: list {"display", "title", "count", "presets": [...]} or {"displays": [{"display", "label",
// "full", "files": [...]}], "complete": [...]}; the others {"operation", "name", "ok", ...}.
//
// Exit status: 0 done; 1 the start-up stopped, no such display or preset, a question answered No,
// or a module did not take its part; 2 usage.

#include "cli/cmd_presets.h"

#include <iostream>
#include <memory>
#include <optional>

#include "cli/cli_args.h"
#include "cli/headless_startup.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "link/inventory_blocks.h"
#include "link/module_name.h"
#include "shell/write_out_hooks.h"
#include "transfer/display_presets.h"
#include "transfer/global_presets.h"
#include "transfer/layout_write_out.h"

namespace tessaly::cli {

namespace {

int usage(const char* command, const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli " << command << " --help)\n";
    return kExitUsage;
}

// The program after its start-up, with the write-out and the preset context.
class PresetRun {
  public:
    int start(CliContext& ctx, bool offline, std::uint16_t port) {
        started_ = RunHeadlessStartup(ctx, offline, port);
        if (!started_.program) return started_.exitStatus;
        Program& program = *started_.program;
        for (int i = 0; i < program.addresses.count(); ++i)
            inventories_.push_back(InventoryFromEntry(program.addresses[i].bytes()));
        writeOut_ = std::make_unique<LayoutWriteOut>(ProgramWriteOutContext(program, ctx.op, clock_));
        presets_.emplace(PresetContext{program.link, program.mirror(), ctx.op,
                                       [this](const ModuleRecord& m) { return Module_Name(inventories_, m.key, false); },
                                       RecordOpsOf(*writeOut_)});
        return kExitOk;
    }
    Program& program() { return *started_.program; }
    PresetContext& presets() { return *presets_; }
    DisplayLayout* display(long long number) { return started_.display(number); }

  private:
    HeadlessStartup started_;
    SystemClock clock_;
    std::vector<ModuleInventory> inventories_;
    std::unique_ptr<LayoutWriteOut> writeOut_;
    std::optional<PresetContext> presets_;
};

// The listed name that NAME means: the same name, the same in another letter case, or NAME with
// the extension the list gives it.
int FindListed(const std::vector<std::string>& names, const std::string& typed, const std::string& extension) {
    for (const std::string& candidate : {typed, std::string(FileBaseName(typed)) + extension})
        for (std::size_t i = 0; i < names.size(); ++i)
            if (EqualIgnoringCase(names[i], candidate)) return static_cast<int>(i);
    return -1;
}

void NamesArray(JsonWriter& json, const std::vector<std::string>& names) {
    json.beginArray();
    for (const std::string& n : names) json.value(OemNameText(n));
    json.endArray();
}

void PrintResult(bool json, const char* operation, const std::string& name, bool ok) {
    if (json) {
        JsonWriter w;
        w.beginObject().field("operation", operation).field("name", name).field("ok", ok).endObject();
        std::cout << w.text() << '\n';
    } else {
        std::cout << operation << ' ' << name << ": " << (ok ? "done" : "not done") << '\n';
    }
}

struct Common {
    std::string verb;
    std::optional<std::string> name;
    bool offline = false;
    std::uint16_t port = kModulePort;
    bool json = false;
};

std::optional<Common> ParseCommon(ParsedArgs& a, const char* command, int& status) {
    Common c;
    const auto port = a.number("--port", 1, 65535);
    if (!a.ok()) {
        status = usage(command, a.error());
        return std::nullopt;
    }
    if (a.positionals().empty() || a.positionals().size() > 2) {
        status = usage(command, std::string(command) + " needs a verb and at most one name");
        return std::nullopt;
    }
    c.verb = a.positionals()[0];
    if (a.positionals().size() == 2) c.name = a.positionals()[1];
    c.offline = a.has("--offline");
    c.port = static_cast<std::uint16_t>(port.value_or(kModulePort));
    c.json = a.has("--json");
    if (!EnterSubcommandWorkdir(a.value("--workdir"))) {
        status = kExitFailed;
        return std::nullopt;
    }
    return c;
}

}  // namespace

int runPreset(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--offline", "--json"}, {"--workdir", "--port", "--display"}});
    int status = kExitOk;
    const auto display = a.number("--display", 1, DisplayTable::kCapacity);
    const std::optional<Common> c = ParseCommon(a, "preset", status);
    if (!c) return status;
    const bool needsName = c->verb == "save" || c->verb == "load" || c->verb == "delete";
    if (c->verb != "list" && c->verb != "restore" && !needsName)
        return usage("preset", "preset needs list, save, load, delete or restore");
    if (needsName != c->name.has_value())
        return usage("preset", needsName ? "preset " + c->verb + " needs a NAME" : "preset " + c->verb + " takes no NAME");
    if (!display && c->verb != "restore") return usage("preset", "preset " + c->verb + " needs --display D");

    PresetRun run;
    if (const int started = run.start(ctx, c->offline, c->port); started != kExitOk) return started;
    Program& program = run.program();

    if (c->verb == "restore") {
        const RestoreReport r = RestorePresetsToModules(run.presets(), program.modules, program.displays);
        const bool ok = !r.declined && r.refusedModules.empty() && r.collidedModules.empty();
        if (c->json) {
            JsonWriter w;
            w.beginObject().field("operation", "restore").field("ok", ok).field("declined", r.declined);
            w.field("filesWritten", r.filesWritten).key("badFiles");
            NamesArray(w, r.badFiles);
            w.key("refusedModules");
            NamesArray(w, r.refusedModules);
            w.key("collidedModules");
            NamesArray(w, r.collidedModules);
            std::cout << w.endObject().text() << '\n';
        } else {
            std::cout << "restore: " << r.filesWritten << " files written" << (ok ? "" : ", not done everywhere")
                      << '\n';
        }
        return ok ? kExitOk : kExitFailed;
    }

    DisplayLayout* shown = run.display(*display);
    if (shown == nullptr) return kExitFailed;
    DisplayLayout& d = *shown;
    DisplayPresetSession session(run.presets(), d, c->verb == "save" ? PresetMode::Save : PresetMode::Load);
    session.Synchronise();

    if (c->verb == "list") {
        if (c->json) {
            JsonWriter w;
            w.beginObject().field("display", static_cast<int>(*display)).field("title", session.title());
            w.field("count", session.count()).key("presets");
            NamesArray(w, session.names());
            std::cout << w.endObject().text() << '\n';
        } else {
            std::cout << session.title() << '\n';
            for (const std::string& n : session.names()) std::cout << OemNameText(n) << '\n';
        }
        return kExitOk;
    }
    if (c->verb == "save") {
        const auto plan = session.PrepareSave(*c->name);
        if (!plan) {
            PrintResult(c->json, "save", *c->name, false);
            return kExitFailed;
        }
        const bool ok = SaveDisplayPreset(run.presets(), d, *plan).ok();
        PrintResult(c->json, "save", plan->name.text(), ok);
        return ok ? kExitOk : kExitFailed;
    }
    const int index = FindListed(session.names(), *c->name, ".pt" + std::to_string(*display));
    if (index < 0) {
        std::cerr << "display " << *display << " lists no preset " << *c->name << '\n';
        return kExitFailed;
    }
    const std::string listed = OemNameText(session.names()[static_cast<std::size_t>(index)]);
    if (c->verb == "load") {
        const auto report = LoadDisplayPreset(run.presets(), d, session.names()[static_cast<std::size_t>(index)]);
        const bool ok = report && report->ok() && !report->nothingToLoad;
        PrintResult(c->json, "load", listed, ok);
        return ok ? kExitOk : kExitFailed;
    }
    const bool deleted = session.DeleteOne(index).has_value();
    PrintResult(c->json, "delete", listed, deleted);
    return deleted ? kExitOk : kExitFailed;
}

int runGlobalPreset(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--offline", "--json", "--all"}, {"--workdir", "--port", "--scope"}});
    int status = kExitOk;
    const std::optional<Common> c = ParseCommon(a, "gpreset", status);
    if (!c) return status;
    const bool all = a.has("--all");
    if (c->verb != "list" && c->verb != "save" && c->verb != "load" && c->verb != "delete")
        return usage("gpreset", "gpreset needs list, save, load or delete");
    const bool needsName = c->verb != "list" && !(c->verb == "delete" && all);
    if (needsName != c->name.has_value())
        return usage("gpreset", needsName ? "gpreset " + c->verb + " needs a NAME"
                                          : "gpreset " + c->verb + " takes no NAME");
    if ((all || a.has("--scope")) && c->verb != "delete")
        return usage("gpreset", "--all and --scope go with gpreset delete");

    PresetRun run;
    if (const int started = run.start(ctx, c->offline, c->port); started != kExitOk) return started;
    Program& program = run.program();
    GlobalPresetSession session(run.presets(), program.displays, c->verb == "save" ? PresetMode::Save : PresetMode::Load);
    session.Open();

    if (c->verb == "list") {
        if (c->json) {
            JsonWriter w;
            w.beginObject().key("displays").beginArray();
            for (const GlobalDisplayFiles& f : session.displays()) {
                w.beginObject().field("display", f.number).field("label", f.label()).field("full", f.full()).key("files");
                NamesArray(w, f.names);
                w.endObject();
            }
            w.endArray().key("complete");
            NamesArray(w, session.complete());
            std::cout << w.endObject().text() << '\n';
        } else {
            for (const GlobalDisplayFiles& f : session.displays()) {
                std::cout << f.label() << (f.full() ? "  full" : "") << '\n';
                for (const std::string& n : f.names) std::cout << "  " << OemNameText(n) << '\n';
            }
            std::cout << "complete:\n";
            for (const std::string& n : session.complete()) std::cout << "  " << OemNameText(n) << '\n';
        }
        return kExitOk;
    }
    if (c->verb == "save") {
        const auto name = session.PrepareSave(*c->name);
        if (!name) {
            PrintResult(c->json, "save", *c->name, false);
            return kExitFailed;
        }
        const bool ok = session.Save(*name);
        PrintResult(c->json, "save", name->text(), ok);
        return ok ? kExitOk : kExitFailed;
    }
    if (c->verb == "delete" && all) {
        int scope = 0;
        if (const auto text = a.value("--scope"); text && *text != "none") {
            if (*text == "all") {
                scope = 1;
            } else {
                const auto n = parseNumber(*text);
                if (!n || *n < 1 || *n > program.displays.count())
                    return usage("gpreset", "--scope takes none, all or a display number");
                scope = static_cast<int>(*n) + 1;
            }
        }
        const bool ok = session.DeleteAll(scope);
        PrintResult(c->json, "delete", "--all", ok);
        return ok ? kExitOk : kExitFailed;
    }
    const int index = FindListed(session.complete(), *c->name, ".all");
    if (index < 0) {
        std::cerr << "no global preset " << *c->name << " on every display\n";
        return kExitFailed;
    }
    const std::string listed = OemNameText(session.complete()[static_cast<std::size_t>(index)]);
    if (c->verb == "load") {
        const bool ok = session.Load(index);
        PrintResult(c->json, "load", listed, ok);
        return ok ? kExitOk : kExitFailed;
    }
    const bool deleted = session.DeleteOne(index).has_value();
    PrintResult(c->json, "delete", listed, deleted);
    return deleted ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
