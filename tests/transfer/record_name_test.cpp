/*
 * Checks that CheckRecordName accepts a name only when it fits the record's name field once
 * converted from UTF-8 to code page 437, and that it gives one fixed refusal text for each kind of
 * bad name. Accepted cases compare both the record bytes (oem) and the original text. Refused
 * cases compare the refusal string exactly. A last test reads code page bytes back to UTF-8 with
 * OemToUtf8.
 */
#include "transfer/record_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tessaly {
namespace {

// One accepted name: the UTF-8 text given to the check and the code page bytes expected in the
// record.
struct AcceptedName {
    std::string utf8;
    std::string oem;  // the bytes the record's name field holds
};

class RecordNameAccepted : public ::testing::TestWithParam<AcceptedName> {};

// An accepted check must carry a name that keeps both forms and leave the refusal empty; the
// refusal is streamed on failure to show why.
TEST_P(RecordNameAccepted, ConvertsToTheOemCodePage) {
    const RecordNameCheck check = CheckRecordName(GetParam().utf8);
    ASSERT_TRUE(check.ok()) << check.refusal;
    EXPECT_EQ(check.name->oem(), GetParam().oem);
    EXPECT_EQ(check.name->text(), GetParam().utf8);
    EXPECT_TRUE(check.refusal.empty());
}

// Cases are named by index because gtest allows only letters, digits and underscores in parameter
// names, which these strings break.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordNameAccepted,
    ::testing::Values(AcceptedName{"_L_A_T_E_S_T_", "_L_A_T_E_S_T_"},
                      AcceptedName{"LAST_LAYOUT.pt", "LAST_LAYOUT.pt"},
                      AcceptedName{"B_E_F_O_R_E_F_U_L_L.tmp", "B_E_F_O_R_E_F_U_L_L.tmp"},
                      AcceptedName{"News Room.pt12", "News Room.pt12"},
                      // é is 0x82 and ü 0x81 in code page 437.
                      AcceptedName{"Caf\xC3\xA9 M\xC3\xBCnchen.all", "Caf\x82 M\x81nchen.all"},
                      // 59 bytes: the field keeps its NUL.
                      AcceptedName{std::string(59, 'a'), std::string(59, 'a')},
                      // 60 bytes of UTF-8 but 59 in the code page: the limit counts record bytes.
                      AcceptedName{std::string(58, 'a') + "\xC3\xA9", std::string(58, 'a') + "\x82"}),
    [](const auto& c) { return std::to_string(c.index); });

// One refused name and the refusal constant it must produce; the char pointer is compared with the
// check's string refusal by value.
struct RefusedName {
    std::string utf8;
    const char* reason;
};

class RecordNameRefused : public ::testing::TestWithParam<RefusedName> {};

TEST_P(RecordNameRefused, SaysWhy) {
    const RecordNameCheck check = CheckRecordName(GetParam().utf8);
    EXPECT_FALSE(check.ok());
    EXPECT_EQ(check.refusal, GetParam().reason);
}

// The second too-long case is 61 UTF-8 bytes but 60 code page bytes, one over the 59 accepted
// above. The drive-style colon counts as a separator. The NUL case is built with an explicit
// length of 8 so the NUL stays in the string.
INSTANTIATE_TEST_SUITE_P(
    Names, RecordNameRefused,
    ::testing::Values(RefusedName{"", kRecordNameEmptyText},
                      RefusedName{std::string(60, 'a'), kRecordNameTooLongText},
                      RefusedName{std::string(59, 'a') + "\xC3\xA9", kRecordNameTooLongText},
                      RefusedName{"../escape.pt1", kRecordNameSeparatorText},
                      RefusedName{"dir\\name.pt1", kRecordNameSeparatorText},
                      RefusedName{"C:name.pt1", kRecordNameSeparatorText},
                      RefusedName{"tab\there.pt1", kRecordNameControlText},
                      RefusedName{"del\x7F.pt1", kRecordNameControlText},
                      RefusedName{std::string("nul\0.pt1", 8), kRecordNameControlText},
                      RefusedName{"..", kRecordNameDotsText}, RefusedName{".", kRecordNameDotsText},
                      // The euro sign and CJK have no place in code page 437.
                      RefusedName{"\xE2\x82\xAC"
                                  "100.pt1",
                                  kRecordNameCodePageText},
                      RefusedName{"\xE6\x96\xB0\xE9\x97\xBB.pt1", kRecordNameCodePageText},
                      // Bytes that are not UTF-8 name no characters.
                      RefusedName{"bad\xFF.pt1", kRecordNameCodePageText}),
    [](const auto& c) { return std::to_string(c.index); });

// Only the known mapping is checked: 0x82 turns back into é, and ASCII passes through unchanged.
TEST(OemToUtf8, ReadsCodePageBytesBack) {
    EXPECT_EQ(OemToUtf8("Caf\x82"), "Caf\xC3\xA9");
    EXPECT_EQ(OemToUtf8("plain"), "plain");
}

}  // namespace
}  // namespace tessaly
