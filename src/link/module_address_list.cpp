/*
 * Keeps the in-memory list of module address entries and loads and saves its two files: a text
 * file of dotted addresses, one per line, and a binary file of counted 290-byte entry records.
 * Each ModuleAddressEntry wraps a fixed byte image that is read and written through offset
 * helpers. The list keeps entry k tied to connection slot k, and remove restores this by rewriting
 * the slot byte of the keys. Both readers go through readListFile with a size cap and fall back to
 * an empty list. SaveModuleAddressFiles writes the text file before the binary one and stops at
 * the first failure.
 */
#include "link/module_address_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/byte_reader.h"
#include "common/file_io.h"
#include "common/paths.h"

namespace tessaly {

namespace {

namespace ae = addressentry;

// Both list files are small (50 lines of an address; 4 + 50 x 290 bytes). A file beyond this
// bound is not one the program wrote and is treated like a missing one: its first part could end
// inside an address or an entry.
constexpr std::size_t kListFileReadLimit = 1024 * 1024;

std::optional<std::vector<Byte>> readListFile(const std::filesystem::path& file) {
    LocalFileRead read = ReadFileBytes(file, kListFileReadLimit);
    // Any read failure, including a file over the limit, gives nothing, and callers turn that into
    // an empty list.
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

// After loading, every entry is a 290-byte entry whose first unit starts its connection.
void normaliseLoadedEntry(ModuleAddressEntry& entry) {
    Bytes b = entry.bytes();
    setLe32(b, ae::kEntrySize, static_cast<std::uint32_t>(ae::kSize));
    // All eight key fields are overwritten, not only those within keyCount: the first gets 1 and
    // keys 1 to 7 get 0.
    for (int k = 0; k < ae::kMaxKeys; ++k)
        setLe8(b, ae::kKeys + static_cast<std::size_t>(k) * ae::kKeySize + ConnectionKey::kFirstOfConnection,
               k == 0 ? 1 : 0);
}

// Used to spot an entry of the older layout, which is recognised by an ASCII digit in its first
// byte.
bool isAsciiDigit(Byte b) { return b >= '0' && b <= '9'; }

}  // namespace

// --- entry -----------------------------------------------------------------------------------

ModuleAddressEntry::ModuleAddressEntry() { setLe32(image_, ae::kEntrySize, static_cast<std::uint32_t>(ae::kSize)); }

ModuleAddressEntry ModuleAddressEntry::forAddress(std::string_view address) {
    ModuleAddressEntry e;
    e.setAddress(address);
    return e;
}

std::string ModuleAddressEntry::address() const { return fixedText(image_, ae::kAddress, ae::kAddressSize); }

void ModuleAddressEntry::setAddress(std::string_view address) {
    setFixedText(image_, ae::kAddress, ae::kAddressSize, address);
}

void ModuleAddressEntry::setUnitCount(int units) {
    // The value is cast through int8, so -1 is stored as 0xFF and reads back as -1 through sle8.
    setLe8(image_, ae::kUnitCount, static_cast<std::uint8_t>(static_cast<std::int8_t>(units)));
}

// Example: a stored count of -1 gives 0 usable keys, and a count of 12 gives 8.
int ModuleAddressEntry::keyCount() const { return std::clamp(unitCount(), 0, ae::kMaxKeys); }

std::string ModuleAddressEntry::moduleName() const {
    return fixedText(image_, ae::kModuleName, ae::kModuleNameSize);
}

void ModuleAddressEntry::setModuleName(std::string_view name) {
    setFixedText(image_, ae::kModuleName, ae::kModuleNameSize, name);
}

ConnectionKey ModuleAddressEntry::key(int i) const {
    ConnectionKey k;
    // An index outside 0..7 returns a default-constructed key instead of reading past the key
    // fields.
    if (i < 0 || i >= ae::kMaxKeys) return k;
    const std::size_t off = ae::kKeys + static_cast<std::size_t>(i) * ae::kKeySize;
    std::copy_n(image_.begin() + static_cast<long>(off), ae::kKeySize, k.bytes.begin());
    return k;
}

void ModuleAddressEntry::setKey(int i, const ConnectionKey& key) {
    // An index outside 0..7 changes nothing.
    if (i < 0 || i >= ae::kMaxKeys) return;
    const std::size_t off = ae::kKeys + static_cast<std::size_t>(i) * ae::kKeySize;
    std::copy(key.bytes.begin(), key.bytes.end(), image_.begin() + static_cast<long>(off));
}

// --- list ------------------------------------------------------------------------------------

bool ModuleAddressList::append(const ModuleAddressEntry& entry) {
    // The list never grows past kCapacity (50), one entry per connection slot.
    if (full()) return false;
    entries_.push_back(entry);
    return true;
}

bool ModuleAddressList::remove(int i) {
    if (i < 0 || i >= count()) return false;
    entries_.erase(entries_.begin() + i);
    // Entry k is reached through slot k: the keys of the entries that moved up name their new
    // slot, so that no two entries' units share a slot (and a mirror folder).
    for (int k = i; k < count(); ++k) {
        ModuleAddressEntry& entry = entries_[static_cast<std::size_t>(k)];
        for (int u = 0; u < entry.keyCount(); ++u) {
            ConnectionKey key = entry.key(u);
            // Example: removing entry 1 of three moves entry 2 to index 1, and each of its usable
            // keys gets slot byte 1. Keys past keyCount keep their old slot byte.
            key.bytes[ConnectionKey::kSlot] = static_cast<Byte>(k);
            entry.setKey(u, key);
        }
    }
    return true;
}

std::optional<int> ModuleAddressList::indexOf(std::string_view address) const {
    // The match is exact and case-sensitive; of duplicate addresses the first one wins.
    for (int i = 0; i < count(); ++i)
        if ((*this)[i].address() == address) return i;
    return std::nullopt;
}

std::vector<std::string> ModuleAddressList::addresses() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const ModuleAddressEntry& e : entries_) out.push_back(e.address());
    return out;
}

