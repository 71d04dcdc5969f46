/*
 * Builds fixed 505-byte log records and sends each as a single send on the viewer's
 * ConnectionSlot, holding sendMutex_ so records from different threads never interleave. start()
 * connects and remembers the address and port, reconnect() runs close() and then start(), and
 * close() sends a closing record only while the channel is up. sendText and sendRaw trim their
 * input and pass it to Send_Log, which returns at once when the slot is down.
 */
#include "link/debug_log.h"

#include <algorithm>
#include <array>

namespace tessaly {

void DebugLog::buildRecord(Bytes record, std::uint32_t length, ConstBytes source, Byte type) {
    // Zeroing first leaves every byte past the copied data at zero; `record` must hold at least
    // kSize bytes. The length field is written as given, independent of how many bytes are copied.
    std::fill(record.begin(), record.end(), Byte{0});
    record[logrecord::kType] = type;
    setLe32(record, logrecord::kLength, length);
    const std::size_t n = std::min(source.size(), logrecord::kDataSize);
    std::copy_n(source.begin(), n, record.begin() + logrecord::kData);
}

void DebugLog::buildClosingRecord(Bytes record) {
    std::fill(record.begin(), record.end(), Byte{0});
    // The four marks cover the type byte and the first three bytes of the length field.
    std::fill_n(record.begin(), logrecord::kClosingMarkBytes, logrecord::kClosing);
}

bool DebugLog::start(std::string_view address, std::uint16_t port) {
    address_ = std::string(address);
    port_ = port;
    // No keep-alive and no stop token: a viewer that does not answer costs up to connectBound.
    return slot_.connect(address_, port_, timing_.connectBound);
}

bool DebugLog::reconnect(std::string_view address, std::uint16_t port) {
    close();
    return start(address, port);
}

void DebugLog::close() {
    // The closing record only goes out on a live slot; slot_.close() runs in either case.
    if (slot_.connected()) {
        std::array<Byte, logrecord::kSize> record{};
        buildClosingRecord(record);
        std::lock_guard lock(sendMutex_);
        slot_.send(record);
    }
    slot_.close();
}

void DebugLog::Send_Log(std::uint32_t length, ConstBytes source, Byte type) {
    if (!slot_.connected()) return;
    std::array<Byte, logrecord::kSize> record{};
    buildRecord(record, length, source, type);
    std::lock_guard lock(sendMutex_);
    slot_.send(record);  // a lost record is not worth failing an exchange for
}

void DebugLog::sendText(std::string_view line) {
    if (!slot_.connected()) return;
    // Keep a terminating zero inside the data field.
    const std::size_t n = std::min(line.size(), logrecord::kDataSize - 1);
    const auto* bytes = reinterpret_cast<const Byte*>(line.data());
    Send_Log(static_cast<std::uint32_t>(logrecord::kDataSize), ConstBytes(bytes, n), logrecord::kText);
}

void DebugLog::sendRaw(ConstBytes frame) {
    // A 1200-byte frame carries 500 bytes with length 500; a 40-byte frame carries 40 with length
    // 40.
    const std::size_t n = std::min(frame.size(), logrecord::kDataSize);
    Send_Log(static_cast<std::uint32_t>(n), frame.first(n), logrecord::kRaw);
}

}  // namespace tessaly
