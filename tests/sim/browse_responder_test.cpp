// The virtual module's answer to discovery, seen from a plain UDP socket on loopback.

#include "sim/browse_responder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/virtual_module.h"
#include "support/loopback_module.h"

namespace tessaly::sim {
namespace {

using ByteVec = std::vector<Byte>;

std::uint32_t le32At(const ByteVec& b, std::size_t off) {
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t{b[off + 3]} << 24);
}

// A UDP socket on 127.0.0.1 that plays the program's side: it asks and it gets the answers.
class Asker {
public:
    Asker() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            throw std::runtime_error("asker bind failed");
        port_ = ntohs(sa.sin_port);
    }
    ~Asker() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

    void send(const std::string& to, std::uint16_t port, const std::string& bytes) {
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, to.c_str(), &sa.sin_addr);
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    }
    // The next datagram and its sender; nothing when none comes within a generous bound.
    std::optional<std::pair<ByteVec, std::string>> receive() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return std::nullopt;
        ByteVec buf(1024);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const long got = ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (got < 0) return std::nullopt;
        buf.resize(static_cast<std::size_t>(got));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        return std::make_pair(buf, std::string(text));
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(BrowseResponder, AnswersTheBrowseRequestFromItsOwnAddressToTheReplyPort) {
    Asker asker;
    const std::string address = tessaly::testing::usableLoopbackAddress("127.0.0.3");
    VirtualModule module(ModuleOptions{address, 0, 3});
    module.setBrowse(BrowseOptions{0, asker.port(), 0x20100223});
    module.start();
    ASSERT_NE(module.browsePort(), 0);

    // Anything but the exact request is ignored; the answer to the request is the first datagram.
    asker.send(address, module.browsePort(), "KORVANE BROWSE!");
    asker.send(address, module.browsePort(), "KORVANE BROWSE");
    const auto reply = asker.receive();
    ASSERT_TRUE(reply.has_value());
    const auto& [bytes, sender] = *reply;
    EXPECT_EQ(sender, address);
    ASSERT_EQ(bytes.size(), 196u);
    EXPECT_EQ(le32At(bytes, 4), 0x20100223u);
    in_addr expected{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &expected), 1);
    const auto* octets = reinterpret_cast<const Byte*>(&expected.s_addr);  // network order: dotted order
    EXPECT_EQ(ByteVec(bytes.begin() + 72, bytes.begin() + 76), ByteVec(octets, octets + 4));
    EXPECT_EQ(le32At(bytes, 184), 3u);
    ByteVec rest = bytes;
    for (std::size_t off : {4, 72, 184})
        for (std::size_t i = 0; i < 4; ++i) rest[off + i] = 0;
    EXPECT_EQ(rest, ByteVec(196, 0));  // every other byte 0
    EXPECT_EQ(module.browseRequestsAnswered(), 1u);

    // Stopped and started again, it answers on the same port.
    const std::uint16_t port = module.browsePort();
    module.stop();
    module.start();
    EXPECT_EQ(module.browsePort(), port);
    asker.send(address, port, "KORVANE BROWSE");
    ASSERT_TRUE(asker.receive().has_value());
    EXPECT_EQ(module.browseRequestsAnswered(), 2u);
}

TEST(BrowseResponder, OnlyOnLoopbackAndOnlyWhenAsked) {
    BrowseResponder outside("192.168.1.21", 1, BrowseOptions{0, 1, 0});
    EXPECT_THROW(outside.start(), std::invalid_argument);

    VirtualModule plain(ModuleOptions{tessaly::testing::usableLoopbackAddress("127.0.0.4"), 0, 1});
    plain.start();
    EXPECT_EQ(plain.browsePort(), 0);
}

}  // namespace
}  // namespace tessaly::sim
