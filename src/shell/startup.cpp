#include "shell/startup.h"
#include "shell/write_out_hooks.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/text_format.h"
#include "layout/layout_model.h"
#include "settings/resolutions.h"

namespace tessaly {

namespace fs = std::filesystem;

void InitialiseProgramState(Program& program, const Clock& clock) {
    // The trace goes to a debug viewer when one listens; without one every log call is a no-op.
    if (program.debugViewer.enabled)
        program.link.debugLog().start(program.debugViewer.address, program.debugViewer.port);
    program.startTime = clock.now();
    program.frameClosing = false;
    program.displays.clear();
    program.modules.clear();
    program.pictureWorkBuffer.assign(kPictureWorkBufferSize, 0);
}

namespace {

bool CreateWriteTestFile(const fs::path& folder) {
    std::ofstream out(folder / std::string(kWriteTestFileName), std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
}

}  // namespace

StartupStep PrepareWorkingFolder(Program& program, Operator& op, const fs::path& workingFolder) {
    // The folder is kept whole: a path is never cut to a fixed length, since a cut path would
    // point the mirror somewhere else.
    program.workingFolder = workingFolder;

    std::error_code ec;
    const fs::path mirror = workingFolder / std::string(kMirrorFolder);
    if (!fs::is_directory(mirror / std::string(kDefaultFolder), ec)) {
        op.message(kMissingDefaultFolderText, "", MessageIcon::None);
        return StartupStep::Abort;
    }

    if (!CreateWriteTestFile(workingFolder)) {
        op.message(kCannotWriteText, kProgramCaption, MessageIcon::None);
        return StartupStep::Abort;
    }

    program.modeFolder = std::string(kOnlineFolder);
    // An existing folder is no error; a folder that cannot be made shows up later, when a
    // module's files are written there.
    fs::create_directories(mirror / std::string(kOfflineFolder), ec);
    fs::create_directories(mirror / std::string(kOnlineFolder), ec);

    program.settings.load(program.settingsFile());

    program.defaultMode = false;
    if (fs::exists(workingFolder / std::string(kSpecialModeMarker), ec)) {
        program.defaultMode = op.question(kSpecialModeQuestion, kSpecialModeCaption, QuestionButtons::YesNo);
    }
    return StartupStep::Continue;
}

// ---- Module start-up ----

namespace {

static_assert(kImageResolutionCode == layout_image::kResolutionCode);
static_assert(kImageOutputTiming == layout_image::kOutputBlock);
static_assert(kImageOutputTiming + output_timing::kSW == layout_image::kOutputWidth);
static_assert(kImageOutputTiming + output_timing::kSH == layout_image::kOutputHeight);

// A module whose image carries no output timing (a unit that never received a layout and has
// none in the mirror) would open a display of 0 × 0 pixels. It takes the format its connection
// key names, or that of a new module record when the key names none.
bool FillMissingOutputFormat(ModuleRecord& module) {
    const OutputSize size = OutputSizeOfTiming(module.image.outputBlock());
    if (size.width > 0 && size.height > 0) return false;
    int code = module.key.bytes[kKeyResolutionCode];
    int refresh = module.key.bytes[kKeyFrameRate];
    if (refresh == 0 || !GetResolution(ResolutionLookup::ByCode, code, refresh).found()) {
        code = kDefaultResolutionCode;
        refresh = kDefaultRefreshHz;
    }
    return SetOutputFormat(module.image.span(), module.key, code, refresh);
}

// Module k opens a display when it is the first module, or when the module before it ends its
// display (the same rule the forming of displays applies).
bool OpensDisplay(const ModuleTable& modules, int k) {
    return k == 0 || modules.at(k - 1).image.lastOfDisplay() == 1;
}

}  // namespace

std::vector<PcConfigModule> PcConfigModulesOf(const ModuleTable& modules) {
    std::vector<PcConfigModule> list;
    list.reserve(static_cast<std::size_t>(modules.count()));
    for (int k = 0; k < modules.count(); ++k)
        list.push_back({modules.at(k).key, modules.at(k).firstOfDisplay});
    return list;
}

PcConfigReport SyncPcConfig(Program& program, Operator& op, int direction) {
    const std::vector<PcConfigModule> list = PcConfigModulesOf(program.modules);
    return SyncPcConfig(program.link, op, program.settings, program.settingsFile(), list, direction);
}

ModuleStartupResult RunModuleStartup(Program& program, Operator& op, const ModuleStartupOptions& options) {
    ModuleStartupResult result;
    ModuleTable& modules = program.modules;
    const int count = modules.count();

    op.progressSetSteps(4 * count);

    // Module system pass.
    for (int i = 1; i <= count; ++i) {
        ModuleRecord& m = modules.at(i - 1);
        op.progressText(FormatText(kInitModuleSystemStepFormat, i, count));
        // The bracket only asks the unit to hold its output while it is loaded; a unit that misses
        // it still takes what follows, and the load reports its own failures.
        (void)program.link.Send_ModuleSystemInit(m.key, 1);
        m.loadIndex = i - 1;
        if (options.loadModuleData) {
            options.loadModuleData(program, op, m, 0, program.defaultMode, 0);
        } else {
            LoadModuleData(program, op, m, 0, program.defaultMode, 0, options.load);
        }
    }

    // The displays are formed once, here, because the PC configuration's records are numbered
    // by display: its load needs to know which modules open a display. Forming only reads the
    // layout images, which the data load leaves alone. A module that opens a display gets an
    // output format first when its image has none.
    for (int k = 0; k < count; ++k) {
        if (OpensDisplay(modules, k) && FillMissingOutputFormat(modules.at(k))) {
            result.formatsFromKey.push_back(k);
            program.link.logf("Display size of module %d from its key: %d x %d", k + 1,
                              modules.at(k).image.outputWidth(), modules.at(k).image.outputHeight());
        }
    }
    const SlotConnected isConnected = [&program](int slot) {
        return program.link.connections().connected(slot);
    };
    FormDisplaysResult formed =
        FormDisplays(modules, program.displays, isConnected, program.settings.offlineMode());
    result.displayCount = formed.displayCount;
    result.unattachedModules = std::move(formed.unattachedModules);

    if (program.settings.retrieveOptions() == GuiSettings::kRetrieveConfig) {
        result.pcConfig = SyncPcConfig(program, op, 1);
        result.pcConfigRead = true;
    }

    // Module object pass. The objects of a module become canvas items of its display, so they
    // are created with the display's data below.
    for (int i = 1; i <= count; ++i) op.progressText(FormatText(kInitModuleObjectFormat, i));

    // Display pass: module 1 opens a display, a later one when the module before it ends its
    // display; each display is as large as its first module's output timing record says and
    // holds at most 20 modules (formed above). The modules of a display are linked to the one
    // before them in its chain; the first of each display has none.
    for (int i = 1; i <= count; ++i) op.progressText(FormatText(kCreateControlDisplayFormat, i));

    // Display data pass.
    for (int d = 0; d < program.displays.count(); ++d) {
        DisplayLayout& display = program.displays.at(d);
        op.progressText(FormatText(kInitDisplayDataFormat, d + 1));
        const int dropped = BuildDisplayItems(display);
        if (dropped > 0) {
            // Once per display: the objects past the display's capacity are not on the canvas.
            const std::string text =
                FormatText(kItemsDroppedFormat, d + 1, dropped, DisplayLayout::kMaxItems);
            program.link.logf("%s", text.c_str());
            op.message(text, kProgramCaption, MessageIcon::Warning);
            result.displaysWithDroppedItems.push_back(d);
        }
        program.displays.setCurrentIndex(d);
        // The display's last layout, or its whole layout written to its modules. (The canvas's
        // default "4 x 4" layout command comes with the layout commands.)
        LoadStartupLayout(program, display);
        for (ModuleRecord* m : display.modules()) (void)program.link.Send_ModuleSystemInit(m->key, 0);
        NumberWindows(display);
    }
    // A module that belongs to no display (past the 20 modules of a chain, or with the display
    // table full) got 1 in the module system pass too: it leaves init mode like the others.
    for (const int k : result.unattachedModules) (void)program.link.Send_ModuleSystemInit(modules.at(k).key, 0);

    op.progressShowStop(false);
    program.link.buffer().abortRequested.store(false, std::memory_order_release);
    op.progressHide();
    program.displays.setCurrentIndex(0);

    if (program.displays.count() > 0) {
        const DisplayLayout& first = program.displays.at(0);
        const ModuleRecord* last = first.modules().empty() ? nullptr : first.modules().back();
        result.title = FormatText(kStartupTitleFormat, last != nullptr ? last->key.unit() + 1 : 0,
                                  first.resolutionRect.width(), first.resolutionRect.height());
    } else {
        result.title = std::string(kProgramCaption);
    }
    result.guiSize = program.settings.guiSize();
    if (options.displaysReady) options.displaysReady(result);

    if (program.link.debugLog().up()) program.link.debugLog().sendText(kInitDoneLogText);
    op.message(kDoneText, kProgramCaption, MessageIcon::Information);

    // From here on a write-out sends only what the operator changes. The progress window is
    // hidden by now: no display starts with undo levels.
    for (int d = 0; d < program.displays.count(); ++d) {
        DisplayLayout& display = program.displays.at(d);
        display.undo().clear();
        for (ModuleRecord* m : display.modules()) {
            RecomputeObjectGeometry(display, *m);
            m->copyImageToLastWritten();
        }
    }
    return result;
}

}  // namespace tessaly
