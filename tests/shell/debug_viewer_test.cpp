/*
 * Checks that reconnecting the debug viewer reports its outcome to the operator, and stores the
 * requested address and port whether or not the connection succeeds. ViewerSocket opens a
 * listening loopback socket so the first reconnect has a live target. A second ViewerSocket is
 * closed as soon as its port is read, so the second reconnect meets a port with no listener.
 */
#include "shell/debug_viewer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/scripted_operator.h"

namespace tessaly {
namespace {

// A debug viewer on 127.0.0.1: a listening socket on a free port.
class ViewerSocket {
public:
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back. If bind
    // or listen fails, port_ stays 0, and the test's ASSERT_NE stops the test.
    ViewerSocket() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(fd_, 4) != 0) return;
        socklen_t len = sizeof sa;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
    }
    ~ViewerSocket() { close(); }
    // Setting fd_ to -1 makes a second call do nothing, so an explicit close followed by the
    // destructor closes the descriptor only once.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(DebugViewerReconnect, ReportsTheOutcomeAndKeepsTheNewAddress) {
    Program program{LinkOptions{LinkTiming::fast()}};
    testing::ScriptedOperator op;

    ViewerSocket viewer;
    ASSERT_NE(viewer.port(), 0);
    EXPECT_TRUE(ReconnectDebugViewer(program, op, "127.0.0.1", viewer.port()));
    EXPECT_TRUE(program.link.debugLog().up());
    EXPECT_EQ(program.debugViewer.port, viewer.port());
    // Each reconnect adds exactly one message, so the failure below is the second entry.
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");

    // A port where no viewer listens: the channel goes down and stays down.
    ViewerSocket gone;
    // The port must be read before close, because close leaves port_ unchanged but stops the
    // listening.
    const std::uint16_t deadPort = gone.port();
    gone.close();
    EXPECT_FALSE(ReconnectDebugViewer(program, op, "127.0.0.1", deadPort));
    EXPECT_FALSE(program.link.debugLog().up());
    EXPECT_EQ(program.debugViewer.address, "127.0.0.1");
    EXPECT_EQ(program.debugViewer.port, deadPort);
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[1].text, "Connecto false !");
}

}  // namespace
}  // namespace tessaly
