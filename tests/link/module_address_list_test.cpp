// The module address list and its two files. Every address here is a text fixture: nothing is
// ever contacted.

#include "link/module_address_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace ae = addressentry;
using ByteVec = std::vector<Byte>;

ByteVec readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return ByteVec((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& p, const ByteVec& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

ByteVec u32(std::uint32_t v) {
    return {static_cast<Byte>(v), static_cast<Byte>(v >> 8), static_cast<Byte>(v >> 16), static_cast<Byte>(v >> 24)};
}

// An entry as the inventory leaves it: two units, a name, keys, flags.
ModuleAddressEntry inventoriedEntry(const std::string& address, int slot) {
    ModuleAddressEntry e = ModuleAddressEntry::forAddress(address);
    e.setUnitCount(2);
    e.setModuleName("QX-4 rack " + std::to_string(slot));
    for (int u = 0; u < 2; ++u) {
        ConnectionKey k = ConnectionKey::forUnit(slot, u);
        k.bytes[ConnectionKey::kMarker] = 4;
        k.bytes[ConnectionKey::kFirstOfConnection] = u == 0 ? 1 : 0;
        e.setKey(u, k);
    }
    setLe8(e.bytes(), ae::kBroadcastFlag, 1);
    setLe32(e.bytes(), ae::kControllerFirmware, 0x20100223);
    setLe16(e.bytes(), ae::kCapabilityWord, 0xBEEF);
    setLe8(e.bytes(), ae::kOptionByte, 0xFB);
    return e;
}

TEST(ModuleAddressEntry, FieldsSitAtTheirOffsets) {
    ModuleAddressEntry e = inventoriedEntry("127.0.0.5", 3);
    ConstBytes b = e.bytes();
    EXPECT_EQ(b.size(), 290u);
    EXPECT_EQ(le32(b, 0), 290u);
    EXPECT_EQ(fixedText(b, 4, 80), "127.0.0.5");
    EXPECT_EQ(le8(b, 84), 2);
    EXPECT_EQ(fixedText(b, 85, 64), "QX-4 rack 3");
    EXPECT_EQ(le8(b, 149 + ConnectionKey::kSlot), 3);                // first key
    EXPECT_EQ(le8(b, 149 + 15 + ConnectionKey::kUnit), 1);           // second key
    EXPECT_EQ(le8(b, 149 + 15 + ConnectionKey::kFirstOfConnection), 0);
    EXPECT_EQ(le8(b, 269), 1);
    EXPECT_EQ(le32(b, 277), 0x20100223u);
    EXPECT_EQ(le16(b, 281), 0xBEEFu);
    EXPECT_EQ(le8(b, 285), 0xFB);
    EXPECT_EQ(e.key(1), ModuleAddressEntry(e).key(1));
    EXPECT_EQ(e.keyCount(), 2);

    // A damaged unit count never reaches past the eight key fields.
    e.setUnitCount(100);
    EXPECT_EQ(e.keyCount(), 8);
    e.setUnitCount(-3);
    EXPECT_EQ(e.unitCount(), -3);
    EXPECT_EQ(e.keyCount(), 0);

    // An address field always keeps its terminating zero.
    e.setAddress(std::string(120, '7'));
    EXPECT_EQ(e.address().size(), 79u);
    EXPECT_EQ(le8(b, 83), 0);
}

TEST(ModuleAddressList, CapacityOrderAndRemoval) {
    ModuleAddressList list;
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(list.appendAddress("127.0.1." + std::to_string(i)));
    EXPECT_TRUE(list.full());
    EXPECT_FALSE(list.appendAddress("127.0.2.1"));
    EXPECT_EQ(list.count(), 50);
    ASSERT_TRUE(list.remove(0));
    EXPECT_EQ(list[0].address(), "127.0.1.1");
    EXPECT_EQ(list.indexOf("127.0.1.49"), 48);
    EXPECT_FALSE(list.indexOf("127.0.1.4 ").has_value());  // exact text comparison
    EXPECT_FALSE(list.remove(49));
}

// Entry k is reached through slot k: the entries that move up when one is removed carry their
// new slot in their keys, every other byte of the keys unchanged; unused key fields stay empty.
TEST(ModuleAddressList, RemovalRenumbersTheSlotOfTheKeysThatMoveUp) {
    ModuleAddressList list;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(list.append(inventoriedEntry("127.0.0." + std::to_string(10 + i), i)));
    // What an entry that moved from slot `from` to slot `to` must hold.
    auto moved = [](const std::string& address, int from, int to) {
        ModuleAddressEntry e = inventoriedEntry(address, from);
        for (int u = 0; u < 2; ++u) {
            ConnectionKey k = e.key(u);
            k.bytes[ConnectionKey::kSlot] = static_cast<Byte>(to);
            e.setKey(u, k);
        }
        return e;
    };
    ASSERT_TRUE(list.remove(1));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list[0], inventoriedEntry("127.0.0.10", 0));
    EXPECT_EQ(list[1], moved("127.0.0.12", 2, 1));
    EXPECT_EQ(list[2], moved("127.0.0.13", 3, 2));
    EXPECT_EQ(list[2].key(2), ConnectionKey{});
}

// --- "QX_MvIP_ADDRESS.ini" -------------------------------------------------------------------

TEST(AddressIni, LineRules) {
    const std::string len200 = "127.0.0." + std::string(192, '9');
    const std::string len201 = "127.0.0." + std::string(193, '9');
    ASSERT_EQ(len200.size(), 200u);
    struct Case {
        std::string text;
        std::vector<std::string> addresses;
    };
    const std::vector<Case> cases = {
        {"   127.0.0.5\r\n", {"127.0.0.5"}},
        {"127.0.0\r\n127.0.0.5.1\r\n127.0.0.6\r\n", {"127.0.0.6"}},
        {"127.0.0.1\r127.0.0.2\n127.0.0.3\r\n127.0.0.4", {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}},
        {"127.0.0.7", {"127.0.0.7"}},  // last line without line end
        {"\r\n\n   \r\n", {}},
        {len200 + "\n" + len201 + "\n", {len200.substr(0, 79)}},  // first 80 bytes, zero kept
        {"  127.1.2.3 x\n", {"127.1.2.3 x"}},  // only leading spaces are skipped
        {"a.b.c.d\n", {"a.b.c.d"}},        // three dots is the whole test
        {std::string(2, '\0') + "127.0.0.2\n127.0.0.9\t\n127.0.0.8\n", {"127.0.0.8"}},  // control bytes: skipped
    };
    for (const Case& c : cases) {
        const ModuleAddressList list = ParseAddressIni(c.text);
        EXPECT_EQ(list.addresses(), c.addresses) << "text: " << c.text;
    }
}

TEST(AddressIni, MoreLinesThanTheListHoldsAreIgnored) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "10.0.1." + std::to_string(i) + "\r\n";
    const ModuleAddressList list = ParseAddressIni(text);
    EXPECT_EQ(list.count(), 50);
    EXPECT_EQ(list[49].address(), "10.0.1.49");
}

