#include "sim/module_model.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "sim/app_memory.h"
#include "sim/layout_items.h"
#include "sim/system_file.h"

namespace tessaly::sim {

ModuleModel::ModuleModel(int unitCount, const std::array<Byte, 4>& unitAddress) : unitCount_(unitCount) {
    if (unitCount < 1 || unitCount > kMaxUnits)
        throw std::invalid_argument("unit count must be 1 to 8, not " + std::to_string(unitCount));
    boards_[kController];
    for (int u = 0; u < unitCount; ++u) boards_[u].files.put(kSystemFileName, defaultSystemFile(unitAddress));
}

ModuleModel::ModuleModel(const std::vector<int>& unitPositions, const std::array<Byte, 4>& unitAddress)
    : unitCount_(static_cast<int>(unitPositions.size())) {
    if (unitCount_ < 1 || unitCount_ > kMaxUnits)
        throw std::invalid_argument("unit count must be 1 to 8, not " + std::to_string(unitCount_));
    boards_[kController];
    for (int p : unitPositions) {
        if (p < 0 || p > kMaxUnitPosition) throw std::invalid_argument("unit position " + std::to_string(p));
        if (boards_.count(p) != 0) throw std::invalid_argument("unit position " + std::to_string(p) + " twice");
        boards_[p].files.put(kSystemFileName, defaultSystemFile(unitAddress));
    }
}

void ModuleModel::setFlashSaveShape(std::uint32_t total, std::uint32_t perRead) {
    flashTotal_ = total;
    flashPerRead_ = std::max<std::uint32_t>(perRead, 1);
}

Byte ModuleModel::writeArea(int board, Byte deviceId, std::uint32_t address, ConstBytes data) {
    Board& target = this->board(board);
    if (!SparseMemory::fits(address, data.size())) return kStatusBadPayload;
    if (board == kController || deviceId != kSystemFileDevice) {
        target.memory.write(deviceId, address, data);
        return kStatusAccepted;
    }
    StoredFile* file = target.files.find(kSystemFileName);
    if (!file) return kStatusNoSuchFile;
    if (std::uint64_t{address} + data.size() > file->bytes.size()) return kStatusBadPayload;
    std::copy(data.begin(), data.end(), file->bytes.begin() + static_cast<std::ptrdiff_t>(address));
    return kStatusAccepted;
}

Byte ModuleModel::readArea(int board, Byte deviceId, std::uint32_t address, std::uint32_t length,
                           std::vector<Byte>& out) const {
    const Board& target = this->board(board);
    if (!SparseMemory::fits(address, length)) return kStatusBadPayload;
    if (board == kController || deviceId != kSystemFileDevice) {
        out = target.memory.read(deviceId, address, length);
        return kStatusAccepted;
    }
    const StoredFile* file = target.files.find(kSystemFileName);
    if (!file) return kStatusNoSuchFile;
    if (std::uint64_t{address} + length > file->bytes.size()) return kStatusBadPayload;
    const auto from = file->bytes.begin() + static_cast<std::ptrdiff_t>(address);
    out.assign(from, from + static_cast<std::ptrdiff_t>(length));
    return kStatusAccepted;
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
    if (device == kDeviceNoReply) {
        if (command == kCmdApply) loadNamedRecordOnEveryUnit(request.payload);
        return Answer{false, kStatusAccepted, {}};
    }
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
        return deviceBlock(request, device);
    case kCmdListFiles:
    case kCmdReadFile:
    case kCmdWriteFile:
    case kCmdDeleteFile:
        return fileCommand(request, target);
    case kCmdFlashSave:
        target.flash = FlashSave{true, flashTotal_, flashTotal_};
        ++target.flashSavesStarted;
        return accepted(request);
    case kCmdStoreLatest:
        ++target.latestStateStores;
        return accepted(request);
    case kCmdItemList:
    case kCmdFullScreen:
        return layoutCommand(request, device);
    case kCmdApplySetting:
        ++target.settingApplies;
        return accepted(request);
    case kCmdApply:
        ++target.applies;
        return accepted(request);
    default:
        return accepted(request);
    }
}

std::vector<Byte> ModuleModel::layoutImage(int board) const {
    return this->board(board).memory.read(kLayoutImageDevice, 0, kLayoutImageSize);
}

bool ModuleModel::loadStoredLayout(int board, const std::string& name) {
    Board& unit = this->board(board);
    const StoredFile* file = unit.files.find(name);
    if (!file || file->bytes.size() < kLayoutRecordHeader + kLayoutImageSize) return false;
    unit.memory.write(kLayoutImageDevice, 0,
                      ConstBytes(file->bytes).subspan(kLayoutRecordHeader, kLayoutImageSize));
    return true;
}

