#pragma once
// The quiet window of one connection: how long no byte may come after the connection's last
// byte (or request) before a drain, a flush or Read_Input takes the connection as quiet, so that
// late bytes of one exchange are not read as the reply of the next.
//
// The window follows the connection's own reply timing. Each judged reply gives a target: the
// larger of latencyFactor x its latency (request sent to first reply piece received) and
// gapFactor x the longest pause between two of its pieces (trailing bytes that came within the
// window count as pieces), kept between the floor and the ceiling. A target above the window
// takes effect at once: one slow or split reply gives the next exchanges its full margin. A
// target below it is approached by halves, so a single fast reply does not undo what a slow one
// showed. While a reply is still being drained, what it has shown so far already raises the
// window (raiseFor), so a split or slow reply is drained with the margin it needs. A fresh
// connection starts at the ceiling, and bytes that turn up after the connection was taken as
// quiet (the window was too short for this module) put it back there.
//
// A plain value; the connection slot keeps one per connection and guards it.

#include <algorithm>
#include <chrono>

#include "link/timing.h"

namespace tessaly {

class QuietWindow {
public:
    using Micros = std::chrono::microseconds;

    struct Bounds {
        Micros floor;
        Micros ceiling;
        int latencyFactor;
        int gapFactor;
    };

    // The bounds the timing table gives: quietFloor up to readQuiet (a floor above the ceiling is
    // lowered to it).
    static Bounds boundsOf(const LinkTiming& t) {
        const Micros ceiling = std::max(Micros{0}, std::chrono::duration_cast<Micros>(t.readQuiet));
        return Bounds{std::clamp(t.quietFloor, Micros{0}, ceiling), ceiling, std::max(0, t.quietLatencyFactor),
                      std::max(0, t.quietGapFactor)};
    }

    explicit QuietWindow(Bounds bounds = boundsOf(LinkTiming{})) : bounds_(bounds), window_(bounds.ceiling) {}

    Micros current() const { return window_; }
    const Bounds& bounds() const { return bounds_; }

    // One judged reply: `latency` from the request's send to the reply's first piece,
    // `longestGap` the longest pause between two pieces after it (zero: it came in one piece).
    void observeReply(Micros latency, Micros longestGap) {
        const Micros target = targetFor(latency, longestGap);
        window_ = target >= window_ ? target : std::max(target, (window_ + target) / 2);
    }
    // The same reply seen so far, while its exchange still goes on: the window only rises, so
    // that the drain of a slow or split reply already waits as that reply needs. Its one
    // observeReply follows.
    void raiseFor(Micros latency, Micros longestGap) { window_ = std::max(window_, targetFor(latency, longestGap)); }

    // Bytes came after the connection had been taken as quiet: this module needs the full window.
    void lateBytes() { window_ = bounds_.ceiling; }
    void reset() { window_ = bounds_.ceiling; }

private:
    Micros targetFor(Micros latency, Micros longestGap) const {
        const Micros wanted = std::max(latency * bounds_.latencyFactor, longestGap * bounds_.gapFactor);
        return std::clamp(wanted, bounds_.floor, bounds_.ceiling);
    }

    Bounds bounds_;
    Micros window_;
};

}  // namespace tessaly
