#include "link/file_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/file_store_peer.h"
#include "link/layout_record.h"
#include "link/loopback_peer.h"
#include "support/layout_record_builder.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace lr = layout_record;
using testing::ByteVec;
using testing::FileStorePeer;
using testing::LoopbackPeer;
using testing::pattern;
using testing::PeerConnection;

// A link whose slot 0 talks to a scripted module with file stores. The module's stores are
// filled before the connection is served and inspected after it has ended (finish()).
class FileTransferTest : public ::testing::Test {
protected:
    FileTransferTest() : link(LinkOptions{timing(), peer.port()}), transfer(link) {}

    // The look for bytes beyond the announced length waits for the connection's quiet window,
    // which here may reach 50 ms, so that a module sending a longer file is seen even on a
    // loaded machine; a generous idle poll, and fewer of them, keep the give-up bound short.
    static LinkTiming timing() {
        LinkTiming t = LinkTiming::fast();
        t.readQuiet = std::chrono::milliseconds(50);
        t.fileIdlePoll = std::chrono::milliseconds(50);
        t.fileIdlePolls = 10;
        return t;
    }

    void SetUp() override {
        link.setOperator(&op);
        ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
        conn = peer.accept();
        ASSERT_NE(conn, nullptr);
    }
    void serve() {
        peer.play(*conn, [this](PeerConnection& p) { module.serve(p); });
    }
    // Ends the module's service: the link closes its side, the script sees the end.
    void finish() {
        link.closeSlot(0);
        peer.finish();
    }
    void TearDown() override { finish(); }

    ByteVec localFile(const std::string& name) const {
        std::ifstream in(ModuleFilePath(mirror, unit, name), std::ios::binary);
        return ByteVec(std::istreambuf_iterator<char>(in), {});
    }
    bool localExists(const std::string& name) const {
        return std::filesystem::exists(ModuleFilePath(mirror, unit, name));
    }

    LoopbackPeer peer;
    FileStorePeer module;
    Link link;
    FileTransfer transfer;
    tessaly::testing::ScriptedOperator op;
    tessaly::testing::TempDir dir;
    MirrorLocation mirror{dir.path(), "a_online"};
    std::unique_ptr<PeerConnection> conn;
    ConnectionKey unit = ConnectionKey::forUnit(0, 0);
};

// A file image of n bytes that names itself at offset 8 when it is long enough to.
ByteVec fileImage(std::size_t n, const std::string& name) {
    ByteVec v = pattern(n, n);
    if (n > 8) setFixedText(v, 8, std::min<std::size_t>(n - 8, name.size() + 1), name);
    return v;
}

std::string nameFor(std::size_t n) { return n > 8 ? "f" + std::to_string(n) : std::string(); }

// --- Read_File, Write_File_Image --------------------------------------------------------------

class RoundTrip : public FileTransferTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(RoundTrip, StoredImageReadsBackWhole) {
    const std::size_t n = GetParam();
    const std::string name = nameFor(n);
    const ByteVec image = fileImage(n, name);
    serve();
    EXPECT_EQ(Write_File_Image(link, kSelectUnit, unit, image).code(), 1);

    std::vector<Byte> dst(kFileBufferSize, 0xEE);
    FileReadStatus st;
    const int got = Read_File(link, kSelectUnit, unit, name, kFileReadMaximum, dst, &st);
    EXPECT_EQ(got, static_cast<int>(n));
    EXPECT_TRUE(st.reply.accepted());
    EXPECT_EQ(st.announced, n);
    EXPECT_TRUE(st.complete);
    EXPECT_FALSE(st.longerThanAnnounced);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), dst.begin()));
    EXPECT_EQ(dst[n], 0xEE);  // nothing beyond the file is touched
    finish();
    ASSERT_EQ(module.framesWith(0x12).size(), 1u);
    EXPECT_EQ(FileStorePeer::payload(module.framesWith(0x12)[0]), image);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, RoundTrip, ::testing::Values(0, 1, 7712, 7812, 65535));