TEST(AddressIni, WrittenWithCrLfAndReadBack) {
    testing::TempDir dir;
    ModuleAddressList list;
    list.appendAddress("127.0.0.5");
    list.appendAddress("127.0.0.6");
    const auto file = dir.path() / std::string(kAddressIniFileName);
    ASSERT_TRUE(WriteAddressIniFile(file, list));
    const ByteVec bytes = readFile(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "127.0.0.5\r\n127.0.0.6\r\n");
    EXPECT_EQ(ReadAddressIniFile(file).addresses(), list.addresses());
    EXPECT_TRUE(ReadAddressIniFile(dir.path() / "absent.ini").empty());
}

TEST(ModuleAddressFiles, AFileFarLargerThanAnyListIsReadAsMissing) {
    // Valid entries at the start, then megabytes no program run writes: neither list file is
    // read in part, as its cut end could look like an address or an entry.
    testing::TempDir dir;
    ModuleAddressList list;
    list.appendAddress("127.0.0.5");
    const std::string padding(4u << 20, '\n');
    const auto ini = dir.path() / std::string(kAddressIniFileName);
    std::ofstream(ini, std::ios::binary) << "127.0.0.5\r\n" << padding;
    EXPECT_TRUE(ReadAddressIniFile(ini).empty());

    const auto set = dir.path() / std::string(kModuleSystemListFileName);
    const std::vector<Byte> entries = FormatModuleSystemList(list);
    {
        std::ofstream out(set, std::ios::binary);
        out.write(reinterpret_cast<const char*>(entries.data()),
                  static_cast<std::streamsize>(entries.size()));
        out << padding;
    }
    testing::ScriptedOperator op;
    EXPECT_EQ(ReadModuleSystemListFile(set, op).list.count(), 0);
}

// --- "IP_Module_System.set" ------------------------------------------------------------------

TEST(ModuleSystemList, RoundTripNormalisesTheKeys) {
    ModuleAddressList list;
    list.append(inventoriedEntry("127.0.0.5", 0));
    list.append(inventoriedEntry("127.0.0.6", 1));
    // A stray first-of-connection byte on a further key field is put right on loading.
    ModuleAddressEntry& e = list[1];
    ConnectionKey k = e.key(5);
    k.bytes[ConnectionKey::kFirstOfConnection] = 1;
    e.setKey(5, k);

    const ByteVec image = FormatModuleSystemList(list);
    ASSERT_EQ(image.size(), 4u + 2 * 290);
    EXPECT_EQ(le32(image, 0), 2u);

    ModuleSystemListRead read = ParseModuleSystemList(image);
    ASSERT_EQ(read.list.count(), 2);
    EXPECT_FALSE(read.olderLayoutRejected || read.truncated || read.malformed);
    EXPECT_EQ(read.list[0], list[0]);
    EXPECT_EQ(read.list[1].key(5).bytes[ConnectionKey::kFirstOfConnection], 0);
    EXPECT_EQ(read.list[1].key(0).bytes[ConnectionKey::kFirstOfConnection], 1);
    EXPECT_EQ(read.list.totalUnits(), 4);
}

