/*
 * Checks the debug log that streams fixed-size records to a viewer over a loopback connection.
 * Each record is 505 bytes: a type byte, a little-endian 32-bit length at bytes 1–4, and a
 * 500-byte data field. The tests drive a Link through a scripted loopback module and check the
 * records the viewer receives, in order. They also check how records are built and zero-filled,
 * the closing record, running with no viewer, and moving the log to a new viewer.
 */
#include "link/debug_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/link.h"
#include "link/loopback_peer.h"

namespace tessaly {
namespace {

using testing::acceptReply;
using testing::ByteVec;
using testing::LoopbackPeer;
using testing::PeerConnection;

struct Record {
    Byte type = 0;
    std::uint32_t length = 0;
    ByteVec data;
    ByteVec raw;
    // The string ends at the first zero byte, so this relies on the zero padding after the text in
    // the data field.
    std::string text() const { return std::string(reinterpret_cast<const char*>(data.data())); }
};

// A test debug viewer: a loopback listener that collects whole 505-byte records.
class Viewer {
public:
    std::unique_ptr<PeerConnection> conn;
    LoopbackPeer listener;

    Record next() {
        Record r;
        r.raw = conn->read(logrecord::kSize);
        // On a short read only raw is filled, and type, length and data keep their defaults.
        if (r.raw.size() != logrecord::kSize) return r;
        r.type = r.raw[0];
        r.length = le32(r.raw, 1);
        // Bytes 5 to 504 form the 500-byte data field.
        r.data.assign(r.raw.begin() + 5, r.raw.end());
        return r;
    }
};

TEST(DebugLog, RecordsOfAnExchangeReachTheViewer) {
    Viewer viewer;
    LoopbackPeer module;
    Link link{LinkOptions{LinkTiming::fast(), module.port()}};
    ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewer.listener.port()));
    viewer.conn = viewer.listener.accept();
    ASSERT_NE(viewer.conn, nullptr);

    ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
    auto conn = module.accept();
    module.play(*conn, [](PeerConnection& p) {
        p.readFrame();
        p.send(acceptReply(0x1234));
    });
    EXPECT_EQ(link.Send_Command(0x15, ConnectionKey::forUnit(0, 0), kSelectController).code(), 1);
    module.finish();

    // The command header comes first, then the raw frame sent, then the check of the reply.
    const Record line = viewer.next();
    EXPECT_EQ(line.type, logrecord::kText);
    // A text record gives the full field length, 500, while a raw record gives the frame's own
    // length, 10.
    EXPECT_EQ(line.length, 500u);
    EXPECT_EQ(line.text(), "===> F1 - Command: 0x15 <=========");

    const Record raw = viewer.next();
    EXPECT_EQ(raw.type, logrecord::kRaw);
    EXPECT_EQ(raw.length, 10u);
    ASSERT_EQ(raw.data.size(), 500u);
    EXPECT_EQ(ByteVec(raw.data.begin(), raw.data.begin() + 10),
              (ByteVec{0xAA, 0xFF, 0x0E, 0xEA, 0xF1, 0x15, 0x00, 0x00, 0x00, 0x58}));
    EXPECT_EQ(ByteVec(raw.data.begin() + 10, raw.data.end()), ByteVec(490));  // nothing read past the frame

    // The reply's length field 0x1234 is printed in decimal as 4660, and its bytes in unpadded
    // hex.
    EXPECT_EQ(viewer.next().text(), "Check Return: (5a) (a5) (0) (0) (fe) (0)  - len(4660)");