TEST_F(FileTransferTest, ImageTooLargeForOneRequestIsRefusedWithoutSending) {
    serve();
    EXPECT_EQ(Write_File_Image(link, kSelectUnit, unit, fileImage(65536, "big")).outcome(), LinkOutcome::NoAnswer);
    EXPECT_EQ(Delete_File(link, unit, "nothing").code(), static_cast<int>(static_cast<std::int8_t>(0x84)));
    finish();
    EXPECT_TRUE(module.framesWith(0x12).empty());
}

TEST_F(FileTransferTest, WriteWithoutAnswerReportsFailureNotSuccess) {
    module.answers[{0x12, 0}] = FileStorePeer::Answer::Silent;
    module.answers[{0x12, 1}] = FileStorePeer::Answer::Refuse;
    serve();
    // The reply wait runs out (about half a second with the short bounds).
    EXPECT_EQ(Write_File_Image(link, kSelectUnit, unit, fileImage(100, "x")).outcome(), LinkOutcome::NoAnswer);
    // A refusal is a reply, and the caller sees it as one.
    const LinkResult refused = Write_File_Image(link, kSelectUnit, ConnectionKey::forUnit(0, 1), fileImage(100, "x"));
    EXPECT_EQ(refused.outcome(), LinkOutcome::Refused);
    EXPECT_EQ(refused.status(), static_cast<int>(static_cast<std::int8_t>(0x83)));
}

// A module file of 65536 bytes or more: the 16-bit reply value cannot state its length, so the
// module announces the length modulo 65536 and sends the whole file. The read reports it
// incomplete (never a short file as whole) and the connection is clean for the next exchange.
struct OversizeCase {
    std::size_t size;
    int expectedRead;
};

class OversizeRead : public FileTransferTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(OversizeRead, IsReportedIncompleteAndItsRestDiscarded) {
    module.files[0]["big"] = pattern(GetParam().size);
    serve();
    std::vector<Byte> dst(kFileBufferSize);
    FileReadStatus st;
    EXPECT_EQ(Read_File(link, kSelectUnit, unit, "big", kFileReadMaximum, dst, &st), GetParam().expectedRead);
    EXPECT_TRUE(st.reply.accepted());
    EXPECT_EQ(st.announced, GetParam().size & 0xFFFF);
    EXPECT_FALSE(st.complete);
    EXPECT_TRUE(st.longerThanAnnounced);
    EXPECT_EQ(Delete_File(link, unit, "big").code(), 1);
}

INSTANTIATE_TEST_SUITE_P(FileTransfer, OversizeRead,
                         ::testing::Values(OversizeCase{65536, 0}, OversizeCase{70000, 70000 - 65536}));

// The announced length never sizes a copy beyond the room given: the destination is exactly as
// large as the room, so a copy past it is caught by the address sanitizer.
TEST_F(FileTransferTest, AnnouncedLengthBeyondTheRoomIsCutAndReportedIncomplete) {
    module.files[0]["rec"] = pattern(7812);
    serve();
    for (const auto& [room, maximum] : {std::pair<std::size_t, std::size_t>{100, kFileReadMaximum}, {7812, 50}}) {
        std::vector<Byte> dst(room);
        FileReadStatus st;
        const int got = Read_File(link, kSelectUnit, unit, "rec", maximum, dst, &st);
        EXPECT_EQ(got, static_cast<int>(std::min(room, maximum)));
        EXPECT_EQ(st.announced, 7812);
        EXPECT_FALSE(st.complete);
        EXPECT_FALSE(st.longerThanAnnounced);
        const ByteVec expected = pattern(static_cast<std::size_t>(got));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.begin()));
    }
    // The rest of the file was discarded, not taken for the next reply.
    EXPECT_EQ(Delete_File(link, unit, "rec").code(), 1);
}

