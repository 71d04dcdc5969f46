/*
 * Runs one heartbeat round of echo probes over the connected slots of the address list. A slot is
 * closed after repeated misses, and each entry marked online whose slot is down is reported.
 * LivenessState carries the miss counts, the online marks and the time of the last round from one
 * call to the next. markOnlineFrom must set the marks before CheckLiveness can report anything.
 */
#include "link/liveness.h"

#include <thread>

#include "common/text_format.h"

namespace tessaly {

void LivenessState::markOnlineFrom(const ConnectionTable& table, int entries) {
    // The loop covers all kCapacity slots. Those at or past `entries` are marked offline, and
    // every miss count starts again from 0.
    for (int k = 0; k < ModuleAddressList::kCapacity; ++k) {
        online[static_cast<std::size_t>(k)] = k < entries && table.connected(k);
        misses[static_cast<std::size_t>(k)] = 0;
    }
}

std::string DisconnectText(int entry, const std::string& address) {
    // Positions are shown from 1, so entry 0 prints as "IP 1".
    return FormatText("IP %d: %s  Disconnect !!!", entry + 1, address.c_str());
}

LivenessResult CheckLiveness(LivenessState& state, const ModuleAddressList& list, Link& link, Operator& op,
                             const PingFunction& ping, const Clock& clock, const std::function<void()>& repaint) {
    LivenessResult result;
    const auto now = clock.now();
    // Elapsed time in either direction: a clock set back does not stop the checks.
    if (state.lastCheck) {
        const auto since = now > *state.lastCheck ? now - *state.lastCheck : *state.lastCheck - now;
        // A round that comes too soon returns with ran false and leaves lastCheck as it was, so
        // the interval is measured from the last round that ran.
        if (since < link.timing().livenessInterval) return result;
    }
    result.ran = true;
    ConnectionTable& table = link.connections();
    for (int k = 0; k < list.count() && k < ModuleAddressList::kCapacity; ++k) {
        const auto i = static_cast<std::size_t>(k);
        const std::string address = list[k].address();
        // Without a ping function the miss counts never change, and a slot is judged only by its
        // connected flag.
        if (table.connected(k) && ping) {
            if (ping(address)) {
                state.misses[i] = 0;
            } else if (++state.misses[i] >= kLivenessMissLimit) {
                state.misses[i] = 0;
                table.closeSlot(k);
                result.disconnected.push_back(k);
                std::this_thread::sleep_for(link.timing().livenessClosePause);
            }
        }
        // This is checked after the probe, so a slot closed just above is reported in the same
        // round. Clearing the mark keeps the report to one per disconnection.
        if (state.online[i] && !table.connected(k)) {
            if (repaint) repaint();
            state.online[i] = false;
            const std::string text = DisconnectText(k, address);
            op.progressText(text);
            op.message(text, "", MessageIcon::Warning);
            // This check runs inside the module exchange that this asks to end.
            link.buffer().requestAbort();
            result.reported.push_back(k);
        }
    }
    state.lastCheck = now;
    return result;
}

}  // namespace tessaly
