#pragma once
// discover: find the modules on local networks by the browse sweep (see cmd_discover.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runDiscover(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
