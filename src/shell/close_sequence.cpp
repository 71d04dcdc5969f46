#include "shell/close_sequence.h"

namespace tessaly {

QuitDialogSetup PrepareQuitDialog(const Program& program) {
    QuitDialogSetup setup;
    setup.rebootEnabled = false;
    setup.saveConfigToFlash = program.settings.saveConfigOnQuit();
    setup.saveThemeToFlash = program.settings.saveThemeOnQuit();
    return setup;
}

CloseOutcome RunCloseSequence(Program& program, Operator& op, const QuitDialogRunner& runQuitDialog) {
    const bool anyConnectionUp = false;
    QuitDialogResult result;
    if (!anyConnectionUp && !program.settings.offlineMode()) {
        result.choice = QuitChoice::QuitWithoutSave;
    } else {
        result = runQuitDialog(PrepareQuitDialog(program));
        program.settings.setSaveConfigOnQuit(result.saveConfigToFlash);
        program.settings.setSaveThemeOnQuit(result.saveThemeToFlash);
        if (result.choice == QuitChoice::Cancel) return CloseOutcome::KeepRunning;
    }

    if (result.choice != QuitChoice::QuitWithoutSave) {
        program.frameClosing = true;
    }

    // A settings record that cannot be written is lost silently.
    program.settings.save(program.settingsFile());

    if (result.choice == QuitChoice::RebootModules) {
        if (!op.question(kRebootQuestion, kRebootCaption, QuestionButtons::YesNo)) return CloseOutcome::KeepRunning;
    }
    return CloseOutcome::DestroyWindow;
}

}  // namespace tessaly
