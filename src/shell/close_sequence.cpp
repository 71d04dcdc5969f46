#include "shell/close_sequence.h"

#include <system_error>

namespace tessaly {

namespace {

constexpr std::string_view kSystemFileName = "_G_L_O_B_A_L_.sys";

// Every module's system file into its mirror folder; a file that cannot be written is skipped.
void SaveSystemFilesLocally(const Program& program) {
    for (int i = 0; i < program.modules.count(); ++i) {
        const ModuleRecord& m = program.modules.at(i);
        const auto file = ModuleFilePath(program.mirror(), m.key, kSystemFileName);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        WriteFileAtomically(file, m.systemFile.data(), m.systemFile.size());
    }
}

}  // namespace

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
        SaveSystemFilesLocally(program);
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
