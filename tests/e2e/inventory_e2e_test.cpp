// The module inventory against virtual modules on loopback: modules of 1, 2 and 4 units, units
// at positions 0 and 2, a unit of type 0x40, version blocks, the extra board 0x88, a unit count
// that is not yet valid, a controller that is not ready, and the saved information block read
// back by the offline inventory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/module_fixture.h"
#include "link/inventory.h"
#include "support/temp_dir.h"

namespace tessaly::e2e {
namespace {

constexpr int kInventorySlot = 2;  // a slot other than 0, so that slot numbers show in keys and folders

sim::UnitProfile unitAt(int position, bool type40 = false,
                        std::uint32_t firmware = sim::kDefaultUnitFirmware) {
    sim::UnitProfile u;
    u.position = position;
    u.type40 = type40;
    u.firmware = firmware;
    return u;
}

class Inventory : public ::testing::Test {
  protected:
    // Starts a module with the profile and connects slot 2 of a fresh link to it.
    bool connect(int units, const sim::ModuleProfile& profile) {
        module = tessaly::testing::startLoopbackModule(units, profile);
        if (!module) {
            ADD_FAILURE() << "no loopback address could be bound";
            return false;
        }
        link = std::make_unique<Link>(LinkOptions{tessaly::testing::loopbackModuleTiming(), module->port()});
        link->setOperator(&op);
        if (link->Connect_Module(kInventorySlot, module->address()) != 1) {
            ADD_FAILURE() << "connect failed";
            return false;
        }
        record.address = module->address();
        return true;
    }

    // ... and takes its inventory.
    InventoryReport inventoryOf(int units, const sim::ModuleProfile& profile = {}) {
        if (!connect(units, profile)) return {};
        return ReadModuleInventory(*link, kInventorySlot, record, place);
    }

    std::vector<int> keyUnits() const {
        std::vector<int> units;
        for (int k = 0; k < record.unitCount; ++k) units.push_back(record.keys[k].unit());
        return units;
    }

    // Requests of one command in the module's log.
    std::vector<sim::RecordedRequest> requestsOf(Byte command) const {
        std::vector<sim::RecordedRequest> out;
        for (const auto& r : module->requests()) {
            if (r.command == command) out.push_back(r);
        }
        return out;
    }

    // Memory reads at `address` (command 0x01), by device byte.
    std::vector<Byte> memoryReadsAt(std::uint32_t address) const {
        std::vector<Byte> devices;
        for (const auto& r : requestsOf(0x01)) {
            if (r.payload.size() >= 9 && le32(r.payload, 1) == address) devices.push_back(r.device);
        }
        return devices;
    }

    std::string moduleLineStart() const { return " " + module->address() + " - "; }

