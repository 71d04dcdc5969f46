// The output resolution list, its look-up and setting a unit's output format.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "settings/resolutions.h"

namespace tessaly {
namespace {

using namespace output_timing;

// Walks all kResolutionCount entries, checking that each entry's code equals its position in the
// table, so a look-up by code and one by index reach the same entry, and that its timing record
// agrees with its rectangle.
TEST(ResolutionTable, EveryEntryIsItsOwnCodeAndItsRecordDescribesItsRectangle) {
    const auto& table = ResolutionTable();
    for (int i = 0; i < kResolutionCount; ++i) {
        SCOPED_TRACE(i);
        const ResolutionEntry& e = table[static_cast<std::size_t>(i)];
        EXPECT_EQ(e.code, i);
        EXPECT_FALSE(e.rect.empty());
        // The active size of the timing record is the rectangle's far corner (" 1400 x 1050"
        // starts at x = 4 but is still 1400 pixels wide on the output).
        EXPECT_EQ(e.timing[2], e.rect.right);
        EXPECT_EQ(e.timing[3], e.rect.bottom);
        EXPECT_GT(e.timing[0], e.timing[2]);                // HT covers the active width and the blanking
        // For the 1024 x 768 entry, HT 1328 minus the active width 1024 leaves a blanking of 304.
        EXPECT_EQ(e.timing[0] - e.timing[2], e.timing[4]);  // HBlank
    }
}

// One row of the look-up table below: the mode, number and refresh passed to GetResolution, then
// the name, rectangle and five timing fields expected back; a null name marks a row where the
// look-up must fail.
struct LookupCase {
    const char* what;
    ResolutionLookup mode;
    int codeOrIndex;
    int refresh;
    const char* name;  // nullptr: nothing matches
    ResolutionRect rect;
    // frameRate100 is the rate in hundredths of a hertz, as the rows show: refresh 60 gives 6000,
    // 50 gives 5000 and the NTSC entry keeps 5994.
    std::uint16_t ht, vt, sw, sh, frameRate100;
};

class GetResolutionCases : public ::testing::TestWithParam<LookupCase> {};

// Refresh 0 keeps the entry's own rate (7500 for the first entry, 5994 for NTSC); refresh 50 on
// code 10 or 17 picks a variant with a longer HT, while on code 3 it changes only the rate;
// refresh 59 on code 2 gives 5900.
TEST_P(GetResolutionCases, GivesNameRectangleAndTiming) {
    const LookupCase& c = GetParam();
    const ResolutionFound r = GetResolution(c.mode, c.codeOrIndex, c.refresh);
    // A failed look-up must come back with an empty rectangle and a default timing record, not the
    // nearest entry.
    if (c.name == nullptr) {
        EXPECT_FALSE(r.found());
        EXPECT_TRUE(r.rect.empty());
        EXPECT_EQ(r.timing, OutputTiming{});
        return;
    }
    ASSERT_TRUE(r.found());
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.rect, c.rect);
    EXPECT_EQ(TimingField(r.timing, kHT), c.ht);
    EXPECT_EQ(TimingField(r.timing, kVT), c.vt);
    EXPECT_EQ(TimingField(r.timing, kSW), c.sw);
    EXPECT_EQ(TimingField(r.timing, kSH), c.sh);
    EXPECT_EQ(TimingField(r.timing, kFrameRate100), c.frameRate100);
    // Bytes from 26 to the end of the timing record must stay zero in every found entry.
    for (std::size_t tail = 26; tail < kSize; ++tail) EXPECT_EQ(r.timing[tail], 0) << tail;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Resolutions, GetResolutionCases,
    ::testing::Values(
        LookupCase{"first", ResolutionLookup::ByIndex, 0, 0, " 800 x 480", {0, 0, 800, 480}, 1040, 521, 800, 480, 7500},
        LookupCase{"xga by code", ResolutionLookup::ByCode, 2, 0, " 1024 x 768", {0, 0, 1024, 768}, 1328, 798, 1024, 768, 6000},
        LookupCase{"sxga+ starts at 4", ResolutionLookup::ByIndexNumber, 7, 0, " 1400 x 1050", {4, 0, 1400, 1050}, 1944, 1127, 1400, 1050, 6000},
        LookupCase{"1080p 60", ResolutionLookup::ByCode, 10, 60, " 1920 x 1080 (1080p)", {0, 0, 1920, 1080}, 2200, 1125, 1920, 1080, 6000},
        LookupCase{"1080p 50 variant", ResolutionLookup::ByCode, 10, 50, " 1920 x 1080 (1080p)", {0, 0, 1920, 1080}, 2640, 1125, 1920, 1080, 5000},
        LookupCase{"720p CEA 50 variant", ResolutionLookup::ByCode, 17, 50, " 1280 x 720 (CEA)", {0, 0, 1280, 720}, 1980, 750, 1280, 720, 5000},
        LookupCase{"50 Hz on another code only sets the rate", ResolutionLookup::ByCode, 3, 50, " 1280 x 720 (VESA)", {0, 0, 1280, 720}, 1712, 773, 1280, 720, 5000},
        LookupCase{"refresh 59 is 5900 here", ResolutionLookup::ByCode, 2, 59, " 1024 x 768", {0, 0, 1024, 768}, 1328, 798, 1024, 768, 5900},
        LookupCase{"ntsc keeps its own rate", ResolutionLookup::ByCode, 15, 0, " 720 x 480  ( 59.94 )", {0, 0, 720, 480}, 880, 499, 720, 480, 5994},
        LookupCase{"portrait, last", ResolutionLookup::ByIndex, 18, 0, " 1080 x 1920 ", {0, 0, 1080, 1920}, 1240, 1975, 1080, 1920, 6000},
        LookupCase{"code above 18", ResolutionLookup::ByCode, 19, 0, nullptr, {}, 0, 0, 0, 0, 0},
        LookupCase{"index above 18", ResolutionLookup::ByIndex, 19, 60, nullptr, {}, 0, 0, 0, 0, 0},
        LookupCase{"negative number", ResolutionLookup::ByIndexNumber, -1, 0, nullptr, {}, 0, 0, 0, 0, 0},
        LookupCase{"far past the room", ResolutionLookup::ByCode, 255, 0, nullptr, {}, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<LookupCase>& param) {
        // Gtest test names may hold only letters, digits and underscores, so every other character
        // of the case's text becomes '_': "1080p 60" gives "1080p_60". The texts are distinct, so
        // the names stay unique.
        std::string n = param.param.what;
        for (char& ch : n) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });
// clang-format on

struct FormatCase {
    int code;
    int refresh;
    std::uint16_t ht, frameRate100;
    // keyRate is the whole-hertz rate expected in the key: 6000 gives 60, 5994 gives 59 and 5000
    // gives 50.
    Byte keyRate;
};

TEST(SetOutputFormat, StoresCodeTimingAndKeyBytes) {
    // Refresh 59 on code 10 gives 5994 here, whereas the look-up test gives 5900 for refresh 59 on
    // code 2; refresh 0 keeps the entry's own rate.
    const std::vector<FormatCase> cases{
        {10, 60, 2200, 6000, 60}, {10, 50, 2640, 5000, 50}, {10, 59, 2200, 5994, 59},
        {2, 0, 1328, 6000, 60},   {15, 0, 880, 5994, 59},   {17, 50, 1980, 5000, 50},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "code " << c.code << " at " << c.refresh);
        // The 7720 bytes are filled with 0xEE, so any byte written outside the resolution code and
        // the timing record shows up as a changed sentinel.
        std::vector<Byte> image(7720, 0xEE);
        // Slot 3, unit 1: the checks at the end show that setting the format leaves the key's slot
        // and unit alone.
        ConnectionKey key = ConnectionKey::forUnit(3, 1);
        ASSERT_TRUE(SetOutputFormat(image, key, c.code, c.refresh));
        EXPECT_EQ(image[kImageResolutionCode], c.code);
        const ConstBytes timing = ConstBytes(image).subspan(kImageOutputTiming, kSize);
        EXPECT_EQ(TimingField(timing, kHT), c.ht);
        EXPECT_EQ(TimingField(timing, kFrameRate100), c.frameRate100);
        // The output size read back from the stored timing must be the far corner of the table's
        // rectangle.
        EXPECT_EQ(OutputSizeOfTiming(timing),
                  (OutputSize{ResolutionTable()[c.code].rect.right, ResolutionTable()[c.code].rect.bottom}));
        EXPECT_EQ(key.bytes[kKeyResolutionCode], c.code);
        EXPECT_EQ(key.bytes[kKeyFrameRate], c.keyRate);
        // Only byte 0 and the timing record change.
        EXPECT_EQ(image[1], 0xEE);
        EXPECT_EQ(image[kImageOutputTiming - 1], 0xEE);
        EXPECT_EQ(image[kImageOutputTiming + kSize], 0xEE);
        EXPECT_EQ(key.slot(), 3);
        EXPECT_EQ(key.unit(), 1);
    }
}

TEST(SetOutputFormat, RefusesWhatIsNotAFormatAndChangesNothing) {
    // Three refusals in turn: code 19 is past the table, refresh 1000 is not accepted, and the
    // image is one byte too short for the timing record. None of them may touch either image or
    // the key.
    std::vector<Byte> image(7720, 0x11);
    ConnectionKey key = ConnectionKey::forUnit(0, 0);
    const ConnectionKey before = key;
    EXPECT_FALSE(SetOutputFormat(image, key, 19, 60));
    EXPECT_FALSE(SetOutputFormat(image, key, 2, 1000));
    std::vector<Byte> shortImage(kImageOutputTiming + kSize - 1, 0x11);
    EXPECT_FALSE(SetOutputFormat(shortImage, key, 2, 60));
    EXPECT_EQ(image, std::vector<Byte>(7720, 0x11));
    EXPECT_EQ(shortImage, std::vector<Byte>(kImageOutputTiming + kSize - 1, 0x11));
    EXPECT_EQ(key, before);
}

}  // namespace
}  // namespace tessaly
