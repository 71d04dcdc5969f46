// The inventory's pure parts: unit keys from the position table, module names, version field
// decoding, the blocks a module sends when they are short or malformed, the tree lines, the
// address-list entry image and "z_ModuleINFO_IO.dat" with the offline inventory.

#include "link/inventory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly {
namespace {

using ByteVec = std::vector<Byte>;
using Positions = std::array<Byte, kUnitPositions>;

// Builds a record with a fixed loopback address and the given capability word; every other field
// keeps its default, so each test sets only what its case needs.
ModuleInventory recordWith(std::uint16_t capabilityWord = 0) {
    ModuleInventory r;
    r.address = "127.0.0.2";
    r.capabilityWord = capabilityWord;
    return r;
}

// Starts from ConnectionKey::forUnit(slot, unit) and then overwrites the unit-count byte. For
// example, keyOf(2, 1) is the key of unit 1 on a two-unit module in slot 0, which is what
// Module_Name reads for the size and the suffix.
ConnectionKey keyOf(int units, int unit, int slot = 0) {
    ConnectionKey k = ConnectionKey::forUnit(slot, unit);
    k.bytes[ConnectionKey::kUnitCount] = static_cast<Byte>(units);
    return k;
}

// An information block as a controller sends it.
ByteVec informationBlock(std::uint32_t firmware, Byte count, const Positions& positions) {
    // A zero-filled block of moduleinfo::kSize bytes gets the firmware as a little-endian word,
    // the raw count byte and the whole position table. Fields the tests do not set stay zero.
    ByteVec b(moduleinfo::kSize, 0);
    setLe32(b, moduleinfo::kFirmware, firmware);
    b[moduleinfo::kUnitCount] = count;
    std::copy(positions.begin(), positions.end(), b.begin() + moduleinfo::kPositions);
    return b;
}

// --- Unit keys --------------------------------------------------------------------------------

TEST(InventoryKeys, PositionsGoToTheKeysFromTheLastOneBackwards) {
    ModuleInventory r = recordWith();
    // Slot 3, count 2, positions {1, 0, 1}: the expected keys are unit 2 first and unit 0 second,
    // so key 0 takes the highest set position.
    BuildUnitKeys(r, 3, 2, Positions{1, 0, 1});
    const ConnectionKey& first = r.keys[0];
    const ConnectionKey& second = r.keys[1];
    EXPECT_EQ(first.unit(), 2);
    EXPECT_EQ(second.unit(), 0);
    for (const ConnectionKey* k : {&first, &second}) {
        // Every filled key carries link type 1, the slot, the count and marker 4. No position has
        // 0x40 set, so no key is flagged as type 40.
        EXPECT_EQ(k->bytes[ConnectionKey::kLinkType], 1);
        EXPECT_EQ(k->slot(), 3);
        EXPECT_EQ(k->unitCount(), 2);
        EXPECT_EQ(k->bytes[ConnectionKey::kMarker], 4);
        EXPECT_EQ(k->bytes[ConnectionKey::kType40], 0);
    }
    // Only key 0 is flagged as the first of the connection.
    EXPECT_EQ(first.bytes[ConnectionKey::kFirstOfConnection], 1);
    EXPECT_EQ(second.bytes[ConnectionKey::kFirstOfConnection], 0);
    // With two units only keys 0 and 1 are written; key 2 keeps its default value.
    EXPECT_EQ(r.keys[2], ConnectionKey{});
    EXPECT_EQ(r.type40Units, 0);
    EXPECT_EQ(r.variantRule5, 0);
}

TEST(InventoryKeys, ATypeFortyUnitIsMarkedCountedAndSetsTheVariantFlag) {
    ModuleInventory r = recordWith();
    // Position 0x41 at index 1 gives key 0 unit 1 with the type-40 flag. It also raises
    // type40Units to 1 and sets variantRule5. The plain position 0x01 gives key 1 unit 0.
    BuildUnitKeys(r, 0, 2, Positions{0x01, 0x41});
    EXPECT_EQ(r.keys[0].unit(), 1);
    EXPECT_EQ(r.keys[0].bytes[ConnectionKey::kType40], 1);
    EXPECT_EQ(r.keys[1].unit(), 0);
    EXPECT_EQ(r.keys[1].bytes[ConnectionKey::kType40], 0);
    EXPECT_EQ(r.type40Units, 1);
    EXPECT_EQ(r.variantRule5, 1);
}

TEST(InventoryKeys, CountsAndPositionsThatDisagreeStayInsideTheKeyTable) {
    struct Case {
        const char* what;
        int n;
        Positions positions;
        std::vector<int> units;  // byte 7 of keys 0..
    };
    // The cases trace the bounds. Count 3 with only position 5 set still yields three keys: 0, 1
    // and 5. Count 1 stops after unit 0 although three positions are set. Count 12 is cut to eight
    // keys, 7 down to 0. Count 0 writes no key.
    const std::vector<Case> cases = {
        {"fewer positions than units keep their index", 3, Positions{0, 0, 0, 0, 0, 1}, {0, 1, 5}},
        {"positions beyond the count are not taken", 1, Positions{1, 1, 1}, {0}},
        {"a count above eight is bounded to eight",
         12,
         Positions{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {7, 6, 5, 4, 3, 2, 1, 0}},
        {"no units, no keys", 0, Positions{1, 1}, {}},
    };
    for (const Case& c : cases) {
        ModuleInventory r = recordWith();
        BuildUnitKeys(r, 1, c.n, c.positions);
        std::vector<int> units;
        // Only keys that BuildUnitKeys filled carry kLinkTcp, so default keys drop out of the
        // collected unit list.
        for (const ConnectionKey& k : r.keys) {
            if (k.linkType() == ConnectionKey::kLinkTcp) units.push_back(k.unit());
        }
        EXPECT_EQ(units, c.units) << c.what;
    }
}

// --- Names ------------------------------------------------------------------------------------

TEST(ModuleName, RulesInOrder) {
    struct Case {
        const char* what;
        std::uint16_t capability;
        Byte variant3;
        Byte variant5;
        int type40;
        Byte letter;
        const char* model;
        int units;
        int unit;
        bool noSuffix;
        const char* expected;
    };
    // Each case is named after the naming rule it exercises. Units times four gives the size, so
    // two units read "RA-8". Capability 0x0180 contains 0x100, which wins over 0x80 and gives
    // "RB". Capability 0x0A00 is 0x200 plus 0x800, so both option suffixes appear. Letter code 1
    // shows "( A )" and letter code 3 shows "( C )". The " - n" suffix needs more than one unit
    // and noSuffix false.
    const std::vector<Case> cases = {
        {"1 four inputs per unit", 0, 0, 0, 0, 0, "", 2, 1, true, "RA-8"},
        {"2 capability 0x80", 0x0080, 0, 0, 0, 0, "", 1, 0, false, "RC-4"},
        {"3 variant flag equal to 1", 0x0080, 1, 0, 0, 0, "", 4, 0, true, "RD-16"},
        {"3 variant flag other than 1", 0, 2, 0, 0, 0, "", 4, 0, true, "RA-16"},
        {"4 capability 0x100 replaces 2 and 3", 0x0180, 1, 0, 0, 0, "", 1, 0, false, "RB-4"},
        {"5 variant flag", 0x0100, 0, 1, 0, 0, "", 1, 0, false, "RE-4"},
        {"5 with two units", 0, 0, 1, 0, 0, "", 2, 0, true, "QX-TW2U"},
        {"5 with four units", 0, 0, 1, 0, 0, "", 4, 0, true, "QX-TW4U"},
        {"6 some units of type 0x40", 0, 0, 1, 1, 0, "", 2, 0, true, "RF-4+4"},
        {"6 all units of type 0x40", 0, 0, 1, 2, 0, "", 2, 0, true, "QX-TW2U"},
        {"7 letter code", 0x0080, 0, 0, 0, 1, "", 1, 0, false, " RA-64 ( A ) "},
        {"7 letter code 3", 0, 0, 1, 1, 3, "", 2, 0, true, " RA-64 ( C ) "},
        {"8 model text", 0x0100, 0, 0, 0, 1, "Quorra RB", 4, 0, true, "RB-16"},
        {"8 model text inside a longer text", 0, 0, 0, 0, 0, "Model Quorra XY 2", 1, 0, false, "XY-4"},
        {"8 one character after the model word", 0, 0, 0, 0, 0, "Quorra X", 1, 0, false, "X-4"},
        {"9 SDI-OUT in the model text", 0, 0, 0, 0, 0, "SDI-OUT", 1, 0, false, "RA-4(SDI-OUT)"},
        {"9 capability 0x200", 0x0200, 0, 0, 0, 0, "", 1, 0, false, "RA-4(SDI-OUT)"},
        {"10 capability 0x800", 0x0800, 0, 0, 0, 0, "", 1, 0, false, "RA-4(Pelo-Fanner)"},
        {"9 and 10", 0x0A00, 0, 0, 0, 0, "Quorra RA", 1, 0, false, "RA-4(SDI-OUT)(Pelo-Fanner)"},
        {"11 unit suffix", 0, 0, 0, 0, 0, "", 2, 3, false, "RA-8 - 3"},
        {"11 suffix after the options", 0x0800, 0, 0, 0, 0, "Quorra RC", 2, 1, false,
         "RC-8(Pelo-Fanner) - 1"},
        {"11 one unit never has a suffix", 0, 0, 0, 0, 0, "", 1, 5, false, "RA-4"},
    };
    for (const Case& c : cases) {
        ModuleInventory r = recordWith(c.capability);
        r.variantRule3 = c.variant3;
        r.variantRule5 = c.variant5;
        r.type40Units = c.type40;
        r.letterCode = c.letter;
        // The model text is set before naming because rules 8 and 9 read it. A model word of
        // "Quorra RB" overrides the capability-derived letters.
        r.setModelText(c.model);
        EXPECT_EQ(Module_Name(r, keyOf(c.units, c.unit), c.noSuffix), c.expected) << c.what;
    }
}

// Module_Name on a record list picks the record at the key's slot. Slot 7 is past the three
// records, yet the expected name is the default "RA-8 - 1" with the suffix.
TEST(ModuleName, LooksUpTheRecordOfTheKeysSlot) {
    std::vector<ModuleInventory> records(3);
    records[2].capabilityWord = capability::kModelRC;
    EXPECT_EQ(Module_Name(records, keyOf(1, 0, 2), false), "RC-4");
    EXPECT_EQ(Module_Name(records, keyOf(1, 0, 1), false), "RA-4");
    EXPECT_EQ(Module_Name(records, keyOf(2, 1, 7), false), "RA-8 - 1");  // no record for slot 7
}

TEST(ModuleName, ModelOptionsFollowTheTextAndTheCapabilityWord) {
    ModuleInventory r = recordWith();
    // ApplyModelOptions sets sdiOutput from "SDI-OUT" in the model text. It sets extraBoard88 from
    // the kExtraBoard88 capability bit, and the two stay independent.
    r.setModelText("Quorra RA SDI-OUT");
    ApplyModelOptions(r);
    EXPECT_TRUE(r.sdiOutput);
    EXPECT_FALSE(r.extraBoard88);
    ModuleInventory q = recordWith(capability::kExtraBoard88);
    ApplyModelOptions(q);
    EXPECT_FALSE(q.sdiOutput);
    EXPECT_TRUE(q.extraBoard88);
}

// --- Version fields ---------------------------------------------------------------------------

TEST(VersionField, DatesInTheBlocksByteOrderAndPlainNumbers) {
    struct Case {
        const char* what;
        ByteVec field;  // bytes o .. o+7
        std::uint32_t expected;
    };
    // Digit fields read each group backwards. For example, bytes '2','1','9','0' read from the
    // fourth back give 0912, and '1','0' give 01, which makes 0x20091201. Bytes 4 and 5 are
    // ignored either way. With 0x20 in the fourth place the field is taken as a little-endian word
    // instead: 0x20393132. With a stray 'A' the expected value reads that group as 1011.
    const std::vector<Case> cases = {
        {"date 09-12-01", {'2', '1', '9', '0', 0, 0, '1', '0'}, 0x20091201},
        {"date 10-04-23", {'4', '0', '0', '1', 0xEE, 0xEE, '3', '2'}, 0x20100423},
        {"plain number", {0x23, 0x02, 0x10, 0x20, 9, 9, 9, 9}, 0x20100223},
        {"one digit is not enough", {'2', '1', '9', 0x20, 0, 0, '1', '0'}, 0x20393132},
        {"a stray character gives one hexadecimal digit", {'A', '1', '0', '1', 0, 0, '1', '0'}, 0x20101101},
    };
    for (const Case& c : cases) {
        // The field sits at offset 4 of a larger zero block, so the decoder must use the given
        // offset rather than the block start.
        ByteVec block(16, 0);
        std::copy(c.field.begin(), c.field.end(), block.begin() + 4);
        EXPECT_EQ(DecodeVersionField(block, 4), c.expected) << c.what;
    }
}

TEST(VersionField, AFieldPastTheBlockGivesNothing) {
    ByteVec block(unitversion::kSize, '1');
    // An 8-byte field starting 7 bytes before the end overruns the block and gives nullopt, as
    // does an offset far past it. A unit-version block one byte short is rejected as a whole.
    EXPECT_EQ(DecodeVersionField(block, unitversion::kSize - 7), std::nullopt);
    EXPECT_EQ(DecodeVersionField(block, 1000), std::nullopt);
    EXPECT_EQ(ParseUnitVersionBlock(ByteVec(unitversion::kSize - 1, 0)), std::nullopt);

    ByteVec whole(unitversion::kSize, 0);
    // The fields are stored verbatim. dfp keeps its top bit here, and the unset fp and b read as
    // 0.
    setLe32(whole, unitversion::kDfp, 0x80000005u);
    setLe32(whole, unitversion::kA, 0x1234);
    const auto v = ParseUnitVersionBlock(whole);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->fp, 0u);
    EXPECT_EQ(v->a, 0x1234u);
    EXPECT_EQ(v->b, 0u);
    EXPECT_EQ(v->dfp, 0x80000005u);
}

// --- Blocks from the module -------------------------------------------------------------------

TEST(InventoryBlocks, InformationBlockNeedsItsPositionTable) {
    const ByteVec block = informationBlock(0x20100223, 2, Positions{1, 0, 1});
    // The information block yields the firmware word, the usable count and the raw position table
    // unchanged.
    const auto info = ParseInformationBlock(block);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->firmware, 0x20100223u);
    EXPECT_EQ(info->usableUnitCount(), 2);
    EXPECT_EQ(info->positions[2], 1);

