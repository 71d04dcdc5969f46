// The small shared helpers: formatted texts, IPv4 addresses, bounded file reads.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/file_io.h"
#include "common/ipv4.h"
#include "common/text_format.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

// Checks printf-style substitution of %d and %s, and that an empty string argument formats to an
// empty result.
TEST(FormatText, FormatsLikePrintfAndNeverCuts) {
    EXPECT_EQ(FormatText("Module %d: Save OSD to Flash...", 3), "Module 3: Save OSD to Flash...");
    EXPECT_EQ(FormatText("%s", ""), "");
    // Longer than any stack buffer a caller used to keep: the whole text, to the last digit.
    const std::string name(600, 'x');
    // The result must be the 600 'x' characters, then " Retrieve LATEST Preset ... ", then all
    // five digits of 12345, so no length limit cuts the text.
    const std::string text = FormatText("%s Retrieve LATEST Preset ... %d", name.c_str(), 12345);
    EXPECT_EQ(text, name + " Retrieve LATEST Preset ... 12345");
}

// One parse case: the input text, whether it must parse, and the four octets expected when it
// does; the octets of invalid cases are never compared.
struct AddressCase {
    const char* text;
    bool valid;
    std::array<std::uint8_t, 4> octets;
};

TEST(Ipv4AddressParse, AcceptsDottedDecimalOnly) {
    const AddressCase cases[] = {
        {"127.0.0.1", true, {127, 0, 0, 1}},
        {"  127.0.0.2 ", true, {127, 0, 0, 2}},
        {"127.000.010.001", true, {127, 0, 10, 1}},  // leading zeros are decimal, as the field shows them
        {"127.255.255.255", true, {127, 255, 255, 255}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"127.0.0.256", false, {}},
        {"127.2.3", false, {}},
        {"127.2.3.4.5", false, {}},
        {"127..2.3", false, {}},
        {"127.2.3.4 x", false, {}},
        {"0127.2.3.4", false, {}},
        {"127.2.3.-4", false, {}},
        {"", false, {}},
        {"a.b.c.d", false, {}},
    };
    // Octets are compared only when the parser and the case both say valid, so a wrongly accepted
    // or rejected text fails just the has_value check, with the text printed.
    for (const AddressCase& c : cases) {
        const auto parsed = ParseIpv4Address(c.text);
        EXPECT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed && c.valid) {
            EXPECT_EQ(parsed->octets, c.octets) << c.text;
        }
    }
}

TEST(Ipv4AddressParse, TextAndValueRoundTrip) {
    const Ipv4Address a = *ParseIpv4Address("127.1.2.254");
    EXPECT_EQ(a.text(), "127.1.2.254");
    EXPECT_EQ(a.value(), 0x7F0102FEu);
    EXPECT_EQ(Ipv4Address::fromValue(a.value()), a);
    EXPECT_TRUE(a.isLoopback());
    // Either side of the loopback network, as numbers: no address outside it is written here.
    EXPECT_FALSE(Ipv4Address::fromValue(0x7EFFFFFFu).isLoopback());
    EXPECT_FALSE(Ipv4Address::fromValue(0x80000000u).isLoopback());
    // A default-constructed address must count as unspecified.
    EXPECT_TRUE(Ipv4Address{}.isUnspecified());
}

// Each test gets its own temporary directory; write() stores content in binary mode so that any
// byte, '\0' included, lands unchanged, and returns the file's path.
class ReadFileBytesTest : public ::testing::Test {
protected:
    std::filesystem::path write(const std::string& name, const std::string& content) {
        const auto path = dir.path() / name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    testing::TempDir dir;
};

TEST_F(ReadFileBytesTest, ReadsWithinTheBoundAndTellsWhatWentWrong) {
    const auto file = write("list.ini", "abcdef");
    // A bound equal to the 6-byte size reads the whole file with Ok.
    const LocalFileRead whole = ReadFileBytes(file, 6);
    EXPECT_EQ(whole.status, LocalFileStatus::Ok);
    EXPECT_EQ(std::string(whole.bytes.begin(), whole.bytes.end()), "abcdef");

    // A bound of 4 below the 6-byte size gives TooLarge, yet still hands back the first 4 bytes,
    // "abcd".
    const LocalFileRead cut = ReadFileBytes(file, 4);
    EXPECT_EQ(cut.status, LocalFileStatus::TooLarge);
    EXPECT_EQ(std::string(cut.bytes.begin(), cut.bytes.end()), "abcd");

    EXPECT_EQ(ReadFileBytes(dir.path() / "absent", 10).status, LocalFileStatus::Missing);
    EXPECT_EQ(ReadFileBytes(dir.path(), 10).status, LocalFileStatus::Missing);  // a folder is no file

    // An empty file reads as Ok with no bytes, not as Missing.
    const LocalFileRead empty = ReadFileBytes(write("empty", ""), 10);
    EXPECT_EQ(empty.status, LocalFileStatus::Ok);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST_F(ReadFileBytesTest, LargeFileReadsWhole) {
    // 200 * 1024 + 7 = 204807 bytes, each set to i * 7 cut to a char, so the content holds zero
    // bytes and every other byte value rather than plain text.
    std::string content(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    // The bound equals the size exactly, so this large file stays within it and must come back
    // whole.
    const LocalFileRead r = ReadFileBytes(write("big.omp", content), content.size());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(std::string(r.bytes.begin(), r.bytes.end()), content);
}

}  // namespace
}  // namespace tessaly
