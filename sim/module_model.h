#pragma once
// What a module does with a well-formed request: the controller and its units, their memory
// areas and status areas, and the answer each command gets. No sockets and no threads here;
// VirtualModule feeds it requests and puts its answers on the wire, under its own lock.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "sim/file_store.h"
#include "sim/frame.h"
#include "sim/sparse_memory.h"

namespace tessaly::sim {

// Board numbers: a unit's position (0 to 15) or kController. They equal the device byte that
// addresses the board.
inline constexpr int kController = kDeviceController;
inline constexpr int kMaxUnits = 8;

// The 50-byte block that command 0x00 reads from a board while it saves to flash.
inline constexpr std::size_t kFlashProgressSize = 50;
inline constexpr std::size_t kFlashProgressTotal = 12;      // u32
inline constexpr std::size_t kFlashProgressRemaining = 16;  // u32

// A flash save started by command 0x14. While `showing`, command 0x00 reads the progress block
// instead of the status area; every such read first moves `remaining` towards 0, and the read
// that reports 0 is the last one that shows the block.
struct FlashSave {
    bool showing = false;
    std::uint32_t total = 0;
    std::uint32_t remaining = 0;
};

// One processing board (a unit) or the controller.
struct Board {
    SparseMemory memory;          // ReadWrite_Device areas, by device id and address
    std::vector<Byte> statusArea;  // what command 0x00 reads from address 0; bytes past its end read as 0
    // Answered one per command 0x00 read, before the status area is (a block that changes
    // between reads, such as an information block whose unit count is not yet valid).
    std::deque<std::vector<Byte>> queuedStatusReads;
    FileStore files;               // a unit starts with its system file, the controller empty
    FlashSave flash;
    int flashSavesStarted = 0;  // commands 0x14 accepted
    int latestStateStores = 0;  // commands 0x15 accepted
    int settingApplies = 0;     // commands 0x19 accepted
    int applies = 0;            // commands 0x0B with a zero byte accepted
    int recordLoads = 0;        // stored layout records loaded by name (0x0B to 0xFF)
};

// A fault of the block requests (command 0x01) that one unit gets for a range of one memory
// area: the request is refused with a status, left without any answer, or (a read) answered
// with fewer data bytes than it asked for, after which the module sends nothing more. A hit
// request is not acted on (a refused or unanswered write stores nothing).
struct BlockFault {
    enum class Action { Refuse, Ignore, CutShort };
    int board = 0;               // a unit position
    bool write = true;           // the direction it hits: writes, or reads
    Byte deviceId = 0;           // the memory area (0: application memory)
    std::uint32_t address = 0;   // first byte of the range, as the request's sub-header names it
    std::uint32_t length = 1;    // a request that touches [address, address + length) is hit
    Action action = Action::Refuse;
    Byte status = 0xE9;          // Refuse: the status byte of the refusal
    std::uint32_t keep = 0;      // CutShort: data bytes sent behind the block header
    int remaining = -1;          // requests it still hits (then it lifts); -1: every one
};

// Everything the module sends in return for one request.
struct Answer {
    bool replies = true;            // false: the request is never answered (device byte 0xFF)
    Byte status = kStatusAccepted;  // the status byte of the reply frame; kStatusAccepted for block reads
    std::vector<Byte> bytes;        // reply frame or block header, and data after it
};

class ModuleModel {
public:
    // Longest block a read may ask for: far above the 5120-byte blocks and 2388-byte status
    // blocks the program reads, low enough that a corrupt length cannot make the module send
    // gigabytes.
    static constexpr std::uint32_t kMaxReadLength = 65536;
    static constexpr std::uint32_t kDefaultBoardVersion = 0x20100301;

    // A flash save counts down from 4 MiB in four reads unless a test shapes it otherwise.
    static constexpr std::uint32_t kDefaultFlashTotal = 0x00400000;
    static constexpr std::uint32_t kDefaultFlashPerRead = 0x00100000;

