#pragma once
// The few POSIX socket steps the link needs: a connect with a time bound, and one-call sends.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "common/bytes.h"

namespace tessaly {

// Connects an IPv4 TCP socket to address:port within `bound`. Returns the socket (blocking,
// TCP_NODELAY set) or -1 when the address is not a dotted IPv4 text, nothing answers, or the
// bound passes.
int connectTcp(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound);

// Has the system probe the connected TCP socket once it carried nothing for `idle`, every
// `interval` after that, and end it after `probes` unanswered probes in a row (a receive then
// fails). Times are rounded down to whole seconds, at least one. False when the system refused
// an option.
bool watchIdleConnection(int socket, std::chrono::milliseconds idle, std::chrono::milliseconds interval,
                         int probes);

// Sends `data` with one send call (no SIGPIPE). Returns what send returned.
long sendOnce(int socket, ConstBytes data);

}  // namespace tessaly
