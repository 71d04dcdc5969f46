// canvas and edit: a display drawn and edited as the program's canvas draws and edits it, after
// the program's start-up without a window (cli/headless_startup.h).
//
//   canvas [--workdir DIR] [--offline] [--port P] --display N [--png OUT.png] [--geometry [--all]]
//          [--size WxH] [--json]
//   edit   [--workdir DIR] [--offline] [--port P] --display N (SCRIPT | --script TEXT)
//          [--png OUT.png] [--all] [--size WxH] [--json]
//
// The display is fitted into a canvas of WxH client pixels (1280x720 unless --size says
// otherwise; no display selector beside it), as the canvas fits it, and drawn by the canvas's
// own painter (gfx/canvas_painter.h) into OUT.png. --geometry (and edit always) prints every shown
// item of the display (with --all the hidden ones too), front to back: its name
// (cli/item_names.h), its kind, its module rectangle (module pixels) and its canvas rectangle
// (canvas pixels of the display; the display's top-left corner lies at the origin in the picture).
//
// edit applies a gesture script (cli/edit_script.h; SCRIPT names a file, "-" standard input)
// through the canvas's editing code, one gesture after the other, and stops at the first gesture
// the editor refuses. Every release and key release calls the layout write-out as the canvas does,
// and the count of calls is printed; the object commands (group … reset-all) write out as the
// context menu's commands do, "fullscreen" and "reset-all" through the program's write-out. The
// module is not told of a background window ("background"): no module command for it is known.
//
// Text: a summary line, the items with --geometry; edit first prints each gesture with what it
// did, then "status: " with the status bar text, then the items. --json: one document
// {"display", "width", "height", "scale", "grid", "origin": {"x", "y"}, "canvas": {"width",
// "height"}, "items"?: [{"name", "kind", "shown", "selected", "multi", "module": {"x", "y",
// "width", "height"}, "canvas": {...}}]}; edit wraps it: {"steps": [{"line", "gesture",
// "result", "refused"}], "writeOuts", "status", "display": {...}}.
//
// Exit status: 0 done; 1 the start-up stopped, no such display, the picture could not be
// written, or a gesture was refused; 2 usage (also a script line that is no gesture).

#include "cli/cmd_canvas.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "cli/cli_args.h"
#include "cli/edit_script.h"
#include "cli/headless_startup.h"
#include "cli/item_names.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "gfx/canvas_metrics.h"
#include "gfx/canvas_painter.h"
#include "gfx/image_io.h"
#include "gfx/offscreen_gui.h"
#include "gfx/qt_text_renderer.h"
#include "layout/canvas_editor.h"
#include "link/inventory_blocks.h"
#include "link/module_name.h"

namespace tessaly::cli {

namespace {

constexpr Size kDefaultCanvas{1280, 720};
constexpr int kSmallestCanvas = 64;
constexpr int kLargestCanvas = 8192;
constexpr int kFullWriteMode = 1;  // "Reset ALL": the whole procedure, stored as the latest layout

int usage(const char* command, const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli " << command << " --help)\n";
    return kExitUsage;
}

std::optional<Size> parseSize(const std::string& text) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    const auto w = parseNumber(text.substr(0, x));
    const auto h = parseNumber(text.substr(x + 1));
    if (!w || !h || *w < kSmallestCanvas || *h < kSmallestCanvas || *w > kLargestCanvas ||
        *h > kLargestCanvas)
        return std::nullopt;
    return Size{static_cast<std::int32_t>(*w), static_cast<std::int32_t>(*h)};
}

// Counts the editor's write-out calls and hands each to the program's write-out.
class CountingWriter : public LayoutWriter {
  public:
    int calls = 0;
    int failed = 0;
    LayoutWriter* target = nullptr;
    LayoutWriteResult WriteLayoutChanges(DisplayLayout& display, bool force) override {
        ++calls;
        const LayoutWriteResult r = target != nullptr ? target->WriteLayoutChanges(display, force)
                                                      : none_.WriteLayoutChanges(display, force);
        if (!r.ok()) ++failed;
        return r;
    }

