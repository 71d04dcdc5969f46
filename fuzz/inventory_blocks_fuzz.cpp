// The blocks a module's inventory is read from: the controller information block (firmware,
// unit count, unit positions), the identity block (capability word), a unit's version block and
// an address list entry image. Each decoder stays inside the block it is given; the unit keys
// built from a parsed block never exceed the eight units of a connection.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/inventory_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes block(data, size);

    if (const auto info = ParseInformationBlock(block)) {
        const int units = info->usableUnitCount();
        if (units < 0 || units > kMaxUnitsPerConnection) std::abort();
        ModuleInventory record;
        BuildUnitKeys(record, static_cast<int>(size % kConnectionSlots), units, info->positions);
        if (record.type40Units > units) std::abort();
    }
    (void)CapabilityFromIdentity(block);
    for (std::size_t offset : {std::size_t{0}, std::size_t{4}, size / 2, size > 8 ? size - 8 : 0, size}) {
        (void)DecodeVersionField(block, offset);
    }
    (void)ParseUnitVersionBlock(block);

    const ModuleInventory fromEntry = InventoryFromEntry(block);
    if (fromEntry.unitCount < 0 || fromEntry.unitCount > kMaxUnitsPerConnection) std::abort();
    std::array<Byte, kAddressEntrySize> entry{};
    CopyInventoryToEntry(fromEntry, entry);
    (void)fromEntry.modelText();
    return 0;
}