    const ConstBytes whole(block);
    // The block is accepted exactly up to the end of the position table. One byte less, three
    // bytes or an empty span is refused.
    EXPECT_TRUE(ParseInformationBlock(whole.first(moduleinfo::kPositions + kUnitPositions)));
    EXPECT_FALSE(ParseInformationBlock(whole.first(moduleinfo::kPositions + kUnitPositions - 1)));
    EXPECT_FALSE(ParseInformationBlock(whole.first(3)));
    EXPECT_FALSE(ParseInformationBlock({}));
}

TEST(InventoryBlocks, UnitCountsThatCannotBeUsed) {
    struct Case {
        Byte raw;
        int usable;
    };
    // A raw count with the top bit set (0x80, 0x82) is unusable and gives 0. Counts above eight,
    // such as 12 and 0x7F, are capped at 8, while 8 and 3 pass unchanged.
    for (const Case c : {Case{0x82, 0}, Case{0x80, 0}, Case{12, 8}, Case{0x7F, 8}, Case{8, 8}, Case{3, 3}}) {
        const auto info = ParseInformationBlock(informationBlock(1, c.raw, {}));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->usableUnitCount(), c.usable) << int{c.raw};
    }
}

TEST(InventoryBlocks, CapabilityNeedsComplementWords) {
    auto identity = [](std::uint32_t a, std::uint32_t b, std::uint16_t word) {
        ByteVec block(identityblock::kSize, 0);
        setLe32(block, identityblock::kCheck, a);
        setLe32(block, identityblock::kCheckComplement, b);
        setLe16(block, identityblock::kCapability, word);
        return block;
    };
    // The capability word counts only when the check word and its stored complement are bitwise
    // complements. Equal words, or both zero, give 0.
    EXPECT_EQ(CapabilityFromIdentity(identity(0x12345678, ~0x12345678u, 0x0900)), 0x0900);
    EXPECT_EQ(CapabilityFromIdentity(identity(0x12345678, 0x12345678, 0x0900)), 0);
    EXPECT_EQ(CapabilityFromIdentity(identity(0, 0, 0x0900)), 0);
    // Even a matching 0/0xFFFFFFFF pair gives 0 when the word is 0xFFFF.
    EXPECT_EQ(CapabilityFromIdentity(identity(0, 0xFFFFFFFF, 0xFFFF)), 0);
    const ByteVec whole = identity(0, 0xFFFFFFFF, 0x0100);
    // One byte short of identityblock::kSize yields 0 despite a valid pair.
    EXPECT_EQ(CapabilityFromIdentity(ConstBytes(whole).first(identityblock::kSize - 1)), 0);
}

