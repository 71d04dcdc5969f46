// "ux_PC_Config.set": the file images the save builds, the load's walk over what a module
// returns, and both directions against two virtual modules on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "link/link.h"
#include "settings/pc_config.h"
#include "sim/module_model.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

using namespace std::chrono_literals;
using namespace pcconfig;
using ByteVec = std::vector<Byte>;

// Display d gets an arrangement no default has: its own position, size, aspect and name.
void arrange(GuiSettings& s, int d) {
    // Example, d = 3: position (103, 203), size 3, aspect 0, name "Wall D". Size and aspect are
    // written straight into the byte arrays.
    s.setOverviewPosition(d, {static_cast<std::uint16_t>(100 + d), static_cast<std::uint16_t>(200 + d)});
    s.bytes()[GuiSettings::kDisplaySizes + static_cast<std::size_t>(d)] = static_cast<Byte>(d % 30);
    s.bytes()[GuiSettings::kDisplayAspects + static_cast<std::size_t>(d)] = static_cast<Byte>(d % 3);
    s.setDisplayName(d, u"Wall " + std::u16string(1, static_cast<char16_t>(u'A' + d % 26)));
}

// Checks exactly the values arrange wrote; the scoped trace adds the display number to each
// failure.
void expectArranged(const GuiSettings& s, int d) {
    SCOPED_TRACE(::testing::Message() << "display " << d);
    EXPECT_EQ(s.overviewPosition(d).x, 100 + d);
    EXPECT_EQ(s.overviewPosition(d).y, 200 + d);
    EXPECT_EQ(s.displaySize(d), d % 30);
    EXPECT_EQ(s.displayAspect(d), d % 3);
    EXPECT_EQ(s.displayName(d), u"Wall " + std::u16string(1, static_cast<char16_t>(u'A' + d % 26)));
}

// The fresh-record values: x is d × 1280 cut to 16 bits, y 0, size 0, empty name. Aspect is not
// checked.
void expectDefault(const GuiSettings& s, int d) {
    SCOPED_TRACE(::testing::Message() << "display " << d);
    EXPECT_EQ(s.overviewPosition(d).x, static_cast<std::uint16_t>(d * 1280));
    EXPECT_EQ(s.overviewPosition(d).y, 0);
    EXPECT_EQ(s.displaySize(d), 0);
    EXPECT_EQ(s.displayName(d), u"");
}

// first marks a unit that starts a new display; a unit with first false belongs to the display of
// the unit before it.
PcConfigModule unit(int slot, int unit, bool first) {
    return {ConnectionKey::forUnit(slot, unit), first};
}

// Connection 0: units 0, 1 (one display) and 2 (a second display); connection 1: units 0 and 1,
// each a display of its own. Displays 0 and 1 start on connection 0, displays 2 and 3 on 1.
std::vector<PcConfigModule> twoConnections() {
    // Four units are marked first, so there are four displays: connection 0's units 0 and 2 start
    // displays 0 and 1, connection 1's units start displays 2 and 3.
    return {unit(0, 0, true), unit(0, 1, false), unit(0, 2, true), unit(1, 0, true), unit(1, 1, true)};
}

