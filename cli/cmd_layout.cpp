// layout: a display's layout as the write-out sees it, and the write-out's operations, after the
// program's start-up without a window.
//
//   layout show --display N        per module: its windows, its full-screen state and the groups
//                                  a write-out would send now
//   layout write --display N [--force]   WriteLayoutChanges
//   layout full --display N [--mode M]   WriteLayoutFull (mode 2: no rewrite and no save)
//   layout fullscreen --display N --window W   a window (number from 1) to full screen and back

#include "cli/cmd_layout.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/headless_startup.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "layout/layout_image.h"
#include "transfer/layout_write_out.h"

namespace tessaly::cli {
namespace {

// Prints the reason and a pointer to the help on stderr, then returns the usage exit status, so
// each caller can end with `return usage(...)`.
int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli layout --help)\n";
    return kExitUsage;
}

// Joins the item numbers of the plan's entries with single spaces, with no leading space: entries
// 3 and 7 give "3 7", and an empty plan gives "".
std::string itemNumbers(const ModuleWritePlan& plan) {
    std::string out;
    for (const ItemListEntry& e : plan.items) out += (out.empty() ? "" : " ") + std::to_string(e.item);
    return out;
}

void showDisplay(const Program& program, const DisplayLayout& display, bool json) {
    // A module counts as the full-screen owner only when the display's fullScreenItem is found and
    // that item is full screen at the moment; otherwise owner stays null and is passed that way to
    // every plan.
    const LayoutItem* fullScreen = display.find(display.fullScreenItem);
    const ModuleRecord* owner = fullScreen != nullptr && fullScreen->fullScreen ? fullScreen->module : nullptr;
    JsonWriter out;
    // In JSON mode one object is opened here and closed at the end of the function, after every
    // module has been appended. Text mode prints its header at once. Display numbers count from 1.
    if (json) out.beginObject().field("display", display.number + 1).key("modules").beginArray();
    else
        std::cout << "display " << display.number + 1 << ": " << display.resolutionRect.width() << " x "
                  << display.resolutionRect.height() << ", " << display.moduleCount() << " module(s)\n";
    for (int i = 0; i < display.moduleCount(); ++i) {
        const ModuleRecord& m = *display.modules()[static_cast<std::size_t>(i)];
        // Each module's plan is computed against the same owner and is only printed here.
        const ModuleWritePlan plan = PlanModuleWrite(m, owner, false);
        const std::string name = ModuleNameFor(program.addresses, m);
        if (json) {
            out.beginObject()
                .field("module", i + 1)
                .field("name", name)
                .field("fullScreenState", static_cast<int>(m.image.fullScreenState()))
                .key("windows")
                .beginArray();
            // Window slots are listed from 0 up to the module's used slot count. Slot numbers
            // count from 0, while module numbers count from 1.
            for (int w = 0; w < m.usedWindowSlots(); ++w) {
                const Geometry g = m.image.windowPosition(w);
                out.beginObject()
                    .field("slot", w)
                    .field("x", g.x)
                    .field("y", g.y)
                    .field("width", g.width)
                    .field("height", g.height)
                    .field("on", !m.image.windowSwitchedOff(w))
                    .endObject();
            }
            out.endArray().key("pendingItems").beginArray();
            for (const ItemListEntry& e : plan.items) out.value(static_cast<int>(e.item));
            out.endArray()
                .field("pendingSwitches", plan.writeSwitches)
                .field("pendingMeterTable", plan.rewriteMeterTable)
                .field("skipped", plan.skipped)
                .endObject();
            // JSON mode skips the text output for this module.
            continue;
        }
        std::cout << "module " << i + 1 << ": " << name << ", full screen "
                  << static_cast<int>(m.image.fullScreenState()) << '\n';
        for (int w = 0; w < m.usedWindowSlots(); ++w) {
            const Geometry g = m.image.windowPosition(w);
            std::cout << "  window slot " << w << ": " << g.x << "," << g.y << " " << g.width << "x" << g.height
                      << (m.image.windowSwitchedOff(w) ? " (off)" : "") << '\n';
        }
        // A skipped plan is reported as having nothing pending, whatever items it holds.
        if (plan.skipped)
            std::cout << "  pending: none (another module's window fills the display)\n";
        else
            std::cout << "  pending: items " << itemNumbers(plan) << (plan.writeSwitches ? ", switches" : "")
                      << (plan.rewriteMeterTable ? ", meter table" : "") << '\n';
    }
    if (json) std::cout << out.endArray().endObject().text() << '\n';
}

