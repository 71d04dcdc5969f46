// A browse reply datagram as anyone on the local network may send it to the discovery receiver:
// the parse, the listing rules (ten at most, each sender once) and the module tree's line. A
// datagram shorter than a browse reply is never listed; a listed one gives a line that names
// its position and the address the reply carries.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    // The receiver cuts a longer datagram to its receive size.
    const ConstBytes datagram(data, std::min(size, browsereply::kReceiveSize));
    const BrowseReplyParse parse = ParseBrowseReply(datagram);
    if ((parse.status == ReadStatus::Ok) != (datagram.size() >= browsereply::kMinSize)) std::abort();

    // The same datagram from a dozen senders, one of them already listed, and twice from one.
    DiscoveredList list({"127.0.0.2"});
    for (int i = 0; i < 12; ++i) {
        const std::string sender = "127.0.0." + std::to_string(1 + i % 11);
        const auto found = list.offer(datagram, sender);
        if (found && parse.status != ReadStatus::Ok) std::abort();
        if (found && (found->address != sender || found->line.empty())) std::abort();
        if (list.listedCount() > kDiscoveryMaxModules) std::abort();
    }
    list.offer(datagram, "");
    list.offer(datagram, "not an address");
    if (parse.status == ReadStatus::Ok && DiscoveryLine(1, parse.reply).empty()) std::abort();
    return 0;
}
