#pragma once
// The module's answer to discovery: a UDP socket on the module's own loopback address, port
// 60528, that answers each browse request "KORVANE BROWSE" with a 196-byte browse reply sent
// from that address to port 60102 of the asking host.
//
// Reply fields (little-endian): firmware version (u32) at 4, the module's IPv4 address at 72
// (one byte per octet, dotted order), number of processing boards (u32) at 184; every other
// byte 0.
//
// Threads: start() runs one thread that answers; stop() (also run by the destructor) wakes it
// through a pipe and joins it. The counters may be read from any thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/bytes.h"

namespace tessaly::sim {

inline constexpr std::string_view kBrowseRequestText = "KORVANE BROWSE";
inline constexpr std::uint16_t kBrowseListenPort = 60528;
inline constexpr std::uint16_t kBrowseAnswerPort = 60102;

namespace browse {
inline constexpr std::size_t kReplySize = 196;
inline constexpr std::size_t kVersion = 4;
inline constexpr std::size_t kAddress = 72;
inline constexpr std::size_t kBoardCount = 184;
}  // namespace browse

struct BrowseOptions {
    std::uint16_t requestPort = kBrowseListenPort;  // 0: an ephemeral port, read it with port()
    std::uint16_t replyPort = kBrowseAnswerPort;    // the asking host's port that gets the reply
    std::uint32_t version = 0x20100301;             // firmware version the reply names
};

// The reply of a module at `address` (dotted, loopback) with `boards` processing boards.
std::vector<Byte> BuildBrowseReply(const std::array<Byte, 4>& address, std::uint32_t version, std::uint32_t boards);

class BrowseResponder {
public:
    // `address` must lie in 127.0.0.0/8.
    BrowseResponder(std::string address, std::uint32_t boards, BrowseOptions options = {});
    ~BrowseResponder();
    BrowseResponder(const BrowseResponder&) = delete;
    BrowseResponder& operator=(const BrowseResponder&) = delete;

    // Binds (SO_REUSEADDR) and answers on a thread of its own. Throws std::invalid_argument for
    // an address outside 127.0.0.0/8 and std::system_error when it cannot bind. Idempotent
    // while running; after stop(), binds again on the same port.
    void start();
    void stop();

    std::uint16_t port() const { return boundPort_.load(); }
    // Browse requests answered, and other datagrams ignored, since construction.
    std::size_t answered() const { return answered_.load(); }
    std::size_t ignored() const { return ignored_.load(); }

private:
    void serve();

    std::string address_;
    std::uint32_t boards_;
    BrowseOptions options_;
    std::atomic<std::uint16_t> boundPort_{0};
    std::atomic<std::size_t> answered_{0};
    std::atomic<std::size_t> ignored_{0};
    int socket_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
};

}  // namespace tessaly::sim