  private:
    NoLayoutWriter none_;
};

// What both commands take and set up.
struct CanvasOptions {
    bool offline = false;
    std::uint16_t port = kModulePort;
    int display = 0;  // from 1
    std::optional<std::string> png;
    Size size = kDefaultCanvas;
    bool json = false;
};

std::optional<CanvasOptions> commonOptions(ParsedArgs& a, const char* command, int& status) {
    CanvasOptions o;
    const auto port = a.number("--port", 1, 65535);
    const auto display = a.number("--display", 1, DisplayTable::kCapacity);
    std::optional<Size> size = kDefaultCanvas;
    if (const auto text = a.value("--size")) size = parseSize(*text);
    if (!a.ok() || !size) {
        status = usage(command, a.ok() ? "--size needs WxH, each 64 to 8192" : a.error());
        return std::nullopt;
    }
    if (!display) {
        status = usage(command, std::string(command) + " needs --display N");
        return std::nullopt;
    }
    o.offline = a.has("--offline");
    o.port = static_cast<std::uint16_t>(port.value_or(kModulePort));
    o.display = static_cast<int>(*display);
    o.png = a.value("--png");
    o.size = *size;
    o.json = a.has("--json");
    if (!EnterSubcommandWorkdir(a.value("--workdir"))) {
        status = kExitFailed;
        return std::nullopt;
    }
    return o;
}

// The program after its start-up, with the display fitted into the canvas and its editor.
class CanvasRun {
  public:
    int start(CliContext& ctx, const CanvasOptions& o) {
        started_ = RunHeadlessStartup(ctx, o.offline, o.port);
        if (!started_.program) return started_.exitStatus;
        Program& program = *started_.program;
        if (started_.display(o.display) == nullptr) return kExitFailed;
        program.displays.setCurrentIndex(o.display - 1);

        CanvasEditorContext context;
        context.op = &ctx.op;
        writer_.target = started_.writeOut.get();
        context.writer = &writer_;
        context.borderSkins = [](const ModuleRecord& m, int skin) { return BorderSkinThicknessOf(m, skin); };
        context.statusSources.modelName = [&program](const ModuleRecord& m) {
            std::vector<ModuleInventory> records;
            for (int i = 0; i < program.addresses.count(); ++i)
                records.push_back(InventoryFromEntry(program.addresses[i].bytes()));
            return Module_Name(records, m.key, false);
        };
        context.statusSources.address = [&program](const ModuleRecord& m) {
            const int slot = m.slot();
            return slot >= 0 && slot < program.addresses.count() ? program.addresses[slot].address()
                                                                 : std::string();
        };
        context.isSlotConnected = [&program](int slot) { return program.link.connections().connected(slot); };
        context.offlineMode = [&program] { return program.settings.offlineMode(); };
        editor_ = std::make_unique<CanvasEditor>(program.displays, std::move(context));
        // The object commands that the write-out carries out.
        if (LayoutWriteOut* writeOut = started_.writeOut.get()) {
            editor_->objectHooks.toggleFullScreen = [writeOut](DisplayLayout& d, ItemId window) {
                writeOut->ToggleWindowFullScreen(d, window, false);
            };
            editor_->objectHooks.writeLayoutFull = [writeOut](DisplayLayout& d) {
                return writeOut->WriteLayoutFull(d, kFullWriteMode);
            };
        }
        editor_->switches.snapToGrid = program.settings.snapToGrid();
        editor_->switches.lockAllObjects = program.settings.lockAllObjects();

        size_ = o.size;
        editor_->fit(CanvasArea{Rect{0, 0, o.size.width, o.size.height}, 0});
        MeasurePreviewExtents(*editor_->display(), renderer_, clock_);
        return kExitOk;
    }

