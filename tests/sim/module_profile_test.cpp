// What the virtual module tells an inventory: the information block with its unit count and
// position table, the identity and version blocks, unit status blocks, the controller's system
// file and the board version. Checked on the module model with frames built here.

#include "sim/module_profile.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "sim/module_model.h"
#include "sim/raw_client.h"
#include "sim/system_file.h"
#include "sim/virtual_module.h"

namespace tessaly::sim {
namespace {

using testing::ByteVec;
using testing::concat;
using testing::requestFrame;
using testing::subHeader;

// Builds the board positions from the profile and then applies the profile, always with the
// address bytes 127.0.0.2. Listed profile units override unitCount: the chosen-position case
// passes the default 1 and still gets two units.
struct Profiled {
    explicit Profiled(const ModuleProfile& profile, int unitCount = 1)
        : model(profilePositions(profile, unitCount)) {
        applyProfile(model, profile, {127, 0, 0, 2});
    }

    // The data bytes a block read (command 0x00 or 0x01) returns, after the 19-byte echo; empty
    // for a refusal.
    ByteVec read(Byte device, Byte command, Byte deviceId, std::uint32_t address, std::uint32_t length) {
        // Each read gets a fresh parser fed exactly one frame. next() is dereferenced without a
        // check, so the frame built here must always parse into a request.
        RequestParser parser;
        parser.feed(requestFrame(device, command, 0, subHeader(deviceId, address, length)));
        Answer a = model.answer(parser.next()->request);
        // A refusal and a reply too short to hold the header both give an empty vector. That lets
        // a test tell a refused read, such as one aimed at a missing board, from an accepted block
        // of zeros.
        if (a.status != kStatusAccepted || a.bytes.size() < kBlockReplyHeaderSize) return {};
        return ByteVec(a.bytes.begin() + kBlockReplyHeaderSize, a.bytes.end());
    }
    // Reads the whole information block from address 0 of the controller, so infoblock offsets
    // index the result directly.
    ByteVec information() { return read(kDeviceController, kCmdMachineIO, 0, 0, infoblock::kSize); }