TEST(ModuleSystemList, CountRules) {
    ModuleAddressList fifty;
    for (int i = 0; i < 50; ++i) fifty.appendAddress("10.0.2." + std::to_string(i));
    ByteVec full = FormatModuleSystemList(fifty);

    struct Case {
        std::uint32_t count;
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{49, 49}, Case{50, 50}, Case{51, 0}, Case{0xFFFFFFFF, 0}}) {
        ByteVec image = full;
        setLe32(image, 0, c.count);
        EXPECT_EQ(ParseModuleSystemList(image).list.count(), c.expected) << "count " << c.count;
    }
    EXPECT_EQ(ParseModuleSystemList(ByteVec{1, 0}).list.count(), 0);  // no whole count
}

TEST(ModuleSystemList, EntrySizes) {
    const ModuleAddressEntry e = inventoriedEntry("127.0.0.5", 0);
    ByteVec body(e.bytes().begin() + 4, e.bytes().end());

    // Size 0 stands for 290.
    ByteVec zeroSize = u32(1);
    for (Byte b : u32(0)) zeroSize.push_back(b);
    zeroSize.insert(zeroSize.end(), body.begin(), body.end());
    ModuleSystemListRead r = ParseModuleSystemList(zeroSize);
    ASSERT_EQ(r.list.count(), 1);
    EXPECT_EQ(r.list[0], e);
    EXPECT_EQ(le32(r.list[0].bytes(), 0), 290u);

    // A larger entry: its extra bytes are skipped, the next entry is found after them.
    ByteVec larger = u32(2);
    for (Byte b : u32(300)) larger.push_back(b);
    larger.insert(larger.end(), body.begin(), body.end());
    larger.insert(larger.end(), 10, 0xEE);
    for (Byte b : u32(290)) larger.push_back(b);
    larger.insert(larger.end(), body.begin(), body.end());
    r = ParseModuleSystemList(larger);
    ASSERT_EQ(r.list.count(), 2);
    EXPECT_EQ(r.list[0], e);
    EXPECT_EQ(r.list[1], e);

    // A file that ends inside the second entry keeps the first.
    ByteVec cut(larger.begin(), larger.end() - 1);
    r = ParseModuleSystemList(cut);
    EXPECT_EQ(r.list.count(), 1);
    EXPECT_TRUE(r.truncated);

    // A size below 4 cannot be an entry.
    ByteVec tiny = u32(1);
    for (Byte b : u32(2)) tiny.push_back(b);
    tiny.insert(tiny.end(), 300, 0);
    r = ParseModuleSystemList(tiny);
    EXPECT_EQ(r.list.count(), 0);
    EXPECT_TRUE(r.malformed);
}

TEST(ModuleSystemList, OlderLayoutIsRejectedNotReadShifted) {
    testing::TempDir dir;
    // The older entries begin with the address text itself.
    ByteVec image = u32(2);
    const std::string old = "127.0.0.5";
    image.insert(image.end(), old.begin(), old.end());
    image.insert(image.end(), 200, 0);
    const auto file = dir.path() / std::string(kModuleSystemListFileName);
    writeFile(file, image);

    testing::ScriptedOperator op;
    const ModuleSystemListRead r = ReadModuleSystemListFile(file, op);
    EXPECT_TRUE(r.olderLayoutRejected);
    EXPECT_TRUE(r.list.empty());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].text.find("IP_Module_System.set"), std::string::npos);

    op.messages.clear();
    EXPECT_TRUE(ReadModuleSystemListFile(dir.path() / "absent.set", op).list.empty());
    EXPECT_TRUE(op.messages.empty());
}

TEST(ModuleAddressFiles, SavedTogetherOrTheOperatorIsTold) {
    testing::TempDir dir;
    ModuleAddressList list;
    list.append(inventoriedEntry("127.0.0.5", 0));
    testing::ScriptedOperator op;
    ASSERT_TRUE(SaveModuleAddressFiles(dir.path(), list, op));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(ReadAddressIniFile(dir.path() / std::string(kAddressIniFileName)).addresses(), list.addresses());
    EXPECT_EQ(ReadModuleSystemListFile(dir.path() / std::string(kModuleSystemListFileName), op).list, list);

    // Each file name taken by a folder makes that file unwritable.
    struct Case {
        std::string_view blocked;
        std::string_view message;
    };
    for (const Case c : {Case{kAddressIniFileName, kAddressIniSaveError},
                         Case{kModuleSystemListFileName, kModuleSystemListSaveError}}) {
        testing::TempDir other;
        std::filesystem::create_directory(other.path() / std::string(c.blocked));
        testing::ScriptedOperator seen;
        EXPECT_FALSE(SaveModuleAddressFiles(other.path(), list, seen));
        ASSERT_EQ(seen.messages.size(), 1u);
        EXPECT_EQ(seen.messages[0].text, c.message);
    }
    EXPECT_EQ(kAddressIniSaveError, "Error can't save \"QX_MvIP_ADDRESS.ini\" file !! Quit Program !");
    EXPECT_EQ(kModuleSystemListSaveError, "Error can't save \"IP_Module_System.set\" file !! Quit Program !");
}

}  // namespace
}  // namespace tessaly