// The file a connection holds, checked field by field against the layout of the file.
void expectWellFormed(const ByteVec& f, int records) {
    // Header up to kRecords, one fixed-size record per display, then one trailing mode byte; for
    // 67 records this is the 2022 bytes checked below.
    const std::size_t length = kRecords + kDisplayRecordSize * static_cast<std::size_t>(records) + 1;
    ASSERT_EQ(f.size(), length);
    EXPECT_LE(f.size(), kMaxFileSize);
    EXPECT_EQ(le16(f, kTotalLength), length);
    // The length is stored twice: as itself and as its 16-bit complement.
    EXPECT_EQ(le16(f, kLengthComplement), static_cast<std::uint16_t>(~length));
    EXPECT_EQ(fixedText(f, kFileName, 20), "ux_PC_Config.set");
    // Every byte of the name area after the 16-character name and its terminator, up to the count
    // field, must be zero.
    for (std::size_t i = kFileName + 17; i < kRecordCount; ++i) EXPECT_EQ(f[i], 0) << i;
    EXPECT_EQ(le16(f, kRecordCount), records);
    std::uint32_t sum = 0;
    // Checksum: the little-endian 32-bit words from byte 8 to the end are added with wraparound, a
    // last partial word is padded with zeros, and the file stores the complement of the sum.
    for (std::size_t off = 8; off < length; off += 4) {
        std::uint32_t w = 0;
        for (std::size_t b = 0; b < 4 && off + b < length; ++b) w |= std::uint32_t{f[off + b]} << (8 * b);
        sum += w;
    }
    EXPECT_EQ(le32(f, kChecksum), ~sum);
    // Every record has type 0 and declares a 26-byte body.
    for (int r = 0; r < records; ++r) {
        const std::size_t at = kRecords + kDisplayRecordSize * static_cast<std::size_t>(r);
        EXPECT_EQ(f[at], 0);
        EXPECT_EQ(le16(f, at + 1), 26);
    }
}

TEST(PcConfigFiles, EachConnectionHoldsOnlyItsOwnDisplaysInDisplayOrder) {
    GuiSettings s;
    for (int d = 0; d < 4; ++d) arrange(s, d);
    s.setDynamicNameMode(0, 2);
    s.setDynamicNameMode(1, 5);

    // Each file's target is the connection's unit 0, and firstDisplay is the global number of its
    // first record's display.
    const std::vector<PcConfigFile> files = BuildPcConfigFiles(s, twoConnections());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].target, ConnectionKey::forUnit(0, 0));
    EXPECT_EQ(files[1].target, ConnectionKey::forUnit(1, 0));
    EXPECT_EQ(files[0].firstDisplay, 0);
    EXPECT_EQ(files[1].firstDisplay, 2);
    expectWellFormed(files[0].image, 2);
    expectWellFormed(files[1].image, 2);

    // Record r of connection 1 is display 2 + r: position, size, aspect and name bytes as the
    // settings hold them.
    const ByteVec& f = files[1].image;
    const std::size_t second = kRecords + kDisplayRecordSize;
    EXPECT_EQ(le16(f, second + kRecordPosition), 103);
    EXPECT_EQ(le16(f, second + kRecordPosition + 2), 203);
    EXPECT_EQ(f[second + kRecordDisplaySize], 3);
    EXPECT_EQ(f[second + kRecordAspect], 0);
    EXPECT_EQ(le16(f, second + kRecordName), u'W');
    EXPECT_EQ(le16(f, second + kRecordName + 10), u'D');
    // The trailing byte is dynamicNameMode indexed by connection: index 0 was set to 2 and index 1
    // to 5.
    EXPECT_EQ(files[0].image.back(), 2);  // each file ends with its own connection's mode
    EXPECT_EQ(files[1].image.back(), 5);

    // Loading both in module table order gives a fresh PC the same numbering.
    GuiSettings other;
    // The arguments after the image are the connection index, the first display number and the
    // display count; the index picks the dynamicNameMode slot, and the first display picks where
    // the records land.
    EXPECT_EQ(ApplyPcConfigFile(other, files[0].image, 0, 0, 2).displaysApplied, 2);
    EXPECT_EQ(ApplyPcConfigFile(other, files[1].image, 1, 2, 2).displaysApplied, 2);
    for (int d = 0; d < 4; ++d) expectArranged(other, d);
    expectDefault(other, 4);
    EXPECT_EQ(other.dynamicNameMode(0), 2);
    EXPECT_EQ(other.dynamicNameMode(1), 5);
}

TEST(PcConfigFiles, NothingToStoreWithoutAFirstModule) {
    GuiSettings s;
    // With no modules, or none marked first, there are no displays and so no files.
    EXPECT_TRUE(BuildPcConfigFiles(s, {}).empty());
    const std::vector<PcConfigModule> none{unit(0, 0, false), unit(1, 0, false)};
    EXPECT_TRUE(BuildPcConfigFiles(s, none).empty());
}

