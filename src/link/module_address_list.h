#pragma once
// The module address list: up to 50 entries of 290 bytes, one per module connection. Entry i is
// connected through connection slot i. An entry holds the module's dotted address, the
// connection keys of its units and what the inventory learnt of the module; the same 290-byte
// record is stored in "IP_Module_System.set". "QX_MvIP_ADDRESS.ini" keeps only the addresses.
//
// Not thread-safe: the discovery worker never writes it; the caller copies what discovery found
// into the list after discovery ended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "common/record_sizes.h"

namespace tessaly {

inline constexpr std::string_view kAddressIniFileName = "QX_MvIP_ADDRESS.ini";
inline constexpr std::string_view kModuleSystemListFileName = "IP_Module_System.set";

inline constexpr std::string_view kAddressIniSaveError =
    "Error can't save \"QX_MvIP_ADDRESS.ini\" file !! Quit Program !";
inline constexpr std::string_view kModuleSystemListSaveError =
    "Error can't save \"IP_Module_System.set\" file !! Quit Program !";

// Byte offsets of one address-list entry; multi-byte fields little-endian.
namespace addressentry {
inline constexpr std::size_t kSize = 290;
inline constexpr std::size_t kEntrySize = 0;  // u32, always 290 in memory
inline constexpr std::size_t kAddress = 4;    // dotted IPv4 text, ASCII, zero-terminated
inline constexpr std::size_t kAddressSize = 80;
inline constexpr std::size_t kUnitCount = 84;  // signed byte; 0 when no inventory was read
inline constexpr std::size_t kModuleName = 85;  // from the controller's system file
inline constexpr std::size_t kModuleNameSize = 64;
inline constexpr std::size_t kKeys = 149;  // the units' connection keys, first unit first
inline constexpr std::size_t kKeySize = ConnectionKey::kSize;
inline constexpr int kMaxKeys = 8;
inline constexpr std::size_t kBroadcastFlag = 269;        // the controller stores layouts for all units
inline constexpr std::size_t kFirmwareFrom20100223 = 270;  // 1: controller firmware of 2010-02-23 or later
inline constexpr std::size_t kSdiOutput = 271;            // 1: the SDI output option
inline constexpr std::size_t kVariantNamingRule3 = 272;   // model variant flag of naming rule 3
inline constexpr std::size_t kVariantNamingRule5 = 273;   // model variant flag of naming rule 5
inline constexpr std::size_t kExtraBoard88 = 274;         // 1: the extra board 0x88 is fitted
inline constexpr std::size_t kNewestFirmwareTopBit = 275;  // 1: newest board firmware field has its top bit
inline constexpr std::size_t kModelLetter = 276;           // model letter code of naming rule 7
inline constexpr std::size_t kControllerFirmware = 277;    // u32, a date as hex digits (0x20100223)
inline constexpr std::size_t kCapabilityWord = 281;        // u16, the model capability word
inline constexpr std::size_t kRouterKind = 283;            // the controller's system file router kind, copied
inline constexpr std::size_t kType40Units = 284;           // during the search: units of type 0x40
inline constexpr std::size_t kOptionByte = 285;            // the controller's system file option byte, bit 2 cleared
inline constexpr std::size_t kReserved = 286;              // u32, 0
static_assert(kReserved + 4 == kSize);
static_assert(kKeys + kMaxKeys * kKeySize == kBroadcastFlag);
}  // namespace addressentry

class ModuleAddressEntry {
public:
    using Image = std::array<Byte, addressentry::kSize>;

    // An empty entry: size field 290, every other byte 0.
    ModuleAddressEntry();
    // An entry for a typed or discovered address (the text is cut to 79 bytes so a NUL remains).
    static ModuleAddressEntry forAddress(std::string_view address);

    Bytes bytes() { return image_; }
    ConstBytes bytes() const { return image_; }

    std::string address() const;
    void setAddress(std::string_view address);

    // The stored unit count as the inventory wrote it (signed).
    int unitCount() const { return sle8(image_, addressentry::kUnitCount); }
    void setUnitCount(int units);
    // The number of keys that may be used: the unit count bounded to 0..8, so a damaged count
    // never indexes past the eight key fields.
    int keyCount() const;

    // The controller stores layouts on behalf of all its units; the write-out closes with 0x23 on
    // such a connection and hands it each display's record.
    bool broadcast() const { return image_[addressentry::kBroadcastFlag] != 0; }

    std::string moduleName() const;
    void setModuleName(std::string_view name);

