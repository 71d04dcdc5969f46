#pragma once
// Wiring the layout write-out into the program's procedures: the close sequence's and the
// flash save's layout stores, and the layouts start-up loads and writes for each display.

#include "common/ports.h"
#include "shell/program.h"
#include "transfer/layout_write_out.h"

namespace tessaly {

// The program's write-out context: its link, address list, module table and the mirror of the
// current mode, offline as the settings say, and the Unicode label writes.
WriteOutContext ProgramWriteOutContext(Program& program, Operator& op, const Clock& clock);

// Makes `writeOut` the program's write-out and installs the layout stores it provides:
// Program::saveLastLayout ("LAST_LAYOUT.pt" in the local mirror) and
// Program::storeLatestLayout ("_L_A_T_E_S_T_" on the modules).
void InstallLayoutWriteOut(Program& program, LayoutWriteOut& writeOut);

// Start-up's layout step for one display, after its items are built: the display's last
// layout ("LAST_LAYOUT.pt") is loaded when the retrieve option is exactly 1 or default mode is
// off; the whole display is written to its modules when the retrieve option is 0. Nothing
// happens without a write-out.
void LoadStartupLayout(Program& program, DisplayLayout& display);

}  // namespace tessaly
