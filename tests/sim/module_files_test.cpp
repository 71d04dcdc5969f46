// The virtual module's file stores, system file and flash save, seen from the wire: what a
// write stores, what a read, delete and listing answer, how device 4 shows the system file, and
// how the flash progress block counts down.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/bytes.h"
#include "sim/file_store.h"
#include "sim/raw_client.h"
#include "sim/system_file.h"
#include "sim/virtual_module.h"
#include "support/layout_record_builder.h"
#include "support/loopback_module.h"

namespace tessaly::sim {
namespace {

using testing::ByteVec;
using testing::concat;
using testing::RawClient;
using testing::requestFrame;
using testing::subHeader;

// Every fresh unit holds this file, and it comes first in a unit's listing.
const std::string kSys = "_G_L_O_B_A_L_.sys";

// A 10-byte reply frame: sync 5A A5, then device, command, status, a zero, the value little-endian
// at bytes 6 and 7, and two zeros. A value of 7712 (0x1E20) appears as 20 1E.
ByteVec reply(Byte device, Byte command, Byte status, std::uint16_t value = 0) {
    return {0x5A,
            0xA5,
            device,
            command,
            status,
            0,
            static_cast<Byte>(value & 0xFF),
            static_cast<Byte>(value >> 8),
            0,
            0};
}
ByteVec accepted(Byte device, Byte command, std::uint16_t value = 0) {
    return reply(device, command, kStatusAccepted, value);
}

ByteVec nameBytes(const std::string& name) {
    ByteVec b(name.begin(), name.end());
    b.push_back(0);
    return b;
}

// A file image of `size` bytes carrying `name` at offset 8, the rest a pattern without zeros.
ByteVec fileImage(const std::string& name, std::size_t size) {
    // The image needs 8 header bytes, the name and its zero, so a file named "a" needs at least 10
    // bytes.
    if (size < 9 + name.size()) throw std::invalid_argument("image too short for its name");
    ByteVec image(size);
    // The values run from 1 to 255 and never reach zero, so the only zero up to the name's end is
    // its terminator.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<Byte>(1 + (i * 31 + i / 253) % 255);
    for (std::size_t i = 0; i <= name.size(); ++i)
        image[8 + i] = i < name.size() ? static_cast<Byte>(name[i]) : 0;
    return image;
}

// A 7812-byte layout record whose short label `label` is a Unicode label of memory area `area`.
// Label entries sit in the module block: short labels of 56 bytes from image offset 256, long
// labels of 72 bytes from 704.
ByteVec layoutRecord(const std::string& name, std::optional<std::size_t> shortLabel,
                     std::optional<std::size_t> longLabel, Byte area) {
    tessaly::testing::LayoutRecordParts parts;
    parts.name = name;
    parts.module.assign(tessaly::testing::record_bytes::kCurrentModuleBlock, 0);
    // Short label n sits at 256 + n × 56; label 2, for example, is at 368. Its area byte is 5
    // bytes further on.
    if (shortLabel) {
        setLe32(parts.module, 256 + *shortLabel * 56, 1u << 5);
        setLe8(parts.module, 256 + *shortLabel * 56 + 5, area);
    }
    if (longLabel) {
        // The long-label flag word also sets bit 0, on top of the bit 5 used for short labels.
        setLe32(parts.module, 704 + *longLabel * 72, (1u << 5) | 1u);
        setLe8(parts.module, 704 + *longLabel * 72 + 5, area);
    }
    return tessaly::testing::BuildLayoutRecord(parts);
}

class ModuleFilesTest : public ::testing::Test {
protected:
    // The module member is declared before the client, so it is built and started first and the
    // client can connect to its port.
    ModuleFilesTest()
        : module(ModuleOptions{tessaly::testing::usableLoopbackAddress(), 0, 2}), client(start(module)) {}
    static std::unique_ptr<RawClient> start(VirtualModule& m) {
        m.start();
        return std::make_unique<RawClient>(m.address(), m.port());
    }