    tessaly::testing::ScriptedOperator op;
    tessaly::testing::TempDir dir;
    ModuleInformationArea information;
    InventoryPlace place{MirrorLocation{dir.path(), "a_online"}, &information};
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Link> link;
    ModuleInventory record;
};

TEST_F(Inventory, OneUnitModuleAsTheTreeShowsIt) {
    const InventoryReport report = inventoryOf(1);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(record.unitCount, 1);
    EXPECT_EQ(keyUnits(), std::vector<int>{0});
    const ConnectionKey& key = record.keys[0];
    EXPECT_EQ(key.slot(), kInventorySlot);
    EXPECT_EQ(key.unitCount(), 1);
    EXPECT_EQ(key.bytes[ConnectionKey::kFirstOfConnection], 1);
    EXPECT_EQ(key.bytes[ConnectionKey::kMarker], 4);
    EXPECT_EQ(key.bytes[ConnectionKey::kFirmwareWidth], 16);
    EXPECT_EQ(record.controllerFirmware, sim::kDefaultControllerFirmware);
    EXPECT_TRUE(record.firmware20100223);
    EXPECT_EQ(record.capabilityWord, 0);  // the module wrote no identity block
    // Without a controller system file the model text is empty, which is not the exempt model.
    EXPECT_TRUE(record.broadcast);
    EXPECT_TRUE(report.broadcast);

    const std::vector<TreeLine> expected = {
        {1, moduleLineStart() +
                "RA-4 (KZB: 20100520) (1) - (1)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  "},
        {2, " (Q0: ver.20100301) "},
        {2, "Total QSB: 1"},
    };
    EXPECT_EQ(InventoryTreeLines(report), expected);
    // The last key's unit has a version block address; it was read (and was empty).
    EXPECT_EQ(memoryReadsAt(unitversion::kAddress), std::vector<Byte>{0});
}

TEST_F(Inventory, ModelTextExemptsFromBroadcastUnlessTheCapabilityAndFirmwareSayOtherwise) {
    struct Case {
        const char* model;
        std::uint16_t capability;
        std::uint32_t firmware;
        bool broadcast;
    };
    const std::vector<Case> cases = {
        {"Quorra RB", 0x0080, 0x20100520, false},
        {"Quorra RB", 0x0100, 0x20100422, false},
        {"Quorra RB", 0x0100, 0x20100423, true},
        {"Quorra RA", 0x0000, 0x20100520, true},
    };
    for (const Case& c : cases) {
        sim::ModuleProfile profile;
        profile.systemFile = sim::ControllerSystemFile{c.model, 5, 0xFF};
        profile.capability = c.capability;
        profile.controllerFirmware = c.firmware;
        record = ModuleInventory{};
        const InventoryReport report = inventoryOf(2, profile);
        ASSERT_EQ(report.outcome, InventoryOutcome::Read) << c.model;
        EXPECT_EQ(record.broadcast, c.broadcast)
            << c.model << ' ' << c.capability << ' ' << std::hex << c.firmware;
        EXPECT_EQ(record.modelText(), c.model);
        EXPECT_EQ(record.capabilityWord, c.capability);
        EXPECT_EQ(record.routerKind, 5);
        EXPECT_EQ(record.optionByte, 0xFB);  // bit 2 cleared
        EXPECT_EQ(record.firmware20100223, true);
        EXPECT_EQ(report.moduleName, std::string(c.model).substr(7) + "-8");
        module->stop();
    }
}

TEST_F(Inventory, TwoAndFourUnitModules) {
    InventoryReport report = inventoryOf(2);
    EXPECT_EQ(keyUnits(), (std::vector<int>{1, 0}));
    EXPECT_EQ(report.moduleName, "RA-8");
    EXPECT_EQ(Module_Name(record, record.keys[0], false), "RA-8 - 1");
    EXPECT_EQ(Module_Name(record, record.keys[1], false), "RA-8 - 0");
    // Only the last key's unit shows its version block.
    EXPECT_EQ(memoryReadsAt(unitversion::kAddress), std::vector<Byte>{0});
    module->stop();

    record = ModuleInventory{};
    report = inventoryOf(4);
    EXPECT_EQ(record.unitCount, 4);
    EXPECT_EQ(keyUnits(), (std::vector<int>{3, 2, 1, 0}));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(record.keys[k].unitCount(), 4);
        EXPECT_EQ(record.keys[k].bytes[ConnectionKey::kFirstOfConnection], k == 0 ? 1 : 0);
    }
    const auto lines = InventoryTreeLines(report);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].text, " (Q0: ver.20100301) ");
    EXPECT_EQ(lines[4].text, " (Q3: ver.20100301) ");
    EXPECT_EQ(lines[5].text, "Total QSB: 4");
    // Each unit's status block was read through its own device byte.
    std::vector<Byte> statusReads;
    for (const auto& r : requestsOf(0x00)) statusReads.push_back(r.device);
    EXPECT_EQ(statusReads, (std::vector<Byte>{0xF1, 3, 2, 1, 0}));
}

