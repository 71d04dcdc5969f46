#pragma once
// Discovery of the modules on the local networks: a sweep sends the browse request
// "KORVANE BROWSE" to every host address of one local network (at most a /24) per tick (UDP
// port 60528); the modules answer with a browse reply of at least 196 bytes to port 60102 of
// the asking host, where a receiver lists each answering address once, at most 10 of them.
//
// Threads: start() runs the receiver and the sweep on workers of their own; the found handler
// runs on the receiver's worker, the status handler on the sweep's (or on the caller of
// sweepTick()). stop() ends and joins both; it wakes a receiver blocked in its receive with a
// short datagram to its port on 127.0.0.1, never a broadcast.
//
// The networks swept are given by the caller: the product takes them from the PC's network
// interfaces (LocalNetworksFromInterfaces), tests and demos give loopback ("127.0.0"). The
// receiver listens on every local address in the product; tests bind it to loopback.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "link/timing.h"

namespace tessaly {

inline constexpr std::string_view kBrowseRequest = "KORVANE BROWSE";  // sent without a zero
inline constexpr std::uint16_t kBrowseRequestPort = 60528;
inline constexpr std::uint16_t kBrowseReplyPort = 60102;
inline constexpr int kDiscoveryMaxModules = 10;
inline constexpr std::size_t kMaxLocalAddresses = 100;
// The wake-up datagram that ends a receiver blocked in its receive: too short to be a reply.
inline constexpr std::string_view kDiscoveryWakeUp = "ab";
inline constexpr std::string_view kDiscoveryWakeAddress = "127.0.0.1";

// The fields of a browse reply that the program uses; other bytes are not examined.
namespace browsereply {
inline constexpr std::size_t kMinSize = 196;
inline constexpr std::size_t kVersion = 4;      // u32, firmware version, shown in hexadecimal
inline constexpr std::size_t kAddress = 72;     // four bytes, one per octet in dotted order
inline constexpr std::size_t kBoardCount = 184;  // u32, processing boards in the module
inline constexpr std::size_t kReceiveSize = 500;  // a longer datagram is cut to this
}  // namespace browsereply

struct BrowseReply {
    std::uint32_t version = 0;
    std::array<Byte, 4> address{};
    std::uint32_t boardCount = 0;
};

struct BrowseReplyParse {
    ReadStatus status = ReadStatus::Short;  // Short: fewer than 196 bytes, ignored
    BrowseReply reply;
};

ConstBytes BrowseRequestBytes();
BrowseReplyParse ParseBrowseReply(ConstBytes datagram);

// "%d,IP: %d.%d.%d.%d (ver.%x) (TotalQSB:%d)": list position from 1, the address bytes of the
// reply (not the sender's), version, board count.
std::string DiscoveryLine(int position, const BrowseReply& reply);

// A local network of at most 256 addresses: the first three octets of a local address, and the
// hosts a.b.c.firstHost .. a.b.c.lastHost that a sweep tick visits (0 .. 254 for a /24).
struct LocalNetwork {
    std::array<Byte, 3> octets{};
    Byte firstHost = 0;
    Byte lastHost = 254;
    friend bool operator==(const LocalNetwork&, const LocalNetwork&) = default;
};
// "a.b.c" with each part 0..255 (hosts 0 .. 254); nothing otherwise.
std::optional<LocalNetwork> ParseLocalNetwork(std::string_view text);
std::string FormatLocalNetwork(const LocalNetwork& network);

// One IPv4 address of a network interface of this PC.
struct InterfaceAddress {
    std::string name;
    std::array<Byte, 4> address{};  // dotted order
    int prefixLength = 24;          // 0 .. 32, from the interface's netmask
    bool loopback = false;
    bool up = true;
};

// The networks a sweep visits for these interface addresses, in their order, each at most once
// and at most 100 of them. Loopback interfaces, interfaces that are down and /32 addresses are
// passed over. A prefix of 24 bits or fewer gives the address's own /24 (hosts 0 .. 254, as the
// sweep has always gone); a longer prefix keeps the sweep inside the interface's own network:
// from its network address up to the host before its broadcast address (both hosts of a /31).
std::vector<LocalNetwork> LocalNetworksOf(const std::vector<InterfaceAddress>& interfaces);
// This PC's IPv4 interface addresses (getifaddrs). Reading them sends nothing.
std::vector<InterfaceAddress> ReadInterfaceAddresses();
// LocalNetworksOf(ReadInterfaceAddresses()). For the product only: tests and demos never sweep
// these.
std::vector<LocalNetwork> LocalNetworksFromInterfaces();

// "Wait Receive Module Information (%d.%d.%d.x) %s " with 1 to 5 progress dots for tick % 5.
std::string SweepStatusText(const LocalNetwork& network, int tick);

struct DiscoveredModule {
    std::string address;  // the datagram's sender, as dotted text: what the address list gets
    std::string line;     // the module tree's line
    BrowseReply reply;
};

// The listing rules of the receiver, apart from its socket: a datagram of at least 196 bytes
// from a sender whose address is not yet listed is listed, while fewer than 10 are.
class DiscoveredList {
public:
    // Addresses already in the module address list; they count towards the 10.
    explicit DiscoveredList(std::vector<std::string> alreadyListed = {});

