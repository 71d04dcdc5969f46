#pragma once
// flash-save: save modules' working data to flash and store their latest states (see
// cmd_flash_save.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runFlashSave(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
