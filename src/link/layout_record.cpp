/*
 * Checksums, seals and converts 7812-byte layout records, whether read from a module or from disk,
 * into the current form. DefaultLayoutRecord gives the target a conversion starts from.
 * ConvertLayoutRecord copies the source's blocks into that target through CopyLayoutRecordBlocks,
 * applies colour defaults and seals the result with its checksum. LoadLocalLayoutImage takes the
 * layout image out of a whole local record. Every read of a source goes through helpers that stop
 * at its end, so a short source contributes only what it has.
 */
#include "link/layout_record.h"

#include <algorithm>

#include "common/file_io.h"

namespace tessaly {

namespace lr = layout_record;

namespace {

// A little-endian 16-bit word of `source`; bytes past its end count as zero.
std::uint16_t wordOrZero(ConstBytes source, std::size_t off) {
    std::uint16_t v = 0;
    for (std::size_t i = 0; i < 2; ++i)
        if (off + i < source.size()) v = static_cast<std::uint16_t>(v | (source[off + i] << (8 * i)));
    return v;
}

std::uint32_t dwordOrZero(ConstBytes source, std::size_t off) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        if (off + i < source.size()) v |= static_cast<std::uint32_t>(source[off + i]) << (8 * i);
    return v;
}

// Copies up to `count` bytes of `source` from `from` into `target` at `to`, only as far as the
// source reaches. The target range must lie inside the target.
void copyAvailable(ConstBytes source, std::size_t from, Bytes target, std::size_t to, std::size_t count) {
    if (from >= source.size()) return;
    // The check above makes from < size, so this subtraction cannot wrap.
    const std::size_t n = std::min(count, source.size() - from);
    std::copy_n(source.begin() + static_cast<long>(from), n, target.begin() + static_cast<long>(to));
}

}  // namespace

std::uint32_t LayoutRecordChecksum(ConstBytes record) {
    std::uint32_t sum = 0;
    // The sum starts past the checksum field at 4..7, so sealing does not change the value it
    // seals. A full record gives 7804 bytes, exactly 1951 words.
    for (std::size_t off = lr::kChecksumStart; off < record.size(); off += 4) sum += dwordOrZero(record, off);
    return ~sum;
}

bool LayoutRecordChecksumMatches(ConstBytes record) {
    return dwordOrZero(record, lr::kChecksum) == LayoutRecordChecksum(record);
}

void SealLayoutRecord(std::span<Byte, lr::kSize> record) {
    setLe32(record, lr::kChecksum, LayoutRecordChecksum(record));
}

LayoutRecord DefaultLayoutRecord(ConstBytes currentImage) {
    LayoutRecord record{};
    const std::size_t n = std::min(currentImage.size(), kModuleLayoutImageSize);
    std::copy_n(currentImage.begin(), n, record.begin() + static_cast<long>(lr::kModuleBlock));
    return record;
}

RecordForm CopyLayoutRecordBlocks(ConstBytes source, std::span<Byte, lr::kSize> target) {
    // The lengths the source was written with, as stated; offsets into the source use these.
    const std::size_t statedModule = wordOrZero(source, lr::kModuleBlockLength);
    const std::size_t statedWindow = wordOrZero(source, lr::kWindowBlockLength);
    // Example: an older source stating a 5000-byte module block is Widened. Its 5000 bytes are
    // copied and the last 816 keep the target's defaults.
    const bool complete = statedModule >= lr::kModuleBlockSize && statedWindow >= lr::kWindowBlockSize;
    const std::size_t moduleLength = std::min(statedModule, lr::kModuleBlockSize);
    const std::size_t windowLength = std::min(statedWindow, lr::kWindowBlockSize);

    copyAvailable(source, 0, target, 0, lr::kHeaderSize);
    setLe16(target, lr::kLength, static_cast<std::uint16_t>(lr::kSize));
    setLe16(target, lr::kFormatMark, lr::kFormatMarkValue);
    setLe16(target, lr::kModuleBlockLength, static_cast<std::uint16_t>(lr::kModuleBlockSize));
    setLe16(target, lr::kWindowBlockLength, static_cast<std::uint16_t>(lr::kWindowBlockSize));

    copyAvailable(source, lr::kModuleBlock, target, lr::kModuleBlock, moduleLength);
    for (std::size_t k = 0; k < lr::kWindowSlots; ++k) {
        // Example: stated lengths 5816 and 500 put window 1 at 92 + 5816 + 500 = 6408. Only 476
        // bytes are copied and the extra 24 are skipped. Stated lengths of zero copy nothing into
        // any window.
        const std::size_t from = lr::kModuleBlock + statedModule + k * statedWindow;
        copyAvailable(source, from, target, lr::kWindowBlocks + k * lr::kWindowBlockSize, windowLength);
    }
    return complete ? RecordForm::Complete : RecordForm::Widened;
}

RecordForm ConvertLayoutRecord(ConstBytes source, std::span<Byte, lr::kSize> target) {
    const RecordForm form = CopyLayoutRecordBlocks(source, target);
    // The tested words (red, tail, yellow) differ from the set words (green, red, yellow). A zero
    // tail word therefore resets the colours while leaving itself zero.
    if (le32(target, lr::kColourRed) == 0 || le32(target, lr::kColourTail) == 0 ||
        le32(target, lr::kColourYellow) == 0) {
        setLe32(target, lr::kColourGreen, lr::kDefaultGreen);
        setLe32(target, lr::kColourRed, lr::kDefaultRed);
        setLe32(target, lr::kColourYellow, lr::kDefaultYellow);
    }
    // Sealed last, so the checksum covers the header rewrite and any colour defaults.
    SealLayoutRecord(target);
    return form;
}

std::optional<std::array<Byte, kModuleLayoutImageSize>> LoadLocalLayoutImage(const std::filesystem::path& file) {
    const LocalFileRead read = ReadFileBytes(file, layout_record::kSize);
    // The stored checksum is not verified here; only the size and the header length are checked.
    if (!read.ok() || read.bytes.size() != layout_record::kSize) return std::nullopt;
    if (le16(read.bytes, layout_record::kLength) != layout_record::kSize) return std::nullopt;
    std::array<Byte, kModuleLayoutImageSize> image{};
    std::copy_n(read.bytes.begin() + static_cast<std::ptrdiff_t>(layout_record::kModuleBlock), image.size(),
                image.begin());
    return image;
}

}  // namespace tessaly
