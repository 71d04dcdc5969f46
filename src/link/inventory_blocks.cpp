/*
 * Moves a module's inventory between the in-memory ModuleInventory record and a fixed-size
 * address-list entry image. It also keeps each connection slot's controller information block and
 * decodes the controller information, identity and unit version blocks. The decoders read through
 * ByteReader, so a block too short for a field gives nothing or zero, never a partial value.
 * BuildUnitKeys fills a record's keys from a parsed information block's count and position table.
 * CopyInventoryToEntry then writes those keys and the other fields into the entry, and
 * InventoryFromEntry reads them back with the unit count bounded to 0..8.
 */
#include "link/inventory_blocks.h"

#include <algorithm>

#include "common/byte_reader.h"
#include "link/module_address_list.h"

namespace tessaly {

namespace {

// The address-list entry layout is the address list's own (link/module_address_list.h).
namespace entry = addressentry;
// The entry holds one key per unit, and the key loops in CopyInventoryToEntry and
// InventoryFromEntry run over kMaxUnitsPerConnection. This assertion ties the entry's key table to
// that count.
static_assert(entry::kMaxKeys == kMaxUnitsPerConnection);

bool isAsciiDigit(Byte b) {
    return b >= '0' && b <= '9';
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
    // The count is stored as a signed byte and read back through sle8, where it is clamped again.
    // A corrupt entry byte 0xFF therefore reads as -1 and becomes 0, not 255.
    image[entry::kUnitCount] =
        static_cast<Byte>(static_cast<std::int8_t>(std::clamp(inv.unitCount, 0, kMaxUnitsPerConnection)));
    // The whole name field is copied, bytes after the first NUL included, so a round trip through
    // the entry reproduces it byte for byte.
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
    // Clamped to 0..8 on the way in; InventoryFromEntry takes the byte back as it is.
    image[entry::kType40Units] = static_cast<Byte>(std::clamp(inv.type40Units, 0, kMaxUnitsPerConnection));
    image[entry::kOptionByte] = inv.optionByte;
}

ModuleInventory InventoryFromEntry(ConstBytes image) {
    ModuleInventory inv;
    // A short image gives a default record: empty address, zero counts and flags, all keys
    // cleared.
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
    // A static zero block gives an out-of-range slot a view that stays valid after the call
    // returns.
    static const Block kNone{};
    if (slot < 0 || slot >= kConnectionSlots) return kNone;
    return blocks_[static_cast<std::size_t>(slot)];
}

// --- Decoding ---------------------------------------------------------------------------------

int InformationBlock::usableUnitCount() const {
    // Bit 7 marks the count as not yet valid. For example, a raw 0x83 gives 0 and a raw 12 gives
    // 8.
    if (countNotValid()) return 0;
    return std::min<int>(rawUnitCount, kMaxUnitsPerConnection);
}

std::optional<InformationBlock> ParseInformationBlock(ConstBytes block) {
    ByteReader r(block);
    InformationBlock info;
    r.seek(moduleinfo::kFirmware);
    const auto firmware = r.u32();
    // The 16 position bytes follow the count directly, so they are read right after it. All three
    // reads are checked together below, so a block shorter than the end of the position table
    // gives nothing.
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
    // The two check words must be bitwise complements, e.g. 0x12345678 with 0xEDCBA987. Any
    // failure gives 0, the same as a word with no capability bits.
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
    // Only bytes 3 and 2 are tested for digits; the other four bytes each give a nibble whatever
    // they hold. Example: bytes 0..3 '2','0','0','1' and bytes 6..7 '3','2' give the digits
    // 1,0,0,2,2,3, so 0x100223 and the result 0x20100223.
    if (isAsciiDigit(f[3]) && isAsciiDigit(f[2])) {
        constexpr std::array<std::size_t, 6> kDigitOrder{3, 2, 1, 0, 7, 6};  // most significant first
        std::uint32_t value = 0;
        for (std::size_t i : kDigitOrder) value = (value << 4) | (static_cast<Byte>(f[i] - '0') & 0x0Fu);
        return 0x20000000u + value;
    }
    // Not in date form: the first four bytes, little-endian. The field still had to fit whole (8
    // bytes) in the block.
    return le32(f, 0);
}

std::optional<UnitVersionFields> ParseUnitVersionBlock(ConstBytes block) {
    // After this check every field lies inside the block (the last ends at byte 75), so none of
    // the value_or defaults below is reached.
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
    // Every key is reset first, so keys from an earlier build past the new count are cleared.
    // type40Units is recounted from zero.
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
    // Trace with n = 3 and marks at positions 2, 5, 9 and 11: position 2 goes to key 2, 5 to key
    // 1, 9 to key 0, and 11 is ignored. With fewer marks than n, the lower keys keep their index k
    // in byte 7.
    for (int p = 0; p < kUnitPositions && taken < n; ++p) {
        const Byte mark = positions[static_cast<std::size_t>(p)];
        if (mark == 0) continue;
        ConnectionKey& key = record.keys[static_cast<std::size_t>(n - 1 - taken)];
        key.bytes[ConnectionKey::kUnit] = static_cast<Byte>(p);
        if ((mark & moduleinfo::kType40Mark) != 0) {
            key.bytes[ConnectionKey::kType40] = 1;
            ++record.type40Units;
            // This is set here but never cleared in this function, so a 1 from an earlier build
            // stays.
            record.variantRule5 = 1;
        }
        ++taken;
    }
}

}  // namespace tessaly
