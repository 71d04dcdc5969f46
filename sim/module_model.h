#pragma once
// What a module does with a well-formed request: the controller and its units, their memory
// areas and status areas, and the answer each command gets. No sockets and no threads here;
// VirtualModule feeds it requests and puts its answers on the wire, under its own lock.

#include <cstdint>
#include <map>
#include <vector>

#include "common/bytes.h"
#include "sim/frame.h"
#include "sim/sparse_memory.h"

namespace tessaly::sim {

// Board numbers: a unit's position (0 to 15) or kController. They equal the device byte that
// addresses the board.
inline constexpr int kController = kDeviceController;
inline constexpr int kMaxUnits = 8;

// One processing board (a unit) or the controller. Files and information blocks join here.
struct Board {
    SparseMemory memory;          // ReadWrite_Device areas, by device id and address
    std::vector<Byte> statusArea;  // what command 0x00 reads from address 0; bytes past its end read as 0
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

    // unitCount units at positions 0 .. unitCount-1, plus the controller; 1 <= unitCount <= 8.
    explicit ModuleModel(int unitCount);

    int unitCount() const { return unitCount_; }
    bool hasBoard(int board) const { return boards_.count(board) != 0; }
    // Throws std::out_of_range for a board the module does not have.
    Board& board(int board);
    const Board& board(int board) const;

    std::uint32_t boardVersion() const { return boardVersion_; }
    void setBoardVersion(std::uint32_t version) { boardVersion_ = version; }

    // Acts on the request (stores a block write, ...) and returns what the module sends back.
    Answer answer(const Request& request);

    // A 10-byte refusal of the request with `status`; nothing is acted on.
    static Answer refusal(const Request& request, Byte status);

private:
    Answer statusBlock(const Request& request, Board& target);
    Answer deviceBlock(const Request& request, Board& target);
    static Answer accepted(const Request& request, std::uint16_t value = 0);

    int unitCount_;
    std::uint32_t boardVersion_ = kDefaultBoardVersion;
    std::map<int, Board> boards_;
};

}  // namespace tessaly::sim