    ModuleModel model;
};

TEST(ModuleProfile, DefaultModuleIsReadyWithItsUnitsAtTheFirstPositions) {
    // Three default units fill positions 0 to 2. The trailing zeros in the expected bytes
    // 1,1,1,0,0 show that positions 3 and 4 stay empty.
    Profiled m(ModuleProfile{}, 3);
    const ByteVec info = m.information();
    ASSERT_EQ(info.size(), infoblock::kSize);
    EXPECT_EQ(le32(info, infoblock::kFirmware), kDefaultControllerFirmware);
    EXPECT_EQ(info[infoblock::kUnitCount], 3);
    EXPECT_EQ(ByteVec(info.begin() + infoblock::kPositions, info.begin() + infoblock::kPositions + 5),
              (ByteVec{1, 1, 1, 0, 0}));
    // Streaming the unit number names the failing unit when one of the three status blocks is
    // wrong.
    for (Byte unit : {Byte{0}, Byte{1}, Byte{2}}) {
        const ByteVec status = m.read(unit, kCmdMachineIO, 0, 0, unitstatus::kSize);
        EXPECT_EQ(le32(status, unitstatus::kFirmware), kDefaultUnitFirmware) << int{unit};
    }
    // No identity block, no version block, no controller system file.
    EXPECT_EQ(m.read(0, kCmdDevice, 0, identityblock::kAddress, identityblock::kSize), ByteVec(20, 0));
    // The version block read is accepted but all zero, 100 bytes long, rather than refused.
    EXPECT_EQ(m.read(0, kCmdDevice, 0, versionblock::kAddress, versionblock::kSize), ByteVec(100, 0));
    // Without a system file in the profile, the controller board holds no files at all.
    EXPECT_TRUE(m.model.board(kController).files.names().empty());
    EXPECT_EQ(m.model.boardVersion(), ModuleModel::kDefaultBoardVersion);
}

TEST(ModuleProfile, UnitsAtChosenPositionsWithATypeFortyMark) {
    ModuleProfile p;
    // The second unit sits at position 2 with the mark set and its own firmware, so position 1
    // stays without a board.
    p.units = {UnitProfile{0}, UnitProfile{2, true, 0x20091130, {}}};
    Profiled m(p);
    EXPECT_EQ(m.model.unitCount(), 2);
    EXPECT_TRUE(m.model.hasBoard(2));
    EXPECT_FALSE(m.model.hasBoard(1));
    const ByteVec info = m.information();
    EXPECT_EQ(info[infoblock::kUnitCount], 2);
    // Position 0 reads 1 and position 1 reads 0. Position 2 reads 0x41, the present value 1 plus
    // 0x40 for the mark, and position 3 reads 0.
    EXPECT_EQ(ByteVec(info.begin() + infoblock::kPositions, info.begin() + infoblock::kPositions + 4),
              (ByteVec{0x01, 0x00, 0x41, 0x00}));
    EXPECT_EQ(le32(m.read(2, kCmdMachineIO, 0, 0, unitstatus::kSize), unitstatus::kFirmware), 0x20091130u);
    EXPECT_TRUE(m.read(1, kCmdMachineIO, 0, 0, unitstatus::kSize).empty());  // no board at position 1
}

TEST(ModuleProfile, PendingCountShowsOnTheFirstReadsOnly) {
    ModuleProfile p;
    p.pendingCountReads = 2;
    p.reportedUnitCount = 5;
    Profiled m(p);
    // With two pending reads, the first two information reads report 5 with the high bit set (0x80
    // | 5 = 0x85). From the third read on the plain 5 shows, so each information read uses up one
    // pending read.
    EXPECT_EQ(m.information()[infoblock::kUnitCount], 0x85);
    EXPECT_EQ(m.information()[infoblock::kUnitCount], 0x85);
    EXPECT_EQ(m.information()[infoblock::kUnitCount], 5);
    EXPECT_EQ(m.information()[infoblock::kUnitCount], 5);
}

TEST(ModuleProfile, IdentityBlockOnTheUnitAtPositionZero) {
    ModuleProfile p;
    p.capability = 0x0900;
    Profiled good(p, 2);
    const ByteVec id =
        good.read(0, kCmdDevice, identityblock::kDevice, identityblock::kAddress, identityblock::kSize);
    ASSERT_EQ(id.size(), identityblock::kSize);
    // When the words match, the check word is the bitwise complement of the complement word. The
    // capability 0x0900 comes back as a 16-bit little-endian field.
    EXPECT_EQ(le32(id, identityblock::kCheck),
              static_cast<std::uint32_t>(~le32(id, identityblock::kCheckComplement)));
    EXPECT_EQ(le16(id, identityblock::kCapability), 0x0900);

    // The same profile with identityWordsMatch off writes two equal words instead of a word and
    // its complement.
    p.identityWordsMatch = false;
    Profiled bad(p, 2);
    const ByteVec wrong = bad.read(0, kCmdDevice, 0, identityblock::kAddress, identityblock::kSize);
    EXPECT_EQ(le32(wrong, identityblock::kCheck), le32(wrong, identityblock::kCheckComplement));
}

TEST(ModuleProfile, VersionDatesAreStoredInTheBlocksByteOrder) {
    ByteVec block(versionblock::kSize, 0);
    // The date text is padded with zeros to eight bytes and each four-byte group is reversed. So
    // "0912" is stored as '2','1','9','0', and "01" with two zeros as 0,0,'1','0'.
    putVersionDate(block, versionblock::kFp, "091201");
    EXPECT_EQ(ByteVec(block.begin(), block.begin() + 8), (ByteVec{'2', '1', '9', '0', 0, 0, '1', '0'}));
    putVersionNumber(block, versionblock::kDfp, 0x80000005u);
    EXPECT_EQ(le32(block, versionblock::kDfp), 0x80000005u);
    // Rejected inputs: a four-character date, a non-digit character, an offset that leaves 7 bytes
    // for the 8-byte date, and one that leaves 3 bytes for a 4-byte number.
    EXPECT_THROW(putVersionDate(block, versionblock::kFp, "9121"), std::invalid_argument);
    EXPECT_THROW(putVersionDate(block, versionblock::kFp, "09120a"), std::invalid_argument);
    EXPECT_THROW(putVersionDate(block, versionblock::kSize - 7, "091201"), std::invalid_argument);
    EXPECT_THROW(putVersionNumber(block, versionblock::kSize - 3, 1), std::invalid_argument);

    ModuleProfile p;
    // The block given in the unit profile comes back byte for byte when the unit at position 1 is
    // read.
    p.units = {UnitProfile{1, false, kDefaultUnitFirmware, block}};
    Profiled m(p);
    EXPECT_EQ(m.read(1, kCmdDevice, versionblock::kDevice, versionblock::kAddress, versionblock::kSize),
              block);
}

TEST(ModuleProfile, ControllerSystemFileCarriesModelTextAndOptionBytes) {
    ModuleProfile p;
    // The model text, router kind and option byte each land at a fixed offset of the controller's
    // system file.
    p.systemFile = ControllerSystemFile{"Quorra RB SDI-OUT", 6, 0x07};
    p.boardVersion = 0x20110102;
    Profiled m(p);
    const StoredFile* file = m.model.board(kController).files.find(kSystemFileName);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->bytes.size(), kSystemFileLength);
    EXPECT_EQ(fixedText(file->bytes, controllerfile::kModelText, controllerfile::kModelTextSize),
              "Quorra RB SDI-OUT");
    EXPECT_EQ(file->bytes[controllerfile::kRouterKind], 6);
    EXPECT_EQ(file->bytes[controllerfile::kOptionByte], 0x07);
    // The stored checksum must equal the one systemFileChecksum computes over the stored bytes, so
    // the file stays consistent after the fields are written.
    EXPECT_EQ(le32(file->bytes, sysfile::kChecksum), systemFileChecksum(file->bytes));
    EXPECT_EQ(m.model.boardVersion(), 0x20110102u);
}

TEST(ModuleProfile, VirtualModuleTakesTheProfileFromItsOptions) {
    ModuleOptions options{"127.0.0.2", 0, 1, {}};
    // The VirtualModule constructor takes its units from options.profile. A unit at position 5
    // marks byte 5 of the controller's position table with 1.
    options.profile.units = {UnitProfile{0}, UnitProfile{5}};
    VirtualModule module(options);
    EXPECT_EQ(module.unitCount(), 2);
    EXPECT_TRUE(module.hasBoard(5));
    EXPECT_EQ(module.statusArea(kController)[infoblock::kPositions + 5], 1);

    ModuleOptions twice{"127.0.0.2", 0, 1, {}};
    twice.profile.units = {UnitProfile{3}, UnitProfile{3}};
    // Two units at one position are rejected when the module is built, as is position 16. Only
    // positions up to 15 can take a unit.
    EXPECT_THROW(VirtualModule{twice}, std::invalid_argument);
    ModuleOptions outside{"127.0.0.2", 0, 1, {}};
    outside.profile.units = {UnitProfile{16}};
    EXPECT_THROW(VirtualModule{outside}, std::invalid_argument);
}

}  // namespace
}  // namespace tessaly::sim
