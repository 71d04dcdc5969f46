#pragma once
// label render|write: Unicode label texts rendered and written to the modules.

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runLabel(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