int ModuleAddressList::totalUnits() const {
    int total = 0;
    // This uses the bounded keyCount, so each entry adds 0 to 8 whatever its stored count.
    for (const ModuleAddressEntry& e : entries_) total += e.keyCount();
    return total;
}

// --- "QX_MvIP_ADDRESS.ini" -------------------------------------------------------------------

ModuleAddressList ParseAddressIni(std::string_view text) {
    ModuleAddressList list;
    std::string line;
    bool atLineStart = true;
    // Runs at every CR or LF and once at the end. A CR LF pair therefore yields an empty line
    // between them, which is dropped.
    auto endLine = [&] {
        // A NUL or another control character cannot be part of an address; such a line would be
        // stored cut short (or empty) and is skipped like any other malformed line.
        const bool printable = std::none_of(line.begin(), line.end(),
                                            [](char ch) { return static_cast<unsigned char>(ch) < 0x20; });
        if (!line.empty() && printable && line.size() <= kAddressLineMax &&
            std::count(line.begin(), line.end(), '.') == 3)
            list.appendAddress(line);  // ignored once the list is full
        line.clear();
        atLineStart = true;
    };
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            endLine();
        } else if (c == ' ' && atLineStart) {
            continue;
        } else {
            atLineStart = false;
            // Keep one character past the limit so an over-long line is recognised as such.
            if (line.size() <= kAddressLineMax) line.push_back(c);
        }
    }
    endLine();
    return list;
}

