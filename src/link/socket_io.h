#pragma once
// The few POSIX socket steps the link needs: a connect with a time bound, and one-call sends.

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string_view>

#include "common/bytes.h"

namespace tessaly {

// Connects an IPv4 TCP socket to address:port within `bound`: one non-blocking handshake. Returns
// the socket (blocking, TCP_NODELAY set) or -1 when the address is not a dotted IPv4 text,
// nothing answers, the bound passes, or `stop` is requested (a request breaks the wait off at
// once: an address that swallows connection requests holds nobody for the whole bound).
int connectTcp(std::string_view address, std::uint16_t port, std::chrono::milliseconds bound,
               std::stop_token stop = {});

// Has the system probe the connected TCP socket once it carried nothing for `idle`, every
// `interval` after that, and end it after `probes` unanswered probes in a row (a receive then
// fails). Times are rounded down to whole seconds, at least one. False when the system refused
// an option.
bool watchIdleConnection(int socket, std::chrono::milliseconds idle, std::chrono::milliseconds interval,
                         int probes);

// Sends `data` with one send call (no SIGPIPE). Returns what send returned.
long sendOnce(int socket, ConstBytes data);

}  // namespace tessaly
