#include "shell/startup.h"

#include <fstream>
#include <system_error>

namespace tessaly {

namespace fs = std::filesystem;

void InitialiseProgramState(Program& program, const Clock& clock) {
    // The trace goes to a debug viewer when one listens; without one every log call is a no-op.
    program.link.debugLog().start(program.debugViewer.address, program.debugViewer.port);
    program.startTime = clock.now();
    program.frameClosing = false;
    program.displays.clear();
    program.modules.clear();
    program.undo.clear();
    program.pictureWorkBuffer.assign(kPictureWorkBufferSize, 0);
}

namespace {

bool CreateWriteTestFile(const fs::path& folder) {
    std::ofstream out(folder / std::string(kWriteTestFileName), std::ios::binary | std::ios::trunc);
    return static_cast<bool>(out);
}

}  // namespace

StartupStep PrepareWorkingFolder(Program& program, Operator& op, const fs::path& workingFolder) {
    // The folder is kept whole: a path is never cut to a fixed length, since a cut path would
    // point the mirror somewhere else.
    program.workingFolder = workingFolder;

    std::error_code ec;
    const fs::path mirror = workingFolder / std::string(kMirrorFolder);
    if (!fs::is_directory(mirror / std::string(kDefaultFolder), ec)) {
        op.message(kMissingDefaultFolderText, "", MessageIcon::None);
        return StartupStep::Abort;
    }

    if (!CreateWriteTestFile(workingFolder)) {
        op.message(kCannotWriteText, kProgramCaption, MessageIcon::None);
        return StartupStep::Abort;
    }

    program.modeFolder = std::string(kOnlineFolder);
    // An existing folder is no error; a folder that cannot be made shows up later, when a
    // module's files are written there.
    fs::create_directories(mirror / std::string(kOfflineFolder), ec);
    fs::create_directories(mirror / std::string(kOnlineFolder), ec);

    program.settings.load(program.settingsFile());

    program.defaultMode = false;
    if (fs::exists(workingFolder / std::string(kSpecialModeMarker), ec)) {
        program.defaultMode = op.question(kSpecialModeQuestion, kSpecialModeCaption, QuestionButtons::YesNo);
    }
    return StartupStep::Continue;
}

}  // namespace tessaly