// 68 displays start on connection 0 and one more on connection 1.
std::vector<PcConfigModule> sixtyEightThenOne() {
    // Every unit is marked first, so connection 0 alone starts 68 displays, numbered 0 to 67.
    std::vector<PcConfigModule> m;
    for (int u = 0; u < 68; ++u) m.push_back(unit(0, u, true));
    m.push_back(unit(1, 0, true));
    return m;
}

TEST(PcConfigFiles, SixtyEightDisplaysOnOneConnectionKeepTheFirst67WithinTheFile) {
    GuiSettings s;
    for (int d = 0; d < 69; ++d) arrange(s, d);
    const auto modules = sixtyEightThenOne();

    const std::vector<PcConfigFile> files = BuildPcConfigFiles(s, modules);
    ASSERT_EQ(files.size(), 2u);
    // The file holds only 67 records, so displaysLeftOut is 68 − 67 = 1. The well-formed check
    // also bounds the image by kMaxFileSize.
    EXPECT_EQ(files[0].displays, 68);
    EXPECT_EQ(files[0].recordsStored, 67);
    EXPECT_EQ(files[0].displaysLeftOut(), 1);
    expectWellFormed(files[0].image, 67);
    EXPECT_EQ(files[0].image.size(), 2022u);
    // Display 68 is still display 68 in the other connection's file.
    EXPECT_EQ(files[1].firstDisplay, 68);
    expectWellFormed(files[1].image, 1);

    GuiSettings other;
    // The first file is given 68 displays but holds 67 records, so display 67 stays at its
    // default; the second file still starts at 68, so numbering does not shift.
    ApplyPcConfigFile(other, files[0].image, 0, 0, 68);
    ApplyPcConfigFile(other, files[1].image, 1, 68, 1);
    for (int d = 0; d < 67; ++d) expectArranged(other, d);
    expectDefault(other, 67);  // kept on the saving PC only
    expectArranged(other, 68);

    // The save tells the operator; nothing is sent on a link without connections.
    testing::TempDir dir;
    Link link(LinkOptions{LinkTiming::fast(), 1});
    testing::ScriptedOperator op;
    // The warning counts from one: slot 0 is "Connection 1" and display index 67 is "display 68".
    // The local settings file is still written.
    const PcConfigReport report = SavePcConfig(link, op, s, dir.path() / "QX_GUI.set", modules);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(
        op.messages[0].text,
        "Connection 1 has 68 displays, but \"ux_PC_Config.set\" holds only 67 of them. The overview settings "
        "of display 68 and the ones after it are kept on this PC only.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Warning);
    ASSERT_EQ(report.connections.size(), 2u);
    EXPECT_EQ(report.connections[0].stored.code(), 0);
    EXPECT_EQ(report.connections[0].leftOut, 1);
    EXPECT_TRUE(report.settingsSaved);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "QX_GUI.set"));
}

// A file whose records are given, with count and mode byte as stated.
ByteVec fileWith(std::uint16_t count, const std::vector<ByteVec>& records, std::optional<Byte> mode) {
    // Only the name, count and total length are filled in. The count may disagree with the records
    // that follow, and the complement and checksum stay zero.
    ByteVec f(kRecords, 0);
    setFixedText(f, kFileName, kFileNameArea, kPcConfigFileName);
    setLe16(f, kRecordCount, count);
    for (const ByteVec& r : records) f.insert(f.end(), r.begin(), r.end());
    if (mode) f.push_back(*mode);
    setLe16(f, kTotalLength, static_cast<std::uint16_t>(f.size()));
    return f;
}

// The position x is written only when the record is long enough to hold it, so a short body gives
// a record with no position.
ByteVec displayRecord(std::uint16_t x, std::uint16_t bodyLength = kDisplayRecordBody, Byte type = 0) {
    ByteVec r(kRecordHeaderSize + bodyLength, 0);
    r[kRecordType] = type;
    setLe16(r, kRecordBodyLength, bodyLength);
    if (r.size() >= kRecordPosition + 2) setLe16(r, kRecordPosition, x);
    return r;
}

