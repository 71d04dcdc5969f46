#pragma once
// Request and reply frames of the module control protocol.
//
// A request is a 10-byte header (0xAA 0xFF, the complements of device and command, device,
// command, 16-bit payload length little-endian, parameter byte, checksum) and its payload.
// A reply is a 10-byte frame whose byte 4 is 0xFE when the module accepted the request.

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/bytes.h"

namespace tessaly {

namespace frame {
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kMark0 = 0;
inline constexpr std::size_t kMark1 = 1;
inline constexpr std::size_t kNotDevice = 2;
inline constexpr std::size_t kNotCommand = 3;
inline constexpr std::size_t kDevice = 4;
inline constexpr std::size_t kCommand = 5;
inline constexpr std::size_t kLength = 6;  // 16-bit
inline constexpr std::size_t kParameter = 8;
inline constexpr std::size_t kChecksum = 9;
inline constexpr std::size_t kPayload = 10;

inline constexpr Byte kRequestMark0 = 0xAA;
inline constexpr Byte kRequestMark1 = 0xFF;
inline constexpr Byte kChecksumBias = 0x57;  // 'W'

// Reply frame.
inline constexpr std::size_t kReplySize = 10;
inline constexpr std::size_t kReplyStatus = 4;
inline constexpr std::size_t kReplyValue = 6;  // 16-bit
inline constexpr Byte kReplyMark0 = 0x5A;
inline constexpr Byte kReplyMark1 = 0xA5;
inline constexpr Byte kAccepted = 0xFE;

// Block sub-header at the start of a block command's payload.
inline constexpr std::size_t kSubHeaderSize = 9;
inline constexpr std::size_t kSubDevice = 0;  // bit 7 write, bits 0-6 device id
inline constexpr std::size_t kSubAddress = 1;  // 32-bit
inline constexpr std::size_t kSubLength = 5;   // 32-bit
inline constexpr Byte kSubWrite = 0x80;
// Blocks are answered by a header as long as the request's header and sub-header.
inline constexpr std::size_t kBlockReplyHeaderSize = kHeaderSize + kSubHeaderSize;
inline constexpr int kBlockSize = 5120;
// A write chunk at or above this size (or negative) is never sent.
inline constexpr int kWriteChunkLimit = 5180;

inline constexpr std::size_t kMaxPayload = 0xFFFF;
}  // namespace frame

// Device bytes with a fixed meaning.
inline constexpr Byte kDeviceController = 0xF1;  // the connection as a whole
inline constexpr Byte kDeviceNoReply = 0xFF;     // requests after which no reply is awaited
inline constexpr Byte kDeviceBoardVersion = 0x88;
inline constexpr Byte kDeviceInputBoard = 0x40;  // plus the input number

// The checksum of a request header: bytes 2 to 8 summed, minus 0x57, complemented.
Byte headerChecksum(ConstBytes header);

// Builds a request into `out`: the header for `payloadLength` bytes and then `payload`, which
// may be a shorter prefix of the payload (the caller appends the rest). Returns the number of
// bytes written (header + payload.size()), or 0 when `out` cannot hold them or the payload is
// longer than the length field can state.
std::size_t Build_Packet(Bytes out, Byte code, Byte device, Byte parameter, std::size_t payloadLength,
                         ConstBytes payload);

// The 9-byte block sub-header.
void buildSubHeader(Bytes out, bool write, Byte deviceId, std::uint32_t address, std::uint32_t length);

// The judgement of a reply frame. `result` is 1 for an acceptance, otherwise the status byte
// read as a signed number (0 when nothing arrived: missing bytes count as 0). Note that status
// 0x01 also gives 1; callers that test only for 1 treat it as success.
struct ReplyJudgement {
    int result = 0;
    std::uint16_t value = 0;  // the reply value, only on acceptance
    bool accepted = false;
};
ReplyJudgement judgeReply(std::span<const Byte, frame::kReplySize> reply);

}  // namespace tessaly
