#pragma once
// record: a layout record file (a preset, a latest layout, a full-screen backup) as the program
// reads it back (see cmd_record.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runRecord(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
