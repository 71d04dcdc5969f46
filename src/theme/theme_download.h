#pragma once
// Writing a region of a unit's application memory (device 0) block by block (5120 bytes per
// block) through the device link, with the retry rule of the theme downloads.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/link.h"

namespace tessaly {

// The unit memory that holds the theme elements.
inline constexpr Byte kAppMemoryDevice = 0;

enum class RegionWriteResult {
    Complete,       // the unit accepted the last block
    NoAnswer,       // a block got no answer (or the connection is down)
    Refused,        // a block was refused, also after its repeats
    TooManyBlocks,  // the region needs more blocks than allowed
};

struct RegionWrite {
    std::uint32_t address = 0;  // absolute unit memory address of the region's first byte
    int maxBlocks = 0;          // 0: as many as the region needs
    int retries = 0;            // repeats of a refused block (0: none)
    // Called before each block with the bytes sent so far and the region's size.
    std::function<void(std::size_t sent, std::size_t total)> beforeBlock;
};

// Sends `data` block after block with Link::ReadWrite_Device (write, unit, device 0) until the
// unit reports the last block. A refused block is repeated `retries` times, each repeat after
// "NET:%d QSB:%d  Retry Send Data %d" (connection number, unit number, try) and the pause.
RegionWriteResult WriteRegion(Link& link, const ConnectionKey& key, Bytes data, const RegionWrite& how,
                              Operator& op);

// The connection number the operator sees: the key's slot plus 1.
inline int ConnectionNumber(const ConnectionKey& key) {
    return key.slot() + 1;
}

}  // namespace tessaly
