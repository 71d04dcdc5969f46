/*
 * Keeps a board's named files in a vector in first-stored order, finds them by linear search, and
 * renders them into the fixed listing table. put takes each file's preset slot from its bytes
 * through presetSlotOf, which looks for a Unicode label in a layout record. The free functions
 * imageName and requestedName pull a storable name out of a file image or a request payload.
 */
#include "sim/file_store.h"

#include <algorithm>
#include <utility>

namespace tessaly::sim {

namespace {

// Layout record frame: size, mark, and the label records inside its module block (which starts
// at record offset 92).
constexpr std::size_t kRecordSizeField = 0;
constexpr std::size_t kRecordMarkField = 2;
constexpr std::uint16_t kLayoutRecordSize = 7812;
constexpr std::uint16_t kLayoutRecordMark = 0xE17B;
constexpr std::size_t kRecordModuleBlock = 92;
// Eight short labels of 56 bytes start at record offset 348. They end exactly where the eight long
// labels of 72 bytes begin: 348 + 8 × 56 = 796.
constexpr std::size_t kShortLabels = kRecordModuleBlock + 256;
constexpr std::size_t kShortLabelSize = 56;
constexpr std::size_t kLongLabels = kRecordModuleBlock + 704;
constexpr std::size_t kLongLabelSize = 72;
constexpr std::size_t kLabelsPerKind = 8;
// Bit 5 of a label record's first u32 marks it as Unicode; only such labels are taken to name a
// preset area.
constexpr std::uint32_t kUnicodeLabelBit = 1u << 5;
constexpr std::size_t kLabelArea = 5;
constexpr Byte kFirstPresetArea = 84;
constexpr Byte kPresetSlots = 50;

// Area 84 gives slot 0 and area 133 gives slot 49. Areas 83 or 134 give nothing, and the search
// moves on to the next label.
std::optional<std::uint16_t> slotOfLabel(ConstBytes image, std::size_t record) {
    if ((le32(image, record) & kUnicodeLabelBit) == 0) return std::nullopt;
    const Byte area = le8(image, record + kLabelArea);
    if (area < kFirstPresetArea || area >= kFirstPresetArea + kPresetSlots) return std::nullopt;
    return static_cast<std::uint16_t>(area - kFirstPresetArea);
}

}  // namespace

bool FileStore::validName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxNameLength && name.find('\0') == std::string_view::npos;
}

FileStore::PutResult FileStore::put(const std::string& name, std::vector<Byte> bytes) {
    if (!validName(name)) return PutResult::BadName;
    // Checked before the name lookup, so a replacement that is too large leaves the stored file
    // untouched.
    if (bytes.size() > kMaxFileSize) return PutResult::TooLarge;
    const std::uint16_t slot = presetSlotOf(bytes);
    // A replacement succeeds even when the store is full, and the file keeps its position in the
    // listing.
    if (StoredFile* existing = find(name)) {
        existing->bytes = std::move(bytes);
        existing->presetSlot = slot;
        return PutResult::Stored;
    }
    // Only a new name counts against the capacity.
    if (files_.size() >= kCapacity) return PutResult::Full;
    files_.push_back(StoredFile{name, std::move(bytes), slot});
    return PutResult::Stored;
}

bool FileStore::remove(const std::string& name) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& f) { return f.name == name; });
    if (it == files_.end()) return false;
    files_.erase(it);
    return true;
}

const StoredFile* FileStore::find(std::string_view name) const {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const StoredFile& f) { return f.name == name; });
    return it == files_.end() ? nullptr : &*it;
}

StoredFile* FileStore::find(std::string_view name) {
    return const_cast<StoredFile*>(std::as_const(*this).find(name));
}

std::vector<std::string> FileStore::names() const {
    std::vector<std::string> out;
    for (const auto& f : files_) out.push_back(f.name);
    return out;
}

std::vector<Byte> FileStore::listing() const {
    std::vector<Byte> table(kListingSize, 0);
    // Entry i starts at i × 90 bytes. put keeps files_ at kCapacity or fewer, so every file fits
    // and the entries after the last file stay zero.
    for (std::size_t i = 0; i < files_.size(); ++i) {
        Bytes entry(table.data() + i * kListingEntrySize, kListingEntrySize);
        setLe32(entry, kListingUsed, kListingUsedMark);
        setLe16(entry, kListingPresetSlot, files_[i].presetSlot);
        setFixedText(entry, kListingName, kListingNameField, files_[i].name);
    }
    return table;
}

std::uint16_t presetSlotOf(ConstBytes image) {
    // The size check comes first, so the header and label reads stay inside the image; the last
    // long label ends at byte 1372, well within 7812.
    if (image.size() < kLayoutRecordSize || le16(image, kRecordSizeField) != kLayoutRecordSize ||
        le16(image, kRecordMarkField) != kLayoutRecordMark)
        return 0;
    // Short labels are searched before long ones, so a Unicode short label decides the slot even
    // when a long label names another one.
    for (std::size_t i = 0; i < kLabelsPerKind; ++i)
        if (auto slot = slotOfLabel(image, kShortLabels + i * kShortLabelSize)) return *slot;
    for (std::size_t i = 0; i < kLabelsPerKind; ++i)
        if (auto slot = slotOfLabel(image, kLongLabels + i * kLongLabelSize)) return *slot;
    return 0;
}

std::optional<std::string> imageName(ConstBytes image) {
    // Offset 8 must exist, so an image of exactly 8 bytes gives nothing.
    if (image.size() <= kFileImageName) return std::nullopt;
    return requestedName(image.subspan(kFileImageName));
}

std::optional<std::string> requestedName(ConstBytes payload) {
    // Only the bytes before the first NUL count; anything after it is ignored. A NUL at the very
    // start gives an empty name, which validName rejects.
    auto nul = std::find(payload.begin(), payload.end(), Byte{0});
    if (nul == payload.end()) return std::nullopt;
    std::string name(payload.begin(), nul);
    if (!FileStore::validName(name)) return std::nullopt;
    return name;
}

}  // namespace tessaly::sim
