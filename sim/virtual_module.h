#pragma once
// A virtual module: a controller and 1 to 8 units behind one TCP listener on a loopback
// address, answering the program's requests as a module does. For end-to-end tests, demos and
// offline preparation.
//
// Threads: start() runs one server thread that accepts, reads, answers and sleeps for the fault
// delays. Every public method may be called from any thread; state, log and fault switches are
// guarded by one mutex. stop() (also run by the destructor) wakes the server thread, closes the
// listener and the connection and joins the thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "sim/browse_responder.h"
#include "sim/app_memory.h"
#include "sim/frame.h"
#include "sim/module_model.h"
#include "sim/module_profile.h"

namespace tessaly::sim {

struct ModuleOptions {
    std::string address = "127.0.0.2";  // must lie in 127.0.0.0/8
    std::uint16_t port = 2009;          // 0: an ephemeral port, read it with port() after start()
    int unitCount = 1;                  // 1 to 8, at positions 0 .. unitCount-1
    // What the module tells the program's inventory. Units listed here replace unitCount and
    // its positions (1 to 8 units, distinct positions 0 to 15).
    ModuleProfile profile{};
    // Where every unit's application memory starts (its machine information names it); 0: the
    // units have none.
    std::uint32_t appMemoryBase = kDefaultAppMemoryBase;
    // True: every unit with application memory already holds theme elements (see
    // giveThemeElements); false: a fresh unit, whose header reads as zeros (signature 0).
    bool themeElements = false;
    // True: every unit already holds its latest layout "_L_A_T_E_S_T_" (see giveLatestLayouts),
    // as a module in use does, and shows it (its layout image starts from it); false: the units
    // hold no layout yet and their layout images are zero.
    bool latestLayouts = false;
    // Not empty: the module keeps a picture of every unit's output in this folder (see
    // output_preview.h for what it shows and how the files are named), written when the module
    // starts and again whenever a unit's layout image changed. The folder must exist.
    std::filesystem::path previewDir{};
};

// One request as the module saw it. Bad frames are recorded too, with the header bytes as
// received (device, command, parameter) and an empty payload.
struct RecordedRequest {
    Byte device = 0;
    Byte command = 0;
    Byte parameter = 0;
    std::vector<Byte> payload;
    // The status the module decided on: kStatusAccepted, a refusal code, or nothing for a
    // request that is never answered (device 0xFF). The silence, delay, split, drop and garbage
    // switches change only what reaches the wire, not this record.
    std::optional<Byte> status;
};

class VirtualModule {
public:
    explicit VirtualModule(ModuleOptions options = {});
    ~VirtualModule();
    VirtualModule(const VirtualModule&) = delete;
    VirtualModule& operator=(const VirtualModule&) = delete;

    // Binds and listens, then serves on a thread of its own. Throws std::invalid_argument for an
    // address outside 127.0.0.0/8 and std::system_error when the address cannot be bound.
    // After a stop(), start() listens again on the same port; state and log are kept.
    void start();
    // Idempotent; closes listener and connection and joins the server thread.
    void stop();
    bool running() const;

    const std::string& address() const { return options_.address; }
    // The bound port (the chosen one when the options asked for port 0); 0 before start().
    std::uint16_t port() const;
    int unitCount() const { return model_.unitCount(); }
    bool hasBoard(int board) const;
    // Makes the module answer discovery's browse requests on UDP (see browse_responder.h) from
    // the next start() on; set before start(). nullopt: no browse responder.
    void setBrowse(std::optional<BrowseOptions> options);
    // The browse responder's UDP port (0 when the module does not answer discovery), and the
    // browse requests it answered.
    std::uint16_t browsePort() const { return browse_ ? browse_->port() : 0; }
    std::size_t browseRequestsAnswered() const { return browse_ ? browse_->answered() : 0; }

    // True while a program connection is open.
    bool connected() const;
    // Connections accepted since construction.
    std::size_t acceptedConnections() const;

