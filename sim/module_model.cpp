#include "sim/module_model.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tessaly::sim {

ModuleModel::ModuleModel(int unitCount) : unitCount_(unitCount) {
    if (unitCount < 1 || unitCount > kMaxUnits)
        throw std::invalid_argument("unit count must be 1 to 8, not " + std::to_string(unitCount));
    boards_[kController];
    for (int u = 0; u < unitCount; ++u) boards_[u];
}

Board& ModuleModel::board(int board) {
    auto it = boards_.find(board);
    if (it == boards_.end()) throw std::out_of_range("no board " + std::to_string(board));
    return it->second;
}

const Board& ModuleModel::board(int board) const {
    auto it = boards_.find(board);
    if (it == boards_.end()) throw std::out_of_range("no board " + std::to_string(board));
    return it->second;
}

Answer ModuleModel::accepted(const Request& request, std::uint16_t value) {
    auto frame = buildReply(request, kStatusAccepted, value);
    return Answer{true, kStatusAccepted, {frame.begin(), frame.end()}};
}

Answer ModuleModel::refusal(const Request& request, Byte status) {
    auto frame = buildReply(request, status, 0);
    return Answer{true, status, {frame.begin(), frame.end()}};
}

Answer ModuleModel::answer(const Request& request) {
    const Byte device = request.device();
    const Byte command = request.command();
    if (device == kDeviceNoReply) return Answer{false, kStatusAccepted, {}};
    if (!isKnownCommand(command)) return refusal(request, kStatusUnknownCommand);

    if (device == kDeviceVersionBoard) {
        if (command != kCmdBoardVersion)
            return (command == kCmdMachineIO || command == kCmdDevice) ? refusal(request, kStatusNoSuchDevice)
                                                                      : accepted(request);
        Answer a = accepted(request, 4);
        std::array<Byte, 4> word{};
        setLe32(word, 0, boardVersion_);
        a.bytes.insert(a.bytes.end(), word.begin(), word.end());
        return a;
    }
    // Input boards take register settings (command 0x00 with 9 bytes among others); the module
    // accepts and records them.
    if (device >= kDeviceFirstInput && device <= kDeviceLastInput) return accepted(request);

    auto it = boards_.find(device);
    if (it == boards_.end()) return refusal(request, kStatusNoSuchDevice);
    Board& target = it->second;
    switch (command) {
    case kCmdMachineIO:
        return statusBlock(request, target);
    case kCmdDevice:
        return deviceBlock(request, target);
    default:
        return accepted(request);
    }
}

// Command 0x00 to a board: a read of its status area. The answer is the 19-byte echo of the
// request header and sub-header, then exactly the bytes asked for.
Answer ModuleModel::statusBlock(const Request& request, Board& target) {
    auto sub = readSubHeader(request.payload);
    if (!sub || request.payload.size() != kBlockSubHeaderSize || sub->write || sub->length > kMaxReadLength ||
        !SparseMemory::fits(sub->address, sub->length))
        return refusal(request, kStatusBadPayload);
    Answer a;
    a.bytes.assign(request.header.begin(), request.header.end());
    a.bytes.insert(a.bytes.end(), request.payload.begin(), request.payload.end());
    const std::size_t area = target.statusArea.size();
    for (std::uint64_t i = 0; i < sub->length; ++i) {
        const std::uint64_t at = sub->address + i;
        a.bytes.push_back(at < area ? target.statusArea[static_cast<std::size_t>(at)] : 0);
    }
    return a;
}

// Command 0x01 to a board: one block of a memory area. A write stores the bytes behind the
// sub-header and is answered with a reply frame whose value is the number of bytes stored; a
// read is answered with the 19-byte echo and the block.
Answer ModuleModel::deviceBlock(const Request& request, Board& target) {
    auto sub = readSubHeader(request.payload);
    if (!sub) return refusal(request, kStatusBadPayload);
    if (sub->write) {
        if (request.payload.size() != kBlockSubHeaderSize + std::uint64_t{sub->length} ||
            !SparseMemory::fits(sub->address, sub->length))
            return refusal(request, kStatusBadPayload);
        target.memory.write(sub->deviceId, sub->address, ConstBytes(request.payload).subspan(kBlockSubHeaderSize));
        return accepted(request, static_cast<std::uint16_t>(sub->length));
    }
    if (request.payload.size() != kBlockSubHeaderSize || sub->length > kMaxReadLength ||
        !SparseMemory::fits(sub->address, sub->length))
        return refusal(request, kStatusBadPayload);
    Answer a;
    a.bytes.assign(request.header.begin(), request.header.end());
    a.bytes.insert(a.bytes.end(), request.payload.begin(), request.payload.end());
    auto data = target.memory.read(sub->deviceId, sub->address, sub->length);
    a.bytes.insert(a.bytes.end(), data.begin(), data.end());
    return a;
}

}  // namespace tessaly::sim
