/*
 * Points the debug log channel at the viewer address and port the operator gave, marks that viewer
 * as enabled, and tells the operator whether the channel came up.
 */
#include "shell/debug_viewer.h"

#include "shell/startup.h"

namespace tessaly {

bool ReconnectDebugViewer(Program& program, Operator& op, std::string_view address, std::uint16_t port) {
    program.debugViewer.address = std::string(address);
    program.debugViewer.port = port;
    program.debugViewer.enabled = true;  // the operator asked for this viewer
    // The address, port and enabled flag are stored before this attempt and are kept even when it
    // fails.
    const bool up = program.link.debugLog().reconnect(address, port);
    if (up)
        op.message(kDebugViewerDoneText, kProgramCaption, MessageIcon::Information);
    else
        op.message(kDebugViewerFailedText, "", MessageIcon::Warning);
    return up;
}

}  // namespace tessaly