    CanvasEditor& editor() { return *editor_; }
    DisplayLayout& display() { return *editor_->display(); }
    int writeOuts() const { return writer_.calls; }
    int failedWriteOuts() const { return writer_.failed; }

    // Draws the display as the canvas shows it and writes the picture.
    bool savePicture(const std::string& path) {
        CanvasPainter painter;
        painter.look.showSourceNumbers = started_.program->settings.showSourceNumbers();
        painter.look.clock = &clock_;
        painter.setSize(size_);
        painter.paintAll(&display(), editor_->session());
        if (!SavePng(painter.pixels(), path)) {
            std::cerr << "cannot write " << path << '\n';
            return false;
        }
        return true;
    }

    ~CanvasRun() {
        if (started_.program) started_.program->link.connections().closeAll();
    }

  private:
    OffscreenGui gui_;  // first: fonts and the painter need the application
    HeadlessStartup started_;
    CountingWriter writer_;
    QtTextRenderer renderer_;
    SystemClock clock_;
    std::unique_ptr<CanvasEditor> editor_;
    Size size_ = kDefaultCanvas;
};

bool isMulti(const DisplayLayout& d, const LayoutItem& item) {
    for (ItemId id : d.multiSelection())
        if (id == item.id) return true;
    return false;
}

void writeRect(JsonWriter& json, const Rect& r) {
    json.beginObject()
        .field("x", r.left)
        .field("y", r.top)
        .field("width", r.width())
        .field("height", r.height())
        .endObject();
}