    // The new entry when the datagram is accepted. `sender` is the dotted sender address; an
    // empty or non-IPv4 sender is not accepted.
    std::optional<DiscoveredModule> offer(ConstBytes datagram, std::string_view sender);
    bool full() const { return listedCount() >= kDiscoveryMaxModules; }
    int listedCount() const { return static_cast<int>(listed_.size()); }
    const std::vector<DiscoveredModule>& found() const { return found_; }

private:
    std::vector<std::string> listed_;
    std::vector<DiscoveredModule> found_;
};

struct DiscoveryOptions {
    // Swept in turn, one per tick; empty: the sweep sends nothing.
    std::vector<LocalNetwork> networks;
    std::uint16_t requestPort = kBrowseRequestPort;
    // The receiver's port; 0 picks a free one (tests), read it with replyPort().
    std::uint16_t replyPort = kBrowseReplyPort;
    LinkTiming timing{};
    // The local address the receiver binds. Empty: 127.0.0.1 when every network swept is a
    // loopback one (tests, demos), else every local address (modules answer to the PC's address
    // on their own network).
    std::string replyAddress;
};

// The address a discovery receiver binds for these options (see DiscoveryOptions::replyAddress).
std::string DiscoveryReplyAddress(const DiscoveryOptions& options);

class Discovery {
public:
    using FoundHandler = std::function<void(const DiscoveredModule&)>;
    using StatusHandler = std::function<void(const std::string&)>;

    explicit Discovery(DiscoveryOptions options);
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // Set before starting.
    void setFoundHandler(FoundHandler handler) { onFound_ = std::move(handler); }
    void setStatusHandler(StatusHandler handler) { onStatus_ = std::move(handler); }

    // Starts the receiver, waits the start pause, then sweeps one network per tick on a worker
    // until stop(). False (nothing started) when the receiver's port cannot be bound.
    bool start(std::vector<std::string> alreadyListed = {});
    // Only the receiver: for a caller that drives the sweep itself with sweepTick().
    bool startReceiver(std::vector<std::string> alreadyListed = {});
    // One tick of the sweep: the status text, then a browse request to every host of the
    // tick's network (a.b.c.0 .. a.b.c.254 for a /24).
    // Not to be called while the sweep worker runs.
    void sweepTick();
    // Stops the sweep, waits the stop pause, wakes the receiver and joins it. Idempotent.
    void stop();

    // True while the receiver reads; it ends by itself once 10 modules are listed.
    bool receiving() const { return receiving_.load(std::memory_order_acquire); }
    std::uint16_t replyPort() const { return boundReplyPort_; }
    int ticks() const { return tick_.load(); }
    std::vector<DiscoveredModule> found() const;

private:
    void receive(int socket);
    void sweep();
    bool sendRequest(const std::string& address);

    DiscoveryOptions options_;
    FoundHandler onFound_;
    StatusHandler onStatus_;

    mutable std::mutex mutex_;  // guards list_ and the sweep's wake-up
    std::condition_variable sweepWake_;
    DiscoveredList list_;
    bool sweeping_ = false;

    // 1 while discovery runs, 0xFF once stop() was asked for.
    std::atomic<std::uint8_t> stopFlag_{0};
    std::atomic<bool> receiving_{false};
    std::atomic<int> tick_{0};
    std::uint16_t boundReplyPort_ = 0;
    std::string boundReplyAddress_;
    int senderSocket_ = -1;  // created on first use, kept for the object's life
    std::thread receiver_;
    std::thread sweeper_;
};

}  // namespace tessaly
