// The character sets of the modules: the OEM code page, the label byte rule and UTF-16 limits.

#include "common/code_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaly {
namespace {

TEST(OemCodePage, NamesGoThereAndBackOrAreRefused) {
    struct Case {
        std::string utf8;
        std::optional<std::string> oem;
        std::string lossy;
    };
    const std::vector<Case> cases = {
        {"News 1", "News 1", "News 1"},
        {"Café", std::string("Caf\x82", 4), std::string("Caf\x82", 4)},    // é is 0x82 in CP437
        {"Grüße", std::string("Gr\x81\xE1\x65", 5), std::string("Gr\x81\xE1\x65", 5)},
        {"€100", std::nullopt, "?100"},                                      // no euro sign in CP437
        {"日本", std::nullopt, "??"},
        {std::string("a\xFF" "b", 3), std::nullopt, "a?b"},                   // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToOem(c.utf8), c.oem);
        EXPECT_EQ(Utf8ToOemLossy(c.utf8), c.lossy);
        if (c.oem) {
            EXPECT_EQ(OemToUtf8(*c.oem), c.utf8);
        }
    }
}

TEST(LabelBytes, OneByteACharacterTheEuroAt0x80AndABlankForTheRest) {
    struct Case {
        std::string utf8;
        std::vector<Byte> bytes;
        std::string back;
    };
    const std::vector<Case> cases = {
        {"CAM 1", {'C', 'A', 'M', ' ', '1'}, "CAM 1"},
        {"é€", {0xE9, 0x80}, "é€"},            // Latin-1 as it is, not CP1252: 0x80 is only the euro
        {"ÿ", {0xFF}, "ÿ"},
        {"Œ", {' '}, " "},                     // CP1252 has it at 0x8C; the modules do not
        {"日本語", {' ', ' ', ' '}, "   "},
        {"", {' '}, " "},                      // an empty text is one blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(LabelBytesFromUtf8(c.utf8), c.bytes);
        EXPECT_EQ(LabelBytesToUtf8(c.bytes), c.back);
    }
    const std::vector<Byte> withEnd{'A', 0, 'B'};
    EXPECT_EQ(LabelBytesToUtf8(withEnd), "A");  // the text ends at its NUL
}

TEST(Utf16, LimitsCountUnitsAndNeverSplitAPair) {
    const std::u16string text = Utf8ToUtf16("A😀B");  // U+1F600 is two units
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(Utf16ToUtf8(text), "A😀B");
    EXPECT_EQ(TruncateUtf16(text, 1), u"A");
    EXPECT_EQ(TruncateUtf16(text, 2), u"A");  // the pair's first half alone is not kept
    EXPECT_EQ(TruncateUtf16(text, 3), text.substr(0, 3));
    EXPECT_EQ(TruncateUtf16(text, 9), text);

    EXPECT_EQ(Utf16LeBytes(u"Aé"), (std::vector<Byte>{0x41, 0x00, 0xE9, 0x00}));
    const std::vector<Byte> odd{0x41, 0x00, 0x42};
    EXPECT_EQ(FromUtf16LeBytes(odd), u"A");
    EXPECT_EQ(FromUtf16LeBytes(Utf16LeBytes(text)), text);
    // A lone surrogate is not a character.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16(std::string("\xC0\x80", 2)), u"\uFFFD");  // an overlong NUL
}

}  // namespace
}  // namespace tessaly