TEST(InventoryBlocks, InformationAreaKeepsOneBlockPerSlot) {
    ModuleInformationArea area;
    const ByteVec block = informationBlock(0x20100101, 1, Positions{1});
    // The area keeps one block per slot. Storing to slot kConnectionSlots or storing a 100-byte
    // span is ignored, so slot 5 still reads zeros.
    area.store(4, block);
    area.store(kConnectionSlots, block);          // no such slot
    area.store(5, ConstBytes(block).first(100));  // not a whole block
    EXPECT_TRUE(std::equal(block.begin(), block.end(), area.block(4).begin()));
    EXPECT_EQ(le32(area.block(5), moduleinfo::kFirmware), 0u);
    // Even slot -1 returns a full-size block, and clear() zeroes what was stored.
    EXPECT_EQ(area.block(-1).size(), moduleinfo::kSize);
    area.clear();
    EXPECT_EQ(le32(area.block(4), moduleinfo::kFirmware), 0u);
}

// --- Tree lines -------------------------------------------------------------------------------

TEST(InventoryTree, LinesOfAModuleAsTheSearchDialogShowsThem) {
    InventoryReport report;
    report.outcome = InventoryOutcome::Read;
    report.address = "127.0.0.2";
    report.moduleName = "RB-8(Pelo-Fanner)";
    report.controllerFirmware = 0x20100520;
    report.unitCount = 2;
    report.positions = Positions{1, 0, 0x41};
    UnitVersionFields v;
    v.fp = 0x20091201;
    v.b = 0x7;
    v.dfp = 0x80000005u;
    UnitVersionFields plain;
    plain.dfp = 0x20100101;
    report.units = {{0, 0x20100301, v}, {2, 0x20091130, std::nullopt}, {3, 0x20100301, plain}};
    report.board88Version = 0x20110102;

    // The header line holds the address, name, controller firmware (KZB) and count, then all 16
    // positions in groups of four; 0x41 prints as 65. Each unit line shows its version and only
    // its non-zero fields. A dfp with the top bit set prints as "newD_fp" without that bit,
    // 0x80000005 giving 5, while a plain dfp prints as "d_fp". A missing field set leaves just the
    // version. The board 0x88 line and the total follow.
    const std::vector<TreeLine> expected = {
        {1,
         " 127.0.0.2 - RB-8(Pelo-Fanner) (KZB: 20100520) (2) - (1)(0)(65)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  "
         "(0)(0)(0)(0)  "},
        {2, " (Q0: ver.20100301)  (fp: 20091201) (B: 7) (newD_fp: 5)"},
        {2, " (Q2: ver.20091130) "},
        {2, " (Q3: ver.20100301)  (d_fp: 20100101)"},
        {2, " (Q 0x88: ver.20110102) "},
        {2, "Total QSB: 2"},
    };
    EXPECT_EQ(InventoryTreeLines(report), expected);
}

