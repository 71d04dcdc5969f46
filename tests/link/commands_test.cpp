// The command table against a scripted peer: each command reaches the module as one frame with
// its device byte, code and payload, byte for byte. The same table runs against the virtual
// module in the end-to-end tests.

#include <gtest/gtest.h>

#include <string>

#include "link/command_cases.h"
#include "link/link.h"
#include "link/loopback_peer.h"

namespace tessaly {
namespace {

using testing::acceptReply;
using testing::ByteVec;
using testing::CommandAnswer;
using testing::CommandCase;
using testing::LoopbackPeer;
using testing::PeerConnection;

class CommandSet : public ::testing::TestWithParam<CommandCase> {
protected:
    LoopbackPeer peer;
    Link link{LinkOptions{LinkTiming::fast(), peer.port()}};
};

// The frame on the wire, and the judged reply (or 1 without waiting when none is awaited). The
// peer answers as a module does: everything but a request to 0xFF.
TEST_P(CommandSet, SendsItsFrameAndHandlesItsReply) {
    const CommandCase& c = GetParam();
    ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
    auto conn = peer.accept();
    ASSERT_NE(conn, nullptr);
    ByteVec frame;
    peer.play(*conn, [&](PeerConnection& p) {
        frame = p.readFrame();
        if (c.answer != CommandAnswer::Never) p.send(acceptReply());
    });
    const LinkResult result = c.call(link, testing::commandCaseKey());
    EXPECT_EQ(result.outcome(), testing::commandCaseOutcome(c));
    EXPECT_EQ(result.code(), 1);
    peer.finish();
    EXPECT_EQ(frame, testing::commandCaseFrame(c));
}

INSTANTIATE_TEST_SUITE_P(Link, CommandSet, ::testing::ValuesIn(testing::commandCases()),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
