#pragma once
// The device link of one program: its connection table, its exchange buffer, its debug log
// channel and its timing. Owns everything the exchanges share, so a test builds as many as it
// needs. Exchanges are issued one at a time (they share the exchange buffer); the receive
// workers run on their own threads and the abort flag may be set from any thread.
//
// Command results are LinkResult (link_result.h): accepted with the reply value, refused with
// the module's status byte, no answer, slot down, or sent without a reply awaited.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/connection_table.h"
#include "link/debug_log.h"
#include "link/frame.h"
#include "link/link_buffer.h"
#include "link/link_result.h"
#include "link/timing.h"

namespace tessaly {

struct LinkOptions {
    LinkTiming timing{};
    std::uint16_t modulePort = kModulePort;
};

// How a command's reply is handled.
enum class ReplyMode {
    SendOnly,  // no reply is awaited; the operation yields NotAwaited
    Reply,     // wait for the reply frame, leave what follows it
    Drain,     // wait for the reply frame, then discard whatever follows it
};


// Data bytes of the full-screen command besides a window slot.
inline constexpr Byte kFullScreenNone = 0xFE;
inline constexpr Byte kFullScreenElsewhere = 0xFF;

class Link {
public:
    explicit Link(LinkOptions options = {});
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    ConnectionTable& connections() { return table_; }
    const ConnectionTable& connections() const { return table_; }
    LinkBuffer& buffer() { return buffer_; }
    DebugLog& debugLog() { return log_; }
    const LinkTiming& timing() const { return timing_; }
    // The receiver of every wait's heartbeat (the progress window); may be null.
    void setOperator(Operator* op) { buffer_.progress = op; }

    // --- connections -------------------------------------------------------------------
    int Connect_Module(int slot, std::string_view address) { return Connect_Module(slot, address, {}); }
    // The connect that a request on `stop` breaks off (see ConnectionTable). A connection starts
    // with its quiet window at the ceiling.
    int Connect_Module(int slot, std::string_view address, std::stop_token stop) {
        if (table_.validSlot(slot)) toldQuietWindow_[static_cast<std::size_t>(slot)] = -1;
        return table_.Connect_Module(slot, address, std::move(stop));
    }
    int Read_Input(int slot, Bytes dst) { return table_.Read_Input(slot, dst); }
    // Discards what waits for the key's connection (bounded; the debug log tells when a module
    // kept sending past the bound).
    void Flush_Input(const ConnectionKey& key) { flushInput(key, -1); }
    void closeSlot(int slot) { table_.closeSlot(slot); }

    // --- generic steps -----------------------------------------------------------------
    // The device byte for a target: 0xFF for NoReply, the controller (0xF1), else the key's unit.
    static Byte deviceFor(const ConnectionKey& key, Target target);

    // Builds a request into the packet area and logs "===> dev - Command: 0xcode <=========".
    // Returns the bytes written (0 when the frame does not fit the packet area).
    std::size_t Build_Packet(Byte code, Byte device, Byte parameter, std::size_t payloadLength,
                             ConstBytes payload);
    // Sends the first `length` bytes of the packet area in one send. Returns the bytes sent,
    // -1 when the slot is down, 0 when the key's link type is not TCP. Logs the frame raw.
    // When the last reply on that connection was judged with bytes missing, those bytes (and
    // whatever else waits) are discarded first; bytes that wait otherwise came late, after the
    // last exchange had taken the connection as quiet: they are discarded without a wait.
    long Send_Packet(std::size_t length, const ConnectionKey& key);
    // The same for a frame held elsewhere (frames larger than the packet area).
    long sendFrame(ConstBytes frame, const ConnectionKey& key);

    // Waits for the reply frame and judges it: accepted (with the reply value), refused (with
    // the signed status byte), no answer, or slot down when the connection is down with nothing
    // left in its ring. Heartbeat (0, poll) per poll, (1, 0) after a wait of more than 50 polls.
    // The drain after the reply ends once the ring stayed empty for the connection's quiet
    // window, or after the drain bound even while the module keeps sending. The reply's timing
    // then sets the connection's quiet window (logged when it changed).
    LinkResult Check_Return(const ConnectionKey& key, bool drainAfter);
    // The reply bytes the last Check_Return judged (zeros where nothing arrived).
    const std::array<Byte, frame::kReplySize>& lastReply() const { return lastReply_; }