    // Key i, 0 <= i < 8.
    ConnectionKey key(int i) const;
    void setKey(int i, const ConnectionKey& key);

    std::uint32_t controllerFirmware() const { return le32(image_, addressentry::kControllerFirmware); }

    friend bool operator==(const ModuleAddressEntry&, const ModuleAddressEntry&) = default;

private:
    Image image_{};
};

class ModuleAddressList {
public:
    static constexpr int kCapacity = kConnectionSlots;  // 50

    int count() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    bool full() const { return count() >= kCapacity; }
    ModuleAddressEntry& operator[](int i) { return entries_.at(static_cast<std::size_t>(i)); }
    const ModuleAddressEntry& operator[](int i) const { return entries_.at(static_cast<std::size_t>(i)); }

    // Appends an entry; false (and nothing appended) when the list is full.
    bool append(const ModuleAddressEntry& entry);
    bool appendAddress(std::string_view address) { return append(ModuleAddressEntry::forAddress(address)); }
    // Removes entry i; the following entries move up and their units' keys take the slot of
    // their new place (byte 5). False when i is out of range.
    bool remove(int i);
    void clear() { entries_.clear(); }

    // Index of the entry whose address text equals `address` exactly, or nothing.
    std::optional<int> indexOf(std::string_view address) const;
    std::vector<std::string> addresses() const;
    // Sum of the entries' usable unit counts.
    int totalUnits() const;

    friend bool operator==(const ModuleAddressList&, const ModuleAddressList&) = default;

private:
    std::vector<ModuleAddressEntry> entries_;
};

// --- "QX_MvIP_ADDRESS.ini" -------------------------------------------------------------------

// Longest line taken as an address; longer lines are skipped.
inline constexpr std::size_t kAddressLineMax = 200;

// Parses the text of the address file: spaces at the start of a line are skipped; CR or LF
// ends a line (a last line without line end counts too); a line of at most 200 characters with
// exactly three '.' becomes an entry with that line as its address (79 bytes at most, so the
// field stays zero-terminated). Lines past the list's capacity are ignored.
ModuleAddressList ParseAddressIni(std::string_view text);
// Reads the file; an absent or unreadable file gives an empty list.
ModuleAddressList ReadAddressIniFile(const std::filesystem::path& file);
// Every address followed by CR LF.
std::string FormatAddressIni(const ModuleAddressList& list);
// Written to a temporary name and renamed over the file; false on failure.
bool WriteAddressIniFile(const std::filesystem::path& file, const ModuleAddressList& list);

// --- "IP_Module_System.set" ------------------------------------------------------------------

// Counts above this load an empty list. The list holds 50 entries and a full list is written
// with count 50, so 50 must read back.
inline constexpr std::uint32_t kModuleSystemListMaxCount = ModuleAddressList::kCapacity;

struct ModuleSystemListRead {
    ModuleAddressList list;
    // Entries of the older layout (first byte an ASCII digit) met; reading stopped at the first.
    bool olderLayoutRejected = false;
    // The file ended inside an entry; the complete entries before it were kept.
    bool truncated = false;
    // An entry announced a size below 4; reading stopped there.
    bool malformed = false;
};

// Parses the file image: u32 count (outside 0..50 gives an empty list); then each entry as its
// u32 size (0 means 290) and size - 4 bytes. Afterwards every entry's size field is 290, byte 8
// of its first key 1 and byte 8 of every further key 0. An entry whose first byte is an ASCII
// digit comes from an older, shorter layout whose length is unknown: reading stops there. A
// size below 4 stops reading as well; a size above 290 has its extra bytes skipped.
ModuleSystemListRead ParseModuleSystemList(ConstBytes file);
// Reads the file (an absent file gives an empty list). An older-layout entry is reported to
// the operator.
ModuleSystemListRead ReadModuleSystemListFile(const std::filesystem::path& file, Operator& op);
std::vector<Byte> FormatModuleSystemList(const ModuleAddressList& list);
bool WriteModuleSystemListFile(const std::filesystem::path& file, const ModuleAddressList& list);

// Writes "QX_MvIP_ADDRESS.ini", then "IP_Module_System.set", into the working folder. When a
// file cannot be written the operator sees the matching "Error can't save ..." text and the
// result is false: the program then ends.
bool SaveModuleAddressFiles(const std::filesystem::path& workingFolder, const ModuleAddressList& list,
                            Operator& op);

}  // namespace tessaly
