#pragma once
// sysfile: a unit's system file as the program sees it (see cmd_sysfile.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runSysfile(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