TEST(InventoryTree, NotReadyAndOfflineModules) {
    InventoryReport report;
    report.address = "127.0.0.9";
    report.outcome = InventoryOutcome::NotReady;
    // NotReady yields one "Not Connected" line. Saved yields only the total, and NothingSaved
    // yields no lines at all.
    EXPECT_EQ(InventoryTreeLines(report), (std::vector<TreeLine>{{1, " 127.0.0.9 - Not Connected"}}));
    report.outcome = InventoryOutcome::Saved;
    report.unitCount = 3;
    EXPECT_EQ(InventoryTreeLines(report), (std::vector<TreeLine>{{1, "Total QSB: 3"}}));
    report.outcome = InventoryOutcome::NothingSaved;
    EXPECT_TRUE(InventoryTreeLines(report).empty());
}

// --- Address-list entry -----------------------------------------------------------------------

TEST(InventoryEntry, FieldsLandAtTheEntryOffsetsAndComeBack) {
    ModuleInventory r = recordWith(0x0A80);
    r.address = "127.0.0.17";
    r.setModelText("Quorra RB");
    // Slot 6 with positions {1, 0x41} gives keys for unit 1 (type 40) and unit 0, and type40Units
    // becomes 1.
    BuildUnitKeys(r, 6, 2, Positions{1, 0x41});
    r.unitCount = 2;
    r.broadcast = true;
    r.firmware20100223 = true;
    r.sdiOutput = true;
    r.variantRule3 = 1;
    r.extraBoard88 = true;
    r.newestFirmwareTopBit = true;
    r.letterCode = 3;
    r.controllerFirmware = 0x20100520;
    r.routerKind = 5;
    r.optionByte = 0xFB;

    // The image is filled with 0xCC so that bytes the copy leaves alone stay visible.
    ByteVec image(kAddressEntrySize, 0xCC);
    CopyInventoryToEntry(r, image);
    // The layout runs as follows: address text at 4 (80 bytes), count at 84, model text at 85 (64
    // bytes), then 15-byte keys from 149. Since 149 + 8 × 15 = 269, eight keys end where the flags
    // start.
    EXPECT_EQ(fixedText(image, 4, 80), "127.0.0.17");
    EXPECT_EQ(image[84], 2);
    EXPECT_EQ(fixedText(image, 85, 64), "Quorra RB");
    EXPECT_EQ(image[149 + ConnectionKey::kUnit], 1);
    EXPECT_EQ(image[149 + 15 + ConnectionKey::kUnit], 0);
    EXPECT_EQ(image[149 + ConnectionKey::kType40], 1);
    EXPECT_EQ(image[149 + 2 * 15 + ConnectionKey::kLinkType], 0);
    const ByteVec flags(image.begin() + 269, image.begin() + 277);
    // Each of the seven flags set on the record reads 1, and the letter code 3 ends the run at
    // offset 276.
    EXPECT_EQ(flags, (ByteVec{1, 1, 1, 1, 1, 1, 1, 3}));
    EXPECT_EQ(le32(image, 277), 0x20100520u);
    EXPECT_EQ(le16(image, 281), 0x0A80);
    EXPECT_EQ(image[283], 5);
    // Offset 284 holds type40Units, which is 1 here.
    EXPECT_EQ(image[284], 1);
    EXPECT_EQ(image[285], 0xFB);
    // Bytes 0 to 3 and 286 onwards are left alone, so the 0xCC fill survives there.
    EXPECT_EQ(le32(image, 0), 0xCCCCCCCCu);  // the size word belongs to the list
    EXPECT_EQ(le32(image, 286), 0xCCCCCCCCu);

    // Reading the entry back gives the same address, keys, model text, capability word and type-40
    // count, so the derived names match as well.
    const ModuleInventory back = InventoryFromEntry(image);
    EXPECT_EQ(back.address, r.address);
    EXPECT_EQ(back.keys, r.keys);
    EXPECT_EQ(back.modelText(), "Quorra RB");
    EXPECT_EQ(Module_Name(back, back.keys[1], false), Module_Name(r, r.keys[1], false));
    EXPECT_EQ(back.capabilityWord, r.capabilityWord);
    EXPECT_EQ(back.type40Units, 1);

    // A count byte with the top bit set reads back as zero units. An image cut to 289 bytes yields
    // no address.
    image[84] = 0x85;  // a damaged count
    EXPECT_EQ(InventoryFromEntry(image).unitCount, 0);
    EXPECT_EQ(InventoryFromEntry(ConstBytes(image).first(289)).address, "");
}

