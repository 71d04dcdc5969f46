/*
 * Holds device memory as zero-filled pages keyed by device and page index, each created only when
 * first written. Both calls walk the span one page piece at a time, so a span crossing a page
 * boundary touches every page it covers. Bytes never written read as zero.
 */
#include "sim/sparse_memory.h"

#include <algorithm>
#include <cassert>

namespace tessaly::sim {

void SparseMemory::write(Byte deviceId, std::uint32_t address, ConstBytes data) {
    assert(fits(address, data.size()));
    std::uint64_t at = address;
    std::size_t done = 0;
    while (done < data.size()) {
        const std::uint64_t index = at / kPageSize;
        const std::size_t inPage = static_cast<std::size_t>(at % kPageSize);
        // The piece ends at the page end or the span end: writing 3 bytes starting one byte before
        // a boundary copies 1 byte, then 2 bytes at offset 0 of the next page.
        const std::size_t n = std::min<std::size_t>(kPageSize - inPage, data.size() - done);
        auto [it, fresh] = pages_.try_emplace(pageKey(deviceId, index));
        if (fresh) it->second.fill(0);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(done), n,
                    it->second.begin() + static_cast<std::ptrdiff_t>(inPage));
        done += n;
        at += n;
    }
}

std::vector<Byte> SparseMemory::read(Byte deviceId, std::uint32_t address, std::size_t length) const {
    assert(fits(address, length));
    std::vector<Byte> out(length, 0);
    std::uint64_t at = address;
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t index = at / kPageSize;
        const std::size_t inPage = static_cast<std::size_t>(at % kPageSize);
        const std::size_t n = std::min<std::size_t>(kPageSize - inPage, length - done);
        auto it = pages_.find(pageKey(deviceId, index));
        if (it != pages_.end())
            std::copy_n(it->second.begin() + static_cast<std::ptrdiff_t>(inPage), n,
                        out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
        at += n;
    }
    return out;
}

}  // namespace tessaly::sim