    link.debugLog().close();
    const Record closing = viewer.next();
    ASSERT_EQ(closing.raw.size(), logrecord::kSize);
    // The closing record has 0xFF in bytes 0–3 and zeros after them. So the length read from bytes
    // 1–4 (FF FF FF 00, little-endian) is 0x00FFFFFF.
    EXPECT_EQ(ByteVec(closing.raw.begin(), closing.raw.begin() + 4), (ByteVec{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ByteVec(closing.raw.begin() + 4, closing.raw.end()), ByteVec(501));
    EXPECT_EQ(closing.length, 0x00FFFFFFu);
    EXPECT_TRUE(viewer.conn->closedByLink());
    EXPECT_FALSE(link.debugLog().up());
}

TEST(DebugLog, LongFrameAndLongTextStayWithinTheRecord) {
    ByteVec record(logrecord::kSize);
    const ByteVec big = testing::pattern(5139);
    // Only the first 500 of the 5139 pattern bytes are passed in, and they fill the whole data
    // field.
    DebugLog::buildRecord(record, 500, ConstBytes(big).first(500), logrecord::kRaw);
    EXPECT_EQ(ByteVec(record.begin() + 5, record.end()), ByteVec(big.begin(), big.begin() + 500));

    // A short source is never read past: the rest of the data field is zero.
    const ByteVec three{1, 2, 3};
    DebugLog::buildRecord(record, 500, three, logrecord::kText);
    EXPECT_EQ(ByteVec(record.begin() + 5, record.begin() + 8), three);
    EXPECT_EQ(ByteVec(record.begin() + 8, record.end()), ByteVec(497));
}

TEST(DebugLog, BlockTransferLinesAreSent) {
    Viewer viewer;
    LoopbackPeer module;
    Link link{LinkOptions{LinkTiming::fast(), module.port()}};
    ASSERT_TRUE(link.debugLog().start("127.0.0.1", viewer.listener.port()));
    viewer.conn = viewer.listener.accept();
    ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
    auto conn = module.accept();
    module.play(*conn, [](PeerConnection& p) {
        p.readFrame();
        p.send(ByteVec(19, 0));
        p.send(ByteVec(28, 0x44));
    });
    ByteVec dest(28);
    ASSERT_EQ(link.ReadWrite_Device(false, kSelectController, ConnectionKey::forUnit(0, 0), 0, 0, 0, 28, dest), 28);
    module.finish();

    std::vector<std::string> texts;
    // Four records arrive: the raw record of the command frame is skipped, and the three text
    // lines are kept.
    for (int i = 0; i < 4; ++i) {
        const Record r = viewer.next();
        if (r.type == logrecord::kText) texts.push_back(r.text());
    }
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "===> F1 - Command: 0x1 <=========");
    EXPECT_TRUE(texts[1].starts_with("ReadWrite_Device (DeviceID: 0) (check count:")) << texts[1];
    // The closing line repeats the opening ReadWrite line and adds the read length.
    EXPECT_EQ(texts[2], texts[1] + " - read len: 28");
}

TEST(DebugLog, WithoutViewerNothingChanges) {
    LoopbackPeer module;
    Link link{LinkOptions{LinkTiming::fast(), module.port()}};
    const testing::RefusingLoopbackPort noViewer;
    // When the viewer's port refuses the connection, start fails and the log stays down, yet the
    // exchange below still succeeds.
    EXPECT_FALSE(link.debugLog().start("127.0.0.1", noViewer.port()));
    EXPECT_FALSE(link.debugLog().up());
    ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
    auto conn = module.accept();
    module.play(*conn, [](PeerConnection& p) {
        p.readFrame();
        p.send(acceptReply());
    });
    EXPECT_EQ(link.Send_LayoutStep(ConnectionKey::forUnit(0, 1)).code(), 1);
    module.finish();
    link.debugLog().close();  // harmless when down
}

TEST(DebugLog, ReconnectMovesToTheNewViewer) {
    Viewer first;
    Viewer second;
    DebugLog log(LinkTiming::fast());
    ASSERT_TRUE(log.start("127.0.0.1", first.listener.port()));
    first.conn = first.listener.accept();
    ASSERT_TRUE(log.reconnect("127.0.0.1", second.listener.port()));
    second.conn = second.listener.accept();
    // Before switching, reconnect sends the closing record, starting with 0xFF, to the old viewer.
    EXPECT_EQ(first.next().raw[0], 0xFF);  // the old viewer got its closing record
    // After reconnecting, port() reports the new viewer's port, and text goes only to that viewer.
    EXPECT_EQ(log.port(), second.listener.port());
    log.sendText("hello");
    const Record r = second.next();
    EXPECT_EQ(r.type, logrecord::kText);
    EXPECT_EQ(r.text(), "hello");
}

}  // namespace
}  // namespace tessaly
