#pragma once
// The subcommands of tessaly-cli. Each takes the arguments after its name and returns the exit
// status (0 success, 1 the operation failed, 2 usage).

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_operator.h"

namespace tessaly::cli {

struct CliContext {
    CliOperator& op;
    bool yes = false;
    std::filesystem::path workdir;
};

struct Subcommand {
    const char* name;
    const char* usage;  // one line: arguments after the name
    const char* summary;
    int (*run)(CliContext&, const std::vector<std::string>&);
};

int runLogview(CliContext& ctx, const std::vector<std::string>& args);
int runRaw(CliContext& ctx, const std::vector<std::string>& args);

}  // namespace tessaly::cli
