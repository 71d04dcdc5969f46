#pragma once
// The close sequence of the main window: the quit dialog, the local saves, the settings
// record, the optional reboot, and closing every connection.

#include <functional>
#include <string_view>

#include "common/ports.h"
#include "shell/program.h"

namespace tessaly {

inline constexpr std::string_view kRebootQuestion =
    "Warnning reboot all modules , makesure have write all file to flash , Continue?";
inline constexpr std::string_view kRebootCaption = "Warnning";

// What the quit dialog starts with.
struct QuitDialogSetup {
    bool rebootEnabled = false;     // every connection of the connection table is up
    bool saveConfigToFlash = false;  // check box "Save configurations to flash "
    bool saveThemeToFlash = false;   // check box "Save theme elements to flash "
};

enum class QuitChoice { QuitAndSave, Cancel, QuitWithoutSave, RebootModules };

// What the quit dialog returns: the button and the two check boxes as the operator left them.
struct QuitDialogResult {
    QuitChoice choice = QuitChoice::Cancel;
    bool saveConfigToFlash = false;
    bool saveThemeToFlash = false;
};

using QuitDialogRunner = std::function<QuitDialogResult(const QuitDialogSetup&)>;

enum class CloseOutcome {
    KeepRunning,    // the operator cancelled (or declined the reboot): the program goes on
    DestroyWindow,  // everything is closed; the main window may be destroyed
};

QuitDialogSetup PrepareQuitDialog(const Program& program);

// Runs the whole close sequence. The dialog is skipped (as "Quit without save") when no
// connection is up and the program is not in offline mode.
CloseOutcome RunCloseSequence(Program& program, Operator& op, const QuitDialogRunner& runQuitDialog);

}  // namespace tessaly
