#pragma once
// A module that says exactly the bytes a fuzz input gives, through one end of a socketpair (no
// network): the other end is adopted by slot 0 of a Link with short waits, so the bytes reach the
// link through the connection's receive worker and ring as a module's would. The input is cut
// into pieces of a size it chooses, which makes replies arrive split and run together; once all
// are sent the module closes its side (what it said stays readable to the link).

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "link/link.h"

namespace tessaly::fuzzing {

// Every wait of the link a few milliseconds at most, so that a fuzz input runs in well under a
// second however its bytes end.
inline LinkTiming ShortTiming() {
    using std::chrono::milliseconds;
    LinkTiming t;
    t.replyPoll = milliseconds(1);
    t.replyPolls = 5;
    t.longWaitPolls = 2;
    t.replyRest = milliseconds(2);
    t.headerPoll = milliseconds(1);
    t.headerPolls = 5;
    t.machineIoIdlePoll = milliseconds(1);
    t.machineIoIdlePolls = 3;
    t.deviceIdlePoll = milliseconds(1);
    t.deviceIdlePolls = 3;
    t.lateReplyRest = milliseconds(1);
    t.readQuiet = milliseconds(1);
    t.quietFloor = std::chrono::microseconds(50);
    t.flushPause = milliseconds(1);
    t.drainBound = milliseconds(50);
    t.connectSettle = milliseconds(0);
    t.fileIdlePoll = milliseconds(1);
    t.fileIdlePolls = 3;
    t.listSettle = milliseconds(2);
    t.listIdlePoll = milliseconds(1);
    t.listIdlePolls = 3;
    t.boardVersionWait = milliseconds(2);
    return t;
}

class ModulePeer {
public:
    static constexpr int kSlot = 0;

    // `pieceSize` 0 sends everything in one write.
    ModulePeer(Link& link, ConstBytes said, std::size_t pieceSize) : link_(link), said_(said.begin(), said.end()) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) std::abort();
        module_ = ends[1];
        if (!link_.connections().slot(kSlot).adopt(ends[0])) std::abort();
        const std::size_t piece = pieceSize == 0 ? std::max<std::size_t>(said_.size(), 1) : pieceSize;
        speaker_ = std::thread([this, piece] {
            for (std::size_t at = 0; at < said_.size(); at += piece) {
                const std::size_t n = std::min(piece, said_.size() - at);
                if (::send(module_, said_.data() + at, n, MSG_NOSIGNAL) != static_cast<long>(n)) break;
                std::this_thread::yield();
            }
            ::shutdown(module_, SHUT_WR);
        });
    }
    ~ModulePeer() {
        // Closing the slot ends the link's side; a speaker still blocked in a send then fails.
        link_.closeSlot(kSlot);
        speaker_.join();
        ::close(module_);
    }
    ModulePeer(const ModulePeer&) = delete;
    ModulePeer& operator=(const ModulePeer&) = delete;

    static ConnectionKey key() { return ConnectionKey::forUnit(kSlot, 0); }

private:
    Link& link_;
    std::vector<Byte> said_;
    int module_ = -1;
    std::thread speaker_;
};

}  // namespace tessaly::fuzzing
