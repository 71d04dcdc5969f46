#include "link/connection_table.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "link/loopback_peer.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::eventually;
using testing::LoopbackPeer;
using testing::pattern;
using testing::PeerConnection;

// The receive workers running now: the threads the connections started, not those of the test
// framework or of a sanitizer runtime.
int receiveWorkers() { return testing::threadCount(ConnectionSlot::kWorkerThreadName); }

// A table whose slot 0 is connected to a loopback peer.
class ConnectedSlot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(table.Connect_Module(0, "127.0.0.1"), 1);
        conn = peer.accept();
        ASSERT_NE(conn, nullptr);
    }
    // Reads exactly n bytes from slot 0 (the reader waits on the ring, so no sleeping here).
    ByteVec readAll(std::size_t n) {
        ByteVec out(n);
        std::size_t got = 0;
        while (got < n) {
            if (!table.slot(0).waitFor(1, std::chrono::milliseconds(5000))) break;
            const int r = table.Read_Input(0, std::span(out).subspan(got));
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        out.resize(got);
        return out;
    }

    LoopbackPeer peer;
    ConnectionTable table{LinkTiming::fast(), peer.port()};
    std::unique_ptr<PeerConnection> conn;
};

TEST_F(ConnectedSlot, SegmentsArriveAsOneStream) {
    const ByteVec data = pattern(1200);
    conn->send(ByteVec(data.begin(), data.begin() + 3));
    conn->send(ByteVec(data.begin() + 3, data.begin() + 700));
    conn->send(ByteVec(data.begin() + 700, data.end()));
    EXPECT_EQ(readAll(data.size()), data);
}

TEST_F(ConnectedSlot, RingWrapsWithoutLosingOrder) {
    const ByteVec first = pattern(10000, 1);
    conn->send(first);
    ASSERT_EQ(readAll(first.size()), first);
    EXPECT_EQ(table.slot(0).readPos(), 10000);

    const ByteVec second = pattern(900, 2);  // crosses the end of the ring
    conn->send(second);
    ASSERT_TRUE(eventually([&] { return table.slot(0).waiting() == 900; }));
    EXPECT_EQ(table.slot(0).writePos(), 10000 + 900 - ConnectionSlot::kRingSize);
    EXPECT_EQ(readAll(second.size()), second);
    EXPECT_EQ(table.slot(0).readPos(), table.slot(0).writePos());
}

TEST_F(ConnectedSlot, FullRingHoldsTheNextSegmentAndLosesNothing) {
    const ByteVec data = pattern(ConnectionSlot::kMaxWaiting + 100, 3);
    conn->send(ByteVec(data.begin(), data.begin() + ConnectionSlot::kMaxWaiting));
    ASSERT_TRUE(eventually([&] { return table.slot(0).waiting() == ConnectionSlot::kMaxWaiting; }));

    conn->send(ByteVec(data.begin() + ConnectionSlot::kMaxWaiting, data.end()));
    ASSERT_TRUE(eventually([&] { return table.slot(0).held() == 100; }));
    EXPECT_EQ(table.slot(0).waiting(), ConnectionSlot::kMaxWaiting);  // never completely full
    EXPECT_NE(table.slot(0).readPos(), table.slot(0).writePos());

    EXPECT_EQ(readAll(data.size()), data);
    EXPECT_EQ(table.slot(0).held(), 0);
}

TEST_F(ConnectedSlot, ReadOnEmptyRingGivesNothingAndOnDownSlotMinusOne) {
    std::array<Byte, 16> buf{};
    EXPECT_EQ(table.Read_Input(0, buf), 0);
    EXPECT_EQ(table.Read_Input(1, buf), -1);   // never connected
    EXPECT_EQ(table.Read_Input(50, buf), -1);  // outside the table
    table.closeSlot(0);
    EXPECT_EQ(table.Read_Input(0, buf), -1);
    EXPECT_TRUE(conn->closedByLink());
}

// The UI thread closes a slot (Cancel, the liveness check) while the search worker may be
// reading it: the close leaves the read position to its reader, and what the ended connection
// left in the ring is no longer offered. Only a new connect starts the ring afresh.
TEST_F(ConnectedSlot, ClosingFromAnotherThreadLeavesTheReadPositionToTheReader) {
    conn->send(pattern(300));
    ASSERT_TRUE(eventually([&] { return table.slot(0).waiting() == 300; }));
    std::array<Byte, 100> buf{};
    ASSERT_EQ(table.Read_Input(0, buf), 100);

    std::thread([&] { table.closeSlot(0); }).join();
    EXPECT_EQ(table.slot(0).readPos(), 100);  // only the reader moves it
    EXPECT_EQ(table.slot(0).waiting(), 0);
    EXPECT_EQ(table.Read_Input(0, buf), -1);
    EXPECT_FALSE(table.slot(0).waitFor(1, std::chrono::milliseconds(0)));

    ASSERT_EQ(table.Connect_Module(0, "127.0.0.1"), 1);
    auto second = peer.accept();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(table.slot(0).readPos(), 0);
    EXPECT_EQ(table.slot(0).writePos(), 0);
    second->send({7, 8, 9});
    EXPECT_EQ(readAll(3), (ByteVec{7, 8, 9}));
}

// Module connections are watched while idle: the system probes them, so that a module that
// vanished without closing its connection is noticed even where no echo may be sent.
TEST_F(ConnectedSlot, ModuleConnectionsAreProbedWhileIdle) {
    const auto watched = table.slot(0).keepAlive();
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(watched->idle, std::chrono::seconds(2));
    EXPECT_EQ(watched->interval, std::chrono::seconds(2));
    EXPECT_EQ(watched->probes, 3);
    table.closeSlot(0);
    EXPECT_FALSE(table.slot(0).keepAlive().has_value());
}

