/*
 * Tests the digital clock preview text and its measurement. A FixedClock pins the moment, and a
 * RecordingRenderer keeps every string and font it is asked to measure. Each format flag adds its
 * own part to the text. The year, date, time and seconds parts stay as placeholders ("YYYY",
 * "MM/DD", "hh:mm", ":ss"). Only the weekday and the AM/PM mark are worked out from the moment
 * after the offset in seconds is applied. The clock text is read from a fixed-size byte field in
 * the ANSI code page and turned into UTF-8 before it is measured.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "theme/clock_preview.h"

namespace tessaly {
namespace {

using namespace std::chrono;
namespace cf = clock_format;

// now() always returns `at`, so a case sees exactly the moment it sets and never the wall time.
struct FixedClock : Clock {
    system_clock::time_point at;
    system_clock::time_point now() const override { return at; }
};

// Records what it was asked to measure and answers 7 pixels per byte, 16 high.
struct RecordingRenderer : TextRenderer {
    std::vector<std::string> measured;
    std::vector<FontDescription> fonts;
    GreyImage render(std::string_view, const FontDescription&) override { return {}; }
    Extent measure(std::string_view text, const FontDescription& font) override {
        measured.emplace_back(text);
        fonts.push_back(font);
        // The width counts bytes of the UTF-8 text, not characters, so a two-byte "é" counts as 14
        // pixels.
        return Extent{static_cast<int>(text.size()) * 7, 16};
    }
};

// 2024-01-01 was a Monday.
system_clock::time_point mondayAt(int hour, int minute) {
    // Midnight of that Monday plus the given hours and minutes. The offset is left to the code
    // under test.
    return sys_days{year{2024} / January / 1} + hours{hour} + minutes{minute};
}

// A zero-filled field of `size` bytes holding `text`; longer text is cut at `size`.
std::vector<Byte> textField(std::string_view text, std::size_t size = kClockTextSize) {
    std::vector<Byte> bytes(size, 0);
    for (std::size_t i = 0; i < text.size() && i < size; ++i) bytes[i] = static_cast<Byte>(text[i]);
    return bytes;
}

TEST(ClockPreviewTest, TheNineStepsComposeTheFormat) {
    struct Case {
        std::string name;
        int flags;
        int hour, minute;
        std::int32_t offset;  // seconds
        std::string expected;
    };
    // The offset cases traced: 23:30 plus 3600 s is 00:30 Tuesday, so AM. 00:30 minus 3600 s is
    // 23:30 Sunday, so PM. 06:30 plus 20700 s (5 h 45 min) is 12:15 Monday, so PM.
    const std::vector<Case> cases = {
        {"year, date, weekday and seconds on a Monday", cf::kYear | cf::kDate | cf::kWeekday | cf::kSeconds,
         9, 0, 0, "CAM 1 YYYY/MM/DD Mon hh:mm:ss"},
        {"12-hour with seconds at 13:05", cf::kAmPm | cf::kSeconds, 13, 5, 0, "CAM 1 hh:mm:ss PM"},
        {"the mark in front", cf::kAmPm | cf::kSeconds | cf::kAmPmFirst, 13, 5, 0, "CAM 1 PM hh:mm:ss"},
        {"the year without the date is followed by a blank", cf::kYear, 9, 0, 0, "CAM 1 YYYY hh:mm"},
        {"no flags", 0, 9, 0, 0, "CAM 1 hh:mm"},
        {"the date without the year", cf::kDate, 9, 0, 0, "CAM 1 MM/DD hh:mm"},
        {"11:59 is AM", cf::kAmPm, 11, 59, 0, "CAM 1 hh:mm AM"},
        {"12:00 is PM", cf::kAmPm, 12, 0, 0, "CAM 1 hh:mm PM"},
        {"midnight is AM", cf::kAmPm, 0, 0, 0, "CAM 1 hh:mm AM"},
        {"the mark-in-front flag alone shows no mark", cf::kAmPmFirst, 13, 0, 0, "CAM 1 hh:mm"},
        {"a positive offset crosses into Tuesday morning", cf::kWeekday | cf::kAmPm, 23, 30, 3600,
         "CAM 1 Tue hh:mm AM"},
        {"a negative offset goes back to Sunday evening", cf::kWeekday | cf::kAmPm, 0, 30, -3600,
         "CAM 1 Sun hh:mm PM"},
        {"a zone of +5:45", cf::kWeekday | cf::kAmPm, 6, 30, 20700, "CAM 1 Mon hh:mm PM"},
    };
    const std::vector<Byte> text = textField("CAM 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedClock clock;
        clock.at = mondayAt(c.hour, c.minute);
        EXPECT_EQ(DigitalClockPreviewText(text, static_cast<std::uint8_t>(c.flags), c.offset, clock),
                  c.expected);
    }
}

TEST(ClockPreviewTest, TheClockTextIsReadWithinItsTwentyBytes) {
    // This overload takes the moment itself instead of a clock. With flags 0 only the text and
    // "hh:mm" appear.
    const std::optional<ClockMoment> nine = ClockMoment{1, 9};
    // Twenty bytes without a terminator, and more bytes behind them in the record.
    std::vector<Byte> unterminated = textField("ABCDEFGHIJKLMNOPQRST", 26);
    // Bytes 20 to 25 are 'X', so reading past the twentieth byte would show up in the result.
    for (std::size_t i = 20; i < unterminated.size(); ++i) unterminated[i] = 'X';
    EXPECT_EQ(DigitalClockPreviewText(unterminated, 0, nine), "ABCDEFGHIJKLMNOPQRST hh:mm");
    // A shorter span is read only as far as it goes.
    EXPECT_EQ(DigitalClockPreviewText(ConstBytes(unterminated).first(3), 0, nine), "ABC hh:mm");
    // An empty text still leaves the blank in front of the time.
    EXPECT_EQ(DigitalClockPreviewText(textField(""), 0, nine), " hh:mm");
    EXPECT_EQ(DigitalClockPreviewText(ConstBytes{}, cf::kSeconds, nine), " hh:mm:ss");
}

TEST(ClockPreviewTest, ADateBeforeNineteenHundredIsNoTime) {
    FixedClock clock;
    // 15:00 on 31 December 1899 gives no moment. The weekday and mark drop out, but the year
    // placeholder stays.
    clock.at = sys_days{year{1899} / December / 31} + hours{15};
    EXPECT_EQ(ClockMomentAt(clock.at, 0), std::nullopt);
    EXPECT_EQ(DigitalClockPreviewText(textField("T"), cf::kWeekday | cf::kAmPm | cf::kYear, 0, clock),
              "T YYYY hh:mm");
    // One second later it is 1900 and the weekday and mark are there (1900-01-01 was a Monday).
    clock.at = sys_days{year{1899} / December / 31} + hours{24};
    // Midnight of 1 January 1900 gives the moment {1, 0}, and with it "Mon" and "AM" appear.
    EXPECT_EQ(ClockMomentAt(clock.at, 0), (ClockMoment{1, 0}));
    EXPECT_EQ(DigitalClockPreviewText(textField("T"), cf::kWeekday | cf::kAmPm, 0, clock), "T Mon hh:mm AM");
}

TEST(ClockPreviewTest, PreviewsAreMeasuredThroughTheRendererInUtf8) {
    RecordingRenderer renderer;
    FixedClock clock;
    clock.at = mondayAt(14, 0);
    FontDescription font;
    font.faceName = "Clock Face";
    font.height = -12;
    std::vector<Byte> text = textField("");
    text[0] = 0x80;  // the euro sign in the ANSI code page
    text[1] = 0xE9;  // e acute
    // The two ANSI bytes reach the renderer as UTF-8, which is why measured[0] holds the euro sign
    // and e acute.
    const TextRenderer::Extent clockExtent =
        MeasureDigitalClockPreview(renderer, font, text, cf::kWeekday | cf::kAmPm, 0, clock);
    const TextRenderer::Extent temperature = MeasureTemperaturePreview(renderer, font);

    ASSERT_EQ(renderer.measured.size(), 2u);
    EXPECT_EQ(renderer.measured[0], "\u20AC\u00E9 Mon hh:mm PM");
    EXPECT_EQ(renderer.measured[1], "Temperature");
    EXPECT_EQ(renderer.fonts[0].faceName, "Clock Face");
    EXPECT_EQ(renderer.fonts[1].height, -12);
    // 7 times the UTF-8 byte count: the euro sign takes three bytes and "é" two, so the two source
    // bytes count as five.
    EXPECT_EQ(clockExtent.width, static_cast<int>(renderer.measured[0].size()) * 7);
    // "Temperature" has 11 bytes, so 77 pixels.
    EXPECT_EQ(temperature.width, 11 * 7);
    // 0x9F maps to U+0178 and 0xFF to U+00FF.
    EXPECT_EQ(AnsiPreviewToUtf8("a\x9F\xFF"), "a\u0178\u00FF");
}

}  // namespace
}  // namespace tessaly