TEST_F(Inventory, UnitsAtPositionsZeroAndTwo) {
    sim::ModuleProfile profile;
    profile.units = {unitAt(0), unitAt(2)};
    const InventoryReport report = inventoryOf(2, profile);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(keyUnits(), (std::vector<int>{2, 0}));
    EXPECT_EQ(InventoryTreeLines(report)[0].text,
              moduleLineStart() +
                  "RA-8 (KZB: 20100520) (2) - (1)(0)(1)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  ");
    EXPECT_EQ(InventoryTreeLines(report)[1].text, " (Q0: ver.20100301) ");
    EXPECT_EQ(InventoryTreeLines(report)[2].text, " (Q2: ver.20100301) ");
    // The information block is kept for the slot and saved in the folder of unit 0.
    EXPECT_EQ(information.block(kInventorySlot)[moduleinfo::kPositions + 2], 1);
    const auto saved = LoadModuleInfoFile(place.mirror, kInventorySlot);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::equal(saved->begin(), saved->end(), information.block(kInventorySlot).begin()));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "eModuleSave/a_online/SM_03_0/z_ModuleINFO_IO.dat"));

    // The same module offline, from what was saved: the same units, firmware width 16.
    ModuleInventory offline;
    offline.address = record.address;
    const InventoryReport again = ReadOfflineInventory(kInventorySlot, offline, place.mirror);
    EXPECT_EQ(again.outcome, InventoryOutcome::Saved);
    EXPECT_EQ(offline.unitCount, 2);
    for (int k = 0; k < 2; ++k) {
        ConnectionKey expected = record.keys[k];
        expected.bytes[ConnectionKey::kFirmwareWidth] = 16;
        EXPECT_EQ(offline.keys[k], expected) << k;
    }
    EXPECT_EQ(InventoryTreeLines(again), (std::vector<TreeLine>{{1, "Total QSB: 2"}}));
}

TEST_F(Inventory, ATypeFortyUnitNamesTheModuleAndShowsEveryVersionBlock) {
    sim::ModuleProfile profile;
    profile.units = {unitAt(0), unitAt(1, true)};
    profile.units[1].versionBlock.assign(unitversion::kSize, 0);
    sim::putVersionDate(profile.units[1].versionBlock, unitversion::kFp, "091201");
    sim::putVersionNumber(profile.units[1].versionBlock, unitversion::kA, 0x1234);
    sim::putVersionNumber(profile.units[1].versionBlock, unitversion::kDfp, 0x80000005u);
    const InventoryReport report = inventoryOf(2, profile);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(keyUnits(), (std::vector<int>{1, 0}));
    EXPECT_EQ(record.keys[0].bytes[ConnectionKey::kType40], 1);
    EXPECT_EQ(record.keys[1].bytes[ConnectionKey::kType40], 0);
    EXPECT_EQ(record.type40Units, 1);
    EXPECT_EQ(record.variantRule5, 1);
    EXPECT_EQ(report.moduleName, "RF-4+4");
    EXPECT_TRUE(record.newestFirmwareTopBit);
    // With the variant flag every unit's version block is read, not only the last key's.
    EXPECT_EQ(memoryReadsAt(unitversion::kAddress), (std::vector<Byte>{0, 1}));
    const auto lines = InventoryTreeLines(report);
    EXPECT_EQ(lines[0].text,
              moduleLineStart() +
                  "RF-4+4 (KZB: 20100520) (2) - (1)(65)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  ");
    EXPECT_EQ(lines[1].text, " (Q0: ver.20100301) ");
    EXPECT_EQ(lines[2].text, " (Q1: ver.20100301)  (fp: 20091201) (A: 1234) (newD_fp: 5)");
}

TEST_F(Inventory, UnitFirmwareDecidesVersionBlockAndKeyWidth) {
    sim::ModuleProfile profile;
    profile.units = {unitAt(0, false, 0x20091211), unitAt(1, false, 0x20091130)};
    profile.units[1].versionBlock.assign(unitversion::kSize, 0);
    sim::putVersionDate(profile.units[1].versionBlock, unitversion::kFp, "091120");
    const InventoryReport report = inventoryOf(2, profile);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(keyUnits(), (std::vector<int>{1, 0}));
    EXPECT_EQ(record.keys[0].bytes[ConnectionKey::kFirmwareWidth], 8);   // unit 1, 2009-11-30
    EXPECT_EQ(record.keys[1].bytes[ConnectionKey::kFirmwareWidth], 16);  // unit 0, 2009-12-11
    // The last key's unit (position 0) has its block read; unit 1's firmware predates the block.
    EXPECT_EQ(memoryReadsAt(unitversion::kAddress), std::vector<Byte>{0});
    EXPECT_EQ(InventoryTreeLines(report)[2].text, " (Q1: ver.20091130) ");
}

