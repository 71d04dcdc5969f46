#pragma once
// The module inventory: what a module behind one connection consists of (its controller, called
// "KZB" in the texts, and up to eight units, "QSB"), the connection key of each unit, the
// firmware versions and model options, and the display name of every unit.
//
// The inventory of one connection reads the controller's information block, the identity
// block, the controller's system file and each unit's status and version blocks, and fills an
// inventory record (the inventory fields of the connection's address-list entry). It keeps the
// information block as the connection's information copy for the run and saves its first 2048
// bytes as "z_ModuleINFO_IO.dat" in the mirror, so that an unreachable module can still be
// described from the last run (the offline inventory).
//
// Every block from the module or from disk is read through ByteReader: a short or malformed
// block never makes the code read past it, and counts and positions it states never index past
// the key table (8 units) or the position table (16 positions).
//
// Threads: the inventory issues module exchanges and runs where exchanges are issued (the
// module search worker); it touches no widget. Its texts are returned as tree lines.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/paths.h"
#include "link/inventory_blocks.h"
#include "link/link.h"
#include "link/module_name.h"

namespace tessaly {

// --- The inventory of one connection --------------------------------------------------------

enum class InventoryOutcome {
    Read,          // the module answered and was described
    NotReady,      // no whole information block, or its firmware version is 0: the slot was closed
    Saved,         // offline: described from the saved "z_ModuleINFO_IO.dat"
    NothingSaved,  // offline: no usable saved file; the record keeps 0 units
};

struct UnitReport {
    int unit = 0;                               // position (byte 7 of its key)
    std::uint32_t firmware = 0;                 // from the unit's status block (0 when it did not arrive)
    std::optional<UnitVersionFields> versions;  // read for the units whose firmware has the block
};

// What the inventory found, for the search dialog's tree and for scripts.
struct InventoryReport {
    InventoryOutcome outcome = InventoryOutcome::NotReady;
    std::string address;
    std::string moduleName;  // Module_Name of the first key, without unit suffix
    std::uint32_t controllerFirmware = 0;
    int unitCount = 0;
    std::array<Byte, kUnitPositions> positions{};
    std::vector<UnitReport> units;  // from the last key to the first, as the tree lists them
    std::optional<std::uint32_t> board88Version;
    bool broadcast = false;  // the program-wide "some module uses broadcast storage" contribution
};

// One line of the search dialog's tree: depth 1 lies under the root "PC", depth 2 under the
// module's line.
struct TreeLine {
    int depth = 1;
    std::string text;
    friend bool operator==(const TreeLine&, const TreeLine&) = default;
};

inline constexpr std::string_view kTreeRoot = "PC";

// The tree lines of one module, worded as the search dialog shows them:
//  Read: " ADDR - NAME (KZB: fw) (n) - (p0)(p1)(p2)(p3)  (p4)...(p15)  ", then per unit
//        " (Qu: ver.fw) " with " (fp: x)", " (A: x)", " (B: x)", " (d_fp: x)" / " (newD_fp: x)"
//        for each non-zero field, then " (Q 0x88: ver.x) " when the extra board answered, then
//        "Total QSB: n";
//  NotReady: " ADDR - Not Connected";
//  Saved / NothingSaved: "Total QSB: n" / nothing.
std::vector<TreeLine> InventoryTreeLines(const InventoryReport& report);
std::string NotConnectedLine(std::string_view address);

// Where the inventory keeps what it learns beyond the record.
struct InventoryPlace {
    MirrorLocation mirror;               // the mirror of the current mode
    ModuleInformationArea* information;  // may be null
};

// The inventory of the connection in `slot` (connected to record.address): the steps of the
// module search after a successful connect. Fills `record` (keys, unit count, flags, versions),
// keeps the information block, saves "z_ModuleINFO_IO.dat" into the folder of unit 0. When the
// controller is not ready (firmware version 0, or no whole information block arrived), closes
// the slot and returns NotReady with the record's unit count 0.
InventoryReport ReadModuleInventory(Link& link, int slot, ModuleInventory& record,
                                    const InventoryPlace& place);

// The offline inventory of an entry whose slot is down: the saved "z_ModuleINFO_IO.dat" of the
// connection's unit 0 gives the unit count and the positions; the keys are built as online,
// each with byte 13 = 16. A missing, short or unusable file leaves the record without units.
InventoryReport ReadOfflineInventory(int slot, ModuleInventory& record, const MirrorLocation& mirror);

// "z_ModuleINFO_IO.dat": exactly the first 2048 bytes of the information block, as received.
// Save writes it atomically into the folder of the connection's unit 0 (created when missing).
bool SaveModuleInfoFile(const MirrorLocation& mirror, int slot, ConstBytes informationBlock);
// The saved bytes; nothing when the file is missing or shorter than 2048 bytes (longer files
// give their first 2048 bytes).
std::optional<std::array<Byte, moduleinfo::kSavedSize>> LoadModuleInfoFile(const MirrorLocation& mirror,
                                                                           int slot);

}  // namespace tessaly