// A module that announces more than it sends: the read ends after the idle bound with what came.
TEST_F(FileTransferTest, FileShorterThanAnnouncedIsReportedIncomplete) {
    module.files[0]["short"] = pattern(300);
    module.announce = 500;
    serve();
    std::vector<Byte> dst(1000);
    FileReadStatus st;
    EXPECT_EQ(Read_File(link, kSelectUnit, unit, "short", kFileReadMaximum, dst, &st), 300);
    EXPECT_FALSE(st.complete);
}

TEST_F(FileTransferTest, MissingFileReadsNothing) {
    serve();
    std::vector<Byte> dst(100);
    FileReadStatus st;
    EXPECT_EQ(Read_File(link, kSelectUnit, unit, "absent", kFileReadMaximum, dst, &st), 0);
    EXPECT_EQ(st.reply.status(), static_cast<int>(static_cast<std::int8_t>(0x84)));
    EXPECT_FALSE(st.complete);
}

TEST_F(FileTransferTest, ReadWithoutDestinationDiscardsTheFileAndYieldsOne) {
    module.files[0]["f"] = pattern(9000);
    serve();
    EXPECT_EQ(Read_File(link, kSelectUnit, unit, "f"), 1);
    EXPECT_EQ(Delete_File(link, unit, "f").code(), 1);
    finish();
    ASSERT_EQ(module.framesWith(0x11).size(), 1u);
    EXPECT_EQ(FileStorePeer::text(FileStorePeer::payload(module.framesWith(0x11)[0])), "f");
}

// Flag 1 addresses the controller's store (device byte 0xF1), anything else the key's unit.
TEST_F(FileTransferTest, ControllerAndUnitStoresAreAddressedByTheFlag) {
    const ConnectionKey unit3 = ConnectionKey::forUnit(0, 3);
    const ByteVec sys = fileImage(7712, "_G_L_O_B_A_L_.sys");
    serve();
    EXPECT_EQ(Write_File_Image(link, kSelectController, unit3, sys).code(), 1);
    std::vector<Byte> dst(8000);
    EXPECT_EQ(Read_File(link, kSelectUnit, unit3, "_G_L_O_B_A_L_.sys", kFileReadMaximum, dst), 0);
    EXPECT_EQ(Read_File(link, kSelectController, unit3, "_G_L_O_B_A_L_.sys", kFileReadMaximum, dst), 7712);
    EXPECT_EQ(Delete_File(link, unit3, "_G_L_O_B_A_L_.sys", kSelectController).code(), 1);
    finish();
    EXPECT_EQ(FileStorePeer::device(module.framesWith(0x12)[0]), 0xF1);
    EXPECT_EQ(FileStorePeer::device(module.framesWith(0x11)[0]), 3);
    EXPECT_EQ(FileStorePeer::device(module.framesWith(0x16)[0]), 0xF1);
    EXPECT_TRUE(module.files[0xF1].empty());
}

// --- Delete_File, List_Files ----------------------------------------------------------------

TEST_F(FileTransferTest, DeleteSendsTheNameAndReturnsTheJudgedReply) {
    module.files[0]["show.pt1"] = fileImage(7812, "show.pt1");
    serve();
    EXPECT_EQ(Delete_File(link, unit, "show.pt1").code(), 1);
    EXPECT_EQ(Delete_File(link, unit, "show.pt1").code(), static_cast<int>(static_cast<std::int8_t>(0x84)));
    finish();
    const ByteVec f = module.framesWith(0x16)[0];
    EXPECT_EQ(FileStorePeer::payload(f), (ByteVec{'s', 'h', 'o', 'w', '.', 'p', 't', '1', 0}));
    EXPECT_EQ(FileStorePeer::device(f), 0);
}

