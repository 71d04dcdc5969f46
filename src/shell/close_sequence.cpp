#include "shell/close_sequence.h"

#include "settings/system_file.h"
#include "shell/flash_commands.h"

#include <algorithm>
#include <thread>

namespace tessaly {

namespace {

// Every module's system file into its mirror folder; a file that cannot be written is skipped.
void SaveSystemFilesLocally(const Program& program) {
    for (int i = 0; i < program.modules.count(); ++i) {
        const ModuleRecord& m = program.modules.at(i);
        SaveSystemFileLocally(SystemFileMirrorPath(program.mirror(), m.key), m.systemFile);
    }
}

bool AnyConnectionUp(const Program& program) {
    const ConnectionTable& table = program.link.connections();
    for (int slot = 0; slot < ConnectionTable::kSlots; ++slot) {
        if (table.connected(slot)) return true;
    }
    return false;
}

// Every connection the modules use is up (and there is at least one).
bool EveryModuleConnectionUp(const Program& program) {
    const ConnectionTable& table = program.link.connections();
    if (program.modules.count() == 0) return false;
    for (int i = 0; i < program.modules.count(); ++i) {
        if (!table.connected(program.modules.at(i).slot())) return false;
    }
    return true;
}

// The bare reboot command (0xFF to device 0xFF, no reply awaited) on every connection that is up,
// with a pause after each and a longer one at the end.
void RebootModules(Program& program, Operator& op) {
    Link& link = program.link;
    for (int slot = 0; slot < ConnectionTable::kSlots; ++slot) {
        if (!link.connections().connected(slot)) continue;
        (void)link.Send_Reboot(ConnectionKey::forUnit(slot, 0));  // no reply is part of a reboot
        PauseWithHeartbeat(op, link.timing().rebootPause, link.timing().replyPoll);
    }
    PauseWithHeartbeat(op, link.timing().rebootSettle, link.timing().replyPoll);
}

}  // namespace

void PauseWithHeartbeat(Operator& op, std::chrono::milliseconds pause, std::chrono::milliseconds poll) {
    if (poll.count() <= 0) poll = pause;
    int count = 0;
    for (auto left = pause; left.count() > 0; left -= poll) {
        op.heartbeat(0, count++);
        std::this_thread::sleep_for(std::min(left, poll));
    }
}

QuitDialogSetup PrepareQuitDialog(const Program& program) {
    QuitDialogSetup setup;
    setup.rebootEnabled = EveryModuleConnectionUp(program);
    setup.saveConfigToFlash = program.settings.saveConfigOnQuit();
    setup.saveThemeToFlash = program.settings.saveThemeOnQuit();
    return setup;
}

CloseOutcome RunCloseSequence(Program& program, Operator& op, const QuitDialogRunner& runQuitDialog) {
    QuitDialogResult result;
    if (!AnyConnectionUp(program) && !program.settings.offlineMode()) {
        result.choice = QuitChoice::QuitWithoutSave;
    } else {
        result = runQuitDialog(PrepareQuitDialog(program));
        program.settings.setSaveConfigOnQuit(result.saveConfigToFlash);
        program.settings.setSaveThemeOnQuit(result.saveThemeToFlash);
        if (result.choice == QuitChoice::Cancel) return CloseOutcome::KeepRunning;
    }

    if (result.choice != QuitChoice::QuitWithoutSave) {
        if (program.saveLastLayout)
            for (int d = 0; d < program.displays.count(); ++d) program.saveLastLayout(d);
        SaveSystemFilesLocally(program);
        program.frameClosing = true;
        // The modules keep what they hold now. Without any module connection up (offline)
        // there is no module to save, and no failure box for each one that is not there.
        if (AnyConnectionUp(program)) {
            if (program.settings.saveConfigOnQuit()) SaveConfigurationsToFlash(program, op);
            if (program.settings.saveThemeOnQuit()) SaveThemeElementsToFlash(program, op);
        }
    }

    // A settings record that cannot be written is lost silently.
    program.settings.save(program.settingsFile());

    if (result.choice == QuitChoice::RebootModules) {
        if (!op.question(kRebootQuestion, kRebootCaption, QuestionButtons::YesNo)) {
            // The close is abandoned: the program runs on as before, its commands end with
            // "Done." again.
            program.frameClosing = false;
            return CloseOutcome::KeepRunning;
        }
        RebootModules(program, op);
    }

    program.link.connections().closeAll();
    program.link.debugLog().close();
    return CloseOutcome::DestroyWindow;
}

}  // namespace tessaly
