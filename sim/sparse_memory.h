#pragma once
// The memory areas of one board: one 32-bit address space per device id, stored sparsely in
// pages so that a test can write at 0x09100954 without holding gigabytes. Bytes never written
// read as 0. Not thread-safe: the owning module guards it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

class SparseMemory {
public:
    static constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

    // True when [address, address + length) lies inside the 32-bit address space.
    static bool fits(std::uint32_t address, std::uint64_t length) { return address + length <= kAddressSpace; }

    // Callers check fits() first; a range past the address space is a programming error.
    void write(Byte deviceId, std::uint32_t address, ConstBytes data);
    std::vector<Byte> read(Byte deviceId, std::uint32_t address, std::size_t length) const;
    void clear() { pages_.clear(); }

private:
    static constexpr std::uint32_t kPageSize = 4096;
    using Page = std::array<Byte, kPageSize>;
    static std::uint64_t pageKey(Byte deviceId, std::uint64_t pageIndex) {
        return (std::uint64_t{deviceId} << 32) | pageIndex;
    }
    std::map<std::uint64_t, Page> pages_;
};

}  // namespace tessaly::sim
