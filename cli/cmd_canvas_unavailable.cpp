// canvas, edit, label and glyphs in a build without Qt: the canvas painter and the text engine are not
// there, so none of them can run.

#include <iostream>

#include "cli/cli_args.h"
#include "cli/cmd_canvas.h"
#include "cli/cmd_glyphs.h"
#include "cli/cmd_label.h"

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
int runLabel(CliContext&, const std::vector<std::string>&) {
    return unavailable("label");
}
int runGlyphs(CliContext&, const std::vector<std::string>&) {
    return unavailable("glyphs");
}

}  // namespace tessaly::cli
