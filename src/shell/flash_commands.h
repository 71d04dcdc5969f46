#pragma once
// The main frame's two flash commands, "Save configurations to flash ..." and "Save theme
// elements to flash ...", as procedures over the ports. The close sequence runs them too.
//
// Both run on the thread that issues module commands (the user-interface thread) and report in
// the progress window. They end with the STOP button hidden and, unless the program is closing,
// with "Done." under "QX Tessaly", followed by a line for every module that did not save
// (FlashSaveDoneText).

#include "common/ports.h"
#include "link/flash_save.h"
#include "shell/program.h"

namespace tessaly {

// The modules of the module table, numbered from 1, and every display's units in chain order.
FlashSaveInput FlashSaveInputOf(const Program& program);

// "Save configurations to flash": steps = displays + 2 × modules; the PC configuration saved to
// the modules; every module's flash save (command 0x14 and its progress); then per display the
// latest layout on its modules, every unit's latest state (command 0x15 to the unit, after the
// first unit of a connection also to its controller) and the display's "LAST_LAYOUT.pt" through
// Program::saveLastLayout.
FlashSaveReport SaveConfigurationsToFlash(Program& program, Operator& op);

// "Save theme elements to flash": every module's flash save (command 0x14 and its progress).
FlashSaveReport SaveThemeElementsToFlash(Program& program, Operator& op);

}  // namespace tessaly
