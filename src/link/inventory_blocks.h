#pragma once
// What a module behind one connection consists of, as its blocks tell: the controller ("KZB" in
// the texts) and up to eight units ("QSB"), the connection key of each unit, the firmware
// versions and model options. The block layouts, their decoders and the inventory record with
// its place in the connection's address-list entry.
//
// Every block from the module or from disk is read through ByteReader: a short or malformed
// block never makes the code read past it, and counts and positions it states never index past
// the key table (8 units) or the position table (16 positions).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/system_file_offsets.h"
#include "common/record_sizes.h"
#include "common/ports.h"

namespace tessaly {

inline constexpr int kMaxUnitsPerConnection = 8;
inline constexpr int kUnitPositions = 16;

// The controller's information block: command 0x00 to the controller (flag 1).
namespace moduleinfo {
inline constexpr std::size_t kSize = 2388;
inline constexpr std::size_t kFirmware = 4;      // u32, a date as hexadecimal digits; 0: controller not ready
inline constexpr std::size_t kUnitCount = 1647;  // u8; bit 7 set: the count is not yet valid
inline constexpr std::size_t kPositions = 1648;  // 16 bytes: byte p non-zero when a unit sits at position p
inline constexpr Byte kCountNotValid = 0x80;
inline constexpr Byte kType40Mark = 0x40;  // in a position byte: the unit there is of type 0x40
// What "z_ModuleINFO_IO.dat" keeps: the first 2048 bytes of the block (count and positions included).
inline constexpr std::size_t kSavedSize = 2048;
}  // namespace moduleinfo

// The identity block: 20 bytes of memory device 0 at 0x08F40000, read through the connection's
// plain key (link type 1, the slot, every other byte 0).
namespace identityblock {
inline constexpr std::uint32_t kAddress = 0x08F40000;
inline constexpr Byte kDevice = 0;
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kCheck = 0;            // u32
inline constexpr std::size_t kCheckComplement = 4;  // u32: the bitwise complement of kCheck
inline constexpr std::size_t kCapability = 18;      // u16, the model capability word
inline constexpr std::uint16_t kCapabilityInvalid = 0xFFFF;
}  // namespace identityblock

// Bits of the model capability word.
namespace capability {
inline constexpr std::uint16_t kModelRC = 0x0080;       // naming: "RC-"
inline constexpr std::uint16_t kModelRB = 0x0100;       // naming: "RB-"; broadcast storage on newer firmware
inline constexpr std::uint16_t kSdiOutput = 0x0200;     // the SDI output option
inline constexpr std::uint16_t kExtraBoard88 = 0x0800;  // the extra board 0x88
}  // namespace capability

// A unit's status block: command 0x00 to the unit (flag 0).
namespace unitstatus {
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kFirmware = 4;  // u32, a date as hexadecimal digits
}  // namespace unitstatus

// A unit's version block: 100 bytes of memory device 0 at 0x09100954, read through the unit's key.
namespace unitversion {
inline constexpr std::uint32_t kAddress = 0x09100954;
inline constexpr Byte kDevice = 0;
inline constexpr std::size_t kSize = 100;
inline constexpr std::size_t kFp = 0;
inline constexpr std::size_t kA = 44;
inline constexpr std::size_t kB = 48;
inline constexpr std::size_t kDfp = 68;
inline constexpr std::size_t kFieldSpan = 8;  // a field in date form uses bytes o .. o+7
inline constexpr std::uint32_t kDfpNewFlag = 0x80000000u;
}  // namespace unitversion

// The controller's "_G_L_O_B_A_L_.sys" as the inventory reads it: the model text, the router
// kind (copied as it is) and the option byte (copied with bit 2 cleared), at the offsets the
// system file names (common/system_file_offsets.h).
namespace controllerfile {
inline constexpr std::string_view kName = "_G_L_O_B_A_L_.sys";
inline constexpr std::size_t kReadMaximum = 102400;
inline constexpr Byte kOptionByteDropped = 0x04;
}  // namespace controllerfile

// Firmware dates the inventory compares with (hexadecimal digits of the date).
namespace firmwaredate {
inline constexpr std::uint32_t kFirmware20100223 = 0x20100223;  // the entry's firmware flag
inline constexpr std::uint32_t kBroadcastFrom = 0x20100423;  // capability RB stores for all units from here
inline constexpr std::uint32_t kVersionBlockFrom = 0x20091201;  // units from here have a version block
inline constexpr std::uint32_t kWideFirmwareFrom = 0x20091211;  // key byte 13: 16 from here, else 8
}  // namespace firmwaredate

inline constexpr Byte kKeyMarker = 4;
inline constexpr Byte kKeyFirmwareWide = 16;
inline constexpr Byte kKeyFirmwareNarrow = 8;

// Board 0x88 (the extra board): switched on and off with command 0x19 to the controller.
inline constexpr Byte kExtraBoardOn = 4;
inline constexpr Byte kExtraBoardOff = 0;

inline constexpr std::string_view kBroadcastExemptModel = "Quorra RB";

// The inventory fields of one address-list entry (the entry of the connection's slot).
struct ModuleInventory {
    std::string address;                                           // dotted IPv4 text
    int unitCount = 0;                                             // 0 when no inventory was read; 0 to 8
    std::array<Byte, system_file::kModelTextSize> nameField{};  // the model text, as read
    std::array<ConnectionKey, kMaxUnitsPerConnection> keys{};      // first unit first
    bool broadcast = false;         // the controller stores layouts on behalf of all units
    bool firmware20100223 = false;  // controller firmware dated 2010-02-23 or later
    bool sdiOutput = false;         // naming rule 9
    Byte variantRule3 = 0;          // model variant flag of naming rule 3 (set by the offline "Add Module")
    Byte variantRule5 = 0;          // model variant flag of naming rule 5 (a unit of type 0x40)
    bool extraBoard88 = false;      // naming rule 10
    bool newestFirmwareTopBit = false;  // the last "d_fp" field read had its flag bit
    Byte letterCode = 0;                // naming rule 7 (set by the offline "Add Module")
    std::uint32_t controllerFirmware = 0;
    std::uint16_t capabilityWord = 0;
    Byte routerKind = 0;  // controller system file byte 3743
    int type40Units = 0;  // units of type 0x40
    Byte optionByte = 0;  // controller system file byte 7666, bit 2 cleared

