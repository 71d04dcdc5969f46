// A unit's application memory as the program finds it: the machine information record names the
// base at byte 8 (beside the firmware word at byte 4), and device 0 holds the 6 MiB of theme
// elements and the logo area behind them from that base.

#include "sim/app_memory.h"

#include <gtest/gtest.h>

#include "sim/module_profile.h"
#include "sim/raw_client.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"

namespace tessaly::sim {
namespace {

using testing::ByteVec;
using testing::concat;
using testing::RawClient;
using testing::requestFrame;
using testing::subHeader;

constexpr Byte kWriteFlag = 0x80;

// A started module on the options' loopback address, or on 127.0.0.1 where that one cannot be
// bound, and a client connected to it.
struct Unit {
    explicit Unit(ModuleOptions options) : module(onUsableLoopback(std::move(options))) {}
    static ModuleOptions onUsableLoopback(ModuleOptions options) {
        options.address = tessaly::testing::usableLoopbackAddress(options.address);
        return options;
    }

    // The data a block read returns, after the 19-byte echo.
    ByteVec read(Byte unit, Byte command, std::uint32_t address, std::uint32_t length) {
        client.send(requestFrame(unit, command, 0, subHeader(0, address, length)));
        ByteVec reply = client.receive(kBlockReplyHeaderSize + length);
        if (reply.size() < kBlockReplyHeaderSize) return {};
        return ByteVec(reply.begin() + kBlockReplyHeaderSize, reply.end());
    }
    // A device 0 block write; true when the unit accepted it.
    bool write(Byte unit, std::uint32_t address, const ByteVec& data) {
        const std::size_t before = module.requests().size();
        client.send(requestFrame(unit, kCmdDevice, 0,
                                 concat(subHeader(kWriteFlag, address, static_cast<std::uint32_t>(data.size())), data)));
        if (!module.waitForRequests(before + 1, RawClient::kPatience)) return false;
        client.receiveSome();
        return module.requests().back().status == kStatusAccepted;
    }

