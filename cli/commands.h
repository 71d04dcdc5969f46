#pragma once
// The subcommands of tessaly-cli. Each takes the arguments after its name and returns the exit
// status (0 success, 1 the operation failed, 2 usage).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_operator.h"

namespace tessaly::cli {

struct CliContext {
    CliOperator& op;
    bool yes = false;
    // The working folder, when the tool runs in one: the folder given with --workdir, or a
    // current folder that holds eModuleSave/default. It is the only folder the tool writes into
    // of its own accord (the mirror below eModuleSave/); files named on the command line are
    // written where they are named.
    std::optional<std::filesystem::path> workingFolder;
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
