// The echo: every address pinged here is a loopback address.

#include "link/ping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/debug_log.h"
#include "link/loopback_peer.h"
#include "support/loopback_module.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::LoopbackPeer;

TEST(Echo, RequestBytesAndChecksum) {
    const auto m = BuildEchoRequest(0x1234, 0x0001);
    // type 8, code 0, checksum ~(0x0800 + 0x1234 + 0x0001), identifier, sequence, no data
    EXPECT_EQ(std::vector<Byte>(m.begin(), m.end()), (std::vector<Byte>{0x08, 0x00, 0xE5, 0xCA, 0x12, 0x34, 0x00, 0x01}));
    EXPECT_EQ(InternetChecksum(m), 0);  // a message with its checksum sums to all ones
}

TEST(Echo, LoopbackAnswersOnThePathThisSystemPermits) {
    // Nothing listens where the TCP stand-in would connect: only an ICMP path can answer.
    const testing::RefusingLoopbackPort nothing;
    EchoService echo(EchoOptions{std::chrono::milliseconds(500), nothing.port(), std::nullopt});
    EXPECT_FALSE(echo.Ping("localhost"));  // not a dotted address: nothing is sent
    EXPECT_FALSE(echo.Ping(""));
    RecordProperty("echo_path", std::string(EchoPathName(echo.path())));
    if (!echo.echoes()) {
        GTEST_SKIP() << "no ICMP socket may be opened by this user (the system's ping group range does not "
                        "include it and raw sockets are not permitted); the TCP stand-in is tested below";
    }
    EXPECT_TRUE(echo.Ping("127.0.0.1"));
    EXPECT_TRUE(echo.Ping("127.0.0.1"));  // the next sequence number is answered as well
}

TEST(Echo, EachIcmpPathThatOpensGetsItsReply) {
    const testing::RefusingLoopbackPort nothing;
    const bool second = testing::loopbackAddressUsable("127.0.0.2");
    for (EchoPath forced : {EchoPath::IcmpDatagram, EchoPath::IcmpRaw}) {
        EchoService echo(EchoOptions{std::chrono::milliseconds(500), nothing.port(), forced});
        if (echo.path() != forced) {
            // Not permitted here: the service stands in with the TCP connect, on which nothing listens.
            EXPECT_EQ(echo.path(), EchoPath::TcpConnect) << EchoPathName(forced);
            EXPECT_FALSE(echo.echoes());
            EXPECT_FALSE(echo.Ping("127.0.0.1"));
            continue;
        }
        EXPECT_TRUE(echo.echoes());
        EXPECT_TRUE(echo.Ping("127.0.0.1")) << EchoPathName(forced);
        if (second) {
            EXPECT_TRUE(echo.Ping("127.0.0.2")) << EchoPathName(forced);
        }
    }
}

// Before a connect, where no ICMP socket may be opened, a TCP connect to the module port stands
// in for the echo: against the virtual module it is answered, where nothing listens it is not,
// and the debug trace says which on every such check.
TEST(Echo, WithoutIcmpTheTcpConnectDecidesAndTheTraceSaysSo) {
    // The debug viewer that receives the trace.
    LoopbackPeer viewer;
    DebugLog log(LinkTiming::fast());
    ASSERT_TRUE(log.start("127.0.0.1", viewer.port()));
    auto viewerConn = viewer.accept();
    ASSERT_NE(viewerConn, nullptr);
    auto traceLine = [&] {
        const ByteVec record = viewerConn->read(logrecord::kSize);
        if (record.size() != logrecord::kSize) return std::string();
        return std::string(reinterpret_cast<const char*>(record.data() + logrecord::kData));
    };

    // Nothing listens on the module port: not reachable.
    const testing::RefusingLoopbackPort nothing;
    EchoService unanswered(EchoOptions{std::chrono::milliseconds(500), nothing.port(), EchoPath::TcpConnect}, &log);
    EXPECT_EQ(unanswered.path(), EchoPath::TcpConnect);
    EXPECT_FALSE(unanswered.echoes());
    EXPECT_FALSE(unanswered.Ping("127.0.0.1"));
    EXPECT_EQ(traceLine(), "Ping 127.0.0.1: no ICMP socket may be opened, TCP connect to port " +
                               std::to_string(nothing.port()) + " failed");

    // A module listens: reachable; the module saw the connection.
    const auto module = testing::startLoopbackModule(1);
    ASSERT_NE(module, nullptr) << "no loopback address could be bound";
    EchoService answered(EchoOptions{std::chrono::milliseconds(500), module->port(), EchoPath::TcpConnect}, &log);
    EXPECT_TRUE(answered.Ping(module->address()));
    EXPECT_EQ(traceLine(), "Ping " + module->address() + ": no ICMP socket may be opened, TCP connect to port " +
                               std::to_string(module->port()) + " accepted");
    EXPECT_TRUE(testing::eventually([&] { return module->acceptedConnections() == 1; }));
}

}  // namespace
}  // namespace tessaly