    // The model text up to its first NUL.
    std::string modelText() const;
    void setModelText(std::string_view text);
};

// The inventory record to and from a 290-byte address-list entry image (the entry's layout:
// address at 4, units at 84, name at 85, keys at 149, flags at 269 to 276, firmware at 277,
// capability at 281, bytes 283 to 285). Fields the inventory does not own (the size word, the
// reserved bytes) are left as they are. Entry images shorter than 290 bytes are not touched /
// give an empty record.
inline constexpr std::size_t kAddressEntrySize = 290;
void CopyInventoryToEntry(const ModuleInventory& inventory, Bytes entry);
ModuleInventory InventoryFromEntry(ConstBytes entry);

// The controller information block of every connection slot, kept for the run.
class ModuleInformationArea {
  public:
    using Block = std::array<Byte, moduleinfo::kSize>;
    void clear();
    // Keeps the block for the slot; a slot outside 0..49 or a block of another size is ignored.
    void store(int slot, ConstBytes block);
    // The block of the slot (zeros when none was stored, or for a slot outside 0..49).
    ConstBytes block(int slot) const;

  private:
    std::array<Block, kConnectionSlots> blocks_{};
};

// --- Decoding ----------------------------------------------------------------------------

// The fields of an information block the inventory uses. Needs the block up to the end of the
// position table (1664 bytes); nothing for a shorter block.
struct InformationBlock {
    std::uint32_t firmware = 0;
    Byte rawUnitCount = 0;
    std::array<Byte, kUnitPositions> positions{};

    bool countNotValid() const { return (rawUnitCount & moduleinfo::kCountNotValid) != 0; }
    // The count the program works with: a count still marked not valid gives 0 units, a count
    // above 8 is bounded to the 8 units a connection has room for.
    int usableUnitCount() const;
};
std::optional<InformationBlock> ParseInformationBlock(ConstBytes block);

// The capability word of an identity block: 0 when the block is short, when its check words
// are not complements of each other, or when the word is 0xFFFF.
std::uint16_t CapabilityFromIdentity(ConstBytes block);

// A version field of a unit's version block (see unitversion): when bytes o+3 and o+2 are ASCII
// digits, 0x20000000 plus bytes o+3, o+2, o+1, o, o+7, o+6 as hexadecimal digits, most
// significant first (each byte giving the low four bits of its difference from '0'); else bytes
// o to o+3 as a little-endian number. Nothing when the field's bytes are not all in the block.
std::optional<std::uint32_t> DecodeVersionField(ConstBytes block, std::size_t offset);

struct UnitVersionFields {
    std::uint32_t fp = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t dfp = 0;  // bit 31: the "newD_fp" flag; bits 0..30 the version
};
// Nothing when the block is shorter than 100 bytes.
std::optional<UnitVersionFields> ParseUnitVersionBlock(ConstBytes block);

// Builds the unit keys of a connection into the record (keys 0..n-1, the rest cleared):
// key 0 has byte 8 = 1, each key byte 4 = 1, byte 5 = slot, byte 6 = n, byte 7 = its index,
// byte 12 = 4; then the occupied positions, in rising order and at most n of them, are given
// to the keys from the last one backwards (byte 7 = position, byte 14 = 1 for a type-0x40
// unit, which also counts in type40Units and sets variantRule5). `n` is bounded to 0..8.
void BuildUnitKeys(ModuleInventory& record, int slot, int n, std::span<const Byte, kUnitPositions> positions);

}  // namespace tessaly
