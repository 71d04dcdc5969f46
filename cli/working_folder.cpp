/*
 * Decides where the command-line tool may write on its own. It enters a subcommand's --workdir
 * when one is given. It accepts the current folder as the working folder only after --workdir, or
 * when the folder holds kMirrorFolder/kDefaultFolder, and otherwise prints the refusal. It also
 * makes a temporary folder that removes itself, for copies that must be saved anyway.
 */
#include "cli/working_folder.h"

#include <stdlib.h>

#include <iostream>
#include <string>
#include <system_error>

#include "cli/cli_args.h"
#include "common/paths.h"

namespace tessaly::cli {

namespace fs = std::filesystem;

bool EnterSubcommandWorkdir(const std::optional<std::string>& dir) {
    if (!dir) return true;
    std::error_code ec;
    fs::current_path(*dir, ec);
    if (!ec) return true;
    std::cerr << "cannot change into " << *dir << ": " << ec.message() << '\n';
    return false;
}

std::optional<fs::path> FindWorkingFolder(bool workdirGiven) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return std::nullopt;
    // Any error from is_directory, such as a missing folder, counts as no working folder.
    if (workdirGiven || fs::is_directory(here / kMirrorFolder / kDefaultFolder, ec)) return here;
    return std::nullopt;
}

int NeedsWorkingFolder(const char* command) {
    std::cerr
        << command
        << " keeps what it reads in the working folder: give --workdir DIR, or run it in a folder that holds "
        << kMirrorFolder << '/' << kDefaultFolder << '\n';
    return kExitUsage;
}

ScratchFolder::ScratchFolder() {
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "tessaly-cli-XXXXXX").string();
    if (ec) return;
    // mkdtemp fills in the XXXXXX in place, so path_ gets the created name and stays empty when
    // the call fails.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

}  // namespace tessaly::cli