    // Reads exactly answerSize bytes. Any bytes the module sent beyond them would surface in the
    // next exchange, which expectNothingPending checks.
    ByteVec exchange(const ByteVec& request, std::size_t answerSize) {
        client->send(request);
        return client->receive(answerSize);
    }
    // Reply frame and the bytes after it; the caller names how many it expects.
    ByteVec readFile(Byte device, const std::string& name, std::size_t expectedData) {
        return exchange(requestFrame(device, 0x11, 0, nameBytes(name)), 10 + expectedData);
    }
    // Proves nothing beyond what was received is still on the way: the next bytes are the reply
    // to a fresh command.
    void expectNothingPending() {
        // A leftover byte from an earlier answer would arrive ahead of this 0x1F reply and make it
        // mismatch.
        EXPECT_EQ(exchange(requestFrame(0xF1, 0x1F), 10), accepted(0xF1, 0x1F))
            << "stray bytes after the answer";
    }
    ByteVec listing(Byte device) {
        // The listing is always 4500 bytes, 50 entries of 90, and the reply value says so.
        ByteVec answer = exchange(requestFrame(device, 0x10), 10 + 4500);
        EXPECT_EQ(ByteVec(answer.begin(), answer.begin() + 10), accepted(device, 0x10, 4500));
        return ByteVec(answer.begin() + 10, answer.end());
    }
    // One 0x00 read of a board's first 50 status bytes, without the 19-byte echo.
    ByteVec progressRead(Byte device) {
        // The 0x00 answer first echoes the 19-byte request, which is the 10-byte header plus the
        // 9-byte sub-header, and then gives the data.
        ByteVec request = requestFrame(device, 0x00, 0, subHeader(0, 0, 50));
        ByteVec answer = exchange(request, 19 + 50);
        EXPECT_EQ(ByteVec(answer.begin(), answer.begin() + 19), request);
        return ByteVec(answer.begin() + 19, answer.end());
    }

