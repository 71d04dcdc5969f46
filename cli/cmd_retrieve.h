#pragma once
// retrieve: every listed module's latest layout (and presets) into the local mirror (see cmd_retrieve.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runRetrieve(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
