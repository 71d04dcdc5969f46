#pragma once
// load: the program's whole start-up without a window (see cmd_load.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runLoad(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
