// logview: a debug viewer. Listens for the program's debug log channel and prints each
// 505-byte record: text lines as text, raw frames in hex, and the closing record. With --json
// each record is one JSON document on its own line: {"record": "text", "text"},
// {"record": "raw", "length", "data"}, {"record": "other", "type", "length"} or
// {"record": "closing"}.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "common/bytes.h"
#include "link/debug_log.h"

namespace tessaly::cli {
namespace {

// Set by the SIGINT and SIGTERM handler. Both loops poll with 200 ms timeouts and check this flag,
// so an interrupt is noticed within about that time.
std::atomic<bool> gInterrupted{false};
extern "C" void onInterrupt(int) { gInterrupted.store(true); }

// Prints one record; true when it was the closing record.
bool printRecord(const std::vector<Byte>& r, bool json) {
    const Byte type = r[logrecord::kType];
    const std::uint32_t length = le32(r, logrecord::kLength);
    JsonWriter doc;
    doc.beginObject();
    // The closing record is detected by its first byte followed by three 0xFF bytes. This test
    // comes before the type test, so a closing record is never printed as text or raw.
    const bool closing = r[0] == logrecord::kClosing && r[1] == 0xFF && r[2] == 0xFF && r[3] == 0xFF;
    const Byte* data = r.data() + logrecord::kData;
    if (closing) {
        doc.field("record", "closing");
        if (!json) std::cout << "=== closing record ===" << std::endl;
    } else if (type == logrecord::kText) {
        const std::string text = fixedText(r, logrecord::kData, logrecord::kDataSize);
        doc.field("record", "text").field("text", text);
        if (!json) std::cout << text << std::endl;
    } else if (type == logrecord::kRaw) {
        // The hex dump is capped at the data area's size, but the reported length is the declared
        // one. A declared length larger than the area prints the whole area and the larger number.
        const std::size_t n = length < logrecord::kDataSize ? length : logrecord::kDataSize;
        doc.field("record", "raw").field("length", length).field("data", HexBytes(data, n));
        if (!json) {
            // Newlines from the hex formatter become spaces, so each raw record stays on one line.
            std::string hex = formatHex(data, n);
            for (char& c : hex)
                if (c == '\n') c = ' ';
            std::cout << "RAW(" << length << "): " << hex << std::endl;
        }
    } else {
        doc.field("record", "other").field("type", int(type)).field("length", length);
        if (!json) std::cout << "record type " << int(type) << " length " << length << std::endl;
    }
    // The JSON document is built for every record but printed only with --json.
    if (json) std::cout << doc.endObject().text() << std::endl;
    return closing;
}

// Reads exactly n bytes unless interrupted or the stream ends; false then.
bool readRecord(int fd, std::vector<Byte>& out) {
    // A short recv leaves the remaining bytes to the next round. When the peer closes (recv
    // returns 0) or recv fails, the function returns false and the partly read record is dropped.
    std::size_t have = 0;
    while (have < out.size()) {
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, 200);
        if (gInterrupted.load()) return false;
        // A poll timeout or poll error simply retries after the interrupt check.
        if (rc <= 0) continue;
        const long got = ::recv(fd, out.data() + have, out.size() - have, 0);
        if (got <= 0) return false;
        have += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

int runLogview(CliContext&, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--once", "--json"}, {"--port", "--address"}});
    const auto port = a.number("--port", 1, 65535).value_or(kDebugViewerPort);
    const std::string address = a.value("--address").value_or(std::string(kDebugViewerAddress));
    if (!a.ok() || !a.positionals().empty()) {
        std::cerr << (a.ok() ? "unexpected argument " + a.positionals().front() : a.error()) << '\n';
        return kExitUsage;
    }
    const bool once = a.has("--once");
    const bool json = a.has("--json");

    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) {
        std::cerr << "invalid address " << address << '\n';
        return kExitUsage;
    }
    // SO_REUSEADDR lets the port be bound again right after an earlier run. The backlog of 1
    // matches the one-connection-at-a-time loop below.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener, 1) != 0) {
        std::cerr << "cannot listen on " << address << ':' << port << '\n';
        ::close(listener);
        return kExitFailed;
    }
    // The handlers are installed only once listening has succeeded.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    std::cerr << "listening on " << address << ':' << port << '\n';

    bool closed = false;
    // Connections are served one at a time. Without --once, reading goes on past a closing record
    // until the stream ends, and then the next connection is accepted. With --once, the closing
    // record ends both loops.
    while (!gInterrupted.load() && !(once && closed)) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::vector<Byte> record(logrecord::kSize);
        // The one buffer is refilled for each record.
        while (readRecord(fd, record)) {
            if (printRecord(record, json)) {
                closed = true;
                if (once) break;
            }
        }
        ::close(fd);
    }
    ::close(listener);
    // An interrupt also ends with exit status 0.
    return kExitOk;
}

}  // namespace tessaly::cli
