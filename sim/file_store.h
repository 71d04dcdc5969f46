#pragma once
// The named files of one board (a unit or the controller): what command 0x12 stores, 0x11 reads,
// 0x16 deletes and 0x10 lists. Not thread-safe: the owning module guards it.
//
// Files are kept in the order they were first stored; storing a name again replaces the bytes
// in place, deleting one closes the gap. The listing shows them in that order, so that it never
// has a hole before its last used entry (the program stops at the first unused entry).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

// One entry of the file listing, 90 bytes, little-endian.
inline constexpr std::size_t kListingEntrySize = 90;
inline constexpr std::size_t kListingUsed = 0;        // u32: 1 for a file, 0 for an unused entry
inline constexpr std::size_t kListingPresetSlot = 4;  // u16: preset slot number 0 to 49
inline constexpr std::size_t kListingName = 14;       // NUL-terminated name, rest of the entry
inline constexpr std::size_t kListingNameField = kListingEntrySize - kListingName;
inline constexpr std::uint32_t kListingUsedMark = 1;

// Image offset of the name a stored image carries (after length, mark and checksum).
inline constexpr std::size_t kFileImageName = 8;

struct StoredFile {
    std::string name;
    std::vector<Byte> bytes;
    std::uint16_t presetSlot = 0;
};

class FileStore {
public:
    // A board holds at most as many files as its listing has entries, so that every file it
    // holds is listed.
    static constexpr std::size_t kCapacity = 50;
    static constexpr std::size_t kListingSize = kCapacity * kListingEntrySize;  // 4500
    // The read reply announces a file's length in 16 bits; a longer file could not be read whole.
    static constexpr std::size_t kMaxFileSize = 65535;
    // The longest name that fits the listing's name field with its terminating zero.
    static constexpr std::size_t kMaxNameLength = kListingNameField - 1;

    enum class PutResult { Stored, BadName, TooLarge, Full };

    // A name is storable when it is 1 to kMaxNameLength bytes long and holds no NUL.
    static bool validName(std::string_view name);

    // Stores or replaces `name`; the preset slot is taken from the bytes (presetSlotOf).
    PutResult put(const std::string& name, std::vector<Byte> bytes);
    bool remove(const std::string& name);
    const StoredFile* find(std::string_view name) const;
    StoredFile* find(std::string_view name);

    std::vector<std::string> names() const;
    std::size_t size() const { return files_.size(); }

    // The whole listing table: kCapacity entries, the files first, unused entries zero.
    std::vector<Byte> listing() const;

private:
    std::vector<StoredFile> files_;
};

// The preset slot a stored image belongs to. A layout record (size field 7812 and mark 0xE17B)
// whose short or long label records include a Unicode label names the slot's label memory area
// in that record's byte 5 (84 + slot); the first such label gives the slot. Every other image,
// and a record without Unicode labels, belongs to slot 0.
std::uint16_t presetSlotOf(ConstBytes image);

// The name a file image carries at its offset 8: nothing when the image is shorter than 9 bytes,
// holds no NUL after offset 8, or the name is not storable (FileStore::validName).
std::optional<std::string> imageName(ConstBytes image);

// The name in a read or delete request: the payload up to its first NUL; nothing when there is
// no NUL or the name is not storable.
std::optional<std::string> requestedName(ConstBytes payload);

}  // namespace tessaly::sim
