#pragma once
// Start-up of the program, as procedures over the ports; the Qt frame calls them in order
// while it creates its window, and stops when one says to abort.

#include <filesystem>
#include <string_view>

#include "common/ports.h"
#include "shell/program.h"

namespace tessaly {

// Texts the operator sees during start-up.
inline constexpr std::string_view kMissingDefaultFolderText = "Error loss  \"eModuleSave\\default\"  folder !";
inline constexpr std::string_view kCannotWriteText =
    "Error! Can't write file in this disk, Please makesure your disk can read / write files...";
inline constexpr std::string_view kProgramCaption = "QX Tessaly";
inline constexpr std::string_view kSpecialModeQuestion = "Into Default Mode ?";
inline constexpr std::string_view kSpecialModeCaption = "Special Mode";
inline constexpr std::string_view kWriteTestFileName = "QX_DorvantaDATA.set";
inline constexpr std::string_view kSpecialModeMarker = "IntoDefaultMode.txt";

enum class StartupStep { Continue, Abort };

// Starts the debug log channel (silent when no viewer listens), notes the start time, empties
// the module and display tables and allocates the picture work buffer, before any module is loaded.
void InitialiseProgramState(Program& program, const Clock& clock);

// The working folder checks, in order: "eModuleSave/default" must exist (else the message and
// Abort, nothing created); the write test file "QX_DorvantaDATA.set" (else the message and Abort,
// no folder created); the mode folder "a_online"; the mirror folders "eModuleSave", ".../offline",
// ".../a_online"; the settings record from "QX_GUI.set"; the special-mode question when
// "IntoDefaultMode.txt" exists. Abort means the program ends.
StartupStep PrepareWorkingFolder(Program& program, Operator& op, const std::filesystem::path& workingFolder);

}  // namespace tessaly