    // Writes the output preview of every unit whose layout image changed since its last preview
    // (every unit, the first time). Nothing without a preview folder. The server thread calls it
    // after it has answered the requests it had; a test that changes a layout image through
    // writeMemory calls it to see the change. Files that cannot be written are passed over.
    void refreshPreviews();

    // --- State of the boards. `board` is a unit position or kController; an unknown board
    // throws std::out_of_range.
    // A memory area as command 0x01 sees it; a unit's device 4 is its system file, and a range
    // past that file's end (or device 4 of a unit without one) throws std::out_of_range.
    void writeMemory(int board, Byte deviceId, std::uint32_t address, ConstBytes data);
    std::vector<Byte> readMemory(int board, Byte deviceId, std::uint32_t address, std::size_t length) const;

    // The board's file store: names in listing order, one file's bytes (nothing when absent).
    std::vector<std::string> files(int board) const;
    std::optional<std::vector<Byte>> file(int board, const std::string& name) const;
    // Stores `bytes` under `name` as they are, whatever name the bytes carry (so files of 0 or 1
    // byte can be set up). Throws std::invalid_argument for a name that could not be listed
    // (empty, over 75 bytes, holding a NUL), std::length_error for more than 65535 bytes or a
    // 51st file.
    void putFile(int board, const std::string& name, std::vector<Byte> bytes);
    // False when the board held no such file.
    bool removeFile(int board, const std::string& name);

    // A unit's layout image (memory area 5, 7720 bytes): what the unit draws, as item lists
    // (0x0A), full-screen commands (0x0C), block writes and record loads (0x0B by name) left it.
    std::vector<Byte> layoutImage(int board) const;
    // Table and setting applies (0x19), plain applies (0x0B with a zero byte) and records loaded
    // by name (0x0B to 0xFF) that the board acted on.
    int settingApplies(int board) const;
    int applies(int board) const;
    int recordLoads(int board) const;

    // Flash saves (command 0x14) and latest-state stores (command 0x15) the board accepted.
    int flashSavesStarted(int board) const;
    int latestStateStores(int board) const;
    // Size of the next flash saves: total bytes, and how many fewer remain on each progress read.
    void setFlashSaveShape(std::uint32_t total, std::uint32_t perRead);

    // What command 0x00 reads from the board (information block, status block) when no flash
    // save shows its progress.
    void setStatusArea(int board, std::vector<Byte> bytes);
    std::vector<Byte> statusArea(int board) const;
    // The version word that command 0x6B to device 0x88 returns.
    void setBoardVersion(std::uint32_t version);
    std::uint32_t boardVersion() const;

    // --- Request log.
    std::vector<RecordedRequest> requests() const;
    void clearRequests();
    // Waits until at least `count` requests are in the log; false when `timeout` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Texts of the text commands (0x02) in the log, each up to its terminating zero.
    std::vector<std::string> textCommands() const;
    // Bytes skipped while looking for the next AA FF, since construction.
    std::size_t skippedBytes() const;

