#pragma once
// The exchange buffer that every module command goes through, one exchange at a time.

#include <array>
#include <atomic>
#include <cstddef>

#include "common/bytes.h"
#include "common/ports.h"

namespace tessaly {

struct LinkBuffer {
    static constexpr std::size_t kPacketSize = 5189;
    static constexpr std::size_t kLogLineSize = 1024;

    // The request frame is built here; after sending, the area is cleared and holds the reply
    // header of block transfers.
    std::array<Byte, kPacketSize> packet{};
    // The last debug log line, zero-terminated; a text record carries its first 500 bytes.
    std::array<char, kLogLineSize> logLine{};
    // Set (from any thread) when the operator stops a wait; every wait clears it when it starts
    // and ends early when it is set.
    std::atomic<bool> abortRequested{false};
    // Receives the heartbeat of every wait; may be null (no progress window).
    Operator* progress = nullptr;

    void requestAbort() { abortRequested.store(true, std::memory_order_release); }
};

}  // namespace tessaly
