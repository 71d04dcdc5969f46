#pragma once
// Reachability of a module address: one ICMP echo request without data, answered within the
// echo time-out (500 ms) by an echo reply.
//
// The echo service is opened once (at start-up) and picks the first path the system permits:
// a datagram ICMP socket (SOCK_DGRAM, IPPROTO_ICMP: allowed to unprivileged users where the
// system's ping group range includes them), else a raw ICMP socket (needs the right to open raw
// sockets). Where neither can be opened, reachability before a connect is decided by a TCP
// connect to the module port within the same bound, and the debug trace says so on every such
// check. That stand-in is never used on a module the program is connected to: a module may
// serve one connection only and drop the program's for the probe. The liveness check then has
// no echo and watches the connections themselves (see livenessEcho()).
//
// Thread-safe: one echo at a time; a stale reply of an earlier, timed-out echo is recognised by
// its sequence number and ignored.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "link/timing.h"

namespace tessaly {

class DebugLog;

// The echo as a callable, so that the connect sequence and the liveness check can be given
// another one (tests make modules stop answering with it).
using PingFunction = std::function<bool(std::string_view address)>;

enum class EchoPath {
    IcmpDatagram,  // SOCK_DGRAM + IPPROTO_ICMP; the kernel chooses the identifier
    IcmpRaw,       // SOCK_RAW + IPPROTO_ICMP; replies come with their IP header
    TcpConnect,    // no ICMP socket could be opened: a TCP connect to fallbackPort
};

std::string_view EchoPathName(EchoPath path);

struct EchoOptions {
    std::chrono::milliseconds timeout{500};
    // Port of the TCP connect that stands in for the echo where no ICMP socket may be opened.
    std::uint16_t fallbackPort = 2009;
    // Forces a path (tests); nothing: the first of the paths above that the system permits.
    // A forced ICMP path that cannot be opened falls back to the TCP connect.
    std::optional<EchoPath> path;

    // The link's echo bound and module port.
    static EchoOptions forLink(const LinkTiming& timing, std::uint16_t modulePort) {
        return EchoOptions{timing.pingTimeout, modulePort, std::nullopt};
    }
};

class EchoService {
public:
    // Opens the socket of the chosen path. `trace`, when given, receives the debug lines (it
    // may be a channel that is down: then nothing is sent).
    explicit EchoService(EchoOptions options = {}, DebugLog* trace = nullptr);
    ~EchoService();
    EchoService(const EchoService&) = delete;
    EchoService& operator=(const EchoService&) = delete;

    EchoPath path() const { return path_; }
    const EchoOptions& options() const { return options_; }

    // True when `address` (dotted IPv4) answered within the time-out: an echo reply from that
    // address to this request, or, on the TCP path, an accepted connection. False for a text
    // that is not a dotted IPv4 address (nothing is sent).
    bool Ping(std::string_view address);

    PingFunction function() {
        return [this](std::string_view address) { return Ping(address); };
    }

    // True when an ICMP echo is sent (the datagram or the raw path).
    bool echoes() const { return path_ != EchoPath::TcpConnect; }

    // The echo of the liveness check, which runs only on modules whose connection is up: Ping on
    // an ICMP path; empty where no ICMP socket may be opened, so that the check relies on the
    // connections' own state instead of opening the module port beside the program's
    // connection. The first call on such a system says so in the debug trace, once.
    PingFunction livenessEcho();

private:
    bool pingIcmp(std::uint32_t target, const std::string& address);
    bool pingTcp(const std::string& address);
    void trace(const std::string& line);

    EchoOptions options_;
    DebugLog* trace_;
    EchoPath path_ = EchoPath::TcpConnect;
    int socket_ = -1;
    std::uint16_t identifier_ = 0;  // raw path only
    std::uint16_t sequence_ = 0;
    std::atomic<bool> toldNoLivenessEcho_{false};
    std::mutex mutex_;
};

// The ICMP echo request of the raw path: type 8, code 0, checksum, identifier, sequence, no data.
std::array<Byte, 8> BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence);
// The Internet checksum (one's complement sum of 16-bit words).
std::uint16_t InternetChecksum(ConstBytes bytes);

}  // namespace tessaly
