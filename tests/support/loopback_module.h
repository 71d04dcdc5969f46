#pragma once
// Virtual modules on loopback for the tests that put the program's link against them, and the
// short link bounds those tests use. Only for test targets that link Tessaly::link and
// Tessaly::sim.

#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "link/timing.h"
#include "sim/virtual_module.h"

namespace tessaly::testing {

// Short bounds, so that a wait that runs out costs a fraction of a second. Poll counts stay
// above the long-wait mark (50 polls) so that the end-of-wait heartbeat is exercised.
inline LinkTiming loopbackModuleTiming() {
    using namespace std::chrono_literals;
    LinkTiming t = LinkTiming::fast();
    t.replyPoll = 2ms;
    t.replyPolls = 250;  // a reply gets about half a second
    t.replyRest = 100ms;
    t.headerPoll = 1ms;  // a block header gets about 200 ms
    t.machineIoIdlePoll = 1ms;
    t.deviceIdlePoll = 1ms;
    return t;
}

// A module as `options` describe it on 127.0.0.2 with an ephemeral port (options.address and
// options.port are replaced). Some sandboxes only route 127.0.0.1; there the module falls back
// to it (the link does not care which loopback address it talks to). Null when neither binds.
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

inline std::unique_ptr<sim::VirtualModule> startLoopbackModule(int units) {
    sim::ModuleOptions options;
    options.unitCount = units;
    return startLoopbackModule(std::move(options));
}

// Two modules, on 127.0.0.2 and 127.0.0.3, that share one ephemeral port as the program expects
// of all its modules. Throws std::system_error where the two addresses cannot be bound.
inline std::pair<std::unique_ptr<sim::VirtualModule>, std::unique_ptr<sim::VirtualModule>>
startLoopbackModulePair(int firstUnits, int secondUnits) {
    auto first = std::make_unique<sim::VirtualModule>(sim::ModuleOptions{"127.0.0.2", 0, firstUnits});
    first->start();
    auto second =
        std::make_unique<sim::VirtualModule>(sim::ModuleOptions{"127.0.0.3", first->port(), secondUnits});
    second->start();
    return {std::move(first), std::move(second)};
}

}  // namespace tessaly::testing