    // unitCount units at positions 0 .. unitCount-1, plus the controller; 1 <= unitCount <= 8.
    // Each unit starts with the default system file naming `unitAddress` as its own address.
    explicit ModuleModel(int unitCount, const std::array<Byte, 4>& unitAddress = {127, 0, 0, 2});
    // Units at the given positions (1 to 8 distinct positions, each 0 to 15).
    explicit ModuleModel(const std::vector<int>& unitPositions,
                         const std::array<Byte, 4>& unitAddress = {127, 0, 0, 2});

    int unitCount() const { return unitCount_; }
    bool hasBoard(int board) const { return boards_.count(board) != 0; }
    // Throws std::out_of_range for a board the module does not have.
    Board& board(int board);
    const Board& board(int board) const;

    std::uint32_t boardVersion() const { return boardVersion_; }
    void setBoardVersion(std::uint32_t version) { boardVersion_ = version; }

    // The size of the next flash saves: `total` bytes, `perRead` fewer remaining on each progress
    // read (perRead 0 is taken as 1). A total of 0 reports 0 of 0 on the first read.
    void setFlashSaveShape(std::uint32_t total, std::uint32_t perRead);
    // While set, progress reads report `remaining` unchanged.
    void setFlashStall(bool stall) { flashStall_ = stall; }
    bool flashStall() const { return flashStall_; }
    // While set, block writes to a unit's application memory header (the 1040 bytes at the base
    // its machine information names) are refused with this status and not stored.
    void setHeaderWriteRefusal(std::optional<Byte> status) { headerWriteRefusal_ = status; }
    // Adds a block fault; every fault added stays until clearBlockFaults().
    void addBlockFault(const BlockFault& fault) { blockFaults_.push_back(fault); }
    void clearBlockFaults() { blockFaults_.clear(); }

    // A memory area of a board as command 0x01 sees it: a unit's device 4 is its system file by
    // file offset, every other area is sparse memory. Return kStatusAccepted or the refusal
    // status (kStatusBadPayload for a range past the area, kStatusNoSuchFile for device 4 of a
    // unit without a system file). The board must exist.
    Byte writeArea(int board, Byte deviceId, std::uint32_t address, ConstBytes data);
    Byte readArea(int board, Byte deviceId, std::uint32_t address, std::uint32_t length,
                  std::vector<Byte>& out) const;

    // A unit's layout image (memory area 5, 7720 bytes from address 0).
    std::vector<Byte> layoutImage(int board) const;
    // Loads the image of the unit's stored record `name` into its layout image; false (nothing
    // changed) when the unit holds no such file or the file is shorter than a whole record.
    bool loadStoredLayout(int board, const std::string& name);

    // Acts on the request (stores a block write, ...) and returns what the module sends back.
    Answer answer(const Request& request);

    // A 10-byte refusal of the request with `status`; nothing is acted on.
    static Answer refusal(const Request& request, Byte status);

private:
    Answer statusBlock(const Request& request, Board& target);
    Answer deviceBlock(const Request& request, int board);
    Answer fileCommand(const Request& request, Board& target);
    Answer layoutCommand(const Request& request, int board);
    // Command 0x0B to 0xFF: every unit loads its stored record of the name the payload carries.
    void loadNamedRecordOnEveryUnit(ConstBytes payload);
    // True when a write of [address, address + length) to the board's device touches its
    // application memory header.
    bool touchesAppHeader(int board, Byte deviceId, std::uint32_t address, std::uint32_t length) const;
    // The first block fault that hits a block request of `board`, or null.
    // The fault that hits this request (counting the hit), or none.
    const BlockFault* blockFaultFor(int board, const BlockSubHeader& sub);
    std::vector<Byte> nextFlashProgress(Board& target) const;
    static Answer accepted(const Request& request, std::uint16_t value = 0);

    int unitCount_;
    std::uint32_t boardVersion_ = kDefaultBoardVersion;
    std::uint32_t flashTotal_ = kDefaultFlashTotal;
    std::uint32_t flashPerRead_ = kDefaultFlashPerRead;
    bool flashStall_ = false;
    std::optional<Byte> headerWriteRefusal_;
    std::vector<BlockFault> blockFaults_;
    std::map<int, Board> boards_;
};

}  // namespace tessaly::sim
