/*
 * Describes the module behind one connection by reading its controller's information block,
 * identity block and system file, then each unit's status and version blocks, and fills the
 * inventory record and a report. A missing or zero-firmware information block closes the slot and
 * stops there. The accepted information block is kept in the run's information area and saved to
 * the mirror, and ReadOfflineInventory rebuilds the keys and unit count from that saved copy when
 * the slot is down. InventoryTreeLines turns either kind of report into the search dialog's lines.
 */
#include "link/inventory.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "common/byte_reader.h"
#include "common/file_io.h"
#include "common/text_format.h"
#include "link/file_transfer.h"
#include "link/module_address_list.h"

namespace tessaly {

namespace {

// The part of [offset, offset + size) that lies inside data (empty when none does).
ConstBytes availablePart(ConstBytes data, std::size_t offset, std::size_t size) {
    // For data of 10 bytes, offset 8 and size 5 give the last 2 bytes, and offset 10 gives
    // nothing.
    if (offset >= data.size()) return {};
    return data.subspan(offset, std::min(size, data.size() - offset));
}

// Sets only the link type and slot bytes; the slot passes through int8_t, so -1 becomes 0xFF.
ConnectionKey connectionKey(int slot) {
    ConnectionKey key;
    key.bytes[ConnectionKey::kLinkType] = ConnectionKey::kLinkTcp;
    key.bytes[ConnectionKey::kSlot] = static_cast<Byte>(static_cast<std::int8_t>(slot));
    return key;
}

// Reads the controller's information block; nothing unless all of it arrived.
std::optional<std::vector<Byte>> readInformationBlock(Link& link, const ConnectionKey& controller) {
    // The block is zero-filled and sized to the whole information block; a read reported as failed
    // gives nothing at all.
    std::vector<Byte> block(moduleinfo::kSize, 0);
    if (!link.ReadWrite_MachineIO_A(kSelectController, controller, static_cast<int>(block.size()), block))
        return std::nullopt;
    return block;
}

std::uint32_t readUnitFirmware(Link& link, const ConnectionKey& unit) {
    std::array<Byte, unitstatus::kSize> block{};
    // A status block that did not arrive, or one the reader cannot seek into, gives firmware 0.
    if (!link.ReadWrite_MachineIO_A(kSelectUnit, unit, static_cast<int>(block.size()), block)) return 0;
    ByteReader r(block);
    r.seek(unitstatus::kFirmware);
    return r.u32().value_or(0);
}

std::optional<UnitVersionFields> readUnitVersions(Link& link, const ConnectionKey& unit) {
    std::array<Byte, unitversion::kSize> block{};
    const int got = link.ReadWrite_Device(false, kSelectUnit, unit, 0, unitversion::kDevice,
                                          unitversion::kAddress, static_cast<int>(block.size()), block);
    // Any count other than the full block size, short or failed, gives no version fields.
    if (got != static_cast<int>(block.size())) return std::nullopt;
    return ParseUnitVersionBlock(block);
}

std::uint16_t readCapability(Link& link, const ConnectionKey& controller) {
    std::array<Byte, identityblock::kSize> block{};
    const int got = link.ReadWrite_Device(false, kSelectUnit, controller, 0, identityblock::kDevice,
                                          identityblock::kAddress, static_cast<int>(block.size()), block);
    // An identity block that did not arrive whole gives capability 0.
    if (got != static_cast<int>(block.size())) return 0;
    return CapabilityFromIdentity(block);
}

// Takes the model text and the two option bytes from the controller's system file, each only
// when the bytes read reach it.
void takeControllerFile(Link& link, const ConnectionKey& controller, ModuleInventory& record) {
    std::vector<Byte> file(controllerfile::kReadMaximum, 0);
    const int got = Read_File(link, kSelectController, controller, controllerfile::kName, file.size(), file);
    // A negative count from Read_File counts as 0 bytes, so `read` is only the prefix that
    // actually arrived.
    const ConstBytes read = ConstBytes(file).first(static_cast<std::size_t>(std::max(got, 0)));

    // Clearing the field first leaves a model text that arrived short, or not at all, padded with
    // zeros.
    record.nameField.fill(0);
    const ConstBytes name = availablePart(read, system_file::kModelText, system_file::kModelTextSize);
    std::copy(name.begin(), name.end(), record.nameField.begin());

    ByteReader r(read);
    // Each byte gets its own reader, so a seek that fails for one cannot shift the other; a byte
    // beyond the bytes read becomes 0.
    record.routerKind = r.seek(system_file::kRouterKind) ? r.u8().value_or(0) : 0;
    ByteReader r2(read);
    record.optionByte = r2.seek(system_file::kOptionByte)
                            ? static_cast<Byte>(r2.u8().value_or(0) & ~controllerfile::kOptionByteDropped)
                            : 0;
}

// The slot is closed before the record drops to 0 units and the outcome becomes NotReady.
void notReady(Link& link, int slot, ModuleInventory& record, InventoryReport& report) {
    link.closeSlot(slot);
    record.unitCount = 0;
    report.outcome = InventoryOutcome::NotReady;
}

}  // namespace

// --- Tree lines -------------------------------------------------------------------------------

std::string NotConnectedLine(std::string_view address) {
    return FormatText(" %s - Not Connected", std::string(address).c_str());
}

std::vector<TreeLine> InventoryTreeLines(const InventoryReport& report) {
    std::vector<TreeLine> lines;
    // Every outcome except Read returns from inside the switch, so only a read module reaches the
    // detailed lines.
    switch (report.outcome) {
        case InventoryOutcome::NotReady:
            lines.push_back({1, NotConnectedLine(report.address)});
            return lines;
        case InventoryOutcome::NothingSaved:
            return lines;
        case InventoryOutcome::Saved:
            lines.push_back({1, FormatText("Total QSB: %d", report.unitCount)});
            return lines;
        case InventoryOutcome::Read:
            break;
    }
    std::string module = FormatText(" %s - %s (KZB: %x) (%d) - ", report.address.c_str(),
                                report.moduleName.c_str(), report.controllerFirmware, report.unitCount);
    for (int p = 0; p < kUnitPositions; ++p) {
        module += FormatText("(%d)", report.positions[static_cast<std::size_t>(p)]);
        // Two spaces follow positions 3, 7, 11 and 15, including the last group, so the line ends
        // in two spaces.
        if (p % 4 == 3) module += "  ";
    }
    lines.push_back({1, module});
    for (const UnitReport& unit : report.units) {
        std::string line = FormatText(" (Q%d: ver.%x) ", unit.unit, unit.firmware);
        if (unit.versions) {
            const UnitVersionFields& v = *unit.versions;
            if (v.fp != 0) line += FormatText(" (fp: %x)", v.fp);
            if (v.a != 0) line += FormatText(" (A: %x)", v.a);
            if (v.b != 0) line += FormatText(" (B: %x)", v.b);
            if (v.dfp != 0) {
                // With the flag bit set, the value is shown without that bit under the newD_fp
                // label.
                if ((v.dfp & unitversion::kDfpNewFlag) != 0)
                    line += FormatText(" (newD_fp: %x)", v.dfp & ~unitversion::kDfpNewFlag);
                else
                    line += FormatText(" (d_fp: %x)", v.dfp);
            }
        }
        lines.push_back({2, line});
    }
    if (report.board88Version) lines.push_back({2, FormatText(" (Q 0x88: ver.%x) ", *report.board88Version)});
    lines.push_back({2, FormatText("Total QSB: %d", report.unitCount)});
    return lines;
}

// --- The inventory ----------------------------------------------------------------------------

InventoryReport ReadModuleInventory(Link& link, int slot, ModuleInventory& record,
                                    const InventoryPlace& place) {
    InventoryReport report;
    report.address = record.address;
    const ConnectionKey controller = connectionKey(slot);

    auto block = readInformationBlock(link, controller);
    std::optional<InformationBlock> info = block ? ParseInformationBlock(*block) : std::nullopt;
    // A controller reporting firmware 0 is treated like one whose block never arrived.
    if (!info || info->firmware == 0) {
        notReady(link, slot, record, report);
        return report;
    }

    record.controllerFirmware = info->firmware;
    record.firmware20100223 = info->firmware >= firmwaredate::kFirmware20100223;
    record.capabilityWord = readCapability(link, controller);

    // A count the controller still marks as not valid is read again, twice at most; a re-read
    // that does not arrive whole keeps the block read before.
    const LinkTiming& timing = link.timing();
    // `block` and `info` are replaced together, only when a re-read arrives and parses, so the
    // stored copy and the parsed fields always describe the same read.
    for (int i = 0; i < timing.unitCountRereads && info->countNotValid(); ++i) {
        std::this_thread::sleep_for(timing.unitCountPause);
        if (auto again = readInformationBlock(link, controller)) {
            if (auto parsed = ParseInformationBlock(*again)) {
                block = std::move(again);
                info = parsed;
            }
        }
    }
    // The information copy is kept only when an information area was given.
    if (place.information != nullptr) place.information->store(slot, *block);

    const int n = info->usableUnitCount();
    // BuildUnitKeys fills the record's first n keys from the slot and the position table.
    BuildUnitKeys(record, slot, n, info->positions);

    takeControllerFile(link, controller, record);
    // Any model other than the exempt one uses broadcast storage; the exempt model uses it only
    // with the RB capability bit and firmware at or after kBroadcastFrom.
    record.broadcast = record.modelText() != kBroadcastExemptModel ||
                       ((record.capabilityWord & capability::kModelRB) != 0 &&
                        record.controllerFirmware >= firmwaredate::kBroadcastFrom);
    record.unitCount = n;

    // Entries past n stay 0; each read that fails also leaves 0.
    std::array<std::uint32_t, kMaxUnitsPerConnection> firmware{};
    for (int k = 0; k < n; ++k)
        firmware[static_cast<std::size_t>(k)] =
            readUnitFirmware(link, record.keys[static_cast<std::size_t>(k)]);

    ApplyModelOptions(record);
    report.moduleName = Module_Name(record, record.keys[0], true);
    report.controllerFirmware = record.controllerFirmware;
    report.unitCount = n;
    report.positions = info->positions;
    report.broadcast = record.broadcast;

    // Walking from the last key to the first gives report.units the tree's order. Version blocks
    // are read for the last unit only, unless variantRule5 is set, and only from new enough
    // firmware. Since later iterations overwrite newestFirmwareTopBit, the lowest-indexed unit
    // with a non-zero dfp decides it.
    for (int k = n - 1; k >= 0; --k) {
        ConnectionKey& key = record.keys[static_cast<std::size_t>(k)];
        UnitReport unit{key.unit(), firmware[static_cast<std::size_t>(k)], std::nullopt};
        if (unit.firmware >= firmwaredate::kVersionBlockFrom && (k == n - 1 || record.variantRule5 != 0)) {
            unit.versions = readUnitVersions(link, key);
            if (unit.versions && unit.versions->dfp != 0)
                record.newestFirmwareTopBit = (unit.versions->dfp & unitversion::kDfpNewFlag) != 0;
        }
        // A unit whose status block did not arrive has firmware 0 and so gets the narrow width.
        key.bytes[ConnectionKey::kFirmwareWidth] =
            unit.firmware >= firmwaredate::kWideFirmwareFrom ? kKeyFirmwareWide : kKeyFirmwareNarrow;
        report.units.push_back(unit);
    }

    // The board is switched on, its version read, then switched off again, in that order; the
    // report carries a version only when the board answered.
    if (record.extraBoard88) {
        const std::array<Byte, 2> on{kExtraBoardOn, 0};
        const std::array<Byte, 2> off{kExtraBoardOff, 0};
        // The version read tells whether the board answered; the switch commands have no result of
        // their own to act on.
        (void)link.Send_ApplySetting(controller, kSelectController, on);
        report.board88Version = link.Read_Board_Version(slot);
        (void)link.Send_ApplySetting(controller, kSelectController, off);
    }

    // The save's result is not checked; a failed write still reports Read.
    SaveModuleInfoFile(place.mirror, slot, *block);
    report.outcome = InventoryOutcome::Read;
    return report;
}

InventoryReport ReadOfflineInventory(int slot, ModuleInventory& record, const MirrorLocation& mirror) {
    InventoryReport report;
    report.address = record.address;
    // The outcome stays NothingSaved for a missing, short or unparsable file, and the record is
    // not touched in that case.
    report.outcome = InventoryOutcome::NothingSaved;
    const auto saved = LoadModuleInfoFile(mirror, slot);
    if (!saved) return report;
    const auto info = ParseInformationBlock(*saved);
    if (!info) return report;

    const int n = info->usableUnitCount();
    BuildUnitKeys(record, slot, n, info->positions);
    for (int k = 0; k < n; ++k)
        record.keys[static_cast<std::size_t>(k)].bytes[ConnectionKey::kFirmwareWidth] = kKeyFirmwareWide;
    // A saved block stating no usable units leaves the record's unit count as it was.
    if (n > 0) record.unitCount = n;

    report.outcome = InventoryOutcome::Saved;
    report.unitCount = n;
    report.positions = info->positions;
    report.controllerFirmware = info->firmware;
    if (n > 0) report.moduleName = Module_Name(record, record.keys[0], true);
    return report;
}

bool SaveModuleInfoFile(const MirrorLocation& mirror, int slot, ConstBytes informationBlock) {
    // A block shorter than the saved size is not written at all; a longer one is cut to its first
    // 2048 bytes.
    if (informationBlock.size() < moduleinfo::kSavedSize) return false;
    const ConnectionKey unit0 = connectionKey(slot);
    std::error_code ec;
    // With an error code, a folder that already exists is no error; only a real failure stops the
    // save.
    std::filesystem::create_directories(ModuleFilePath(mirror, unit0), ec);
    if (ec) return false;
    return WriteFileAtomically(ModuleFilePath(mirror, unit0, kModuleInfoFileName), informationBlock.data(),
                               moduleinfo::kSavedSize);
}

std::optional<std::array<Byte, moduleinfo::kSavedSize>> LoadModuleInfoFile(const MirrorLocation& mirror,
                                                                           int slot) {
    const LocalFileRead read =
        ReadFileBytes(ModuleFilePath(mirror, connectionKey(slot), kModuleInfoFileName), moduleinfo::kSavedSize);
    // The read asks for at most the saved size, so a file of exactly that size or longer passes
    // and anything shorter gives nothing.
    if (read.bytes.size() != moduleinfo::kSavedSize) return std::nullopt;  // missing, failed or short
    std::array<Byte, moduleinfo::kSavedSize> bytes{};
    std::copy(read.bytes.begin(), read.bytes.end(), bytes.begin());
    return bytes;
}

}  // namespace tessaly