TEST_F(Inventory, ExtraBoardIsSwitchedOnForItsVersionAndOffAgain) {
    sim::ModuleProfile profile;
    profile.capability = capability::kExtraBoard88;
    profile.boardVersion = 0x20110102;
    const InventoryReport report = inventoryOf(1, profile);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_TRUE(record.extraBoard88);
    EXPECT_EQ(report.moduleName, "RA-4(Pelo-Fanner)");
    const auto lines = InventoryTreeLines(report);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].text, " (Q 0x88: ver.20110102) ");
    std::vector<std::pair<Byte, Byte>> board;  // (device, command) of the switch and version requests
    for (const auto& r : module->requests()) {
        if (r.command == 0x19 || r.command == 0x6B) board.push_back({r.device, r.command});
    }
    EXPECT_EQ(board, (std::vector<std::pair<Byte, Byte>>{{0xF1, 0x19}, {0x88, 0x6B}, {0xF1, 0x19}}));
    const auto switches = requestsOf(0x19);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].payload, (std::vector<Byte>{4, 0}));
    EXPECT_EQ(switches[1].payload, (std::vector<Byte>{0, 0}));
}

TEST_F(Inventory, IdentityWordsThatAreNotComplementsGiveNoCapabilities) {
    sim::ModuleProfile profile;
    profile.capability = capability::kExtraBoard88 | capability::kModelRB;
    profile.identityWordsMatch = false;
    const InventoryReport report = inventoryOf(1, profile);
    EXPECT_EQ(record.capabilityWord, 0);
    EXPECT_FALSE(record.extraBoard88);
    EXPECT_EQ(report.moduleName, "RA-4");
    EXPECT_TRUE(requestsOf(0x19).empty());
}

TEST_F(Inventory, ACountNotYetValidIsReadAgainTwiceAtMost) {
    sim::ModuleProfile profile;
    profile.pendingCountReads = 2;
    InventoryReport report = inventoryOf(2, profile);
    EXPECT_EQ(record.unitCount, 2);
    EXPECT_EQ(report.unitCount, 2);
    auto controllerReads = [&] {
        int n = 0;
        for (const auto& r : requestsOf(0x00)) n += r.device == 0xF1 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(controllerReads(), 3);
    module->stop();

    // Still not valid after two re-reads: the count cannot be used, the module has no units.
    profile.pendingCountReads = 5;
    record = ModuleInventory{};
    report = inventoryOf(2, profile);
    EXPECT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(controllerReads(), 3);
    EXPECT_EQ(record.unitCount, 0);
    EXPECT_EQ(InventoryTreeLines(report).back().text, "Total QSB: 0");
}

TEST_F(Inventory, AControllerThatIsNotReadyIsNotConnected) {
    sim::ModuleProfile profile;
    profile.controllerFirmware = 0;
    const InventoryReport report = inventoryOf(2, profile);
    EXPECT_EQ(report.outcome, InventoryOutcome::NotReady);
    EXPECT_EQ(record.unitCount, 0);
    EXPECT_FALSE(link->connections().connected(kInventorySlot));
    EXPECT_EQ(InventoryTreeLines(report),
              (std::vector<TreeLine>{{1, " " + module->address() + " - Not Connected"}}));
    EXPECT_FALSE(LoadModuleInfoFile(place.mirror, kInventorySlot));
}

TEST_F(Inventory, ACutInformationBlockIsNotTakenForAModule) {
    ASSERT_TRUE(connect(2, {}));
    module->setDropAfterBytes(19 + 1000);  // the header and part of the block, then the module hangs up
    const InventoryReport report = ReadModuleInventory(*link, kInventorySlot, record, place);
    EXPECT_EQ(report.outcome, InventoryOutcome::NotReady);
    EXPECT_EQ(record.unitCount, 0);
    EXPECT_EQ(le32(information.block(kInventorySlot), moduleinfo::kFirmware), 0u);
}

TEST_F(Inventory, CountsAndPositionsFromTheModuleStayInsideTheTables) {
    sim::ModuleProfile profile;
    profile.units = {unitAt(0), unitAt(3), unitAt(15)};
    profile.reportedUnitCount = 40;  // more than a connection has keys for
    const InventoryReport report = inventoryOf(3, profile);
    ASSERT_EQ(report.outcome, InventoryOutcome::Read);
    EXPECT_EQ(record.unitCount, 8);
    // Three positions for eight keys: keys 5, 6, 7 take them, the others keep their index.
    EXPECT_EQ(keyUnits(), (std::vector<int>{0, 1, 2, 3, 4, 15, 3, 0}));
    EXPECT_EQ(InventoryTreeLines(report).back().text, "Total QSB: 8");
}

}  // namespace
}  // namespace tessaly::e2e
