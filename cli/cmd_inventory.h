#pragma once
// inventory: each module's inventory as the module search shows it (see cmd_inventory.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runInventory(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
