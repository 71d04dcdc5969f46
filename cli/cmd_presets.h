#pragma once
// preset and gpreset: display presets and global presets, after the program's start-up without a
// window (cli/headless_startup.h), through the preset dialogs' own cores.

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runPreset(CliContext& ctx, const std::vector<std::string>& args);
int runGlobalPreset(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
