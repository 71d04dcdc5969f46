// The system file on a unit: read, write and the read-patch-write of the settings dialogs,
// against the virtual module on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

#include "link/file_transfer.h"
#include "link/link.h"
#include "link/loopback_peer.h"
#include "settings/system_file_transfer.h"
#include "sim/frame.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using namespace system_file;
using ByteVec = std::vector<Byte>;

// Every test uses connection slot 0 of the link.
constexpr int kSlot = 0;

// A unit file of `size` bytes whose every byte is the unit's own (never what a new record
// holds), with its length word and name in place.
ByteVec unitsOwnFile(std::size_t size, Byte seed = 0x31) {
    // Byte i is seed + 13 * i modulo 256. The length word and its complement are then set from the
    // 16-bit size (8002 gives 0x1F42 and 0xE0BD), and the file name is written into its 18-byte
    // field.
    ByteVec f(size);
    for (std::size_t i = 0; i < size; ++i) f[i] = static_cast<Byte>(seed + i * 13);
    setLe16(f, kTotalLength, static_cast<std::uint16_t>(size));
    setLe16(f, kLengthComplement, static_cast<std::uint16_t>(~size));
    setFixedText(f, kFileName, 18, kSystemFileName);
    return f;
}

class SystemFileOnModule : public ::testing::Test {
protected:
    // A module with two units on 127.0.0.2 (127.0.0.1 where only that one is routed).
    SystemFileOnModule()
        : module(testing::startLoopbackModule(2)),
          link(LinkOptions{testing::loopbackModuleTiming(), module ? module->port() : std::uint16_t{1}}) {}

    // Each test starts with slot 0 connected and the module's request log cleared, so requests()
    // holds only what that test sends.
    void SetUp() override {
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        link.setOperator(&op);
        ASSERT_EQ(link.Connect_Module(kSlot, module->address()), 1);
        ASSERT_TRUE(testing::eventually([&] { return module->connected(); }));
        module->clearRequests();
    }

    // Empty when the board holds no such file.
    ByteVec stored(int board) { return module->file(board, kSystemFileName).value_or(ByteVec{}); }

    // True when any logged request carries command 0x12.
    bool anyWrite() {
        for (const auto& r : module->requests()) {
            if (r.command == 0x12) return true;
        }
        return false;
    }

    // The dialog's edited copy: a new record with its own values in the GPI tally fields.
    static SystemFile editedCopy() {
        // Mask 0xDF and lamps 3, 2, 1, 0 repeating differ from a new record's 0xFF and alternating
        // 0, 1, so a field that was copied shows up.
        SystemFile e;
        e.setGpiTallyMask(0xDF);
        for (int g = 0; g < kGpiCount; ++g) e.setGpiTallyLamp(g, static_cast<std::uint8_t>(3 - g % 4));
        for (int t = 0; t < kTallyColourCount; ++t) e.setTallyColour(t, 0x80000010u + static_cast<std::uint32_t>(t));
        return e;
    }

    testing::ScriptedOperator op;
    std::unique_ptr<sim::VirtualModule> module;
    Link link;
    const ConnectionKey unit1 = ConnectionKey::forUnit(kSlot, 1);
    // Copies one byte at the GPI tally mask, plus 24 bytes from the tally assignment, out of the
    // dialog's copy into the unit's file.
    const SystemFilePatch gpiTally{std::vector<SystemFileField>{{kGpiTallyMask, 1}, {kGpiTallyAssignment, 24}}};
};

// ---- Read-patch-write -----------------------------------------------------------------------

TEST_F(SystemFileOnModule, PatchChangesOnlyTheDialogsFieldsAndTheChecksum) {
    // For the 8002-byte file the size must stay 8002, and the 290 bytes past 7712 are compared
    // too.
    for (std::size_t size : {kSize, std::size_t{8002}}) {  // a unit whose file is longer keeps its tail
        SCOPED_TRACE(size);
        const ByteVec before = unitsOwnFile(size);
        module->putFile(1, kSystemFileName, before);
        const SystemFile edited = editedCopy();
        SystemFile record;
        // The record starts with a different output style, so the check below shows that the whole
        // edited copy lands in it, not only the patched fields.
        record.setOutputStyle(0x80);

        EXPECT_EQ(PatchSystemFile(link, op, unit1, edited.span(), gpiTally, record.span()), PatchResult::Written);

        EXPECT_EQ(record, edited) << "the program's copy holds the new settings";
        const ByteVec after = stored(1);
        ASSERT_EQ(after.size(), size);
        for (std::size_t i = 0; i < size; ++i) {
            const bool field = i == kGpiTallyMask || (i >= kGpiTallyAssignment && i < kGpiTallyAssignment + 24);
            const bool checksum = i >= kChecksum && i < kChecksum + 4;
            if (field) {
                ASSERT_EQ(after[i], edited.bytes[i]) << "field byte 0x" << std::hex << i;
            } else if (!checksum) {
                ASSERT_EQ(after[i], before[i]) << "unit's byte 0x" << std::hex << i;
            }
        }
        // The checksum is recomputed over the file's own length, so it covers the tail as well.
        EXPECT_EQ(le32(after, kChecksum), SystemFileChecksum(after, size));
        EXPECT_TRUE(op.messages.empty());
    }
}

