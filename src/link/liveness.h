#pragma once
// The liveness check of the progress window's heartbeat handling: while the program works
// online, every connected module is sent an echo at most once per livenessInterval (2 s); a
// module that misses three echoes in a row has its connection closed, and a module marked
// online whose connection is down is reported once with "IP %d: %s  Disconnect !!!". There is
// no automatic reconnection.
//
// Runs on the thread of the heartbeat, that is, inside a module exchange; it may close the
// connections of other slots (joining their receive workers) and sets the link's abort flag so
// that the running exchange ends.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ports.h"
#include "link/link.h"
#include "link/module_address_list.h"
#include "link/ping.h"

namespace tessaly {

inline constexpr int kLivenessMissLimit = 3;

struct LivenessState {
    // Echoes missed in a row, per address-list entry.
    std::array<int, ModuleAddressList::kCapacity> misses{};
    // The online marks: copied from the slots' connected flags when the module search is left
    // with OK; cleared here when the module is reported.
    std::array<bool, ModuleAddressList::kCapacity> online{};
    // When the last round ran; nothing before the first.
    std::optional<std::chrono::system_clock::time_point> lastCheck;

    // Online marks from the link's connected flags, miss counts cleared.
    void markOnlineFrom(const ConnectionTable& table, int entries);
};

struct LivenessResult {
    bool ran = false;               // false: less than livenessInterval since the last round
    std::vector<int> disconnected;  // entries whose connection this round closed
    std::vector<int> reported;      // entries reported as disconnected
};

// "IP %d: %s  Disconnect !!!" with the entry's position from 1 and its address.
std::string DisconnectText(int entry, const std::string& address);

// One heartbeat's check. For each entry k whose slot k is up, `ping` its address: a miss adds
// one to its count and the third in a row closes the slot (the count starts again from 0, so a
// module reconnected later is judged afresh); an answer clears the count. An empty `ping` means
// there is no echo on this system (EchoService::livenessEcho()): no address is probed and a
// module counts as alive while its connection is up. Then, when entry k is marked online and
// slot k is down: `repaint` (the canvas), clear the mark, show the text in the progress window
// and in a message box, and ask the running exchange to end.
LivenessResult CheckLiveness(LivenessState& state, const ModuleAddressList& list, Link& link, Operator& op,
                             const PingFunction& ping, const Clock& clock,
                             const std::function<void()>& repaint = {});

}  // namespace tessaly
