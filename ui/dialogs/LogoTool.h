#pragma once
// The logo tool's file step: the operator picks a picture ("Module OSD (*.omp)", a Windows
// bitmap or a PNG) and it goes to the main module of the display on the canvas, converted by the
// theme core (ConvertAndDownloadLogo) or, for an ".omp" file, as it is.

#include <filesystem>

#include "common/ports.h"
#include "shell/program.h"
#include "theme/logo.h"
#include "ui/dialogs/D_ModuleOSD_Manager.h"

namespace tessaly {

class LogoTool {
  public:
    // The file filter the tool offers: the modules' pictures and Windows bitmaps, and PNG files
    // beside them.
    static QStringList nameFilters();

    // Asks for the file and sends it. Nothing happens when the canvas shows no display with a
    // module or the operator cancels; the operator is told of every refusal.
    static LogoResult run(Program& program, Operator& op, const OpenFileChooser& chooser);
};

}  // namespace tessaly