// --- "z_ModuleINFO_IO.dat" and the offline inventory ------------------------------------------

class SavedInventory : public ::testing::Test {
  protected:
    testing::TempDir dir;
    // The mirror root is the temporary directory with the "a_online" set. fileOf adds one to the
    // slot after "SM_0", so slot 2 maps to SM_03_0.
    MirrorLocation mirror{dir.path(), "a_online"};
    std::filesystem::path fileOf(int slot) const {
        return dir.path() / "eModuleSave" / "a_online" / ("SM_0" + std::to_string(slot + 1) + "_0") /
               "z_ModuleINFO_IO.dat";
    }
};

TEST_F(SavedInventory, TheFileHoldsTheFirst2048BytesOfTheBlock) {
    ByteVec block = informationBlock(0x20100520, 2, Positions{1, 0, 1});
    // Bytes from 2048 onward are marked with 0xEE, so the 2048-byte file size shows that only the
    // head of the block was written.
    for (std::size_t i = 2048; i < block.size(); ++i) block[i] = 0xEE;
    ASSERT_TRUE(SaveModuleInfoFile(mirror, 2, block));
    ASSERT_TRUE(std::filesystem::exists(fileOf(2)));
    EXPECT_EQ(std::filesystem::file_size(fileOf(2)), 2048u);
    const auto saved = LoadModuleInfoFile(mirror, 2);
    ASSERT_TRUE(saved);
    // The loaded bytes equal the block's first bytes. Saving only 2047 bytes is refused.
    EXPECT_TRUE(std::equal(saved->begin(), saved->end(), block.begin()));
    EXPECT_FALSE(SaveModuleInfoFile(mirror, 2, ConstBytes(block).first(2047)));
}

