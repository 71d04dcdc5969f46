#pragma once
// The close sequence of the main window: the quit dialog, the local saves, the settings
// record, the optional reboot, and closing every connection.

#include <chrono>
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

// Runs the whole close sequence:
//  1. the quit dialog, skipped (as "Quit without save") when no connection is up and the
//     program is not in offline mode; Cancel ends here and the program goes on;
//  2. unless "Quit without save": every display's last layout (Program::saveLastLayout), every
//     module's system file into its mirror folder, the frame-closing flag, then, as the quit
//     dialog's check boxes ask and while a module connection is up, "Save configurations to
//     flash" and "Save theme elements to flash" (their "Done." is not shown while closing);
//  3. "QX_GUI.set", whatever the choice;
//  4. "Reboot Modules": the reboot question; No abandons the close (the frame-closing flag is
//     cleared again and the program goes on); Yes reboots every connection, with the link's
//     reboot pauses, during which the window is kept alive (heartbeat);
//  5. every connection and the debug log channel closed.
CloseOutcome RunCloseSequence(Program& program, Operator& op, const QuitDialogRunner& runQuitDialog);

// A pause that keeps the window alive like every wait of the device link: one heartbeat
// (phase 0, counting from 0) per `poll`, the last poll cut to what remains of `pause`.
void PauseWithHeartbeat(Operator& op, std::chrono::milliseconds pause, std::chrono::milliseconds poll);

}  // namespace tessaly
