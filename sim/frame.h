#pragma once
// The module's view of the wire: request frames coming in from the program, reply frames going
// out. Written from what a module must accept and answer, independently of the program's own
// frame code, so that each side checks the other.
//
// Request: AA FF ~device ~command device command lenLo lenHi parameter checksum, then `len`
// payload bytes. Reply: 5A A5 device command status parameter valueLo valueHi 00 00.
// All multi-byte numbers are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

inline constexpr std::size_t kRequestHeaderSize = 10;
inline constexpr std::size_t kReplyFrameSize = 10;
inline constexpr std::size_t kBlockSubHeaderSize = 9;
// The echo that precedes block data: the request's header and its block sub-header.
inline constexpr std::size_t kBlockReplyHeaderSize = kRequestHeaderSize + kBlockSubHeaderSize;

// Request header offsets.
inline constexpr std::size_t kReqSync0 = 0;
inline constexpr std::size_t kReqSync1 = 1;
inline constexpr std::size_t kReqNotDevice = 2;
inline constexpr std::size_t kReqNotCommand = 3;
inline constexpr std::size_t kReqDevice = 4;
inline constexpr std::size_t kReqCommand = 5;
inline constexpr std::size_t kReqLength = 6;  // u16
inline constexpr std::size_t kReqParameter = 8;
inline constexpr std::size_t kReqChecksum = 9;

// Reply frame offsets. Bytes 2, 3 and 5 are not judged by the program; the module fills them
// with the request's device, command and parameter so that a trace shows what was answered.
inline constexpr std::size_t kReplyDevice = 2;
inline constexpr std::size_t kReplyCommand = 3;
inline constexpr std::size_t kReplyStatus = 4;
inline constexpr std::size_t kReplyParameter = 5;
inline constexpr std::size_t kReplyValue = 6;  // u16

// Block sub-header offsets (first bytes of the payload of commands 0x00 and 0x01).
inline constexpr std::size_t kSubKind = 0;     // bit 7 write, bits 0-6 device id
inline constexpr std::size_t kSubAddress = 1;  // u32
inline constexpr std::size_t kSubLength = 5;   // u32
inline constexpr Byte kSubWriteBit = 0x80;
inline constexpr Byte kSubDeviceIdMask = 0x7F;

inline constexpr Byte kRequestSync0 = 0xAA;
inline constexpr Byte kRequestSync1 = 0xFF;
inline constexpr Byte kReplySync0 = 0x5A;
inline constexpr Byte kReplySync1 = 0xA5;

// Status bytes the module answers with. Everything but kStatusAccepted is a refusal; the codes
// avoid 0x00 (no answer) and 0x01 (which the program cannot tell from success).
inline constexpr Byte kStatusAccepted = 0xFE;
inline constexpr Byte kStatusBadHeader = 0xE1;       // complement bytes do not match device/command
inline constexpr Byte kStatusBadChecksum = 0xE2;     // header checksum wrong
// Block sub-header short, lengths disagree, range too large; a file image or file name that is
// missing, unterminated, empty or too long.
inline constexpr Byte kStatusBadPayload = 0xE3;
inline constexpr Byte kStatusNoSuchDevice = 0xE4;    // device byte names no board of this module
inline constexpr Byte kStatusUnknownCommand = 0xE5;  // command code the module does not know
// A file read of a name the board does not hold (value 0, no data follows); a device 4 block of
// a unit that holds no system file.
inline constexpr Byte kStatusNoSuchFile = 0xE6;
inline constexpr Byte kStatusStoreFull = 0xE7;  // file write of a new name to a board that holds 50 files

// Device bytes.
inline constexpr Byte kDeviceController = 0xF1;
inline constexpr Byte kDeviceNoReply = 0xFF;  // requests on this device are never answered
inline constexpr Byte kDeviceVersionBoard = 0x88;
inline constexpr Byte kDeviceFirstInput = 0x40;  // 0x40 + input number: input boards
inline constexpr Byte kDeviceLastInput = 0x7F;
inline constexpr int kMaxUnitPosition = 15;

// Command codes the module treats specially; every other code of the command set is accepted
// and recorded.
inline constexpr Byte kCmdMachineIO = 0x00;
inline constexpr Byte kCmdDevice = 0x01;
inline constexpr Byte kCmdText = 0x02;
inline constexpr Byte kCmdListFiles = 0x10;
inline constexpr Byte kCmdReadFile = 0x11;
inline constexpr Byte kCmdWriteFile = 0x12;
inline constexpr Byte kCmdFlashSave = 0x14;
inline constexpr Byte kCmdStoreLatest = 0x15;
inline constexpr Byte kCmdDeleteFile = 0x16;
inline constexpr Byte kCmdItemList = 0x0A;      // layout item list, applied to the unit's layout image
inline constexpr Byte kCmdApply = 0x0B;         // one zero byte: apply; to 0xFF with a name: load that record
inline constexpr Byte kCmdFullScreen = 0x0C;    // one byte: the full-screen state of the layout image
inline constexpr Byte kCmdApplySetting = 0x19;  // apply the meter table or a display setting
inline constexpr Byte kCmdBoardVersion = 0x6B;

// The checksum a request header must carry: bytes 2 to 8 added as unsigned 8-bit values,
// minus 0x57, low 8 bits, complemented. `header` holds at least the first 9 bytes.
Byte requestChecksum(ConstBytes header);

// True when `command` is one of the codes the program sends.
bool isKnownCommand(Byte command);

struct Request {
    std::array<Byte, kRequestHeaderSize> header{};  // as received
    std::vector<Byte> payload;

    Byte device() const { return header[kReqDevice]; }
    Byte command() const { return header[kReqCommand]; }
    Byte parameter() const { return header[kReqParameter]; }
};

// One complete frame taken from the stream: a well-formed request (status kStatusAccepted, the
// request ready to be acted on) or a bad header (kStatusBadHeader, kStatusBadChecksum), in which
// case only `request.header` is filled and the payload was not taken.
struct ParsedFrame {
    Byte status = kStatusAccepted;
    Request request;
    bool ok() const { return status == kStatusAccepted; }
};

// Cuts requests out of the received byte stream. Requests may arrive a byte at a time or
// several in one segment.
//
// Resynchronisation: bytes that do not begin with AA FF are skipped (counted, never answered)
// up to the next AA FF. A header with the sync bytes but wrong complements or checksum is
// reported once as a bad frame; since its length cannot be trusted, only its two sync bytes are
// consumed and the search for the next AA FF continues right after them, so the rest of that
// frame is skipped as garbage unless it holds a sync pair.
class RequestParser {
public:
    void feed(ConstBytes data);
    // The next complete frame, or nothing while more bytes are needed.
    std::optional<ParsedFrame> next();
    void reset();

    std::size_t skippedBytes() const { return skipped_; }
    std::size_t pendingBytes() const { return buffer_.size(); }

private:
    void dropFront(std::size_t n);
    std::vector<Byte> buffer_;
    std::size_t skipped_ = 0;
};

std::array<Byte, kReplyFrameSize> buildReply(const Request& request, Byte status, std::uint16_t value);
// A refusal for a frame whose header could not be trusted: device and command as received.
std::array<Byte, kReplyFrameSize> buildRefusal(ConstBytes header, Byte status);

// The 9-byte block sub-header at the start of a block command's payload.
struct BlockSubHeader {
    bool write = false;
    Byte deviceId = 0;
    std::uint32_t address = 0;
    std::uint32_t length = 0;
};
// Nothing when the payload is shorter than a sub-header.
std::optional<BlockSubHeader> readSubHeader(ConstBytes payload);

}  // namespace tessaly::sim
