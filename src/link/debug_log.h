#pragma once
// The debug log channel: a TCP client to a log viewer that receives 505-byte records.
//
// Record: type (0 text line, 1 raw frame bytes, 0xFF closing), 32-bit length little-endian,
// 500 data bytes. A closing record is 0xFF in bytes 0 to 3 and zeros after. When no viewer
// listens the channel stays down and every send returns at once.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "link/connection_slot.h"
#include "link/timing.h"

namespace tessaly {

inline constexpr std::uint16_t kDebugViewerPort = 4480;
inline constexpr std::string_view kDebugViewerAddress = "127.0.0.1";

namespace logrecord {
inline constexpr std::size_t kSize = 505;
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kLength = 1;  // 32-bit
inline constexpr std::size_t kData = 5;
inline constexpr std::size_t kDataSize = 500;
inline constexpr Byte kText = 0;
inline constexpr Byte kRaw = 1;
inline constexpr Byte kClosing = 0xFF;
inline constexpr std::size_t kClosingMarkBytes = 4;
}  // namespace logrecord

class DebugLog {
public:
    explicit DebugLog(const LinkTiming& timing = {}) : timing_(timing) {}
    ~DebugLog() { close(); }
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Connects to the viewer at the given address and port (default 127.0.0.1:4480); the
    // address and port are kept for the run. True when the channel is up.
    bool start(std::string_view address = kDebugViewerAddress, std::uint16_t port = kDebugViewerPort);
    // Closes the channel (with its closing record) and connects to a new address and port.
    bool reconnect(std::string_view address, std::uint16_t port);
    // Sends the closing record when up, then closes the connection.
    void close();

    bool up() const { return slot_.connected(); }
    const std::string& address() const { return address_; }
    std::uint16_t port() const { return port_; }

    // Sends one record when the channel is up: `type`, the length field `length`, and the data
    // bytes of `source` up to 500; the rest of the data field is zero (never read past source).
    void Send_Log(std::uint32_t length, ConstBytes source, Byte type);
    // A text line: length field 500, the text zero-terminated within the data field.
    void sendText(std::string_view line);
    // A raw frame: at most its first 500 bytes, length field = the bytes carried.
    void sendRaw(ConstBytes frame);

    // The record Send_Log would send; exposed for the viewer side and its tests.
    static void buildRecord(Bytes record, std::uint32_t length, ConstBytes source, Byte type);
    static void buildClosingRecord(Bytes record);

private:
    LinkTiming timing_;
    std::string address_{kDebugViewerAddress};
    std::uint16_t port_ = kDebugViewerPort;
    std::mutex sendMutex_;  // records are whole 505-byte sends, never interleaved
    ConnectionSlot slot_;   // the viewer's bytes are collected by its worker and never read
};

}  // namespace tessaly