TEST_F(FileTransferTest, ListingArrivesWhole) {
    module.files[0]["_L_A_T_E_S_T_"] = fileImage(7812, "_L_A_T_E_S_T_");
    module.files[0]["show.pt1"] = fileImage(7812, "show.pt1");
    serve();
    std::vector<Byte> dst(kFileListingSize, 0xEE);
    LinkResult reply;
    EXPECT_EQ(List_Files(link, unit, dst, &reply), 180);
    EXPECT_TRUE(reply.accepted());
    EXPECT_EQ(fixedText(dst, 14, 76), "_L_A_T_E_S_T_");
    EXPECT_EQ(fixedText(dst, 90 + 14, 76), "show.pt1");
    EXPECT_TRUE(std::all_of(dst.begin() + 180, dst.end(), [](Byte b) { return b == 0; }));  // cleared first
}

TEST_F(FileTransferTest, ListingLongerThanTheLimitIsCutThereAndItsRestDiscarded) {
    module.listing = pattern(6000);
    serve();
    std::vector<Byte> dst(kFileBufferSize, 0xEE);
    EXPECT_EQ(List_Files(link, unit, dst), 4500);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 4500, module.listing->begin()));
    EXPECT_TRUE(std::all_of(dst.begin() + 4500, dst.end(), [](Byte b) { return b == 0; }));
    // A smaller destination is never overrun.
    std::vector<Byte> small(100);
    EXPECT_EQ(List_Files(link, unit, small), 100);
    EXPECT_EQ(Delete_File(link, unit, "none").code(), static_cast<int>(static_cast<std::int8_t>(0x84)));
}

TEST_F(FileTransferTest, ListingOfADownConnectionIsEmpty) {
    finish();
    std::vector<Byte> dst(kFileListingSize, 0xEE);
    LinkResult reply = LinkResult::acceptance();
    EXPECT_EQ(List_Files(link, unit, dst, &reply), 0);
    EXPECT_EQ(reply.outcome(), LinkOutcome::SlotDown);
    EXPECT_EQ(dst[0], 0);
}

// --- Read_Verified_File ---------------------------------------------------------------------

// A layout record as a module stores it, written with the given block lengths.
ByteVec storedRecord(const std::string& name, std::size_t moduleLength = 5816, std::size_t windowLength = 476) {
    testing::LayoutRecordParts parts;
    parts.name = name;
    parts.moduleLength = moduleLength;
    parts.windowLength = windowLength;
    ByteVec s = testing::BuildLayoutRecord(parts, pattern(moduleLength + 4 * windowLength, 5));
    for (std::size_t off : {lr::kColourRed, lr::kColourYellow, lr::kColourTail})
        if (off + 4 <= s.size()) setLe32(s, off, 0x80010203);
    testing::SealRecord(s);
    return s;
}

const ByteVec kCurrentImage = pattern(kModuleLayoutImageSize, 99);

TEST_F(FileTransferTest, VerifiedReadStoresTheCheckedRecordLocally) {
    const ByteVec rec = storedRecord("_L_A_T_E_S_T_");
    module.files[0]["_L_A_T_E_S_T_"] = rec;
    serve();
    int retries = 0;
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit, retries, kCurrentImage, "QX-1",
                                          mirror, op),
              7812);
    EXPECT_EQ(retries, 0);
    EXPECT_TRUE(op.progressTexts.empty());
    EXPECT_EQ(localFile("LAST_LAYOUT.pt"), rec);
    EXPECT_EQ(ModuleFilePath(mirror, unit, "LAST_LAYOUT.pt"), dir.path() / "eModuleSave" / "a_online" / "SM_01_0" / "LAST_LAYOUT.pt");
    finish();
    EXPECT_TRUE(module.framesWith(0x12).empty());  // a complete record is not written back
}

struct VerifyFailure {
    const char* name;
    std::function<void(ByteVec&)> spoil;
    int result;
    const char* text;  // expected progress text, empty for none
    int retries;
};

class VerifiedReadFailure : public FileTransferTest, public ::testing::WithParamInterface<VerifyFailure> {};