    // --- Fault switches; each applies to the requests that reach the log after it was set.
    // Nothing is sent at all; requests are still recorded and acted on.
    void setSilent(bool silent);
    // Every request that would be answered gets a 10-byte refusal with `status` instead and is
    // not acted on (recorded with that status). nullopt switches refusal off.
    void setRefusal(std::optional<Byte> status);
    // Waits this long before sending each answer.
    void setReplyDelay(std::chrono::milliseconds delay);
    // Sends each answer in pieces of `pieceSize` bytes, `gap` apart (pieceSize 0: in one write).
    void setSplitReply(std::size_t pieceSize, std::chrono::milliseconds gap);
    // Closes the connection once `bytes` more bytes have been sent (0: before sending anything).
    // One-shot: the switch clears itself when it fires. nullopt switches it off.
    void setDropAfterBytes(std::optional<std::size_t> bytes);
    // Sends these bytes in front of every answer.
    void setGarbageBeforeReply(std::vector<Byte> garbage);
    // Sends only the first `bytes` bytes of each answer (0: none of it) and holds the rest until
    // releaseHeldReply(), so that a test decides when the late bytes come. nullopt switches it
    // off (an answer already held still waits for its release).
    void setHeldReply(std::optional<std::size_t> bytes);
    // Lets the answer that is held, or the next one to be held, go on.
    void releaseHeldReply();
    // True while an answer waits for its release.
    bool holdingReply() const;
    // Flash progress reads report `remaining` unchanged, as a save that hangs.
    void setFlashStall(bool stall);
    // Block writes (command 0x01) to a unit's application memory that touch its header (the
    // 1040 bytes at its base) are refused with `status` and not stored; every other request is
    // answered as usual. nullopt switches it off.
    void setHeaderWriteRefusal(std::optional<Byte> status);
    // Block requests (command 0x01) of a unit that touch a range of one memory area are refused,
    // left unanswered or (reads) cut short, as `fault` says; see BlockFault. Faults add up.
    void addBlockFault(const BlockFault& fault);
    // All switches off.
    void clearFaults();

private:
    struct Faults {
        bool silent = false;
        std::optional<Byte> refusal;
        std::chrono::milliseconds delay{0};
        std::size_t pieceSize = 0;
        std::chrono::milliseconds gap{0};
        std::optional<std::size_t> dropAfter;
        std::vector<Byte> garbage;
        std::optional<std::size_t> holdAfter;
    };

    void serve();
    void acceptConnection();
    void closeConnection();
    // Reads what the connection has; false when it closed.
    bool receive();
    // Answers every complete frame in the parser; closes the connection when it went away.
    void answerFrames();
    // Records the frame and decides its answer; `faults` receives the switches in force at that
    // moment, so that a switch changed once the request is in the log applies to the next one.
    Answer decide(const ParsedFrame& frame, Faults& faults);
    // Puts bytes on the wire under those faults; false when the connection went away.
    bool transmit(std::vector<Byte> bytes, Faults faults);
    bool sendAll(ConstBytes bytes);
    // Sleeps, waking early on stop(); false when stopping.
    bool pause(std::chrono::milliseconds duration);
    // Waits for releaseHeldReply() (or stop()); false when stopping.
    bool waitForRelease();
    bool stopping() const;
    // True for a request that may change a unit's layout image.
    static bool changesLayout(const Request& request);

    ModuleOptions options_;

    std::mutex lifecycle_;  // serialises start() and stop()
    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    std::condition_variable releaseChanged_;  // a held answer's release, or stop()
    bool released_ = false;
    bool holding_ = false;
    ModuleModel model_;
    std::vector<RecordedRequest> log_;
    Faults faults_;
    std::size_t skipped_ = 0;
    std::size_t accepted_ = 0;
    bool connected_ = false;
    bool stopRequested_ = false;
    bool running_ = false;
    std::uint16_t boundPort_ = 0;

    std::optional<BrowseOptions> browseOptions_;
    std::unique_ptr<BrowseResponder> browse_;  // created by start() when browseOptions_ is set
    // Owned by the server thread while it runs.
    std::thread thread_;
    int listenFd_ = -1;
    int connFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    RequestParser parser_;
    bool previewDue_ = false;  // server thread: a layout request was answered since the last refresh

    // Orders preview writes: the image each write shows is taken under this lock, so a later
    // picture never lands before an earlier one. Taken before mutex_, never while holding it.
    std::mutex previewMutex_;
    std::map<int, std::vector<Byte>> previewed_;  // per unit, the image of its last preview
};

// True for a dotted IPv4 address inside 127.0.0.0/8.
bool isLoopbackAddress(const std::string& address);
// The loopback address `offset` places after `base` (127.0.0.2 + 1 = 127.0.0.3); nothing when
// base is not a loopback address or the result would leave 127.0.0.0/8.
std::optional<std::string> loopbackAddressAfter(const std::string& base, unsigned offset);

}  // namespace tessaly::sim
