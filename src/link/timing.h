#pragma once
// Every wait bound and every pause of the program, in one place: the device link and what runs
// over it (inventory, theme element downloads).
//
// Waits wake as soon as their bytes arrive; the bounds below only say how long to wait when they
// do not. A wait is counted in polls of a fixed length so that the operator's heartbeat keeps its
// cadence (one per poll) and its poll numbers. Tests inject short bounds.

#include <chrono>

namespace tessaly {

struct LinkTiming {
    using Duration = std::chrono::milliseconds;

    // Reply frame: wait for its first byte in polls of replyPoll, at most replyPolls of them
    // (about 50 s); a heartbeat per poll, and (1, 0) after a wait of more than longWaitPolls.
    Duration replyPoll{100};
    int replyPolls = 500;
    int longWaitPolls = 50;
    // After the first reply byte: how long the other nine may take (a 10 ms pause and a ~2 ms
    // read); a reply still incomplete then is judged on what arrived.
    Duration replyRest{12};

    // The 19-byte header of a block transfer: polls of headerPoll, at most headerPolls.
    Duration headerPoll{5};
    int headerPolls = 200;

    // Data of a status block read: gives up after machineIoIdlePolls polls without a byte.
    Duration machineIoIdlePoll{10};
    int machineIoIdlePolls = 300;

    // Data of a device memory read: gives up after deviceIdlePolls polls without a byte.
    Duration deviceIdlePoll{20};
    int deviceIdlePolls = 500;

    // A reply judged with bytes missing: before the next exchange on that connection, the
    // missing bytes are awaited up to lateReplyRest and discarded with whatever else waits, so
    // that they are not read as the start of the next reply.
    Duration lateReplyRest{250};

    // Quiet windows. Read_Input, the drain after a reply and Flush_Input take a connection as
    // quiet once no byte has come for the connection's quiet window since its last byte or its
    // last request, whichever came later (a drain's window starts at the reply, not when its
    // reader got round to it), and none waits. The window follows the connection's measured
    // reply timing (quiet_window.h): the larger of quietLatencyFactor x its recent reply latency
    // and quietGapFactor x the longest gap between pieces of one reply, never below quietFloor
    // nor above readQuiet. A fresh connection, one that kept sending past a window, and a slow
    // or distant module get readQuiet, the ~2 ms of a read on an idle ring. The floor only
    // keeps a window from vanishing: on loopback a reply takes some ten microseconds.
    Duration readQuiet{2};
    std::chrono::microseconds quietFloor{20};
    int quietLatencyFactor = 2;
    int quietGapFactor = 3;
    // A quiet wait sleeps until quietSpin before its end and watches the ring without sleeping
    // for the rest: a sleeping thread wakes tens of microseconds after its time (more on a busy
    // machine), which on a fast link would cost several windows, while watching holds a core
    // for at most quietSpin per wait.
    std::chrono::microseconds quietSpin{100};
    // Flush_Input: an empty ring ends the flush once the connection is quiet for its window
    // (since its last byte or request, as above); after a piece arrived,
    // the next one may take flushPause plus the window to come. A flush that directly follows a
    // drain that ended quiet (nothing sent since) takes what waits without a window: the drain
    // has just shown the line quiet. Should it find bytes, it flushes as usual.
    Duration flushPause{5};
    // Flush before the router-tables command: at most this many pieces.
    int routerFlushPieces = 10000;
    // A flush, or the drain after a reply, ends after drainBound even while the module keeps
    // sending (the debug log says so): a module that never falls quiet cannot hang the program.
    Duration drainBound{3000};

    // Connecting: a dead address gives up after connectBound; a module that answers is given
    // connectSettle to send its first bytes before Connect_Module returns.
    Duration connectBound{5000};
    Duration connectSettle{300};
    // A module connection that carries nothing for keepAliveIdle is probed by the system every
    // keepAliveInterval; keepAliveProbes unanswered probes in a row end it, and its slot goes
    // down. Where no ICMP echo may be sent this is how a module that vanished without closing
    // its connection is noticed. Whole seconds; at least one.
    Duration keepAliveIdle{2000};
    Duration keepAliveInterval{2000};
    int keepAliveProbes = 3;

    // A file after its read reply: gives up after fileIdlePolls polls of fileIdlePoll without a
    // byte. Once the announced length is in, the connection's quiet window (raised by the pauses
    // the file came with) shows whether the module sends more than it announced (a file of
    // 65536 bytes or more, whose length the 16-bit reply value cannot state).
    Duration fileIdlePoll{10};
    int fileIdlePolls = 50;
    // A file listing: its first bytes are awaited up to listSettle after the reply; then it ends
    // after listIdlePolls polls of listIdlePoll without a byte.
    Duration listSettle{100};
    Duration listIdlePoll{2};
    int listIdlePolls = 50;

