/*
 * Builds request frames (ten-byte header plus payload) and block sub-headers, and judges ten-byte
 * reply frames; Build_Packet relies on headerChecksum, which reads only the header bytes already
 * written.
 */
#include "link/frame.h"

#include <algorithm>

namespace tessaly {

Byte headerChecksum(ConstBytes header) {
    unsigned sum = 0;
    // The sum runs over bytes 2 to 8: the complemented device and command, device, command, both
    // length bytes and the parameter.
    for (std::size_t i = frame::kNotDevice; i <= frame::kParameter; ++i) sum += header[i];
    // Subtraction and complement wrap at eight bits: a sum of 0x10 gives 0x10 - 0x57 = 0xB9,
    // complemented 0x46.
    return static_cast<Byte>(~static_cast<Byte>(sum - frame::kChecksumBias));
}

std::size_t Build_Packet(Bytes out, Byte code, Byte device, Byte parameter, std::size_t payloadLength,
                         ConstBytes payload) {
    if (payloadLength > frame::kMaxPayload || payload.size() > payloadLength) return 0;
    const std::size_t total = frame::kHeaderSize + payload.size();
    if (out.size() < total) return 0;
    out[frame::kMark0] = frame::kRequestMark0;
    out[frame::kMark1] = frame::kRequestMark1;
    out[frame::kNotDevice] = static_cast<Byte>(~device);
    out[frame::kNotCommand] = static_cast<Byte>(~code);
    out[frame::kDevice] = device;
    out[frame::kCommand] = code;
    setLe16(out, frame::kLength, static_cast<std::uint16_t>(payloadLength));
    out[frame::kParameter] = parameter;
    // The checksum comes after bytes 2 to 8 are in place, because headerChecksum reads them from
    // `out`.
    out[frame::kChecksum] = headerChecksum(out);
    std::copy(payload.begin(), payload.end(), out.begin() + frame::kPayload);
    return total;
}

void buildSubHeader(Bytes out, bool write, Byte deviceId, std::uint32_t address, std::uint32_t length) {
    // Masking the id to seven bits keeps bit 7 for the write flag alone.
    out[frame::kSubDevice] = static_cast<Byte>((write ? frame::kSubWrite : 0) | (deviceId & 0x7F));
    setLe32(out, frame::kSubAddress, address);
    setLe32(out, frame::kSubLength, length);
}

ReplyJudgement judgeReply(std::span<const Byte, frame::kReplySize> reply) {
    ReplyJudgement j;
    if (reply[0] == frame::kReplyMark0 && reply[1] == frame::kReplyMark1 &&
        reply[frame::kReplyStatus] == frame::kAccepted) {
        j.accepted = true;
        j.result = 1;
        j.value = le16(reply, frame::kReplyValue);
    } else {
        // Any frame with a wrong mark or a status other than 0xFE lands here; a status of 0xFE
        // behind wrong marks gives -2.
        j.result = static_cast<std::int8_t>(reply[frame::kReplyStatus]);
    }
    return j;
}

}  // namespace tessaly
