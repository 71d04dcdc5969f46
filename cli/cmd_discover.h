#pragma once
// discover: find the modules on local networks by the browse sweep (see cmd_discover.cpp).

#include <string>
#include <vector>

#include "cli/commands.h"
#include "link/discovery.h"

namespace tessaly::cli {

int runDiscover(CliContext& ctx, const std::vector<std::string>& args);

// What discover --json prints: {"modules": [{"address", "line", "replyAddress", "version",
// "boardCount"}, ...]} in the order the modules answered. "address" is the sender's address (what
// the module address list takes), "replyAddress" the one the reply names; "version" is
// hexadecimal, as the tree line shows it.
std::string DiscoveryJson(const std::vector<DiscoveredModule>& modules);

}  // namespace tessaly::cli