std::string rectText(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Which items the geometry lists: none, the shown ones, or all (hidden ones too).
enum class Listing { None, Shown, All };

void writeDisplay(JsonWriter& json, const DisplayLayout& d, const CanvasSession& s, int number,
                  Listing listing) {
    json.beginObject()
        .field("display", number)
        .field("width", d.resolutionRect.width())
        .field("height", d.resolutionRect.height())
        .field("scale", d.scale)
        .field("grid", s.grid);
    json.key("origin").beginObject().field("x", s.origin.x).field("y", s.origin.y).endObject();
    json.key("canvas")
        .beginObject()
        .field("width", d.canvasRect.width())
        .field("height", d.canvasRect.height())
        .endObject();
    if (listing != Listing::None) {
        json.key("items").beginArray();
        for (int i = 0; i < d.itemCount(); ++i) {
            const LayoutItem& item = d.item(i);
            if (!item.shown && listing != Listing::All) continue;
            json.beginObject()
                .field("name", ItemName(item))
                .field("kind", KindName(item))
                .field("shown", item.shown)
                .field("selected", item.id == d.selectedItem)
                .field("multi", isMulti(d, item));
            json.key("module");
            writeRect(json, item.moduleRect);
            json.key("canvas");
            writeRect(json, item.canvasRect);
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
}

void printDisplay(std::ostream& out, const DisplayLayout& d, const CanvasSession& s, int number,
                  Listing listing) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%.6g", static_cast<double>(d.scale));
    out << "display " << number << ": " << d.resolutionRect.width() << " x " << d.resolutionRect.height()
        << ", scale " << scale << ", grid " << s.grid << ", canvas " << d.canvasRect.width() << " x "
        << d.canvasRect.height() << " at " << s.origin.x << "," << s.origin.y << '\n';
    if (listing == Listing::None) return;
    for (int i = 0; i < d.itemCount(); ++i) {
        const LayoutItem& item = d.item(i);
        if (!item.shown && listing != Listing::All) continue;
        out << ItemName(item) << "  " << KindName(item) << (item.shown ? "" : " (hidden)") << "  module "
            << rectText(item.moduleRect) << "  canvas " << rectText(item.canvasRect)
            << (item.id == d.selectedItem ? "  selected" : "") << (isMulti(d, item) ? "  multi" : "") << '\n';
    }
}

std::optional<std::string> readScript(const std::string& name) {
    if (name == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int runCanvas(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--offline", "--json", "--geometry", "--all"},
                                           {"--workdir", "--port", "--display", "--png", "--size"}});
    int status = kExitOk;
    const std::optional<CanvasOptions> o = commonOptions(a, "canvas", status);
    if (!o) return status;
    if (!a.positionals().empty())
        return usage("canvas", "canvas takes no other arguments: " + a.positionals()[0]);

    CanvasRun run;
    if (const int started = run.start(ctx, *o); started != kExitOk) return started;
    if (o->png && !run.savePicture(*o->png)) return kExitFailed;
    const Listing listing = !a.has("--geometry") ? Listing::None
                            : a.has("--all")     ? Listing::All
                                                 : Listing::Shown;
    if (o->json) {
        JsonWriter json;
        writeDisplay(json, run.display(), run.editor().session(), o->display, listing);
        std::cout << json.text() << '\n';
    } else {
        printDisplay(std::cout, run.display(), run.editor().session(), o->display, listing);
    }
    return kExitOk;
}

int runEdit(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a =
        parseArgs(args, ArgSpec{{"--offline", "--json", "--all"},
                                {"--workdir", "--port", "--display", "--png", "--size", "--script"}});
    int status = kExitOk;
    const std::optional<CanvasOptions> o = commonOptions(a, "edit", status);
    if (!o) return status;
    std::optional<std::string> text = a.value("--script");
    if (text.has_value() == (a.positionals().size() == 1) || a.positionals().size() > 1)
        return usage("edit", "edit needs a script: a file (or - for standard input), or --script TEXT");
    if (!text) {
        text = readScript(a.positionals()[0]);
        if (!text) {
            std::cerr << "cannot read " << a.positionals()[0] << '\n';
            return kExitFailed;
        }
    }
    const ParsedScript script = ParseEditScript(*text);
    if (!script.ok()) return usage("edit", script.error);

    CanvasRun run;
    if (const int started = run.start(ctx, *o); started != kExitOk) return started;
    struct Step {
        const Gesture* gesture;
        StepOutcome outcome;
    };
    std::vector<Step> steps;
    bool refused = false;
    for (const Gesture& g : script.gestures) {
        steps.push_back(Step{&g, ApplyGesture(run.editor(), g)});
        if (steps.back().outcome.refused) {
            refused = true;
            std::cerr << "line " << g.line << ": " << g.text << ": " << steps.back().outcome.result << '\n';
            break;
        }
    }
    if (o->png && !run.savePicture(*o->png)) return kExitFailed;

    const std::string statusText = run.editor().statusText();
    const Listing listing = a.has("--all") ? Listing::All : Listing::Shown;
    if (o->json) {
        JsonWriter json;
        json.beginObject().key("steps").beginArray();
        for (const Step& s : steps)
            json.beginObject()
                .field("line", s.gesture->line)
                .field("gesture", s.gesture->text)
                .field("result", s.outcome.result)
                .field("refused", s.outcome.refused)
                .endObject();
        json.endArray()
            .field("writeOuts", run.writeOuts())
            .field("failedWriteOuts", run.failedWriteOuts())
            .field("status", statusText)
            .key("display");
        writeDisplay(json, run.display(), run.editor().session(), o->display, listing);
        std::cout << json.endObject().text() << '\n';
    } else {
        for (const Step& s : steps)
            std::cout << s.gesture->line << ": " << s.gesture->text << ": " << s.outcome.result << '\n';
        std::cout << "write-outs: " << run.writeOuts() << '\n';
        if (run.failedWriteOuts() > 0) std::cout << "write-outs failed: " << run.failedWriteOuts() << '\n';
        std::cout << "status: " << statusText << '\n';
        printDisplay(std::cout, run.display(), run.editor().session(), o->display, listing);
    }
    return refused || run.failedWriteOuts() > 0 ? kExitFailed : kExitOk;
}

}  // namespace tessaly::cli