TEST_F(SystemFileOnModule, AdjustSeesTheUnitsFileAfterTheFields) {
    module->putFile(1, kSystemFileName, unitsOwnFile(kSize));
    SystemFilePatch patch = gpiTally;
    // adjust sees the file after the fields are copied. Since the stored checksum still matches,
    // adjust must run before the checksum is computed.
    patch.adjust = [](Bytes file) { file[kControlBoardMarker] = 0xFF; };
    EXPECT_EQ(PatchSystemFile(link, op, unit1, editedCopy().span(), patch), PatchResult::Written);
    const ByteVec after = stored(1);
    EXPECT_EQ(after[kControlBoardMarker], 0xFF);
    EXPECT_EQ(le32(after, kChecksum), SystemFileChecksum(after, kSize));
}

// Every way the unit's file can fail to arrive whole: the dialog's own text, nothing written,
// the unit's file as it was.
TEST_F(SystemFileOnModule, AFileThatDidNotArriveWholeIsNeverWrittenBack) {
    struct Case {
        const char* name;
        std::function<void(sim::VirtualModule&)> setUp;
    };
    // The three faults: no file at all, a transfer cut after 3010 bytes, and a file only 0x0390
    // bytes long.
    const std::vector<Case> cases{
        {"the unit holds no such file", [](sim::VirtualModule& m) { m.removeFile(1, kSystemFileName); }},
        {"the module cut the file short", [](sim::VirtualModule& m) { m.setDropAfterBytes(10 + 3000); }},
        {"the file is too short to hold the fields",
         [](sim::VirtualModule& m) { m.putFile(1, kSystemFileName, unitsOwnFile(0x0390)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A cut transfer can leave the slot disconnected, so the slot is reopened before the next
        // case.
        if (!link.connections().connected(kSlot)) {
            ASSERT_EQ(link.Connect_Module(kSlot, module->address()), 1);
            ASSERT_TRUE(testing::eventually([&] { return module->connected(); }));
        }
        // Faults from the previous case are cleared and a whole file restored before this case's
        // fault is applied.
        module->clearFaults();
        module->putFile(1, kSystemFileName, unitsOwnFile(kSize));
        c.setUp(*module);
        const ByteVec before = stored(1);
        module->clearRequests();
        op.messages.clear();

        SystemFilePatch patch = gpiTally;
        patch.readFailureText = std::string(kReadSystemFileFailedText);
        EXPECT_EQ(PatchSystemFile(link, op, unit1, editedCopy().span(), patch), PatchResult::ReadFailed);

        // Exactly one message with the failure text, no write request, and the unit's file as it
        // was.
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0].text, "Read _G_L_O_B_A_L_.sys false !");
        EXPECT_FALSE(anyWrite());
        EXPECT_EQ(stored(1), before);
    }
}

TEST_F(SystemFileOnModule, ARefusedWriteIsReported) {
    // A file whose name runs on without end: the module reads it out but refuses to store it.
    ByteVec nameless(kSize, 0x41);
    setLe16(nameless, kTotalLength, static_cast<std::uint16_t>(kSize));
    module->putFile(1, kSystemFileName, nameless);
    // The dialog's field adds no terminating zero behind the name either.
    SystemFilePatch patch{std::vector<SystemFileField>{{kAlarmName + 11, 1}}};
    SystemFile edited;
    // 0x42 lands right after the alarm name's 11 characters, where a terminating zero would sit,
    // so the name runs on; the module refuses the write and one write message is shown.
    edited.bytes[kAlarmName + 11] = 0x42;
    EXPECT_EQ(PatchSystemFile(link, op, unit1, edited.span(), patch), PatchResult::WriteFailed);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Write _G_L_O_B_A_L_.sys false !!");
}

TEST_F(SystemFileOnModule, TheControllerIsReadAndWrittenAsTheWholeConnection) {
    module->putFile(sim::kController, kSystemFileName, unitsOwnFile(kSize, 0x77));
    const ByteVec unitBefore = stored(1);
    SystemFilePatch patch = gpiTally;
    // With the controller selector, every request goes to device 0xF1; the controller's copy takes
    // the new mask and unit 1's file stays as it was.
    patch.selector = kSelectController;
    EXPECT_EQ(PatchSystemFile(link, op, unit1, editedCopy().span(), patch), PatchResult::Written);
    for (const auto& r : module->requests()) EXPECT_EQ(r.device, 0xF1) << "command " << int(r.command);
    EXPECT_EQ(stored(sim::kController)[kGpiTallyMask], 0xDF);
    EXPECT_EQ(stored(1), unitBefore);
}

// ---- Read and write -------------------------------------------------------------------------

TEST_F(SystemFileOnModule, WriteGoesToTheUnitOrToTheWholeConnection) {
    SystemFile f;
    f.setUnitAddress({127, 0, 0, 9});
    StoreSystemFileChecksum(f.span(), kSize);
    // Success is code 1. false sends the file to unit 1 (device 1) and true sends it to the whole
    // connection (device 0xF1), one request each, as the log of exactly two shows.
    EXPECT_EQ(WriteSystemFile(link, unit1, f.span(), false).code(), 1);
    EXPECT_EQ(stored(1), ByteVec(f.bytes.begin(), f.bytes.end()));
    f.setUnitAddress({127, 0, 0, 10});
    EXPECT_EQ(WriteSystemFile(link, unit1, f.span(), true).code(), 1);
    EXPECT_EQ(stored(sim::kController), ByteVec(f.bytes.begin(), f.bytes.end()));
    const auto log = module->requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].device, 1);
    EXPECT_EQ(log[1].device, 0xF1);
}