TEST_P(VerifiedReadFailure, IsReportedAndLeavesNoLocalFile) {
    ByteVec rec = storedRecord("_L_A_T_E_S_T_");
    GetParam().spoil(rec);
    module.files[0]["_L_A_T_E_S_T_"] = rec;
    serve();
    int retries = 2;
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit, retries, kCurrentImage, "QX-1",
                                          mirror, op),
              GetParam().result);
    EXPECT_EQ(retries, 2 + GetParam().retries);
    if (*GetParam().text == 0) {
        EXPECT_TRUE(op.progressTexts.empty());
    } else {
        EXPECT_EQ(op.progressTexts, std::vector<std::string>{GetParam().text});
    }
    EXPECT_FALSE(localExists("LAST_LAYOUT.pt"));
}

INSTANTIATE_TEST_SUITE_P(
    FileTransfer, VerifiedReadFailure,
    ::testing::Values(
        VerifyFailure{"bad_checksum", [](ByteVec& r) { r[4000] ^= 1; }, 0xFFFF,
                      "QX-1 - _L_A_T_E_S_T_ error:1 check sum false! Retry 3...7812/7812 ", 1},
        VerifyFailure{"wrong_length", [](ByteVec& r) { setLe16(r, 0, 7800); }, 0,
                      "QX-1 - _L_A_T_E_S_T_ error:2 (7812/7800) read lenth false! Retry 3...", 1},
        // More than 65535 bytes: announced as 4464, the first 4464 bytes arrive and agree with a
        // length word of 4464 and its checksum; the bytes that follow give the file away.
        VerifyFailure{"longer_than_announced",
                      [](ByteVec& r) {
                          r.resize(70000, 0x11);
                          setLe16(r, 0, 70000 & 0xFFFF);
                          setLe32(r, 4, testing::RecordChecksumOf(ByteVec(r.begin(), r.begin() + (70000 & 0xFFFF))));
                      },
                      0, "QX-1 - _L_A_T_E_S_T_ error:2 (4464/4464) read lenth false! Retry 3...", 1},
        VerifyFailure{"empty_file", [](ByteVec& r) { r.clear(); }, 0, "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

// A record whose length word is 0 is handed back as read: no checksum test, no local copy.
TEST_F(FileTransferTest, VerifiedReadOfZeroLengthWordReturnsTheCountUnchecked) {
    ByteVec rec = storedRecord("_L_A_T_E_S_T_");
    setLe16(rec, 0, 0);
    rec[100] ^= 0xFF;
    module.files[0]["_L_A_T_E_S_T_"] = rec;
    serve();
    int retries = 0;
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit, retries, kCurrentImage, "QX-1",
                                          mirror, op),
              7812);
    EXPECT_EQ(retries, 0);
    EXPECT_FALSE(localExists("LAST_LAYOUT.pt"));
}

TEST_F(FileTransferTest, VerifiedReadOfMissingFileIsZeroWithoutText) {
    serve();
    int retries = 0;
    EXPECT_EQ(transfer.Read_Verified_File("B_E_F_O_R_E_F_U_L_L.tmp", "B_E_F_O_R_E_F_U_L_L.tmp", unit, retries,
                                          kCurrentImage, "QX-1", mirror, op),
              0);
    EXPECT_TRUE(op.progressTexts.empty());
}

// An older, shorter latest layout is widened with the current image's bytes, stored locally and
// written back to the module in the current form; a widened preset is only stored locally.
TEST_F(FileTransferTest, WidenedLatestLayoutIsWrittenBackAndStoredLocally) {
    const ByteVec latest = storedRecord("_L_A_T_E_S_T_", 5000, 400);
    const ByteVec preset = storedRecord("show.pt1", 5000, 400);
    module.files[0]["_L_A_T_E_S_T_"] = latest;
    module.files[0]["show.pt1"] = preset;
    serve();
    int retries = 0;
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit, retries, kCurrentImage, "QX-1",
                                          mirror, op),
              static_cast<int>(latest.size()));
    EXPECT_EQ(transfer.Read_Verified_File("show.pt1", "show.pt1", unit, retries, kCurrentImage, "QX-1", mirror, op),
              static_cast<int>(preset.size()));
    finish();

    // Worked out by hand: each of the old blocks, followed by the current image's bytes that the
    // current form has beyond it; the header's name, the current lengths, sealed.
    testing::LayoutRecordParts widened;
    widened.module = ByteVec(latest.begin() + 92, latest.begin() + 92 + 5000);
    widened.module.insert(widened.module.end(), kCurrentImage.begin() + 5000, kCurrentImage.begin() + 5816);
    for (std::size_t k = 0; k < 4; ++k) {
        const auto old = latest.begin() + static_cast<long>(92 + 5000 + k * 400);
        widened.windows[k] = ByteVec(old, old + 400);
        const auto tail = kCurrentImage.begin() + static_cast<long>(5816 + k * 476 + 400);
        widened.windows[k].insert(widened.windows[k].end(), tail, tail + 76);
    }
    const ByteVec expected = testing::BuildLayoutRecord(widened);
    const ByteVec local = localFile("LAST_LAYOUT.pt");
    EXPECT_EQ(local, expected);
    EXPECT_EQ(le16(local, lr::kModuleBlockLength), 5816);
    EXPECT_TRUE(LayoutRecordChecksumMatches(local));
    // The module block's missing tail is the current image's.
    EXPECT_TRUE(std::equal(local.begin() + 92 + 5000, local.begin() + 5908, kCurrentImage.begin() + 5000));

    ASSERT_EQ(module.framesWith(0x12).size(), 1u);
    EXPECT_EQ(FileStorePeer::payload(module.framesWith(0x12)[0]), local);
    EXPECT_EQ(module.files[0]["_L_A_T_E_S_T_"], local);
    EXPECT_EQ(module.files[0]["show.pt1"], preset);
    EXPECT_EQ(localFile("show.pt1").size(), 7812u);
}

