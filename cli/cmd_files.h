#pragma once
// files: list, read, store and delete the files of a module's stores (see cmd_files.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runFiles(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