void ModuleModel::loadNamedRecordOnEveryUnit(ConstBytes payload) {
    // A single zero byte names nothing: that is the plain apply, which a unit does not answer
    // on this device either.
    const auto name = requestedName(payload);
    if (!name) return;
    for (auto& [position, unit] : boards_) {
        if (position == kController) continue;
        // A unit without that record keeps its layout.
        if (loadStoredLayout(position, *name)) ++unit.recordLoads;
    }
}

// The item list and the full-screen command: a unit's layout image changes only when the whole
// request is acceptable. The controller draws nothing and has no layout image.
Answer ModuleModel::layoutCommand(const Request& request, int board) {
    if (board == kController) return refusal(request, kStatusNoSuchDevice);
    std::vector<Byte> image = layoutImage(board);
    const Byte status = request.command() == kCmdItemList ? applyItemList(request.payload, image)
                                                          : applyFullScreen(request.payload, image);
    if (status != kStatusAccepted) return refusal(request, status);
    this->board(board).memory.write(kLayoutImageDevice, 0, image);
    return accepted(request);
}

// The file commands of one board's store.
//  0x10: reply value 4500, then the whole 50-entry listing table (4500 bytes).
//  0x11: reply value = file length, then the file; a name the board does not hold is refused
//        with kStatusNoSuchFile (value 0, nothing follows).
//  0x12: the payload is the whole image, stored under the name at its offset 8; reply value =
//        image length. Refused with kStatusBadPayload when there is no storable name,
//        kStatusStoreFull when a new name would be the 51st file.
//  0x16: accepted whether or not the name was there (afterwards it is not); reply value 1 when
//        a file was deleted, 0 when there was none.
Answer ModuleModel::fileCommand(const Request& request, Board& target) {
    FileStore& store = target.files;
    switch (request.command()) {
    case kCmdListFiles: {
        Answer a = accepted(request, static_cast<std::uint16_t>(FileStore::kListingSize));
        auto table = store.listing();
        a.bytes.insert(a.bytes.end(), table.begin(), table.end());
        return a;
    }
    case kCmdReadFile: {
        auto name = requestedName(request.payload);
        if (!name) return refusal(request, kStatusBadPayload);
        const StoredFile* file = store.find(*name);
        if (!file) return refusal(request, kStatusNoSuchFile);
        Answer a = accepted(request, static_cast<std::uint16_t>(file->bytes.size() & 0xFFFF));
        a.bytes.insert(a.bytes.end(), file->bytes.begin(), file->bytes.end());
        return a;
    }
    case kCmdWriteFile: {
        auto name = imageName(request.payload);
        if (!name) return refusal(request, kStatusBadPayload);
        switch (store.put(*name, request.payload)) {
        case FileStore::PutResult::Stored:
            return accepted(request, static_cast<std::uint16_t>(request.payload.size() & 0xFFFF));
        case FileStore::PutResult::Full:
            return refusal(request, kStatusStoreFull);
        case FileStore::PutResult::BadName:
        case FileStore::PutResult::TooLarge:
            break;
        }
        return refusal(request, kStatusBadPayload);
    }
    default: {  // kCmdDeleteFile
        auto name = requestedName(request.payload);
        if (!name) return refusal(request, kStatusBadPayload);
        return accepted(request, store.remove(*name) ? 1 : 0);
    }
    }
}

std::vector<Byte> ModuleModel::nextFlashProgress(Board& target) const {
    FlashSave& flash = target.flash;
    if (!flashStall_) flash.remaining -= std::min(flash.remaining, flashPerRead_);
    std::vector<Byte> block(kFlashProgressSize, 0);
    setLe32(block, kFlashProgressTotal, flash.total);
    setLe32(block, kFlashProgressRemaining, flash.remaining);
    if (flash.remaining == 0) flash.showing = false;
    return block;
}

