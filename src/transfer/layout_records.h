#pragma once
// Layout records as the program builds, checks and reads them back: the 7812-byte form of every
// preset, global preset, latest-layout file and full-screen backup (the field offsets live with
// the record conversion in link/layout_record.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/bytes.h"
#include "common/ports.h"
#include "common/record_sizes.h"
#include "link/layout_record.h"
#include "transfer/record_name.h"

namespace tessaly {

using LayoutImageBytes = std::array<Byte, kModuleLayoutImageSize>;

// The save date the modules keep: year × 365 + month × 30 + day (month 1 to 12). Not a day
// number: 31 January and 1 February of one year give the same value.
std::uint32_t RecordSaveDate(int year, unsigned month, unsigned day);

// A record built from a module's current image (7720 bytes): size 7812, mark 0xE17B, the OEM
// name NUL-padded in its 60 bytes, the UTC second of the day and the save date of `clock`'s now,
// the block lengths 5816 and 476, the header block, the window blocks of the first
// `windowCount` slots (0 to 4; the others stay zero) and, last, the checksum.
LayoutRecord BuildLayoutRecord(std::span<const Byte, kModuleLayoutImageSize> image, int windowCount,
                               const RecordName& name, const Clock& clock);

enum class RecordVerdict {
    Valid,
    TooShort,  // fewer bytes than the 92-byte header
    Cut,       // fewer bytes than the header's own block lengths call for
    BadChecksum,
};

// Text of a verdict for the operator ("valid", "too short", "cut", "bad checksum").
const char* RecordVerdictText(RecordVerdict verdict);

// Checks the bytes actually read (a file, a module's reply) as a layout record. The checksum is
// computed over exactly these bytes; the size field and the mark are not judged (a record with a
// wrong mark and a right checksum is valid). A record must hold at least the blocks its header
// says it holds: a file cut short loses its tail, and a tail of zeros (the unused window blocks)
// would otherwise leave the checksum unchanged.
RecordVerdict VerifyLayoutRecord(ConstBytes bytesRead);

struct MergeResult {
    RecordVerdict verdict = RecordVerdict::Valid;
    std::optional<LayoutImageBytes> image;  // set when the record was valid
};

// The image to load from a record read back (`bytesRead`, exactly what was read) over the
// module's current image: the header block and each window block are overwritten with what the
// record holds, found at the record's own stated block lengths and taken up to the current
// sizes; what an older, shorter record lacks keeps the current bytes. Never reads past
// `bytesRead`. A record that fails VerifyLayoutRecord yields no image.
MergeResult MergeRecord(ConstBytes bytesRead, std::span<const Byte, kModuleLayoutImageSize> currentImage);

// What `record show` tells about a record: its header fields as stored.
struct RecordSummary {
    std::size_t bytesRead = 0;
    std::uint16_t sizeField = 0;
    std::uint16_t mark = 0;
    std::uint32_t storedChecksum = 0;
    std::uint32_t computedChecksum = 0;
    std::string oemName;  // the name field up to its NUL (OEM code page bytes)
    std::uint32_t saveTime = 0;
    std::uint32_t saveDate = 0;
    std::uint16_t headerBlockLength = 0;
    std::uint16_t windowBlockLength = 0;
    RecordVerdict verdict = RecordVerdict::TooShort;
};

// The header fields of a record; fields the bytes do not reach read as 0.
RecordSummary SummariseLayoutRecord(ConstBytes bytesRead);

}  // namespace tessaly
