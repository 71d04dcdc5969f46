#pragma once
// picture, bitmap and theme: the theme element files without a module (see cmd_picture.cpp and
// cmd_theme.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runPicture(CliContext& ctx, const std::vector<std::string>& args);
int runBitmap(CliContext& ctx, const std::vector<std::string>& args);
int runTheme(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