    // Pauses that give a module time to act.
    Duration storeStatePause{500};    // store-latest-state (0x15) to a device byte other than 0
    Duration closeWriteOutPause{100};  // after the 0x23 closing commands of a write-out
    Duration fullScreenPause{100};     // after the full-screen commands, before the write
    Duration layoutLoadPause{500};     // after a loaded layout was applied
    Duration boardVersionWait{1000};   // the 4-byte version word after its reply
    Duration rebootPause{100};         // after each connection's reboot command
    Duration rebootSettle{1000};       // after the last reboot command, before the sockets close
    Duration verifyRetryPause{500};    // after a verified read failed its length or checksum test
    // Flash save: the progress block is polled every flashPollPause; flashStallPolls polls in a
    // row without progress end the wait for that module. flashSettlePause lies between the flash
    // writes and the latest-state stores; controllerStorePause before the store to a connection's
    // controller.
    Duration flashPollPause{500};
    int flashStallPolls = 20;
    Duration flashSettlePause{500};
    Duration controllerStorePause{500};

    // Reachability: an echo reply (or, before a connect where no ICMP socket may be opened, a
    // TCP connect to the module port) must come within pingTimeout.
    Duration pingTimeout{500};
    // Discovery: the receiver runs discoveryStartPause before the first sweep tick; one local
    // network is swept per discoveryTick; stopping waits discoveryStopPause for late replies
    // before the receiver is woken. A receiver with nothing to read looks at its stop flag at
    // least every discoveryReceivePoll, should a wake-up datagram ever be lost.
    Duration discoveryStartPause{200};
    Duration discoveryTick{1000};
    Duration discoveryStopPause{500};
    Duration discoveryReceivePoll{250};
    // Liveness: at most one round of echoes per livenessInterval (heartbeats come every 100 ms);
    // livenessClosePause after a slot was marked down for three missed echoes.
    Duration livenessInterval{2000};
    Duration livenessClosePause{10};

    // Inventory: while the information block's unit count is marked not valid, at most
    // unitCountRereads re-reads, each after unitCountPause.
    Duration unitCountPause{500};
    int unitCountRereads = 2;
    // Theme element downloads into unit memory: a block refused with a status other than 0, 1
    // or 2 is sent again up to blockRetries times (where the download repeats at all); before
    // each repeat retryPauses pauses of retryPause, the operator's heartbeat between them.
    int blockRetries = 8;
    int retryPauses = 10;
    Duration retryPause{150};

    // Short bounds for tests: polls of a millisecond where a wait is expected to run out, and
    // bounds of hundreds of milliseconds where the bytes are on their way, so that a loaded
    // machine does not change what a test sees.
    static LinkTiming fast() {
        LinkTiming t;
        t.replyPoll = Duration{1};
        t.replyRest = Duration{200};
        t.lateReplyRest = Duration{200};
        t.headerPoll = Duration{5};
        t.machineIoIdlePoll = Duration{10};
        t.machineIoIdlePolls = 50;
        t.deviceIdlePoll = Duration{10};
        t.deviceIdlePolls = 50;
        t.connectBound = Duration{2000};
        t.connectSettle = Duration{0};
        t.storeStatePause = Duration{1};
        t.closeWriteOutPause = Duration{1};
        t.fullScreenPause = Duration{1};
        t.layoutLoadPause = Duration{1};
        t.rebootPause = Duration{1};
        t.rebootSettle = Duration{1};
        // A file may pause mid-way on a busy machine: 50 idle polls of 20 ms leave it a second.
        t.fileIdlePoll = Duration{20};
        t.listSettle = Duration{20};
        t.listIdlePoll = Duration{1};
        t.verifyRetryPause = Duration{1};
        t.flashPollPause = Duration{1};
        t.flashSettlePause = Duration{1};
        t.controllerStorePause = Duration{1};
        t.discoveryStartPause = Duration{1};
        t.discoveryTick = Duration{20};
        t.discoveryStopPause = Duration{1};
        t.discoveryReceivePoll = Duration{20};
        t.livenessClosePause = Duration{1};
        t.unitCountPause = Duration{1};
        t.retryPause = Duration{0};
        return t;
    }
};

}  // namespace tessaly
