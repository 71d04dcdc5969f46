/*
 * Splits a growing byte buffer into request frames and builds the fixed-size replies. feed appends
 * received bytes. Each next call drops garbage up to a sync pair, checks the header's complement
 * bytes and checksum, and takes a frame only once its whole payload has arrived, so a caller feeds
 * and then calls next until it returns nothing. buildReply and buildRefusal fill a ten-byte reply
 * from a request or from a raw header. readSubHeader splits the first nine payload bytes of a
 * block command.
 */
#include "sim/frame.h"

#include <algorithm>

#include "common/byte_reader.h"

namespace tessaly::sim {

namespace {
constexpr Byte kChecksumBias = 0x57;  // the character "W"
// Every code the program's command set uses.
constexpr std::array<Byte, 28> kKnownCommands = {0x00, 0x01, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0F, 0x10, 0x11,
                                                 0x12, 0x14, 0x15, 0x16, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1F,
                                                 0x21, 0x22, 0x23, 0x24, 0x27, 0x6B, 0xFC, 0xFF};
}  // namespace

Byte requestChecksum(ConstBytes header) {
    unsigned sum = 0;
    // Adds bytes 2 through 8. For example, a sum of 0x60 gives 0x60 - 0x57 = 0x09, which
    // complements to 0xF6. A sum below the bias wraps, and the mask keeps only the low byte, so a
    // sum of 0x50 gives 0x06.
    for (std::size_t i = kReqNotDevice; i <= kReqParameter; ++i) sum += le8(header, i);
    return static_cast<Byte>(~(sum - kChecksumBias) & 0xFF);
}

bool isKnownCommand(Byte command) {
    return std::find(kKnownCommands.begin(), kKnownCommands.end(), command) != kKnownCommands.end();
}

// Bytes accumulate here until next consumes them; reset clears them but leaves the skipped count
// as it is.
void RequestParser::feed(ConstBytes data) { buffer_.insert(buffer_.end(), data.begin(), data.end()); }

void RequestParser::reset() { buffer_.clear(); }

void RequestParser::dropFront(std::size_t n) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
}

std::optional<ParsedFrame> RequestParser::next() {
    // Skip to the first sync pair; a lone trailing 0xAA may be the start of one.
    std::size_t sync = 0;
    while (sync + 1 < buffer_.size() && !(buffer_[sync] == kRequestSync0 && buffer_[sync + 1] == kRequestSync1))
        ++sync;
    // When no pair is found, every byte is dropped unless the last one is 0xAA. For AA 12 AA the
    // scan stops at index 2, and only that last byte is kept. For 12 34 both bytes are dropped.
    if (sync + 1 >= buffer_.size() && !buffer_.empty() && buffer_.back() != kRequestSync0) sync = buffer_.size();
    if (sync > 0) {
        skipped_ += sync;
        dropFront(sync);
    }
    if (buffer_.size() < kRequestHeaderSize) return std::nullopt;

    ConstBytes head(buffer_.data(), kRequestHeaderSize);
    ParsedFrame frame;
    std::copy(head.begin(), head.end(), frame.request.header.begin());
    const bool complementsMatch = static_cast<Byte>(~le8(head, kReqNotDevice)) == le8(head, kReqDevice) &&
                                  static_cast<Byte>(~le8(head, kReqNotCommand)) == le8(head, kReqCommand);
    if (!complementsMatch || requestChecksum(head) != le8(head, kReqChecksum)) {
        frame.status = complementsMatch ? kStatusBadChecksum : kStatusBadHeader;
        dropFront(2);  // only the sync pair: the length of a bad header cannot be trusted
        return frame;
    }
    const std::size_t length = le16(head, kReqLength);
    // An incomplete payload leaves the buffer untouched. The next call finds the sync pair at
    // offset 0 and checks the same header again.
    if (buffer_.size() < kRequestHeaderSize + length) return std::nullopt;
    frame.request.payload.assign(buffer_.begin() + kRequestHeaderSize,
                                 buffer_.begin() + static_cast<std::ptrdiff_t>(kRequestHeaderSize + length));
    dropFront(kRequestHeaderSize + length);
    return frame;
}

std::array<Byte, kReplyFrameSize> buildReply(const Request& request, Byte status, std::uint16_t value) {
    std::array<Byte, kReplyFrameSize> reply{};
    setLe8(reply, 0, kReplySync0);
    setLe8(reply, 1, kReplySync1);
    setLe8(reply, kReplyDevice, request.device());
    setLe8(reply, kReplyCommand, request.command());
    setLe8(reply, kReplyStatus, status);
    setLe8(reply, kReplyParameter, request.parameter());
    setLe16(reply, kReplyValue, value);
    return reply;
}

std::array<Byte, kReplyFrameSize> buildRefusal(ConstBytes header, Byte status) {
    Request r;
    std::copy_n(header.begin(), std::min(header.size(), r.header.size()), r.header.begin());
    return buildReply(r, status, 0);
}

std::optional<BlockSubHeader> readSubHeader(ConstBytes payload) {
    ByteReader in(payload);
    auto kind = in.u8();
    auto address = in.u32();
    auto length = in.u32();
    if (!in.ok()) return std::nullopt;
    return BlockSubHeader{(*kind & kSubWriteBit) != 0, static_cast<Byte>(*kind & kSubDeviceIdMask), *address,
                          *length};
}

}  // namespace tessaly::sim