    VirtualModule module;
    std::unique_ptr<RawClient> client;
};

// --- Write, read, delete ---------------------------------------------------------------

TEST_F(ModuleFilesTest, FilesOfEverySizeReadBackWithTheirLengthAsReplyValue) {
    struct Case {
        std::size_t size;
        bool written;  // through command 0x12; the shortest files can only be put in place
    };
    // Sizes 0 and 1 are too short to hold a name, so they are placed with putFile. 65535 is the
    // largest length the 16-bit reply value can carry.
    const Case cases[] = {{0, false}, {1, false}, {10, true}, {7712, true}, {7812, true}, {65535, true}};
    for (const auto& c : cases) {
        // The shortest image that names itself: 8 header bytes, "a" and its zero.
        const std::string name = c.size == 10 ? "a" : "size" + std::to_string(c.size) + ".pt1";
        ByteVec image = c.written ? fileImage(name, c.size) : ByteVec(c.size, 0x5C);
        if (c.written)
            EXPECT_EQ(exchange(requestFrame(1, 0x12, 0, image), 10),
                      accepted(1, 0x12, static_cast<std::uint16_t>(c.size)))
                << c.size;
        else
            module.putFile(1, name, image);
        // What arrived over the wire is also what the module's own accessor returns.
        EXPECT_EQ(module.file(1, name), image) << c.size;
        // The reply value carries the file's length, and the file bytes follow the reply frame
        // directly.
        EXPECT_EQ(readFile(1, name, c.size),
                  concat(accepted(1, 0x11, static_cast<std::uint16_t>(c.size)), image))
            << c.size;
        expectNothingPending();
    }
}

TEST_F(ModuleFilesTest, ControllerAndUnitsKeepStoresOfTheirOwn) {
    ByteVec forController = fileImage("shared.set", 40);
    ByteVec forUnit = fileImage("shared.set", 24);
    // The same name is written to the controller (0xF1) and to unit 0 with different sizes. Each
    // read returns its own copy.
    exchange(requestFrame(0xF1, 0x12, 0, forController), 10);
    exchange(requestFrame(0, 0x12, 0, forUnit), 10);
    EXPECT_EQ(readFile(0xF1, "shared.set", 40), concat(accepted(0xF1, 0x11, 40), forController));
    EXPECT_EQ(readFile(0, "shared.set", 24), concat(accepted(0, 0x11, 24), forUnit));
    EXPECT_EQ(module.file(1, "shared.set"), std::nullopt);
    // The controller's store holds only the file written to it; unlike a unit, it has no system
    // file.
    EXPECT_EQ(module.files(kController), std::vector<std::string>{"shared.set"});
}

TEST_F(ModuleFilesTest, RewritingANameReplacesTheFile) {
    exchange(requestFrame(0, 0x12, 0, fileImage("a.pt1", 100)), 10);
    ByteVec second = fileImage("a.pt1", 16);
    // The second, shorter image takes the name, and no trace of the 100-byte one is read back.
    exchange(requestFrame(0, 0x12, 0, second), 10);
    EXPECT_EQ(readFile(0, "a.pt1", 16), concat(accepted(0, 0x11, 16), second));
    expectNothingPending();
}

TEST_F(ModuleFilesTest, RefusesImagesAndNamesThatNameNoStorableFile) {
    ByteVec unterminated(20, 'x');
    ByteVec emptyName = fileImage("", 16);
    // A 76-character name plus its zero is longer than the 76-byte name field of a listing entry,
    // so it is refused.
    ByteVec longName = fileImage(std::string(76, 'n'), 100);
    struct Case {
        const char* what;
        Byte command;
        ByteVec payload;
    };
    const Case cases[] = {
        {"write: no payload", 0x12, {}},
        {"write: 8 bytes, no name", 0x12, ByteVec(8, 0)},
        {"write: name without its zero", 0x12, unterminated},
        {"write: empty name", 0x12, emptyName},
        {"write: name of 76 bytes", 0x12, longName},
        {"read: name without its zero", 0x11, {'a', '.', 'p', 't'}},
        {"read: empty name", 0x11, {0}},
        {"delete: name without its zero", 0x16, {'a'}},
    };
    // A snapshot of the store, so that it can be checked unchanged after all the refusals.
    const auto before = module.files(0);
    for (const auto& c : cases)
        EXPECT_EQ(exchange(requestFrame(0, c.command, 0, c.payload), 10),
                  reply(0, c.command, kStatusBadPayload))
            << c.what;
    EXPECT_EQ(module.files(0), before);
    // The longest name that still fits the listing is stored.
    ByteVec longest = fileImage(std::string(75, 'n'), 100);
    EXPECT_EQ(exchange(requestFrame(0, 0x12, 0, longest), 10), accepted(0, 0x12, 100));
}

TEST_F(ModuleFilesTest, AMissingFileIsRefusedOnReadAndItsDeleteIsAccepted) {
    EXPECT_EQ(readFile(0, "nothing.pt1", 0), reply(0, 0x11, kStatusNoSuchFile));
    expectNothingPending();

    module.putFile(0, "gone.pt1", fileImage("gone.pt1", 30));
    // A delete's reply value is 1 when a file was removed and 0 when none was there.
    EXPECT_EQ(exchange(requestFrame(0, 0x16, 0, nameBytes("gone.pt1")), 10), accepted(0, 0x16, 1));
    EXPECT_EQ(module.file(0, "gone.pt1"), std::nullopt);
    EXPECT_EQ(readFile(0, "gone.pt1", 0), reply(0, 0x11, kStatusNoSuchFile));
    EXPECT_EQ(exchange(requestFrame(0, 0x16, 0, nameBytes("gone.pt1")), 10), accepted(0, 0x16, 0))
        << "deleting what is not there leaves the store as asked";
}

TEST_F(ModuleFilesTest, PutFileRefusesWhatTheWireCouldNotCarry) {
    // A name must be 1 to 75 characters, the data must fit the 16-bit length, and unit 7 lies
    // beyond this two-unit module.
    EXPECT_THROW(module.putFile(0, "", {}), std::invalid_argument);
    EXPECT_THROW(module.putFile(0, std::string(76, 'n'), {}), std::invalid_argument);
    EXPECT_THROW(module.putFile(0, "big", ByteVec(65536)), std::length_error);
    EXPECT_THROW(module.putFile(7, "a", {}), std::out_of_range);
    // removeFile reports whether a file was removed.
    EXPECT_TRUE(module.removeFile(0, kSys));
    EXPECT_FALSE(module.removeFile(0, kSys));
}

// --- Listing ---------------------------------------------------------------------------

TEST_F(ModuleFilesTest, ListingHoldsOneNinetyByteEntryPerFileInStoreOrder) {
    // Studio.pt1 has short label 2 in area 84 + 7, so slot 7. News.all has long label 5 in area 84
    // + 49, so slot 49. The deleted file in between leaves no entry.
    exchange(requestFrame(0, 0x12, 0, layoutRecord("Studio.pt1", 2, std::nullopt, 84 + 7)), 10);
    exchange(requestFrame(0, 0x12, 0, fileImage("_L_A_T_E_S_T_", 64)), 10);
    exchange(requestFrame(0, 0x12, 0, layoutRecord("News.all", std::nullopt, 5, 84 + 49)), 10);
    exchange(requestFrame(0, 0x16, 0, nameBytes("_L_A_T_E_S_T_")), 10);

    ByteVec table = listing(0);
    ASSERT_EQ(table.size(), 4500u);
    struct Entry {
        std::string name;
        std::uint16_t slot;
    };
    // The system file comes first, then the files in the order written; the deleted file's place
    // closes up.
    const Entry expected[] = {{kSys, 0}, {"Studio.pt1", 7}, {"News.all", 49}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        ConstBytes entry(table.data() + i * 90, 90);
        // Each entry holds the word 1, the slot at 4, eight zeros at 6 to 13, and the name with
        // its zero from offset 14.
        EXPECT_EQ(le32(entry, 0), 1u) << i;
        EXPECT_EQ(le16(entry, 4), expected[i].slot) << i;
        EXPECT_EQ(ByteVec(entry.begin() + 6, entry.begin() + 14), ByteVec(8, 0)) << i;
        EXPECT_EQ(fixedText(entry, 14, 76), expected[i].name) << i;
        EXPECT_EQ(entry[14 + expected[i].name.size()], 0) << i;
    }
    EXPECT_EQ(ByteVec(table.begin() + 3 * 90, table.end()), ByteVec(4500 - 3 * 90, 0))
        << "unused entries are zero, so the list ends after the last file";
    // The controller holds no files here, so its listing is all zeros.
    EXPECT_EQ(listing(kDeviceController), ByteVec(4500, 0));
    expectNothingPending();
}

TEST(PresetSlot, ComesFromTheFirstUnicodeLabelOfALayoutRecord) {
    struct Case {
        const char* what;
        ByteVec image;
        std::uint16_t slot;
    };
    // Overwriting the mark at offset 2 makes the record unrecognised, so even a valid label yields
    // slot 0.
    ByteVec wrongMark = layoutRecord("a.pt1", 0, std::nullopt, 84 + 3);
    setLe16(wrongMark, 2, 0x1234);
    // An area of 84 + n gives slot n for n below 50. Area 83, area 134, no label, a wrong mark or
    // a too-short image all give 0.
    const Case cases[] = {
        {"short label 3, area 84 + 12", layoutRecord("a.pt1", 3, std::nullopt, 84 + 12), 12},
        {"long label 7, area 84", layoutRecord("a.pt1", std::nullopt, 7, 84), 0},
        {"long label 0, area 84 + 20", layoutRecord("a.pt1", std::nullopt, 0, 84 + 20), 20},
        {"live area 83 names no slot", layoutRecord("a.pt1", 1, std::nullopt, 83), 0},
        {"area past the 50 slots", layoutRecord("a.pt1", 1, std::nullopt, 84 + 50), 0},
        {"no Unicode label", layoutRecord("a.pt1", std::nullopt, std::nullopt, 0), 0},
        {"not a layout record", wrongMark, 0},
        {"short image", ByteVec(100, 0xFF), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(presetSlotOf(c.image), c.slot) << c.what;
}

TEST_F(ModuleFilesTest, FiftyFilesFillTheListingAndAFiftyFirstIsRefused) {
    // These 49 files plus the system file make 50, a full listing.
    for (int i = 1; i < 50; ++i) module.putFile(1, "p" + std::to_string(i) + ".pt1", ByteVec(4, 1));
    ByteVec table = listing(1);
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(le32(table, i * 90), 1u) << i;

    EXPECT_EQ(exchange(requestFrame(1, 0x12, 0, fileImage("fifty-one.pt1", 30)), 10),
              reply(1, 0x12, kStatusStoreFull));
    EXPECT_EQ(module.files(1).size(), 50u);
    // A full store still accepts a name it already holds, because it replaces that file instead of
    // adding one.
    EXPECT_EQ(exchange(requestFrame(1, 0x12, 0, fileImage("p7.pt1", 20)), 10), accepted(1, 0x12, 20))
        << "a name already held is replaced";
    // putFile enforces the same limit of 50 files, by throwing.
    EXPECT_THROW(module.putFile(1, "fifty-one.pt1", {}), std::length_error);
}

// --- System file -------------------------------------------------------------------------

TEST_F(ModuleFilesTest, AFreshUnitHoldsTheDefaultSystemFileWithItsFrame) {
    ByteVec answer = readFile(1, kSys, 7712);
    ASSERT_EQ(answer.size(), 10u + 7712);
    EXPECT_EQ(ByteVec(answer.begin(), answer.begin() + 10), accepted(1, 0x11, 7712));
    ByteVec file(answer.begin() + 10, answer.end());

    // The length word equals the file size, and 0xE1DF is the mark at offset 2.
    EXPECT_EQ(le16(file, 0), 7712);
    EXPECT_EQ(le16(file, 2), 0xE1DF);
    std::uint32_t sum = 0;
    int words = 0;
    // The words run from offset 8 to the end: (7712 - 8) / 4 = 1926.
    for (std::size_t at = 8; at < file.size(); at += 4, ++words) sum += le32(file, at);
    EXPECT_EQ(words, 1926);
    // Offset 4 holds the plain word sum, not its complement as in a layout record.
    EXPECT_EQ(le32(file, 4), sum);

    struct Text {
        std::size_t offset;
        std::size_t size;
        const char* text;
    };
    const Text texts[] = {
        {0x0008, 76, "_G_L_O_B_A_L_.sys"},      {0x008C + 12, 20, "No Video"},
        {0x008C + 12 * 32 + 12, 20, "720P@25"}, {0x0E5C + 12, 20, "1080i@24sF"},
        {0x0270 + 8, 24, "No WSS/AFD Info"},    {0x02D0 + 3 * 32 + 8, 24, "Audio Out of Phase"},
        {0x1934 + 31 * 32 + 8, 20, "16:9-4:3"}, {0x0EA0, 12, "_A_L_A_R_M_"}};
    // fixedText reads a zero-padded field of the given size.
    for (const auto& t : texts) EXPECT_EQ(fixedText(file, t.offset, t.size), t.text) << std::hex << t.offset;

    struct Word {
        std::size_t offset;
        int width;
        std::uint32_t value;
    };
    const Word words32[] = {
        {0x0054, 2, 78},
        {0x006C, 4, 9600},
        {0x0088, 1, 0xFF},
        {0x008C, 2, 0},
        {0x008C + 4, 4, 0x80FFFFFF},
        {0x008C + 8, 4, 0x800000FF},
        {0x008C + 32 + 8, 4, 0x80800000},
        {0x008C + 5 * 32, 2, 5},
        {0x0E7C, 2, 14},
        {0x022C + 8, 4, 0x800000FF},
        {0x02D0 + 4, 4, 0x800000C8},
        {0x1934 + 4, 4, 0x80FF0000},
        {0x036C, 2, 80},
        {0x036E, 2, 123},
        {0x0370, 2, 128},
        {0x038C, 4, 0xE9E8E7E6},
        {0x0390, 4, 0xEDECEBEA},
        {0x0394, 4, 0x01000100},
        {0x039C, 4, 0x800000FF},
        {0x03A0, 4, 0x8000FF00},
        {0x03A4, 4, 0x8000FFFF},
        {0x03A8, 4, 0x80FF0000},
        {0x1D30, 4, 0xC0000000},
        {0x1E1D, 1, 0},
    };
    for (const auto& w : words32) {
        // The width picks an 8-, 16- or 32-bit little-endian read at that offset.
        const std::uint32_t got = w.width == 1   ? le8(file, w.offset)
                                  : w.width == 2 ? le16(file, w.offset)
                                                 : le32(file, w.offset);
        EXPECT_EQ(got, w.value) << std::hex << w.offset;
    }
    // The unit names the loopback address it answers on, most significant byte first, and the
    // usual class C mask.
    EXPECT_EQ(ByteVec(file.begin() + 0x58, file.begin() + 0x68),
              (ByteVec{127, 0, 0, 2, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0}));
}

TEST(SystemFileChecksum, SumsWholeWordsAndPadsAShortLastWordWithZeros) {
    ByteVec eleven{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03};
    // The 8 header bytes are left out. The three bytes 01 02 03 are padded to the word 0x00030201.
    EXPECT_EQ(systemFileChecksum(eleven), 0x00030201u);
    ByteVec wraps(16, 0);
    setLe32(wraps, 8, 0xFFFFFFFF);
    setLe32(wraps, 12, 2);
    // 0xFFFFFFFF + 2 wraps to 1 modulo 2^32.
    EXPECT_EQ(systemFileChecksum(wraps), 1u) << "wraps around, not complemented";
    // A file of only its 8 header bytes has no words to sum, so the checksum is 0.
    EXPECT_EQ(systemFileChecksum(ByteVec(8, 0xFF)), 0u);
}

TEST_F(ModuleFilesTest, DeviceFourReadsAndWritesTheSystemFileByOffset) {
    ByteVec timeServer = requestFrame(1, 0x01, 0, subHeader(4, 0x0064, 4));
    // A device-4 read answers with the echoed request and 4 bytes from offset 0x64 of the unit's
    // system file.
    EXPECT_EQ(exchange(timeServer, 23), concat(timeServer, {0, 0, 0, 0}));

    ByteVec port{0x7B, 0x01};
    // Writing through 0x84 stores 7B 01 at 0x036E; the reply value 2 is the number of bytes
    // written.
    EXPECT_EQ(exchange(requestFrame(1, 0x01, 0, concat(subHeader(0x84, 0x036E, 2), port)), 10),
              accepted(1, 0x01, 2));
    EXPECT_EQ(module.file(1, kSys)->at(0x036E), 0x7B);
    EXPECT_EQ(module.file(1, kSys)->at(0x036F), 0x01);
    EXPECT_EQ(module.file(0, kSys)->at(0x036F), 0x00) << "the other unit's file is its own";

    // A file written with 0x12 is what device 4 shows from then on.
    ByteVec replaced = fileImage(kSys, 7712);
    exchange(requestFrame(1, 0x12, 0, replaced), 10);
    ByteVec tail = requestFrame(1, 0x01, 0, subHeader(4, 7712 - 16, 16));
    // The last 16 bytes of the new file come back through device 4, so the image written with 0x12
    // now backs device 4.
    EXPECT_EQ(exchange(tail, 19 + 16), concat(tail, ByteVec(replaced.end() - 16, replaced.end())));
    EXPECT_EQ(module.readMemory(1, 4, 0, 16), ByteVec(replaced.begin(), replaced.begin() + 16));

    struct Case {
        const char* what;
        ByteVec payload;
        Byte status;
    };
    // 7712 - 15 + 16 = 7713 runs one byte past the end, and a write at 7712 starts past it.
    const Case refused[] = {
        {"read past the end", subHeader(4, 7712 - 15, 16), kStatusBadPayload},
        {"write past the end", concat(subHeader(0x84, 7712, 1), {0}), kStatusBadPayload},
    };
    for (const auto& c : refused)
        EXPECT_EQ(exchange(requestFrame(1, 0x01, 0, c.payload), 10), reply(1, 0x01, c.status)) << c.what;
    // readMemory applies the same bound: 7700 + 13 = 7713.
    EXPECT_THROW(module.readMemory(1, 4, 7700, 13), std::out_of_range);

    module.removeFile(1, kSys);
    // Without a system file, device 4 on a unit answers NoSuchFile.
    EXPECT_EQ(exchange(requestFrame(1, 0x01, 0, subHeader(4, 0, 4)), 10), reply(1, 0x01, kStatusNoSuchFile));
    // The controller has no system file behind device 4: there it is plain memory.
    ByteVec controllerRead = requestFrame(0xF1, 0x01, 0, subHeader(4, 0x10000, 2));
    // Plain memory that was never written reads as zeros, even at 0x10000.
    EXPECT_EQ(exchange(controllerRead, 21), concat(controllerRead, {0, 0}));
}

// --- Flash save and latest state --------------------------------------------------------

TEST_F(ModuleFilesTest, FlashProgressCountsDownOnEachReadThenTheStatusAreaReturns) {
    module.setStatusArea(1, ByteVec(60, 0x33));
    // Total 1000 and step 300: each read reports 700, 400, 100 and then 0 remaining.
    module.setFlashSaveShape(1000, 300);
    EXPECT_EQ(exchange(requestFrame(1, 0x14), 10), accepted(1, 0x14));
    for (std::uint32_t remaining : {700u, 400u, 100u, 0u}) {
        ByteVec block = progressRead(1);
        EXPECT_EQ(le32(block, 12), 1000u);
        EXPECT_EQ(le32(block, 16), remaining);
        // Bytes 12 to 19 hold the total and the remaining count. Zeroing them lets the rest of the
        // block be checked as zeros.
        block[12] = block[13] = block[14] = block[15] = block[16] = block[17] = block[18] = block[19] = 0;
        EXPECT_EQ(block, ByteVec(50, 0)) << "the rest of the progress block is zero";
    }
    // The fifth read, after 0 was reported, shows the status area set at the start.
    EXPECT_EQ(progressRead(1), ByteVec(50, 0x33)) << "the save is over";
    EXPECT_EQ(module.flashSavesStarted(1), 1);
    EXPECT_EQ(module.flashSavesStarted(0), 0);
}

TEST_F(ModuleFilesTest, AStalledFlashSaveReportsTheSameRemainingUntilReleased) {
    module.setFlashSaveShape(1000, 300);
    exchange(requestFrame(0, 0x14), 10);
    EXPECT_EQ(le32(progressRead(0), 16), 700u);
    module.setFlashStall(true);
    // While stalled, each read repeats 700 and does not step down.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(le32(progressRead(0), 16), 700u) << i;
    module.clearFaults();
    // Once released, the count goes on from 700 to 400, so the stalled reads used up no steps.
    EXPECT_EQ(le32(progressRead(0), 16), 400u);
}

TEST_F(ModuleFilesTest, AFlashSaveOfNothingReportsZeroOfZeroOnce) {
    module.setFlashSaveShape(0, 300);
    exchange(requestFrame(0, 0x14), 10);
    // A save of 0 bytes reports 0 of 0 as an all-zero block on its first read.
    EXPECT_EQ(progressRead(0), ByteVec(50, 0));
    module.setStatusArea(0, ByteVec(50, 0x44));
    // The next read already returns the status area.
    EXPECT_EQ(progressRead(0), ByteVec(50, 0x44));
}

TEST_F(ModuleFilesTest, LatestStateStoresAreCountedPerBoard) {
    // Two 0x15 commands go to unit 0 and one to the controller, and each board counts only its
    // own.
    for (Byte device : {Byte{0}, Byte{0xF1}, Byte{0}})
        EXPECT_EQ(exchange(requestFrame(device, 0x15), 10), accepted(device, 0x15));
    EXPECT_EQ(module.latestStateStores(0), 2);
    EXPECT_EQ(module.latestStateStores(kController), 1);
    EXPECT_EQ(module.latestStateStores(1), 0);
}

}  // namespace
}  // namespace tessaly::sim