TEST_F(FileTransferTest, VerifiedReadThatCannotWriteTheLocalCopyFails) {
    module.files[0]["_L_A_T_E_S_T_"] = storedRecord("_L_A_T_E_S_T_");
    // The working folder is a file: no mirror folder can be made below it.
    const auto blocker = dir.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    const MirrorLocation blocked{blocker, "a_online"};
    serve();
    int retries = 0;
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit, retries, kCurrentImage, "QX-1",
                                          blocked, op),
              0);
}

TEST(ModuleFileListing, EntriesKeepTheirSlotAndEndAtTheFirstUnusedOrCutEntry) {
    std::vector<Byte> listing(kFileListingSize);
    const std::vector<ModuleFileEntry> entries = {{0, "_L_A_T_E_S_T_"}, {1, "Show.pt1"},  {12, "Show.pt12"},
                                                  {30, "All.all"},      {0, "B_E_F_O_R_E_F_U_L_L.tmp"},
                                                  {0x1234, ""}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        setLe32(listing, i * 90, 1);
        setLe16(listing, i * 90 + 4, entries[i].slot);
        setFixedText(listing, i * 90 + 14, 76, entries[i].name);
    }
    setFixedText(listing, (entries.size() + 1) * 90 + 14, 76, "after.pt1");  // behind an unused entry
    setLe32(listing, (entries.size() + 1) * 90, 1);
    EXPECT_EQ(ParseFileListing(listing), entries);
    // A listing cut inside its second entry holds one whole entry.
    EXPECT_EQ(ParseFileListing(ConstBytes(listing).first(150)), (std::vector<ModuleFileEntry>{{0, "_L_A_T_E_S_T_"}}));
    EXPECT_TRUE(ParseFileListing({}).empty());
}

}  // namespace
}  // namespace tessaly
