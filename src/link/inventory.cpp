#include "link/inventory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>

#include "common/byte_reader.h"
#include "link/file_transfer.h"
#include "link/module_address_list.h"

namespace tessaly {

namespace {

// The address-list entry layout is the address list's own (link/module_address_list.h).
namespace entry = addressentry;
static_assert(entry::kMaxKeys == kMaxUnitsPerConnection);

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    std::array<char, 256> buf{};
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    if (n < 0) return {};
    return std::string(buf.data(), std::min<std::size_t>(static_cast<std::size_t>(n), buf.size() - 1));
}

// One character as UTF-8 (the letter of naming rule 7 may lie above ASCII).
std::string utf8(std::uint32_t codePoint) {
    std::string s;
    if (codePoint < 0x80) {
        s.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        s.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        s.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return s;
}

bool isAsciiDigit(Byte b) {
    return b >= '0' && b <= '9';
}

// The part of [offset, offset + size) that lies inside data (empty when none does).
ConstBytes availablePart(ConstBytes data, std::size_t offset, std::size_t size) {
    if (offset >= data.size()) return {};
    return data.subspan(offset, std::min(size, data.size() - offset));
}

ConnectionKey connectionKey(int slot) {
    ConnectionKey key;
    key.bytes[ConnectionKey::kLinkType] = ConnectionKey::kLinkTcp;
    key.bytes[ConnectionKey::kSlot] = static_cast<Byte>(static_cast<std::int8_t>(slot));
    return key;
}

// Reads the controller's information block; nothing unless all of it arrived.
std::optional<std::vector<Byte>> readInformationBlock(Link& link, const ConnectionKey& controller) {
    std::vector<Byte> block(moduleinfo::kSize, 0);
    if (!link.ReadWrite_MachineIO_A(kSelectController, controller, static_cast<int>(block.size()), block))
        return std::nullopt;
    return block;
}

std::uint32_t readUnitFirmware(Link& link, const ConnectionKey& unit) {
    std::array<Byte, unitstatus::kSize> block{};
    if (!link.ReadWrite_MachineIO_A(kSelectUnit, unit, static_cast<int>(block.size()), block)) return 0;
    ByteReader r(block);
    r.seek(unitstatus::kFirmware);
    return r.u32().value_or(0);
}

std::optional<UnitVersionFields> readUnitVersions(Link& link, const ConnectionKey& unit) {
    std::array<Byte, unitversion::kSize> block{};
    const int got = link.ReadWrite_Device(false, kSelectUnit, unit, 0, unitversion::kDevice,
                                          unitversion::kAddress, static_cast<int>(block.size()), block);
    if (got != static_cast<int>(block.size())) return std::nullopt;
    return ParseUnitVersionBlock(block);
}

std::uint16_t readCapability(Link& link, const ConnectionKey& controller) {
    std::array<Byte, identityblock::kSize> block{};
    const int got = link.ReadWrite_Device(false, kSelectUnit, controller, 0, identityblock::kDevice,
                                          identityblock::kAddress, static_cast<int>(block.size()), block);
    if (got != static_cast<int>(block.size())) return 0;
    return CapabilityFromIdentity(block);
}

// Takes the model text and the two option bytes from the controller's system file, each only
// when the bytes read reach it.
void takeControllerFile(Link& link, const ConnectionKey& controller, ModuleInventory& record) {
    std::vector<Byte> file(controllerfile::kReadMaximum, 0);
    const int got = Read_File(link, kSelectController, controller, controllerfile::kName, file.size(), file);
    const ConstBytes read = ConstBytes(file).first(static_cast<std::size_t>(std::max(got, 0)));

    record.nameField.fill(0);
    const ConstBytes name = availablePart(read, system_file::kModelText, system_file::kModelTextSize);
    std::copy(name.begin(), name.end(), record.nameField.begin());

    ByteReader r(read);
    record.routerKind = r.seek(system_file::kRouterKind) ? r.u8().value_or(0) : 0;
    ByteReader r2(read);
    record.optionByte = r2.seek(system_file::kOptionByte)
                            ? static_cast<Byte>(r2.u8().value_or(0) & ~controllerfile::kOptionByteDropped)
                            : 0;
}

void notReady(Link& link, int slot, ModuleInventory& record, InventoryReport& report) {
    link.closeSlot(slot);
    record.unitCount = 0;
    report.outcome = InventoryOutcome::NotReady;
}

}  // namespace

// --- Record -----------------------------------------------------------------------------------

std::string ModuleInventory::modelText() const {
    return fixedText(nameField, 0, nameField.size());
}

void ModuleInventory::setModelText(std::string_view text) {
    setFixedText(nameField, 0, nameField.size(), text);
}

void CopyInventoryToEntry(const ModuleInventory& inv, Bytes image) {
    if (image.size() < kAddressEntrySize) return;
    setFixedText(image, entry::kAddress, entry::kAddressSize, inv.address);
    image[entry::kUnitCount] =
        static_cast<Byte>(static_cast<std::int8_t>(std::clamp(inv.unitCount, 0, kMaxUnitsPerConnection)));
    std::copy(inv.nameField.begin(), inv.nameField.end(), image.begin() + entry::kModuleName);
    for (int k = 0; k < kMaxUnitsPerConnection; ++k) {
        const auto& key = inv.keys[static_cast<std::size_t>(k)].bytes;
        std::copy(key.begin(), key.end(),
                  image.begin() + static_cast<long>(entry::kKeys + k * ConnectionKey::kSize));
    }
    image[entry::kBroadcastFlag] = inv.broadcast ? 1 : 0;
    image[entry::kFirmwareFrom20100223] = inv.firmware20100223 ? 1 : 0;
    image[entry::kSdiOutput] = inv.sdiOutput ? 1 : 0;
    image[entry::kVariantNamingRule3] = inv.variantRule3;
    image[entry::kVariantNamingRule5] = inv.variantRule5;
    image[entry::kExtraBoard88] = inv.extraBoard88 ? 1 : 0;
    image[entry::kNewestFirmwareTopBit] = inv.newestFirmwareTopBit ? 1 : 0;
    image[entry::kModelLetter] = inv.letterCode;
    setLe32(image, entry::kControllerFirmware, inv.controllerFirmware);
    setLe16(image, entry::kCapabilityWord, inv.capabilityWord);
    image[entry::kRouterKind] = inv.routerKind;
    image[entry::kType40Units] = static_cast<Byte>(std::clamp(inv.type40Units, 0, kMaxUnitsPerConnection));
    image[entry::kOptionByte] = inv.optionByte;
}

ModuleInventory InventoryFromEntry(ConstBytes image) {
    ModuleInventory inv;
    if (image.size() < kAddressEntrySize) return inv;
    inv.address = fixedText(image, entry::kAddress, entry::kAddressSize);
    inv.unitCount = std::clamp<int>(sle8(image, entry::kUnitCount), 0, kMaxUnitsPerConnection);
    std::copy_n(image.begin() + entry::kModuleName, inv.nameField.size(), inv.nameField.begin());
    for (int k = 0; k < kMaxUnitsPerConnection; ++k) {
        auto& key = inv.keys[static_cast<std::size_t>(k)].bytes;
        std::copy_n(image.begin() + static_cast<long>(entry::kKeys + k * ConnectionKey::kSize), key.size(),
                    key.begin());
    }
    inv.broadcast = image[entry::kBroadcastFlag] != 0;
    inv.firmware20100223 = image[entry::kFirmwareFrom20100223] != 0;
    inv.sdiOutput = image[entry::kSdiOutput] != 0;
    inv.variantRule3 = image[entry::kVariantNamingRule3];
    inv.variantRule5 = image[entry::kVariantNamingRule5];
    inv.extraBoard88 = image[entry::kExtraBoard88] != 0;
    inv.newestFirmwareTopBit = image[entry::kNewestFirmwareTopBit] != 0;
    inv.letterCode = image[entry::kModelLetter];
    inv.controllerFirmware = le32(image, entry::kControllerFirmware);
    inv.capabilityWord = le16(image, entry::kCapabilityWord);
    inv.routerKind = image[entry::kRouterKind];
    inv.type40Units = image[entry::kType40Units];
    inv.optionByte = image[entry::kOptionByte];
    return inv;
}

void ModuleInformationArea::clear() {
    for (Block& b : blocks_) b.fill(0);
}

void ModuleInformationArea::store(int slot, ConstBytes block) {
    if (slot < 0 || slot >= kConnectionSlots || block.size() != moduleinfo::kSize) return;
    std::copy(block.begin(), block.end(), blocks_[static_cast<std::size_t>(slot)].begin());
}

ConstBytes ModuleInformationArea::block(int slot) const {
    static const Block kNone{};
    if (slot < 0 || slot >= kConnectionSlots) return kNone;
    return blocks_[static_cast<std::size_t>(slot)];
}

// --- Decoding ---------------------------------------------------------------------------------

int InformationBlock::usableUnitCount() const {
    if (countNotValid()) return 0;
    return std::min<int>(rawUnitCount, kMaxUnitsPerConnection);
}

std::optional<InformationBlock> ParseInformationBlock(ConstBytes block) {
    ByteReader r(block);
    InformationBlock info;
    r.seek(moduleinfo::kFirmware);
    const auto firmware = r.u32();
    r.seek(moduleinfo::kUnitCount);
    const auto count = r.u8();
    const auto positions = r.bytes(kUnitPositions);
    if (!firmware || !count || !positions) return std::nullopt;
    info.firmware = *firmware;
    info.rawUnitCount = *count;
    std::copy(positions->begin(), positions->end(), info.positions.begin());
    return info;
}

std::uint16_t CapabilityFromIdentity(ConstBytes block) {
    ByteReader r(block);
    const auto check = r.u32();
    const auto complement = r.u32();
    r.seek(identityblock::kCapability);
    const auto word = r.u16();
    if (!check || !complement || !word) return 0;
    if (*check != static_cast<std::uint32_t>(~*complement)) return 0;
    if (*word == identityblock::kCapabilityInvalid) return 0;
    return *word;
}

std::optional<std::uint32_t> DecodeVersionField(ConstBytes block, std::size_t offset) {
    ByteReader r(block);
    if (!r.seek(offset)) return std::nullopt;
    const auto field = r.bytes(unitversion::kFieldSpan);
    if (!field) return std::nullopt;
    const ConstBytes f = *field;
    if (isAsciiDigit(f[3]) && isAsciiDigit(f[2])) {
        constexpr std::array<std::size_t, 6> kDigitOrder{3, 2, 1, 0, 7, 6};  // most significant first
        std::uint32_t value = 0;
        for (std::size_t i : kDigitOrder) value = (value << 4) | (static_cast<Byte>(f[i] - '0') & 0x0Fu);
        return 0x20000000u + value;
    }
    return le32(f, 0);
}

std::optional<UnitVersionFields> ParseUnitVersionBlock(ConstBytes block) {
    if (block.size() < unitversion::kSize) return std::nullopt;
    UnitVersionFields v;
    v.fp = DecodeVersionField(block, unitversion::kFp).value_or(0);
    v.a = DecodeVersionField(block, unitversion::kA).value_or(0);
    v.b = DecodeVersionField(block, unitversion::kB).value_or(0);
    v.dfp = DecodeVersionField(block, unitversion::kDfp).value_or(0);
    return v;
}

void BuildUnitKeys(ModuleInventory& record, int slot, int n,
                   std::span<const Byte, kUnitPositions> positions) {
    n = std::clamp(n, 0, kMaxUnitsPerConnection);
    record.type40Units = 0;
    for (int k = 0; k < kMaxUnitsPerConnection; ++k) {
        ConnectionKey& key = record.keys[static_cast<std::size_t>(k)];
        key = ConnectionKey{};
        if (k >= n) continue;
        key.bytes[ConnectionKey::kLinkType] = ConnectionKey::kLinkTcp;
        key.bytes[ConnectionKey::kSlot] = static_cast<Byte>(static_cast<std::int8_t>(slot));
        key.bytes[ConnectionKey::kUnitCount] = static_cast<Byte>(n);
        key.bytes[ConnectionKey::kUnit] = static_cast<Byte>(k);
        key.bytes[ConnectionKey::kFirstOfConnection] = k == 0 ? 1 : 0;
        key.bytes[ConnectionKey::kMarker] = kKeyMarker;
    }
    // The first occupied position goes to the last key, the next to the one before, ...
    int taken = 0;
    for (int p = 0; p < kUnitPositions && taken < n; ++p) {
        const Byte mark = positions[static_cast<std::size_t>(p)];
        if (mark == 0) continue;
        ConnectionKey& key = record.keys[static_cast<std::size_t>(n - 1 - taken)];
        key.bytes[ConnectionKey::kUnit] = static_cast<Byte>(p);
        if ((mark & moduleinfo::kType40Mark) != 0) {
            key.bytes[ConnectionKey::kType40] = 1;
            ++record.type40Units;
            record.variantRule5 = 1;
        }
        ++taken;
    }
}

// --- Names ------------------------------------------------------------------------------------

std::string Module_Name(const ModuleInventory& record, const ConnectionKey& key, bool noUnitSuffix) {
    const int units = key.bytes[ConnectionKey::kUnitCount];
    const int n = 4 * units;  // four inputs per unit
    const std::uint16_t cap = record.capabilityWord;
    std::string text = format("RA-%d", n);
    if ((cap & capability::kModelRC) != 0) text = format("RC-%d", n);
    if (record.variantRule3 == 1) text = format("RD-%d", n);
    if ((cap & capability::kModelRB) != 0) text = format("RB-%d", n);
    if (record.variantRule5 != 0) {
        text = format("RE-%d", n);
        if (units == 2) text = "QX-TW2U";
        if (units == 4) text = "QX-TW4U";
    }
    const int m = record.type40Units;
    if (m > 0 && m != units) text = format("RF-%d+%d", 4 * m, 4 * (units - m));
    if (record.letterCode > 0) text = " RA-64 ( " + utf8(record.letterCode + 64u) + " ) ";

    const std::string model = record.modelText();
    constexpr std::string_view kQuorra = "Quorra ";
    if (const auto at = model.find(kQuorra); at != std::string::npos) {
        // The two characters after it, as far as the text has them.
        text = model.substr(at + kQuorra.size(), 2) + format("-%d", n);
    }
    if (model.find("SDI-OUT") != std::string::npos || (cap & capability::kSdiOutput) != 0)
        text += "(SDI-OUT)";
    if ((cap & capability::kExtraBoard88) != 0) text += "(Pelo-Fanner)";
    if (units >= 2 && !noUnitSuffix) text += format(" - %d", key.unit());
    return text;
}

std::string Module_Name(std::span<const ModuleInventory> records, const ConnectionKey& key,
                        bool noUnitSuffix) {
    const int slot = key.slot();
    if (slot >= 0 && static_cast<std::size_t>(slot) < records.size())
        return Module_Name(records[static_cast<std::size_t>(slot)], key, noUnitSuffix);
    return Module_Name(ModuleInventory{}, key, noUnitSuffix);
}

void ApplyModelOptions(ModuleInventory& record) {
    if (record.modelText().find("SDI-OUT") != std::string::npos ||
        (record.capabilityWord & capability::kSdiOutput) != 0)
        record.sdiOutput = true;
    if ((record.capabilityWord & capability::kExtraBoard88) != 0) record.extraBoard88 = true;
}

// --- Tree lines -------------------------------------------------------------------------------

std::string NotConnectedLine(std::string_view address) {
    return format(" %s - Not Connected", std::string(address).c_str());
}

std::vector<TreeLine> InventoryTreeLines(const InventoryReport& report) {
    std::vector<TreeLine> lines;
    switch (report.outcome) {
        case InventoryOutcome::NotReady:
            lines.push_back({1, NotConnectedLine(report.address)});
            return lines;
        case InventoryOutcome::NothingSaved:
            return lines;
        case InventoryOutcome::Saved:
            lines.push_back({1, format("Total QSB: %d", report.unitCount)});
            return lines;
        case InventoryOutcome::Read:
            break;
    }
    std::string module = format(" %s - %s (KZB: %x) (%d) - ", report.address.c_str(),
                                report.moduleName.c_str(), report.controllerFirmware, report.unitCount);
    for (int p = 0; p < kUnitPositions; ++p) {
        module += format("(%d)", report.positions[static_cast<std::size_t>(p)]);
        if (p % 4 == 3) module += "  ";
    }
    lines.push_back({1, module});
    for (const UnitReport& unit : report.units) {
        std::string line = format(" (Q%d: ver.%x) ", unit.unit, unit.firmware);
        if (unit.versions) {
            const UnitVersionFields& v = *unit.versions;
            if (v.fp != 0) line += format(" (fp: %x)", v.fp);
            if (v.a != 0) line += format(" (A: %x)", v.a);
            if (v.b != 0) line += format(" (B: %x)", v.b);
            if (v.dfp != 0) {
                if ((v.dfp & unitversion::kDfpNewFlag) != 0)
                    line += format(" (newD_fp: %x)", v.dfp & ~unitversion::kDfpNewFlag);
                else
                    line += format(" (d_fp: %x)", v.dfp);
            }
        }
        lines.push_back({2, line});
    }
    if (report.board88Version) lines.push_back({2, format(" (Q 0x88: ver.%x) ", *report.board88Version)});
    lines.push_back({2, format("Total QSB: %d", report.unitCount)});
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
    if (!info || info->firmware == 0) {
        notReady(link, slot, record, report);
        return report;
    }

    record.controllerFirmware = info->firmware;
    record.firmware20100223 = info->firmware >= firmwaredate::kFirmware20100223;
    record.capabilityWord = readCapability(link, controller);

    // A count the controller still marks as not valid is read again, twice at most; a re-read
    // that does not arrive whole keeps the block read before.
    for (int i = 0; i < place.timing.unitCountRereads && info->countNotValid(); ++i) {
        std::this_thread::sleep_for(place.timing.unitCountPause);
        if (auto again = readInformationBlock(link, controller)) {
            if (auto parsed = ParseInformationBlock(*again)) {
                block = std::move(again);
                info = parsed;
            }
        }
    }
    if (place.information != nullptr) place.information->store(slot, *block);

    const int n = info->usableUnitCount();
    BuildUnitKeys(record, slot, n, info->positions);

    takeControllerFile(link, controller, record);
    record.broadcast = record.modelText() != kBroadcastExemptModel ||
                       ((record.capabilityWord & capability::kModelRB) != 0 &&
                        record.controllerFirmware >= firmwaredate::kBroadcastFrom);
    record.unitCount = n;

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

    for (int k = n - 1; k >= 0; --k) {
        ConnectionKey& key = record.keys[static_cast<std::size_t>(k)];
        UnitReport unit{key.unit(), firmware[static_cast<std::size_t>(k)], std::nullopt};
        if (unit.firmware >= firmwaredate::kVersionBlockFrom && (k == n - 1 || record.variantRule5 != 0)) {
            unit.versions = readUnitVersions(link, key);
            if (unit.versions && unit.versions->dfp != 0)
                record.newestFirmwareTopBit = (unit.versions->dfp & unitversion::kDfpNewFlag) != 0;
        }
        key.bytes[ConnectionKey::kFirmwareWidth] =
            unit.firmware >= firmwaredate::kWideFirmwareFrom ? kKeyFirmwareWide : kKeyFirmwareNarrow;
        report.units.push_back(unit);
    }

    if (record.extraBoard88) {
        const std::array<Byte, 2> on{kExtraBoardOn, 0};
        const std::array<Byte, 2> off{kExtraBoardOff, 0};
        link.Send_ApplySetting(controller, kSelectController, on);
        report.board88Version = link.Read_Board_Version(slot);
        link.Send_ApplySetting(controller, kSelectController, off);
    }

    SaveModuleInfoFile(place.mirror, slot, *block);
    report.outcome = InventoryOutcome::Read;
    return report;
}

InventoryReport ReadOfflineInventory(int slot, ModuleInventory& record, const MirrorLocation& mirror) {
    InventoryReport report;
    report.address = record.address;
    report.outcome = InventoryOutcome::NothingSaved;
    const auto saved = LoadModuleInfoFile(mirror, slot);
    if (!saved) return report;
    const auto info = ParseInformationBlock(*saved);
    if (!info) return report;

    const int n = info->usableUnitCount();
    BuildUnitKeys(record, slot, n, info->positions);
    for (int k = 0; k < n; ++k)
        record.keys[static_cast<std::size_t>(k)].bytes[ConnectionKey::kFirmwareWidth] = kKeyFirmwareWide;
    if (n > 0) record.unitCount = n;

    report.outcome = InventoryOutcome::Saved;
    report.unitCount = n;
    report.positions = info->positions;
    report.controllerFirmware = info->firmware;
    if (n > 0) report.moduleName = Module_Name(record, record.keys[0], true);
    return report;
}

bool SaveModuleInfoFile(const MirrorLocation& mirror, int slot, ConstBytes informationBlock) {
    if (informationBlock.size() < moduleinfo::kSavedSize) return false;
    const ConnectionKey unit0 = connectionKey(slot);
    std::error_code ec;
    std::filesystem::create_directories(ModuleFilePath(mirror, unit0), ec);
    if (ec) return false;
    return WriteFileAtomically(ModuleFilePath(mirror, unit0, kModuleInfoFileName), informationBlock.data(),
                               moduleinfo::kSavedSize);
}

std::optional<std::array<Byte, moduleinfo::kSavedSize>> LoadModuleInfoFile(const MirrorLocation& mirror,
                                                                           int slot) {
    std::ifstream in(ModuleFilePath(mirror, connectionKey(slot), kModuleInfoFileName), std::ios::binary);
    if (!in) return std::nullopt;
    std::array<Byte, moduleinfo::kSavedSize> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace tessaly
