#include "shell/flash_commands.h"

#include <string>

#include "shell/startup.h"

namespace tessaly {

namespace {

// The end of both commands.
void FinishFlashCommand(const Program& program, Operator& op, const FlashSaveReport& report) {
    op.progressShowStop(false);
    op.progressHide();
    // Closing, the operator has already chosen to leave: the quit is not held up by a box.
    if (!program.frameClosing) op.message(FlashSaveDoneText(report), kProgramCaption, MessageIcon::Information);
}

}  // namespace

FlashSaveInput FlashSaveInputOf(const Program& program) {
    FlashSaveInput input;
    for (int i = 0; i < program.modules.count(); ++i) input.modules.push_back({program.modules.at(i).key, i + 1});
    for (int d = 0; d < program.displays.count(); ++d) {
        std::vector<ConnectionKey>& units = input.displays.emplace_back();
        for (const ModuleRecord* m : program.displays.at(d).modules()) units.push_back(m->key);
    }
    return input;
}

FlashSaveReport SaveConfigurationsToFlash(Program& program, Operator& op) {
    op.progressSetSteps(program.displays.count() + 2 * program.modules.count());
    SyncPcConfig(program, op, 0);

    FlashSaveInput input = FlashSaveInputOf(program);
    // Each display's layout is kept on this PC as its last layout once its units have stored it.
    input.storeLatestLayout = [&program](int displayNumber, std::span<const ConnectionKey>) {
        if (program.storeLatestLayout) program.storeLatestLayout(displayNumber - 1);
    };
    input.displayStored = [&program](int displayNumber, std::span<const ConnectionKey>) {
        if (program.saveLastLayout) program.saveLastLayout(displayNumber - 1);
    };
    const FlashSaveReport report = FlashSave(program.link, op, input);
    FinishFlashCommand(program, op, report);
    return report;
}

FlashSaveReport SaveThemeElementsToFlash(Program& program, Operator& op) {
    const FlashSaveInput input = FlashSaveInputOf(program);
    op.progressSetSteps(program.modules.count());
    const FlashSaveReport report = FlashSaveModules(program.link, op, input.modules);
    FinishFlashCommand(program, op, report);
    return report;
}

}  // namespace tessaly