    // Reads `length` bytes of a unit's status block (command 0x00, address 0) into
    // destination. True when exactly `length` bytes arrived.
    bool ReadWrite_MachineIO_A(Target target, const ConnectionKey& key, int length, Bytes destination);

    // Moves block `block` (5120 bytes each) of a unit's memory area `deviceId` starting at
    // baseAddress; `data` holds the whole region of totalLength bytes. Write: 1 full block
    // accepted, 2 last (shorter) block accepted, 0 block beyond the end (nothing sent), else
    // the module's status. Read: the data bytes read, or the header bytes that arrived when the
    // 19-byte header was incomplete; 0 when the block lies beyond the end (nothing sent).
    [[nodiscard]] int ReadWrite_Device(bool write, Target target, const ConnectionKey& key, int block, Byte deviceId,
                         std::uint32_t baseAddress, int totalLength, Bytes data);

    // Builds, sends and awaits one command. SendOnly yields NotAwaited whether or not it could
    // send (the protocol's commands without reply are fire-and-forget).
    LinkResult exchange(const ConnectionKey& key, Byte code, Byte device, ConstBytes payload, ReplyMode mode);

    // --- the command set ---------------------------------------------------------------
    // A command without payload; NoReply sends only and yields NotAwaited even on a down slot.
    LinkResult Send_Command(Byte code, const ConnectionKey& key, Target target);
    // 0x02: a router control line (zero-terminated) to the controller.
    LinkResult Send_Text_Command(const ConnectionKey& key, std::string_view text);
    // 0x00 to device 0x40 + input: 0 followed by two 32-bit values.
    LinkResult Send_InputBoardSetting(const ConnectionKey& key, int input, std::uint32_t first, std::uint32_t second);
    // 0x0A: the layout item list.
    LinkResult Send_LayoutItemList(const ConnectionKey& key, ConstBytes itemList);
    // 0x0B with one zero byte: apply what was just written. Target NoReply, or awaitReply
    // false, sends without waiting.
    LinkResult Send_Apply(const ConnectionKey& key, Target target, bool awaitReply = true);
    // 0x0B to 0xFF with a record name (OEM code page) and its terminating zero; no reply.
    LinkResult Send_ApplyRecordName(const ConnectionKey& key, std::string_view recordName);
    // 0x0C: full-screen window slot, kFullScreenNone or kFullScreenElsewhere.
    LinkResult Send_FullScreen(const ConnectionKey& key, Byte windowSlot);
    // 0x0D: the 12-byte clock setting to the unit or the controller.
    LinkResult Send_ClockSetting(const ConnectionKey& key, Target target, std::span<const Byte, 12> setting);
    // 0x0F with the byte 1: a layout write-out step.
    LinkResult Send_LayoutStep(const ConnectionKey& key);
    // 0x10: the listing request; an acceptance holds the reply value. The listing that follows is
    // left in the ring for the caller.
    LinkResult Send_ListFilesRequest(const ConnectionKey& key);
    // 0x11: the file read request (after a flush); an acceptance holds the file length. The file
    // that follows is left in the ring for the caller.
    LinkResult Send_ReadFileRequest(const ConnectionKey& key, Target target, std::string_view fileName);
    // 0x12: a complete file image (frames larger than the packet area are sent as they are).
    LinkResult Send_FileImage(const ConnectionKey& key, Target target, ConstBytes image);
    // 0x14: start saving to flash.
    LinkResult Send_StartFlashSave(const ConnectionKey& key);
    // 0x15: store the current state as the latest state; a device byte other than 0 gets the
    // store pause before the reply is awaited.
    LinkResult Send_StoreLatestState(const ConnectionKey& key, Target target);
    // 0x16: delete a file.
    LinkResult Send_DeleteFile(const ConnectionKey& key, std::string_view fileName);
    // 0x18 to the controller with 00 00 F6 00, after a long flush: the router tables are written.
    LinkResult Send_RouterTablesDone(const ConnectionKey& key);
    // 0x19 with none, one or two data bytes: apply a table or display setting.
    LinkResult Send_ApplySetting(const ConnectionKey& key, Target target, ConstBytes data = {});
    // 0x1A: audio output setting.
    LinkResult Send_AudioOutput(const ConnectionKey& key, Byte value);
    // 0x1B: display output setting.
    LinkResult Send_DisplayOutput(const ConnectionKey& key, Byte value);
    // 0x1C: window geometry, two 16-byte blocks.
    LinkResult Send_WindowGeometry(const ConnectionKey& key, std::span<const Byte, 32> geometry);
    // 0x1F to the controller: refresh the time information (no drain).
    LinkResult Send_TimeRefresh(const ConnectionKey& key);
    // 0x21: a window property, one byte and a 32-bit value.
    LinkResult Send_WindowProperty(const ConnectionKey& key, Byte property, std::uint32_t value);
    // 0x22 to 0xFF: closes a layout write-out; no reply.
    LinkResult Send_CloseWriteOut(const ConnectionKey& key);
    // 0x23 to 0xFF with FF FF FF FF: closes a layout write-out on a flagged connection; no
    // reply. The write-out pauses once (closeWriteOutPause) after all of them.
    LinkResult Send_CloseWriteOutAll(const ConnectionKey& key);
    // 0x24: input source type, a 32-bit value.
    LinkResult Send_InputSourceType(const ConnectionKey& key, std::uint32_t type);
    // 0x27: display and audio (output style) setting.
    LinkResult Send_OutputStyle(const ConnectionKey& key, Byte style);
    // 0x6B to 0x88: the board version word, 0 when there is none.
    std::uint32_t Read_Board_Version(int slot);
    // 0xFC: the module system bracket, 1 at the start of the pass, 0 at its end.
    LinkResult Send_ModuleSystemInit(const ConnectionKey& key, Byte phase);
    // 0xFF to 0xFF: reboot; no reply.
    LinkResult Send_Reboot(const ConnectionKey& key);

