#pragma once
// canvas and edit: a display drawn and edited as the program's canvas draws and edits it.

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runCanvas(CliContext& ctx, const std::vector<std::string>& args);
int runEdit(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
