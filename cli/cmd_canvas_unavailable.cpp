// canvas and edit in a build without Qt: the canvas painter is not there, so neither can run.

#include <iostream>

#include "cli/cli_args.h"
#include "cli/cmd_canvas.h"

namespace tessaly::cli {

namespace {
int unavailable(const char* command) {
    std::cerr << command << ": this build has no canvas painter (built without Qt)\n";
    return kExitFailed;
}
}  // namespace

int runCanvas(CliContext&, const std::vector<std::string>&) {
    return unavailable("canvas");
}
int runEdit(CliContext&, const std::vector<std::string>&) {
    return unavailable("edit");
}

}  // namespace tessaly::cli