TEST_F(SystemFileOnModule, ReadFillsTheClearedBufferAndTellsAWholeFile) {
    const ByteVec own = unitsOwnFile(kSize);
    module->putFile(1, kSystemFileName, own);
    // The buffer is prefilled with 0xCC. After the read, the bytes past the file are zero, so the
    // read clears the room it does not fill.
    ByteVec buffer(kSystemFileReadRoomMedium, 0xCC);
    FileReadStatus status;
    const int n = ReadSystemFile(link, unit1, buffer, kSelectUnit, &status);
    ASSERT_EQ(n, static_cast<int>(kSize));
    EXPECT_TRUE(SystemFileReadComplete(buffer, n, status));
    EXPECT_TRUE(std::equal(own.begin(), own.end(), buffer.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + static_cast<long>(kSize), buffer.end(), [](Byte b) { return b == 0; }));
}

TEST_F(SystemFileOnModule, StartUpReadRetriesAFileWhoseLengthWordDisagrees) {
    ByteVec odd = unitsOwnFile(kSize);
    setLe16(odd, kTotalLength, 7000);
    module->putFile(1, kSystemFileName, odd);
    ByteVec buffer(kSystemFileReadRoomLarge);
    // whole starts true, so the check shows that the read sets it false.
    bool whole = true;
    // A length word of 7000 against 7712 bytes read makes each of the 3 retries show one progress
    // text; the bytes still come back, but whole is false.
    EXPECT_EQ(ReadSystemFileWithRetries(link, op, unit1, buffer, 3, &whole), static_cast<int>(kSize));
    EXPECT_FALSE(whole);
    EXPECT_EQ(op.progressTexts,
              std::vector<std::string>(3, "Retry  Retrieve  _G_L_O_B_A_L_.sys ....  "));

    op.progressTexts.clear();
    module->putFile(1, kSystemFileName, unitsOwnFile(kSize));
    // With a matching length word the first read is whole and no retry text appears.
    EXPECT_EQ(ReadSystemFileWithRetries(link, op, unit1, buffer, 3, &whole), static_cast<int>(kSize));
    EXPECT_TRUE(whole);
    EXPECT_TRUE(op.progressTexts.empty());
}

// A fresh unit's file (built by the module from its own factory defaults) is a new record in
// every byte but its address and checksum: the two sides' defaults check each other.
TEST_F(SystemFileOnModule, AFreshUnitsFileIsANewRecordWithItsOwnAddress) {
    ByteVec buffer(kSystemFileReadRoomLarge);
    FileReadStatus status;
    const int n = ReadSystemFile(link, unit1, buffer, kSelectUnit, &status);
    ASSERT_TRUE(SystemFileReadComplete(buffer, n, status));
    // The read bytes are trimmed to n before the record is built.
    SystemFile read = SystemFile::fromBytes(ConstBytes(buffer).first(static_cast<std::size_t>(n)));
    EXPECT_EQ(read.checksum(), SystemFileChecksum(read.span(), kSize));
    SystemFile expected;
    expected.setUnitAddress(read.unitAddress());
    StoreSystemFileChecksum(expected.span(), kSize);
    // 127 in the first octet ties the address to the loopback module. Every other byte must match
    // a new record carrying that address and its checksum.
    EXPECT_EQ(read.unitAddress().octets[0], 127);
    for (std::size_t i = 0; i < kSize; ++i) {
        EXPECT_EQ(read.bytes[i], expected.bytes[i]) << "byte 0x" << std::hex << i;
    }
}

}  // namespace
}  // namespace tessaly
