// discover: sweeps the given /24 networks with the browse request, one network per second, and
// prints each module that answers as the module search tree lists it:
//   "1,IP: 127.0.0.2 (ver.20100301) (TotalQSB:2)"
// then its address on the next line as "   address: 127.0.0.2" (the sender's address, which the
// module address list takes). Runs for --seconds (default 3) or until 10 modules are listed.
// The sweep's status line goes to stderr. With --json the modules are printed at the end instead,
// as one JSON document (DiscoveryJson). Exit status 1 when no module answered.
//
// Networks outside 127.0.0.0/8 are refused unless --allow-network is given; without --net the
// networks of the host name's addresses are swept, which also needs --allow-network.

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cmd_discover.h"
#include "cli/json_writer.h"
#include "link/discovery.h"

namespace tessaly::cli {

namespace {

std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    return parts;
}

}  // namespace

std::string DiscoveryJson(const std::vector<DiscoveredModule>& modules) {
    JsonWriter json;
    json.beginObject().key("modules").beginArray();
    for (const DiscoveredModule& m : modules) {
        const BrowseReply& r = m.reply;
        const std::string replyAddress = std::to_string(r.address[0]) + '.' + std::to_string(r.address[1]) +
                                         '.' + std::to_string(r.address[2]) + '.' +
                                         std::to_string(r.address[3]);
        json.beginObject()
            .field("address", m.address)
            .field("line", m.line)
            .field("replyAddress", replyAddress)
            .field("version", HexText(r.version))
            .field("boardCount", r.boardCount)
            .endObject();
    }
    json.endArray().endObject();
    return json.text();
}

int runDiscover(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--allow-network", "--json"},
                                           {"--net", "--seconds", "--request-port", "--reply-port"}});
    const auto seconds = a.number("--seconds", 1, 3600).value_or(3);
    const auto requestPort = a.number("--request-port", 1, 65535).value_or(kBrowseRequestPort);
    const auto replyPort = a.number("--reply-port", 1, 65535).value_or(kBrowseReplyPort);
    if (!a.ok() || !a.positionals().empty()) {
        std::cerr << (a.ok() ? "discover takes no addresses" : a.error()) << "\n(see tessaly-cli discover --help)\n";
        return kExitUsage;
    }
    const bool allowNetwork = a.has("--allow-network");
    const bool json = a.has("--json");

    DiscoveryOptions options;
    options.requestPort = static_cast<std::uint16_t>(requestPort);
    options.replyPort = static_cast<std::uint16_t>(replyPort);
    if (const auto nets = a.value("--net")) {
        for (const std::string& text : splitCommas(*nets)) {
            const auto network = ParseLocalNetwork(text);
            if (!network) {
                std::cerr << "--net " << text << ": not a network a.b.c\n";
                return kExitUsage;
            }
            if (network->octets[0] != 127 && !allowNetwork) {
                std::cerr << "--net " << text
                          << " refused: only loopback networks 127.x.y are swept unless --allow-network is given\n";
                return kExitUsage;
            }
            options.networks.push_back(*network);
        }
    } else if (allowNetwork) {
        options.networks = LocalNetworksFromInterfaces();
    } else {
        std::cerr << "discover needs --net a.b.c (loopback), or --allow-network to sweep this host's networks\n";
        return kExitUsage;
    }

    Discovery discovery(options);
    std::mutex printMutex;
    std::condition_variable listed;
    int found = 0;
    discovery.setStatusHandler([&](const std::string& text) { ctx.op.progressText(text); });
    discovery.setFoundHandler([&](const DiscoveredModule& m) {
        std::lock_guard lock(printMutex);
        if (!json) std::cout << m.line << "\n   address: " << m.address << std::endl;
        ++found;
        listed.notify_all();
    });
    if (!discovery.start()) {
        std::cerr << "cannot receive browse replies on UDP port " << replyPort << '\n';
        return kExitFailed;
    }
    {
        std::unique_lock lock(printMutex);
        listed.wait_for(lock, std::chrono::seconds(seconds), [&] { return found >= kDiscoveryMaxModules; });
    }
    discovery.stop();
    ctx.op.progressText("Done.");
    if (json) std::cout << DiscoveryJson(discovery.found()) << '\n';
    std::lock_guard lock(printMutex);
    return found > 0 ? kExitOk : kExitFailed;
}

}  // namespace tessaly::cli