struct WalkCase {
    const char* what;
    ByteVec file;
    int displayCount;
    ReadStatus status;
    int applied;
    bool modeApplied;
};

TEST(PcConfigLoad, WalkStaysInsideTheBytesRead) {
    // This record declares a 65535-byte body, but only its real bytes follow it in the file.
    ByteVec hugeLength = displayRecord(11);
    setLe16(hugeLength, kRecordBodyLength, 0xFFFF);
    // Each case gives the file, the display count, then the expected status, the number of
    // displays applied and whether the mode was applied. A count or length running past the bytes
    // gives Short; a display body too small gives Malformed; both stop the walk and leave the mode
    // byte unused. A record of another type is skipped, and a file with more records than displays
    // applies only as many as there are displays.
    const std::vector<WalkCase> cases{
        {"whole file", fileWith(2, {displayRecord(11), displayRecord(12)}, Byte{7}), 5, ReadStatus::Ok, 2,
         true},
        {"other record type skipped", fileWith(2, {displayRecord(0, 4, 9), displayRecord(11)}, Byte{7}), 5,
         ReadStatus::Ok, 1, true},
        {"longer display record", fileWith(1, {displayRecord(11, 40)}, Byte{7}), 5, ReadStatus::Ok, 1, true},
        {"count past the end", fileWith(40, {displayRecord(11), displayRecord(12)}, Byte{7}), 50,
         ReadStatus::Short, 2, false},
        {"record length past the end", fileWith(2, {displayRecord(11), hugeLength}, Byte{7}), 5,
         ReadStatus::Short, 1, false},
        {"display record too short", fileWith(2, {displayRecord(11), displayRecord(12, 6)}, Byte{7}), 5,
         ReadStatus::Malformed, 1, false},
        {"no mode byte", fileWith(1, {displayRecord(11)}, std::nullopt), 5, ReadStatus::Ok, 1, false},
        {"more records than displays",
         fileWith(3, {displayRecord(11), displayRecord(12), displayRecord(13)}, Byte{7}), 1, ReadStatus::Ok,
         1, true},
        {"header cut short", ByteVec(kRecordCount + 1, 0), 5, ReadStatus::Short, 0, false},
        {"nothing", ByteVec{}, 5, ReadStatus::Short, 0, false},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        GuiSettings s;
        // Connection index 4 and first display 10 keep the written range away from index 0, so
        // stray writes there show up.
        const PcConfigParse p = ApplyPcConfigFile(s, c.file, 4, 10, c.displayCount);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(p.displaysApplied, c.applied);
        EXPECT_EQ(p.modeApplied, c.modeApplied);
        // The mode lands in dynamicNameMode(4) only when the walk reached the mode byte.
        EXPECT_EQ(s.dynamicNameMode(4), c.modeApplied ? 7 : 0);
        for (int d = 0; d < c.applied; ++d) EXPECT_EQ(s.overviewPosition(10 + d).x, 11 + d);
        // The display just past the applied ones and display 9 just before the range must stay
        // default, so the walk writes nothing outside its displays.
        expectDefault(s, 10 + c.applied);
        expectDefault(s, 9);
    }
}

// ---- Against two virtual modules: 127.0.0.2 and 127.0.0.3 on one port ----

class PcConfigOnModules : public ::testing::Test {
  protected:
    void SetUp() override {
        try {
            std::tie(first, second) = testing::startLoopbackModulePair(2, 2);
        } catch (const std::system_error& e) {
            // A thrown system_error skips the test instead of failing it.
            GTEST_SKIP() << "two loopback addresses cannot be bound here: " << e.what();
        }
        // Both modules listen on one port, so the link tells them apart by address alone.
        link = std::make_unique<Link>(LinkOptions{testing::loopbackModuleTiming(), first->port()});
        link->setOperator(&op);
        // Connect_Module returns 1 when the slot is connected.
        ASSERT_EQ(link->Connect_Module(0, "127.0.0.2"), 1);
        ASSERT_EQ(link->Connect_Module(1, "127.0.0.3"), 1);
    }
    void TearDown() override {
        // SetUp may skip before the link exists, hence the null check.
        if (link) {
            link->closeSlot(0);
            link->closeSlot(1);
        }
    }

