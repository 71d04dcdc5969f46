#pragma once
// "Connect to remote debug viewer...": the debug log channel is pointed at another viewer.

#include <cstdint>
#include <string_view>

#include "common/ports.h"
#include "shell/program.h"

namespace tessaly {

inline constexpr std::string_view kDebugViewerDoneText = "Done.";
inline constexpr std::string_view kDebugViewerFailedText = "Connecto false !";

// The new address and port replace the program's viewer address; the channel is closed (with
// its closing record) and connected to them. The operator sees "Done." (caption "QX Tessaly")
// or "Connecto false !"; the channel then stays down. True when the channel is up.
bool ReconnectDebugViewer(Program& program, Operator& op, std::string_view address, std::uint16_t port);

}  // namespace tessaly