    VirtualModule module;
    bool started = (module.start(), true);  // listening before the client connects
    RawClient client{module.address(), module.port()};
};

TEST(AppMemory, MachineInformationNamesTheBaseBesideTheFirmware) {
    Unit m(ModuleOptions{"127.0.0.2", 0, 2});
    for (Byte unit : {Byte{0}, Byte{1}}) {
        const ByteVec info = m.read(unit, kCmdMachineIO, 0, machineinfo::kSize);
        ASSERT_EQ(info.size(), machineinfo::kSize) << int{unit};
        EXPECT_EQ(le32(info, machineinfo::kAppMemoryBase), kDefaultAppMemoryBase) << int{unit};
        EXPECT_EQ(le32(info, unitstatus::kFirmware), kDefaultUnitFirmware) << int{unit};
    }
}

TEST(AppMemory, ThemeElementsAndLogoAreaHoldWhatIsWritten) {
    Unit m(ModuleOptions{"127.0.0.2", 0, 1});
    const std::uint32_t base = le32(m.read(0, kCmdMachineIO, 0, machineinfo::kSize), machineinfo::kAppMemoryBase);
    ASSERT_NE(base, 0u);
    // The last bytes of the theme elements, the first and last of the logo area.
    const std::vector<std::pair<std::uint32_t, Byte>> places = {
        {base + kAppMemorySize - 16, 0x11}, {base + kAppMemorySize, 0x22}, {base + kAppMemorySize + kLogoAreaSize - 16, 0x33}};
    for (const auto& [address, fill] : places) ASSERT_TRUE(m.write(0, address, ByteVec(16, fill)));
    for (const auto& [address, fill] : places) EXPECT_EQ(m.read(0, kCmdDevice, address, 16), ByteVec(16, fill));
    // Neither the identity block nor the version block lies in the way.
    for (std::uint32_t other : {identityblock::kAddress, versionblock::kAddress}) {
        EXPECT_FALSE(other >= base && other < base + kAppMemorySize + kLogoAreaSize) << std::hex << other;
    }
}

TEST(AppMemory, ABaseOfZeroIsAUnitWithoutApplicationMemory) {
    ModuleOptions options{"127.0.0.2", 0, 1};
    options.appMemoryBase = 0;
    Unit m(options);
    EXPECT_EQ(le32(m.read(0, kCmdMachineIO, 0, machineinfo::kSize), machineinfo::kAppMemoryBase), 0u);
}

TEST(AppMemory, AFreshUnitHoldsNoThemeElements) {
    Unit m(ModuleOptions{"127.0.0.2", 0, 1});
    const ByteVec header = m.read(0, kCmdDevice, kDefaultAppMemoryBase, appheader::kSize);
    EXPECT_EQ(header, ByteVec(appheader::kSize, 0));
}

TEST(AppMemory, AUnitWithThemeElementsHoldsTheSignedHeaderAndItsElements) {
    ModuleOptions options{"127.0.0.2", 0, 2};
    options.themeElements = true;
    Unit m(options);
    for (Byte unit : {Byte{0}, Byte{1}}) {
        const ByteVec header = m.read(unit, kCmdDevice, kDefaultAppMemoryBase, appheader::kSize);
        ASSERT_EQ(header.size(), appheader::kSize);
        EXPECT_EQ(le32(header, appheader::kSignature), appheader::kThemeSignature);
        // Fonts, label memory, audio meters and the end marker where the program looks for them.
        for (int e : {66, 67, 68, 69}) EXPECT_NE(le32(header, appheader::entry(e)), 0u) << e;
        EXPECT_EQ(le32(header, appheader::entry(82)), 0x001FA410u);
        EXPECT_EQ(le32(header, appheader::entry(83)), 0x0025E410u);
        EXPECT_EQ(le32(header, appheader::entry(111)), 0x0056ECD0u);
        EXPECT_EQ(le32(header, appheader::entry(112)), 0x005714D0u);
        for (int e = 112; e <= 117; ++e) EXPECT_NE(le32(header, appheader::entry(e)), 0u) << e;
        EXPECT_EQ(le32(header, appheader::entry(200)), kAppMemorySize);
        // The first font element is there, behind its entry.
        const ByteVec font = m.read(unit, kCmdDevice, kDefaultAppMemoryBase + le32(header, appheader::entry(66)), 4);
        EXPECT_EQ(font, (ByteVec{0xE1, 66, 0, 0xE1}));
    }
}

TEST(AppMemory, AUnitWithoutApplicationMemoryGetsNoThemeElements) {
    ModuleOptions options{"127.0.0.2", 0, 1};
    options.appMemoryBase = 0;
    options.themeElements = true;
    Unit m(options);
    EXPECT_EQ(m.read(0, kCmdDevice, 0, appheader::kSize), ByteVec(appheader::kSize, 0));
}

// The refusal switch covers exactly the header's 1040 bytes: any write that touches them is
// refused and leaves memory as it was; writes around it are stored.
TEST(AppMemory, HeaderWriteRefusalCoversExactlyTheHeader) {
    Unit m(ModuleOptions{"127.0.0.2", 0, 1});
    constexpr Byte kRefused = 0xE9;
    m.module.setHeaderWriteRefusal(kRefused);
    const std::uint32_t base = kDefaultAppMemoryBase;
    struct Case {
        std::uint32_t address;
        std::uint32_t length;
        bool refused;
    };
    const Case cases[] = {
        {base, 344, true},                                   // signature and entries 0..81
        {base + 0x158, 692, true},                           // label memory offsets
        {base + 1024, 32, true},                             // runs past the header's end
        {base - 16, 17, true},                               // ends on the header's first byte
        {base - 16, 16, false},                              // ends just before it
        {base + static_cast<std::uint32_t>(appheader::kSize), 64, false},  // the first elements
    };
    for (const Case& c : cases) {
        const ByteVec data(c.length, 0x5A);
        EXPECT_EQ(m.write(0, c.address, data), !c.refused) << std::hex << c.address;
        if (c.refused) {
            EXPECT_EQ(m.module.requests().back().status, kRefused);
            EXPECT_EQ(m.read(0, kCmdDevice, c.address, c.length), ByteVec(c.length, 0)) << std::hex << c.address;
        }
    }
    // Reads are never refused, and the switch turns off.
    EXPECT_EQ(m.read(0, kCmdDevice, base, 16).size(), 16u);
    m.module.setHeaderWriteRefusal(std::nullopt);
    EXPECT_TRUE(m.write(0, base, ByteVec(16, 0x77)));
    EXPECT_EQ(m.read(0, kCmdDevice, base, 16), ByteVec(16, 0x77));
}

// Block faults hit only the unit, direction and range they name: a refused write is answered
// with the fault's status and stores nothing, an ignored write gets no answer at all, a read cut
// short gets its block header and only the bytes the fault keeps. Requests around them are
// answered as usual, and clearFaults() ends them.
TEST(AppMemory, BlockFaultsHitTheirRangeOnly) {
    Unit m(ModuleOptions{"127.0.0.2", 0, 2});
    const std::uint32_t base = kDefaultAppMemoryBase;
    ASSERT_TRUE(m.write(0, base + 0x2000, ByteVec(8, 0x33)));
    m.module.addBlockFault({0, true, 0, base + 0x1000, 0x100, BlockFault::Action::Refuse, 0xEA, 0});
    m.module.addBlockFault({0, true, 0, base + 0x158, 692, BlockFault::Action::Ignore, 0, 0});
    m.module.addBlockFault({0, false, 0, base + 0x2000, 8, BlockFault::Action::CutShort, 0, 3});

    // Refused, inside and overlapping the range; the neighbour below it, the other unit and a
    // read of the same range pass.
    EXPECT_FALSE(m.write(0, base + 0x1080, ByteVec(16, 0x5A)));
    EXPECT_EQ(m.module.requests().back().status, Byte{0xEA});
    EXPECT_FALSE(m.write(0, base + 0x0FF0, ByteVec(32, 0x5A)));
    EXPECT_TRUE(m.write(0, base + 0x0FF0, ByteVec(16, 0x5A)));
    EXPECT_TRUE(m.write(1, base + 0x1080, ByteVec(16, 0x5A)));
    EXPECT_EQ(m.read(0, kCmdDevice, base + 0x1080, 16), ByteVec(16, 0));

    // Ignored: recorded without an answer; the next reply on the wire is the next request's.
    std::size_t before = m.module.requests().size();
    m.client.send(requestFrame(0, kCmdDevice, 0, concat(subHeader(kWriteFlag, base + 0x158, 692), ByteVec(692, 1))));
    ASSERT_TRUE(m.module.waitForRequests(before + 1, RawClient::kPatience));
    EXPECT_EQ(m.module.requests().back().status, std::nullopt);
    EXPECT_EQ(m.read(0, kCmdDevice, base + 0x158, 4), ByteVec(4, 0)) << "nothing was stored";

    // Cut short: the echo, then 3 of the 8 bytes, then nothing until the next request's reply.
    m.client.send(requestFrame(0, kCmdDevice, 0, subHeader(0, base + 0x2000, 8)));
    const ByteVec cut = m.client.receive(kBlockReplyHeaderSize + 3);
    ASSERT_EQ(cut.size(), kBlockReplyHeaderSize + 3);
    EXPECT_EQ(ByteVec(cut.begin() + kBlockReplyHeaderSize, cut.end()), ByteVec(3, 0x33));
    EXPECT_EQ(m.read(0, kCmdDevice, base + 0x2008, 4), ByteVec(4, 0));
    EXPECT_EQ(m.read(1, kCmdDevice, base + 0x2000, 8), ByteVec(8, 0));

    m.module.clearFaults();
    EXPECT_TRUE(m.write(0, base + 0x1080, ByteVec(16, 0x5A)));
    EXPECT_EQ(m.read(0, kCmdDevice, base + 0x2000, 8), ByteVec(8, 0x33));
}

}  // namespace
}  // namespace tessaly::sim
