#pragma once
// glyphs build: the glyph table of a PC font, as the modules compose ASCII label texts from it.

#include <string>
#include <vector>

#include "cli/commands.h"

namespace tessaly::cli {

int runGlyphs(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