TEST_F(SavedInventory, OfflineInventoryBuildsTheKeysFromTheSavedPositions) {
    // Saved positions {1, 0, 0x41} with count 2 must give key 0 unit 2 (type 40) and key 1 unit 0.
    // Each key gets slot 0 and firmware width 16. The name "RF-4+4" follows the some-type-0x40
    // rule, and the tree shows only the total.
    ASSERT_TRUE(SaveModuleInfoFile(mirror, 0, informationBlock(0x20100520, 2, Positions{1, 0, 0x41})));
    ModuleInventory r = recordWith();
    const InventoryReport report = ReadOfflineInventory(0, r, mirror);
    EXPECT_EQ(report.outcome, InventoryOutcome::Saved);
    EXPECT_EQ(r.unitCount, 2);
    EXPECT_EQ(r.keys[0].unit(), 2);
    EXPECT_EQ(r.keys[1].unit(), 0);
    EXPECT_EQ(r.keys[0].bytes[ConnectionKey::kType40], 1);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(r.keys[k].bytes[ConnectionKey::kFirmwareWidth], 16);
        EXPECT_EQ(r.keys[k].slot(), 0);
    }
    EXPECT_EQ(report.moduleName, "RF-4+4");
    EXPECT_EQ(InventoryTreeLines(report), (std::vector<TreeLine>{{1, "Total QSB: 2"}}));
}

