#pragma once
// Layout records as a module or a local file holds them, built for tests: the one builder of
// these records in the suite. It knows the record's header from the outside (written down here,
// not taken from link/), and seals a record with its own computation of the checksum, so a test
// that checks the link's record code against these bytes checks it against an independent reading
// of the format. Needs only Tessaly::common, so the virtual module's tests can use it too.
//
// Record: u16 length at 0, u16 format mark 0xE17B at 2, u32 checksum at 4, the record's file name
// (NUL-terminated, 60 bytes) at 8, u16 module block length at 88, u16 window block length at 90,
// then the module block (5816 bytes in the current form) and four window blocks (476 each).
// The checksum is the complement of the sum of the little-endian u32 words from offset 8 to the
// end, a last partial word counted with zeros for its missing bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace tessaly::testing {

namespace record_bytes {
inline constexpr std::size_t kLength = 0;
inline constexpr std::size_t kMark = 2;
inline constexpr std::size_t kChecksum = 4;
inline constexpr std::size_t kName = 8;
inline constexpr std::size_t kNameSize = 60;
inline constexpr std::size_t kModuleLength = 88;
inline constexpr std::size_t kWindowLength = 90;
inline constexpr std::size_t kHeader = 92;
inline constexpr std::uint16_t kMarkValue = 0xE17B;
inline constexpr std::size_t kCurrentModuleBlock = 5816;
inline constexpr std::size_t kCurrentWindowBlock = 476;
inline constexpr std::size_t kWindows = 4;
inline constexpr std::size_t kCurrentSize = kHeader + kCurrentModuleBlock + kWindows * kCurrentWindowBlock;  // 7812
}  // namespace record_bytes

// The checksum a record of these bytes must carry, computed byte by byte (no word access).
inline std::uint32_t RecordChecksumOf(const std::vector<Byte>& record) {
    std::uint32_t sum = 0;
    for (std::size_t i = 8; i < record.size(); ++i)
        sum += static_cast<std::uint32_t>(record[i]) << (8 * ((i - 8) % 4));
    return ~sum;
}

// Writes the checksum of the record's present bytes into it.
inline void SealRecord(std::vector<Byte>& record) {
    if (record.size() >= 8) setLe32(record, record_bytes::kChecksum, RecordChecksumOf(record));
}

// What a record holds; blocks shorter than their stated lengths are padded with zeros.
struct LayoutRecordParts {
    std::string name = "_L_A_T_E_S_T_";
    std::size_t moduleLength = record_bytes::kCurrentModuleBlock;  // stated and written
    std::size_t windowLength = record_bytes::kCurrentWindowBlock;  // stated and written, each block
    std::vector<Byte> module;                                      // the module block's bytes (a layout image)
    std::array<std::vector<Byte>, record_bytes::kWindows> windows;  // each window block's bytes
    bool sealed = true;  // false: the checksum word stays zero
};

// The record's bytes: header, module block, four window blocks.
inline std::vector<Byte> BuildLayoutRecord(const LayoutRecordParts& parts) {
    namespace rb = record_bytes;
    std::vector<Byte> r(rb::kHeader + parts.moduleLength + rb::kWindows * parts.windowLength, 0);
    const auto place = [&](const std::vector<Byte>& bytes, std::size_t at, std::size_t room) {
        for (std::size_t i = 0; i < bytes.size() && i < room; ++i) r[at + i] = bytes[i];
    };
    place(parts.module, rb::kHeader, parts.moduleLength);
    for (std::size_t k = 0; k < rb::kWindows; ++k)
        place(parts.windows[k], rb::kHeader + parts.moduleLength + k * parts.windowLength, parts.windowLength);
    setLe16(r, rb::kLength, static_cast<std::uint16_t>(r.size()));
    setLe16(r, rb::kMark, rb::kMarkValue);
    setFixedText(r, rb::kName, rb::kNameSize, parts.name);
    setLe16(r, rb::kModuleLength, static_cast<std::uint16_t>(parts.moduleLength));
    setLe16(r, rb::kWindowLength, static_cast<std::uint16_t>(parts.windowLength));
    if (parts.sealed) SealRecord(r);
    return r;
}

// A record whose module block and window blocks are one continuous run of `body` (after the header).
inline std::vector<Byte> BuildLayoutRecord(LayoutRecordParts parts, const std::vector<Byte>& body) {
    std::size_t at = 0;
    const auto take = [&](std::size_t n) {
        std::vector<Byte> out;
        for (std::size_t i = 0; i < n && at < body.size(); ++i) out.push_back(body[at++]);
        return out;
    };
    parts.module = take(parts.moduleLength);
    for (auto& w : parts.windows) w = take(parts.windowLength);
    return BuildLayoutRecord(parts);
}

}  // namespace tessaly::testing