ModuleAddressList ReadAddressIniFile(const std::filesystem::path& file) {
    auto bytes = readListFile(file);
    if (!bytes) return {};
    // The bytes are taken as chars unchanged; no encoding is checked.
    return ParseAddressIni(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string FormatAddressIni(const ModuleAddressList& list) {
    std::string out;
    for (const std::string& a : list.addresses()) {
        out += a;
        // CR LF follows every address, including the last. An empty list writes an empty file.
        out += "\r\n";
    }
    return out;
}

bool WriteAddressIniFile(const std::filesystem::path& file, const ModuleAddressList& list) {
    const std::string text = FormatAddressIni(list);
    return WriteFileAtomically(file, text.data(), text.size());
}

// --- "IP_Module_System.set" ------------------------------------------------------------------

ModuleSystemListRead ParseModuleSystemList(ConstBytes file) {
    ModuleSystemListRead result;
    ByteReader r(file);
    const auto count = r.u32();
    // A file shorter than 4 bytes, or one with a count above 50, gives an empty list with no flag
    // set.
    if (!count || *count > kModuleSystemListMaxCount) return result;

    for (std::uint32_t i = 0; i < *count; ++i) {
        // The peek goes through a copy of the reader, so nothing is consumed. The byte it looks at
        // is the low byte of the size field, and 290 stores 0x22 there, which is not a digit.
        ByteReader peek = r;
        if (const auto first = peek.u8(); first && isAsciiDigit(*first)) {
            result.olderLayoutRejected = true;
            break;
        }
        const auto size = r.u32();
        if (!size) {
            result.truncated = true;
            break;
        }
        // A stored size of 0 reads as a full 290-byte entry.
        const std::uint32_t stored = *size == 0 ? static_cast<std::uint32_t>(ae::kSize) : *size;
        if (stored < 4) {  // cannot be an entry; where the next one starts is unknown
            result.malformed = true;
            break;
        }
        const std::size_t body = stored - 4;
        // Example: a size of 300 reads 286 bytes into the entry and skips the other 10. A size of
        // 100 fills only bytes 4 to 99, and the rest of the entry stays 0.
        const std::size_t kept = std::min(body, ae::kSize - 4);
        const auto bytes = r.bytes(kept);
        // A short read keeps the entries already appended and sets truncated.
        if (!bytes || !r.skip(body - kept)) {
            result.truncated = true;
            break;
        }
        ModuleAddressEntry entry;
        std::copy(bytes->begin(), bytes->end(), entry.bytes().begin() + 4);
        normaliseLoadedEntry(entry);
        // This cannot be refused, because the count was capped at 50, the list's capacity.
        result.list.append(entry);
    }
    return result;
}

ModuleSystemListRead ReadModuleSystemListFile(const std::filesystem::path& file, Operator& op) {
    auto bytes = readListFile(file);
    // An unreadable file gives an empty list with no flags, so no message is shown.
    if (!bytes) return {};
    ModuleSystemListRead result = ParseModuleSystemList(*bytes);
    if (result.olderLayoutRejected)
        op.message("\"IP_Module_System.set\" holds modules in an older layout that cannot be read; "
                   "they were left out of the module list.",
                   "Warnning", MessageIcon::Warning);
    return result;
}

std::vector<Byte> FormatModuleSystemList(const ModuleAddressList& list) {
    // A 4-byte count followed by each entry's full 290-byte image, which already holds its own
    // size field. A full list of 50 makes 14504 bytes.
    std::vector<Byte> out(4 + static_cast<std::size_t>(list.count()) * ae::kSize);
    setLe32(out, 0, static_cast<std::uint32_t>(list.count()));
    for (int i = 0; i < list.count(); ++i) {
        ConstBytes e = list[i].bytes();
        std::copy(e.begin(), e.end(), out.begin() + 4 + static_cast<long>(i) * static_cast<long>(ae::kSize));
    }
    return out;
}

bool WriteModuleSystemListFile(const std::filesystem::path& file, const ModuleAddressList& list) {
    const std::vector<Byte> bytes = FormatModuleSystemList(list);
    return WriteFileAtomically(file, bytes.data(), bytes.size());
}

bool SaveModuleAddressFiles(const std::filesystem::path& workingFolder, const ModuleAddressList& list,
                            Operator& op) {
    // The text file is written first; if that fails, the binary file is not attempted.
    if (!WriteAddressIniFile(workingFolder / kAddressIniFileName, list)) {
        op.message(kAddressIniSaveError, "", MessageIcon::Error);
        return false;
    }
    if (!WriteModuleSystemListFile(workingFolder / kModuleSystemListFileName, list)) {
        op.message(kModuleSystemListSaveError, "", MessageIcon::Error);
        return false;
    }
    return true;
}

}  // namespace tessaly
