#pragma once
// ItemId: the name of one canvas item for everything that outlives a single call: undo steps,
// selections, the canvas session, copy sources.
//
// A display hands out ids when it takes an item into its list and never hands the same id out
// again: not after a rebuild of its items, and not in another display of the same table. An id
// that outlived its item therefore finds nothing (DisplayLayout::find returns null) instead of
// another item, and the operations that take it refuse it.

#include <compare>
#include <cstdint>

namespace tessaly {

struct ItemId {
    std::uint64_t value = 0;  // 0 = no item

    bool valid() const { return value != 0; }
    explicit operator bool() const { return valid(); }
    friend auto operator<=>(const ItemId&, const ItemId&) = default;
};

}  // namespace tessaly
