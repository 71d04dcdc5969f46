/*
 * Builds, checks, merges and summarises layout records held as byte spans. BuildLayoutRecord fills
 * the header from the name and the clock, copies the image's header block and the used window
 * blocks, and seals the checksum last. VerifyLayoutRecord judges the length against the record's
 * own stated block lengths before it tests the checksum. MergeRecord uses that verdict as a gate,
 * then lays the record's blocks over a default record made from the current image.
 * SummariseLayoutRecord reads every header field through word16/word32, so short input gives zeros
 * instead of reading past the end.
 */
#include "transfer/layout_records.h"

#include <algorithm>
#include <chrono>

namespace tessaly {

namespace lr = layout_record;

namespace {

// A field is read only when all its bytes lie inside the span; otherwise it reads as 0.
std::uint16_t word16(ConstBytes b, std::size_t off) {
    return off + 2 <= b.size() ? le16(b, off) : 0;
}
std::uint32_t word32(ConstBytes b, std::size_t off) {
    return off + 4 <= b.size() ? le32(b, off) : 0;
}

}  // namespace

// For example, 2024-01-31 gives 2024 × 365 + 30 + 31 = 738821, and 2024-02-01 gives 738760 + 60 +
// 1, the same value.
std::uint32_t RecordSaveDate(int year, unsigned month, unsigned day) {
    return static_cast<std::uint32_t>(year) * 365u + month * 30u + day;
}

LayoutRecord BuildLayoutRecord(std::span<const Byte, kModuleLayoutImageSize> image, int windowCount,
                               const RecordName& name, const Clock& clock) {
    LayoutRecord record{};
    setLe16(record, lr::kLength, static_cast<std::uint16_t>(lr::kSize));
    setLe16(record, lr::kFormatMark, lr::kFormatMarkValue);
    setFixedText(record, lr::kName, lr::kNameSize, name.oem());

    using namespace std::chrono;
    const auto now = clock.now();
    const auto day = floor<days>(now);
    const year_month_day date{day};
    // The seconds elapsed since the start of the day that floor<days> gives. For example, 13:05:07
    // gives 46800 + 300 + 7 = 47107.
    const auto secondOfDay = duration_cast<seconds>(now - day).count();
    setLe32(record, lr::kSaveTime, static_cast<std::uint32_t>(secondOfDay));
    setLe32(record, lr::kSaveDate,
            RecordSaveDate(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                           static_cast<unsigned>(date.day())));
    setLe16(record, lr::kModuleBlockLength, static_cast<std::uint16_t>(lr::kModuleBlockSize));
    setLe16(record, lr::kWindowBlockLength, static_cast<std::uint16_t>(lr::kWindowBlockSize));

    std::copy_n(image.begin(), lr::kModuleBlockSize,
                record.begin() + static_cast<std::ptrdiff_t>(lr::kModuleBlock));
    // A count of 7 copies every slot and a count of −1 copies none. Window blocks that are not
    // copied stay zero from record{}.
    const auto used =
        static_cast<std::size_t>(std::clamp(windowCount, 0, static_cast<int>(lr::kWindowSlots)));
    // In the image, the window blocks follow the module block directly, so the used slots are
    // copied as one contiguous run.
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(lr::kModuleBlockSize),
                used * lr::kWindowBlockSize, record.begin() + static_cast<std::ptrdiff_t>(lr::kWindowBlocks));
    // Sealing must come last because the checksum covers every field written above it.
    SealLayoutRecord(record);
    return record;
}

const char* RecordVerdictText(RecordVerdict verdict) {
    switch (verdict) {
        case RecordVerdict::Valid:
            return "valid";
        case RecordVerdict::TooShort:
            return "too short";
        case RecordVerdict::Cut:
            return "cut";
        case RecordVerdict::BadChecksum:
            return "bad checksum";
    }
    // This is reached only by a value outside the named verdicts.
    return "bad checksum";
}

RecordVerdict VerifyLayoutRecord(ConstBytes bytesRead) {
    if (bytesRead.size() < lr::kHeaderSize) return RecordVerdict::TooShort;
    // The record's own lengths are used here, not the program's constants. A current record gives
    // 92 + 5816 + 4 × 476 = 7812.
    const std::size_t stated = lr::kHeaderSize + std::size_t{le16(bytesRead, lr::kModuleBlockLength)} +
                               lr::kWindowSlots * std::size_t{le16(bytesRead, lr::kWindowBlockLength)};
    // A cut record is reported before its checksum is tested.
    if (bytesRead.size() < stated) return RecordVerdict::Cut;
    if (!LayoutRecordChecksumMatches(bytesRead)) return RecordVerdict::BadChecksum;
    return RecordVerdict::Valid;
}

MergeResult MergeRecord(ConstBytes bytesRead, std::span<const Byte, kModuleLayoutImageSize> currentImage) {
    MergeResult result;
    result.verdict = VerifyLayoutRecord(bytesRead);
    if (result.verdict != RecordVerdict::Valid) return result;
    // The merge starts from the current image's default record, so any block the read record does
    // not carry keeps the current bytes.
    LayoutRecord merged = DefaultLayoutRecord(currentImage);
    CopyLayoutRecordBlocks(bytesRead, merged);
    LayoutImageBytes image{};
    std::copy_n(merged.begin() + static_cast<std::ptrdiff_t>(lr::kModuleBlock), image.size(), image.begin());
    result.image = image;
    return result;
}

RecordSummary SummariseLayoutRecord(ConstBytes bytesRead) {
    RecordSummary s;
    s.bytesRead = bytesRead.size();
    s.sizeField = word16(bytesRead, lr::kLength);
    s.mark = word16(bytesRead, lr::kFormatMark);
    s.storedChecksum = word32(bytesRead, lr::kChecksum);
    s.computedChecksum = LayoutRecordChecksum(bytesRead);
    // Copying the name stops at the first NUL, at the end of the field, or at the end of the bytes
    // read, whichever comes first.
    for (std::size_t i = lr::kName;
         i < lr::kName + lr::kNameSize && i < bytesRead.size() && bytesRead[i] != 0; ++i)
        s.oemName.push_back(static_cast<char>(bytesRead[i]));
    s.saveTime = word32(bytesRead, lr::kSaveTime);
    s.saveDate = word32(bytesRead, lr::kSaveDate);
    s.headerBlockLength = word16(bytesRead, lr::kModuleBlockLength);
    s.windowBlockLength = word16(bytesRead, lr::kWindowBlockLength);
    s.verdict = VerifyLayoutRecord(bytesRead);
    return s;
}

}  // namespace tessaly
