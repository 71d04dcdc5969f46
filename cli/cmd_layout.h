/*
 * Declares runLayout, the entry point of the layout command, which returns an exit status.
 */
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runLayout(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