    testing::ScriptedOperator op;
    testing::TempDir dir;
    std::unique_ptr<sim::VirtualModule> first;
    std::unique_ptr<sim::VirtualModule> second;
    std::unique_ptr<Link> link;
};

TEST_F(PcConfigOnModules, SaveStoresOneFilePerConnectionAndLoadRestoresTheNumbering) {
    GuiSettings s;
    for (int d = 0; d < 4; ++d) arrange(s, d);
    s.setDynamicNameMode(0, 1);
    s.setDynamicNameMode(1, 3);
    const auto modules = twoConnections();

    // Direction 0 saves: it writes each connection's file to its module and the local settings
    // file.
    const PcConfigReport saved = SyncPcConfig(*link, op, s, dir.path() / "QX_GUI.set", modules, 0);
    ASSERT_EQ(saved.connections.size(), 2u);
    EXPECT_TRUE(saved.connections[0].stored.accepted());
    EXPECT_TRUE(saved.connections[1].stored.accepted());
    EXPECT_TRUE(op.messages.empty());
    const auto built = BuildPcConfigFiles(s, modules);
    // Stored on each connection's controller, each with only its own displays.
    EXPECT_EQ(first->file(sim::kController, "ux_PC_Config.set"), built[0].image);
    EXPECT_EQ(second->file(sim::kController, "ux_PC_Config.set"), built[1].image);
    GuiSettings written;
    ASSERT_TRUE(written.load(dir.path() / "QX_GUI.set"));
    expectArranged(written, 3);

    GuiSettings fresh;
    // Direction 1 loads into fresh; the settings path is never written, as the exists check at the
    // end shows.
    const PcConfigReport loaded = SyncPcConfig(*link, op, fresh, dir.path() / "unused", modules, 1);
    ASSERT_EQ(loaded.connections.size(), 2u);
    EXPECT_EQ(loaded.connections[1].parse.displaysApplied, 2);
    for (int d = 0; d < 4; ++d) expectArranged(fresh, d);
    expectDefault(fresh, 4);
    EXPECT_EQ(fresh.dynamicNameMode(0), 1);
    EXPECT_EQ(fresh.dynamicNameMode(1), 3);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "unused"));
}

TEST_F(PcConfigOnModules, AMissingOrDamagedFileLeavesOnlyItsOwnDisplaysAsTheyWere) {
    GuiSettings s;
    for (int d = 0; d < 4; ++d) arrange(s, d);
    const auto modules = twoConnections();
    const auto built = BuildPcConfigFiles(s, modules);
    // Only the second module gets the file; the first holds none.
    second->putFile(sim::kController, "ux_PC_Config.set", built[1].image);

    // Connection 0 holds no file: its displays 0 and 1 keep what this PC had, and connection
    // 1's records still land on displays 2 and 3.
    GuiSettings fresh;
    // Display numbers come from the module table, not from which files loaded, so connection 1
    // still fills displays 2 and 3.
    LoadPcConfig(*link, fresh, modules);
    expectDefault(fresh, 0);
    expectDefault(fresh, 1);
    expectArranged(fresh, 2);
    expectArranged(fresh, 3);

    // A file whose count runs past what the module sent.
    ByteVec damaged = built[0].image;
    // The count claims 60000 records while only two follow, so the walk ends Short after applying
    // the two that are there.
    setLe16(damaged, kRecordCount, 60000);
    first->putFile(sim::kController, "ux_PC_Config.set", damaged);
    GuiSettings again;
    const PcConfigReport r = LoadPcConfig(*link, again, modules);
    EXPECT_EQ(r.connections[0].parse.status, ReadStatus::Short);
    expectArranged(again, 0);
    expectArranged(again, 1);
    expectArranged(again, 2);
    expectArranged(again, 3);
    EXPECT_EQ(again.dynamicNameMode(0), 0);
}

}  // namespace
}  // namespace tessaly
