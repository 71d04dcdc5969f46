#pragma once
// Where the tool may write of its own accord: only into the working folder, the folder given with
// --workdir or a current folder that holds eModuleSave/default. Run anywhere else it leaves the
// folder as it found it.

#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::cli {

// The current folder when it is the working folder: always after --workdir (`workdirGiven`),
// else when it holds eModuleSave/default.
std::optional<std::filesystem::path> FindWorkingFolder(bool workdirGiven);

// The subcommand's own --workdir DIR (the folder it runs the program's start-up in): changes into
// it; false, with the reason on stderr, when that is not possible. Nothing happens without one.
bool EnterSubcommandWorkdir(const std::optional<std::string>& dir);

// The refusal of a subcommand that keeps what it reads in the working folder, run outside one:
// says why on stderr, returns the usage status.
int NeedsWorkingFolder(const char* command);

// A fresh private folder below the system's temporary folder, removed with everything in it when
// the object goes: where an operation that always saves a copy of what it read (the inventory's
// information block) saves it when there is no working folder.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Empty when the folder could not be made.
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tessaly::cli