TEST_F(SavedInventory, MissingShortOrUnusableFilesLeaveTheEntryWithoutUnits) {
    ModuleInventory r = recordWith();
    // With no file the outcome is NothingSaved and the unit count stays zero.
    EXPECT_EQ(ReadOfflineInventory(0, r, mirror).outcome, InventoryOutcome::NothingSaved);
    EXPECT_EQ(r.unitCount, 0);

    std::filesystem::create_directories(fileOf(1).parent_path());
    const ByteVec block = informationBlock(0x20100520, 2, Positions{1, 1});
    // A hand-written 2047-byte file is as good as none.
    std::ofstream(fileOf(1), std::ios::binary).write(reinterpret_cast<const char*>(block.data()), 2047);
    EXPECT_EQ(ReadOfflineInventory(1, r, mirror).outcome, InventoryOutcome::NothingSaved);
    EXPECT_EQ(r.unitCount, 0);

    // A count byte of 0x82 still counts as Saved, but with zero usable units in both the report
    // and the record.
    ASSERT_TRUE(SaveModuleInfoFile(mirror, 3, informationBlock(0x20100520, 0x82, Positions{1, 1})));
    const InventoryReport report = ReadOfflineInventory(3, r, mirror);
    EXPECT_EQ(report.outcome, InventoryOutcome::Saved);
    EXPECT_EQ(report.unitCount, 0);
    EXPECT_EQ(r.unitCount, 0);
}

}  // namespace
}  // namespace tessaly
