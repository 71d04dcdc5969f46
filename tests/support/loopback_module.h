#pragma once
// Virtual modules on loopback for the tests that put the program's link against them, and the
// short link bounds those tests use. Only for test targets that link Tessaly::link and
// Tessaly::sim.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "link/timing.h"
#include "sim/virtual_module.h"

namespace tessaly::testing {

// Bounds that a wait which runs out spends in a fraction of a second, while bytes that are on
// their way (a reply, a block header, the rest of a split answer) get hundreds of milliseconds:
// far more than a loaded machine needs to deliver them. Poll counts stay above the long-wait
// mark (50 polls) so that the end-of-wait heartbeat is exercised.
inline LinkTiming loopbackModuleTiming() {
    using namespace std::chrono_literals;
    LinkTiming t = LinkTiming::fast();
    t.replyPoll = 2ms;
    t.replyPolls = 250;  // a reply gets about half a second
    t.headerPoll = 2ms;  // a block header gets about 400 ms
    return t;
}

// True when a socket can be bound to `address` here. Linux routes all of 127.0.0.0/8 to the
// loopback interface; some sandboxes only 127.0.0.1.
inline bool loopbackAddressUsable(const std::string& address) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    const bool ok = inet_pton(AF_INET, address.c_str(), &sa.sin_addr) == 1 && (ntohl(sa.sin_addr.s_addr) >> 24) == 127 &&
                    ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// `preferred` where it can be bound, else 127.0.0.1: for tests that want a module away from the
// program's own address but do not depend on it.
inline std::string usableLoopbackAddress(const std::string& preferred = "127.0.0.2") {
    return loopbackAddressUsable(preferred) ? preferred : std::string("127.0.0.1");
}

// A module as `options` describe it on 127.0.0.2 with an ephemeral port (options.address and
// options.port are replaced). Some sandboxes only route 127.0.0.1; there the module falls back
// to it (the link does not care which loopback address it talks to). Null when neither binds.
// The one starter of a module with a profile, a memory or files of its own: set them in
// `options`.
inline std::unique_ptr<sim::VirtualModule> startLoopbackModule(sim::ModuleOptions options) {
    for (const char* address : {"127.0.0.2", "127.0.0.1"}) {
        options.address = address;
        options.port = 0;
        auto module = std::make_unique<sim::VirtualModule>(options);
        try {
            module->start();
            return module;
        } catch (const std::system_error&) {
        }
    }
    return nullptr;
}

inline std::unique_ptr<sim::VirtualModule> startLoopbackModule(int units, sim::ModuleProfile profile = {}) {
    sim::ModuleOptions options;
    options.unitCount = units;
    options.profile = std::move(profile);
    return startLoopbackModule(std::move(options));
}

// Two modules, on 127.0.0.2 and 127.0.0.3, that share one ephemeral port as the program expects
// of all its modules. Throws std::system_error where the two addresses cannot be bound; a test
// checks loopbackAddressUsable("127.0.0.3") first and skips with that reason.
// `first` and `second` say everything but the address and port.
inline std::pair<std::unique_ptr<sim::VirtualModule>, std::unique_ptr<sim::VirtualModule>>
startLoopbackModulePair(sim::ModuleOptions first, sim::ModuleOptions second) {
    first.address = "127.0.0.2";
    first.port = 0;
    auto a = std::make_unique<sim::VirtualModule>(std::move(first));
    a->start();
    second.address = "127.0.0.3";
    second.port = a->port();
    auto b = std::make_unique<sim::VirtualModule>(std::move(second));
    b->start();
    return {std::move(a), std::move(b)};
}

inline std::pair<std::unique_ptr<sim::VirtualModule>, std::unique_ptr<sim::VirtualModule>>
startLoopbackModulePair(int firstUnits, int secondUnits) {
    sim::ModuleOptions first;
    first.unitCount = firstUnits;
    sim::ModuleOptions second;
    second.unitCount = secondUnits;
    return startLoopbackModulePair(std::move(first), std::move(second));
}

}  // namespace tessaly::testing