TEST_F(ConnectedSlot, BytesSentBeforeTheModuleClosesAreStillDelivered) {
    const ByteVec reply = pattern(10, 4);
    conn->send(reply);
    conn->close();
    ASSERT_TRUE(eventually([&] { return !table.connected(0); }));
    EXPECT_EQ(readAll(reply.size()), reply);
    std::array<Byte, 4> buf{};
    EXPECT_EQ(table.Read_Input(0, buf), -1);
}

TEST_F(ConnectedSlot, FlushDiscardsWhatWaits) {
    conn->send(pattern(3000));
    ASSERT_TRUE(eventually([&] { return table.slot(0).waiting() == 3000; }));
    table.Flush_Input(ConnectionKey::forUnit(0, 0));
    EXPECT_EQ(table.slot(0).waiting(), 0);
}

TEST_F(ConnectedSlot, ReconnectingAnUpSlotClosesTheOldConnection) {
    const int threadsWithOneWorker = receiveWorkers();
    ASSERT_EQ(table.Connect_Module(0, "127.0.0.1"), 1);
    auto second = peer.accept();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(conn->closedByLink());
    EXPECT_EQ(receiveWorkers(), threadsWithOneWorker);  // the old worker was joined

    second->send({1, 2, 3});
    EXPECT_EQ(readAll(3), (ByteVec{1, 2, 3}));
}

TEST(ConnectionTable, DeadAddressGivesZeroAndLeavesNoThread) {
    const testing::RefusingLoopbackPort nobody;
    const int before = receiveWorkers();
    ConnectionTable table{LinkTiming::fast(), nobody.port()};
    EXPECT_EQ(table.Connect_Module(3, "127.0.0.1"), 0);
    EXPECT_FALSE(table.connected(3));
    EXPECT_EQ(table.Connect_Module(3, "not an address"), 0);
    EXPECT_EQ(table.Connect_Module(-1, "127.0.0.1"), 0);
    EXPECT_EQ(receiveWorkers(), before);
}

// A listener on 127.0.0.1 whose accept queue is full: the system drops further connection
// requests to it, so a connect neither succeeds nor fails until its bound.
class FullAcceptQueue {
  public:
    FullAcceptQueue() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        socklen_t len = sizeof sa;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return;
        port_ = ntohs(sa.sin_port);
        // Connects that complete take the queue's places; the first that does not shows it full.
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fillers_.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) continue;
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                full_ = true;
                return;
            }
        }
    }
    ~FullAcceptQueue() {
        for (const int fd : fillers_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    bool full() const { return full_; }
    std::uint16_t port() const { return port_; }

    // Handshakes still waiting for this listener's answer (SYN sent, in /proc/net/tcp).
    int waitingHandshakes() const {
        std::ifstream tcp("/proc/net/tcp");
        char remote[16];
        std::snprintf(remote, sizeof remote, "0100007F:%04X", port_);
        std::string line;
        int n = 0;
        std::getline(tcp, line);  // the heading
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slotField, local, rem, state;
            fields >> slotField >> local >> rem >> state;
            if (rem == remote && state == "02") ++n;
        }
        return n;
    }

  private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> fillers_;
    bool full_ = false;
};

TEST(ConnectionTable, StopRequestEndsAConnectThatNeverCompletes) {
    FullAcceptQueue blackhole;
    ASSERT_TRUE(blackhole.full());
    LinkTiming timing = LinkTiming::fast();
    timing.connectBound = std::chrono::hours(1);  // only the stop request can end the wait
    ConnectionTable table{timing, blackhole.port()};
    const int waitingBefore = blackhole.waitingHandshakes();
    std::stop_source stop;
    auto connecting = std::async(std::launch::async,
                                 [&] { return table.Connect_Module(2, "127.0.0.1", stop.get_token()); });
    // Should an assertion end the test early, the stop still comes before the future is joined.
    struct StopOnExit {
        std::stop_source& source;
        ~StopOnExit() { source.request_stop(); }
    } stopOnExit{stop};
    // The table's handshake is under way (one more SYN waits for the listener) before the stop.
    ASSERT_TRUE(eventually([&] { return blackhole.waitingHandshakes() > waitingBefore; }));
    stop.request_stop();
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(connecting.get(), 0);
    EXPECT_FALSE(table.connected(2));
    // A stop requested before the connect leaves the slot down without a handshake.
    EXPECT_EQ(table.Connect_Module(2, "127.0.0.1", stop.get_token()), 0);
    EXPECT_FALSE(table.connected(2));
}

TEST(ConnectionTable, NoWorkerOutlivesTheTable) {
    const int before = receiveWorkers();
    LoopbackPeer peer;
    {
        ConnectionTable table{LinkTiming::fast(), peer.port()};
        ASSERT_EQ(table.Connect_Module(0, "127.0.0.1"), 1);
        ASSERT_EQ(table.Connect_Module(7, "127.0.0.1"), 1);
        auto a = peer.accept();
        auto b = peer.accept();
        EXPECT_EQ(receiveWorkers(), before + 2);
        // A worker holding a segment against a full ring must end too.
        a->send(pattern(ConnectionSlot::kMaxWaiting + 500));
        ASSERT_TRUE(eventually([&] { return table.slot(0).held() > 0 || table.slot(7).held() > 0; }));
    }
    EXPECT_EQ(receiveWorkers(), before);
}

}  // namespace
}  // namespace tessaly