void printWrite(const char* what, const DisplayLayout& display, const LayoutWriteResult& r, bool json) {
    // Any status other than Written or Skipped is reported as "failed".
    const char* status = r.status == LayoutWriteResult::Status::Written   ? "written"
                         : r.status == LayoutWriteResult::Status::Skipped ? "skipped"
                                                                          : "failed";
    if (json) {
        JsonWriter out;
        out.beginObject().field("operation", what).field("display", display.number + 1).field("status", status);
        out.key("failedModules").beginArray();
        // Failed module indices count from 0 and are shown from 1.
        for (int m : r.failedModules) out.value(m + 1);
        std::cout << out.endArray().endObject().text() << '\n';
        return;
    }
    std::cout << what << " display " << display.number + 1 << ": " << status;
    // The entry equal to the first failed index opens the bracket and every other entry is
    // preceded by a comma: failed indices 1 and 4 print " (modules 2, 5)".
    for (int m : r.failedModules) std::cout << (m == r.failedModules.front() ? " (modules " : ", ") << m + 1;
    std::cout << (r.failedModules.empty() ? "" : ")") << '\n';
}

}  // namespace

// All usage checks run before the working folder is entered or anything is started. Their order
// is: option errors first, then the verb, the --display option, the --window option (for
// fullscreen only) and stray arguments. Any of these failures returns the usage status and leaves
// the folder alone.
int runLayout(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return usage("layout needs show, write, full or fullscreen");
    const std::string verb = args[0];
    ParsedArgs a = parseArgs(std::vector<std::string>(args.begin() + 1, args.end()),
                             ArgSpec{{"--offline", "--json", "--force"},
                                     {"--workdir", "--port", "--display", "--mode", "--window"}});
    // Option ranges: --display runs from 1 to the display table's capacity, --mode from 0 to 255
    // and --window from 1 to 80. A value outside its range makes a.ok() false.
    const auto display = a.number("--display", 1, DisplayTable::kCapacity);
    const auto port = a.number("--port", 1, 65535);
    const auto mode = a.number("--mode", 0, 255);
    const auto window = a.number("--window", 1, 80);
    if (!a.ok()) return usage(a.error());
    if (verb != "show" && verb != "write" && verb != "full" && verb != "fullscreen")
        return usage("unknown layout command: " + verb);
    if (!display) return usage("layout " + verb + " needs --display N");
    if (verb == "fullscreen" && !window) return usage("layout fullscreen needs --window W");
    if (!a.positionals().empty()) return usage("layout takes no other arguments: " + a.positionals()[0]);
    if (!EnterSubcommandWorkdir(a.value("--workdir"))) return kExitFailed;

    HeadlessStartup started =
        RunHeadlessStartup(ctx, a.has("--offline"), static_cast<std::uint16_t>(port.value_or(kModulePort)));
    if (!started.program) return started.exitStatus;
    Program& program = *started.program;
    // The display is looked up by its number counted from 1. When it is not found the command
    // fails, and the lookup itself tells the reason.
    DisplayLayout* shown = started.display(*display);
    if (shown == nullptr) return kExitFailed;
    DisplayLayout& d = *shown;
    LayoutWriteOut& writeOut = *started.writeOut;
    const bool json = a.has("--json");

    if (verb == "show") {
        showDisplay(program, d, json);
        return kExitOk;
    }
    if (verb == "write") {
        // --force is passed straight through to the write-out.
        const LayoutWriteResult r = writeOut.WriteLayoutChanges(d, a.has("--force"));
        printWrite("write", d, r, json);
        return r.ok() ? kExitOk : kExitFailed;
    }
    if (verb == "full") {
        // Without --mode the full write uses mode 1.
        const LayoutWriteResult r = writeOut.WriteLayoutFull(d, static_cast<int>(mode.value_or(1)));
        printWrite("full", d, r, json);
        return r.ok() ? kExitOk : kExitFailed;
    }
    // fullscreen: the window with that number on the display.
    LayoutItem* target = nullptr;
    // The loop does not stop at a match, so the last matching window wins. windowNumber counts
    // from 0 while --window counts from 1: --window 3 matches windowNumber 2.
    for (int i = 0; i < d.itemCount(); ++i) {
        LayoutItem& item = d.item(i);
        if (item.kind == ItemKind::Window && item.windowNumber + 1 == static_cast<int>(*window)) target = &item;
    }
    if (target == nullptr) {
        std::cerr << "display " << *display << " has no window " << *window << '\n';
        return kExitFailed;
    }
    // The printed state and rectangle are read back from the item after the toggle, so they show
    // the window as it is afterwards.
    writeOut.ToggleWindowFullScreen(d, target->id, false);
    const Rect& r = target->moduleRect;
    if (json) {
        JsonWriter out;
        out.beginObject()
            .field("display", static_cast<int>(*display))
            .field("window", static_cast<int>(*window))
            .field("fullScreen", target->fullScreen)
            .field("x", r.left)
            .field("y", r.top)
            .field("width", r.width())
            .field("height", r.height());
        std::cout << out.endObject().text() << '\n';
    } else {
        std::cout << "window " << *window << (target->fullScreen ? " full screen: " : " back: ") << r.left << ","
                  << r.top << " " << r.width() << "x" << r.height() << '\n';
    }
    // Once the window is found the exit status is 0, whatever the toggle did.
    return kExitOk;
}

}  // namespace tessaly::cli