    // --- debug log ---------------------------------------------------------------------
    // Formats a line into the log line field and sends it as a text record when the channel is up.
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void heartbeat(int phase, int poll);
    // Flush_Input with a piece count (negative: none); logs when the flush was cut short.
    void flushInput(const ConnectionKey& key, int maxPieces);
    // Before an exchange on the key's connection: drops what is left of a reply that was judged
    // with bytes missing.
    void discardLateReply(const ConnectionKey& key);
    // As a request goes out: drops what already waits on its connection without waiting (late
    // bytes of an earlier exchange) and gives the connection its full quiet window.
    void discardStaleInput(const ConnectionKey& key);
    // Logs the slot's quiet window when it has halved or doubled since last logged (a fresh
    // connection's window is its ceiling).
    void reportQuietWindow(int slot);
    // Reads into buffer_.packet until `size` bytes are there, polling the header bound.
    // Returns {bytes present, polls used}.
    std::pair<int, int> readBlockHeader(int slot, std::size_t size);
    // The data phase of a block read; returns the bytes read or -1 when the slot went down.
    int readBlockData(int slot, Bytes dst, LinkTiming::Duration idlePoll, int idlePolls, bool honourAbort);

    LinkTiming timing_;
    std::array<Byte, frame::kReplySize> lastReply_{};
    // The quiet window last logged per slot, in microseconds (-1: none yet, which stands for the
    // ceiling).
    std::array<long, ConnectionTable::kSlots> toldQuietWindow_ = [] {
        std::array<long, ConnectionTable::kSlots> a{};
        a.fill(-1);
        return a;
    }();
    ConnectionTable table_;
    LinkBuffer buffer_;
    DebugLog log_;
};

}  // namespace tessaly