// Command 0x00 to a board: a read of its status area, or of the flash progress block (bytes
// past its 50 read as 0) while a save shows progress. The answer is the 19-byte echo of the
// request header and sub-header, then exactly the bytes asked for.
Answer ModuleModel::statusBlock(const Request& request, Board& target) {
    auto sub = readSubHeader(request.payload);
    if (!sub || request.payload.size() != kBlockSubHeaderSize || sub->write || sub->length > kMaxReadLength ||
        !SparseMemory::fits(sub->address, sub->length))
        return refusal(request, kStatusBadPayload);
    Answer a;
    a.bytes.assign(request.header.begin(), request.header.end());
    a.bytes.insert(a.bytes.end(), request.payload.begin(), request.payload.end());
    const bool showsProgress = target.flash.showing;
    const bool fromOnce = showsProgress || !target.queuedStatusReads.empty();
    std::vector<Byte> once;
    if (showsProgress) {
        once = nextFlashProgress(target);
    } else if (fromOnce) {
        once = std::move(target.queuedStatusReads.front());
        target.queuedStatusReads.pop_front();
    }
    const std::vector<Byte>& area = fromOnce ? once : target.statusArea;
    for (std::uint64_t i = 0; i < sub->length; ++i) {
        const std::uint64_t at = sub->address + i;
        a.bytes.push_back(at < area.size() ? area[static_cast<std::size_t>(at)] : 0);
    }
    return a;
}

bool ModuleModel::touchesAppHeader(int board, Byte deviceId, std::uint32_t address, std::uint32_t length) const {
    if (board == kController || deviceId != kAppMemoryDevice) return false;
    const Board& unit = this->board(board);
    if (unit.statusArea.size() < machineinfo::kSize) return false;
    const std::uint64_t base = le32(unit.statusArea, machineinfo::kAppMemoryBase);
    if (base == 0) return false;
    const std::uint64_t from = address;
    return from < base + appheader::kSize && from + length > base;
}

const BlockFault* ModuleModel::blockFaultFor(int board, const BlockSubHeader& sub) {
    for (BlockFault& f : blockFaults_) {
        if (f.board != board || f.write != sub.write || f.deviceId != sub.deviceId || f.remaining == 0) continue;
        const std::uint64_t from = sub.address;
        const std::uint64_t to = from + std::max<std::uint32_t>(sub.length, 1);
        if (from < std::uint64_t{f.address} + f.length && to > f.address) {
            if (f.remaining > 0) --f.remaining;
            return &f;
        }
    }
    return nullptr;
}

// Command 0x01 to a board: one block of a memory area. A write stores the bytes behind the
// sub-header and is answered with a reply frame whose value is the number of bytes stored; a
// read is answered with the 19-byte echo and the block.
Answer ModuleModel::deviceBlock(const Request& request, int board) {
    auto sub = readSubHeader(request.payload);
    if (!sub) return refusal(request, kStatusBadPayload);
    if (const BlockFault* fault = blockFaultFor(board, *sub); fault != nullptr) {
        if (fault->action == BlockFault::Action::Refuse) return refusal(request, fault->status);
        if (fault->action == BlockFault::Action::Ignore) return Answer{false, kStatusAccepted, {}};
        if (!sub->write && sub->length <= kMaxReadLength) {
            // The block header promises the whole length; only `keep` bytes follow it.
            std::vector<Byte> data;
            readArea(board, sub->deviceId, sub->address, sub->length, data);
            data.resize(std::min<std::size_t>(data.size(), fault->keep));
            Answer a;
            a.bytes.assign(request.header.begin(), request.header.end());
            a.bytes.insert(a.bytes.end(), request.payload.begin(), request.payload.end());
            a.bytes.insert(a.bytes.end(), data.begin(), data.end());
            return a;
        }
    }
    if (sub->write) {
        if (request.payload.size() != kBlockSubHeaderSize + std::uint64_t{sub->length})
            return refusal(request, kStatusBadPayload);
        if (headerWriteRefusal_ && touchesAppHeader(board, sub->deviceId, sub->address, sub->length))
            return refusal(request, *headerWriteRefusal_);
        const Byte status = writeArea(board, sub->deviceId, sub->address,
                                      ConstBytes(request.payload).subspan(kBlockSubHeaderSize));
        if (status != kStatusAccepted) return refusal(request, status);
        return accepted(request, static_cast<std::uint16_t>(sub->length));
    }
    if (request.payload.size() != kBlockSubHeaderSize || sub->length > kMaxReadLength)
        return refusal(request, kStatusBadPayload);
    std::vector<Byte> data;
    const Byte status = readArea(board, sub->deviceId, sub->address, sub->length, data);
    if (status != kStatusAccepted) return refusal(request, status);
    Answer a;
    a.bytes.assign(request.header.begin(), request.header.end());
    a.bytes.insert(a.bytes.end(), request.payload.begin(), request.payload.end());
    a.bytes.insert(a.bytes.end(), data.begin(), data.end());
    return a;
}

}  // namespace tessaly::sim
