/*
 * Builds the digital clock's preview text from its record text and format flags, taking only the
 * weekday and the hour from the current UTC time shifted by the clock's offset. The Clock overload
 * just combines ClockMomentAt with the moment-based builder, which can therefore be given a fixed
 * moment. The measuring functions convert the 8-bit text to UTF-8 first, because that is what they
 * hand to the renderer.
 */
#include "theme/clock_preview.h"

#include <algorithm>

#include "common/code_pages.h"

namespace tessaly {

namespace {

constexpr int kFirstYear = 1900;

// Code points of the ANSI bytes 0x80..0x9F; the five bytes the code page leaves unassigned
// keep their own value.
constexpr std::array<char32_t, 32> kAnsi80 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                              0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::optional<ClockMoment> ClockMomentAt(std::chrono::system_clock::time_point utc,
                                         std::int32_t offsetSeconds) {
    using namespace std::chrono;
    // The offset is added to whole seconds before the day is found, so it can move the moment
    // across midnight: 00:30 UTC with -3600 is 23:30 on the previous weekday.
    const sys_seconds t = floor<seconds>(utc) + seconds{offsetSeconds};
    const sys_days day = floor<days>(t);
    // A date before 1900 gives no moment, so the preview then leaves out the weekday and the AM/PM
    // mark.
    if (year_month_day{day}.year() < year{kFirstYear}) return std::nullopt;
    // Since day is floored, t - day is never negative and truncating to hours gives 0..23;
    // 23:59:59 gives 23.
    const auto sinceMidnight = duration_cast<hours>(t - day);
    // c_encoding numbers Sunday as 0, the same order as kWeekdayNames.
    return ClockMoment{static_cast<int>(weekday{day}.c_encoding()), static_cast<int>(sinceMidnight.count())};
}

// Example: record text "Clock", flags 0x13 (AM/PM, year, seconds), hour 15 gives "Clock YYYY
// hh:mm:ss PM", with the year followed by a blank because the date flag is off.
std::string DigitalClockPreviewText(ConstBytes clockText, std::uint8_t flags,
                                    const std::optional<ClockMoment>& moment) {
    using namespace clock_format;
    std::string text;
    // Copying stops at kClockTextSize bytes even when the field holds no NUL.
    const std::size_t n = std::min(clockText.size(), kClockTextSize);
    for (std::size_t i = 0; i < n && clockText[i] != 0; ++i) text.push_back(static_cast<char>(clockText[i]));
    text += ' ';
    if ((flags & kYear) != 0) {
        text += "YYYY";
        text += (flags & kDate) != 0 ? '/' : ' ';
    }
    if ((flags & kDate) != 0) text += "MM/DD ";
    if ((flags & kWeekday) != 0 && moment) {
        // The modulo keeps 0..6 unchanged and folds larger weekday values back into the seven
        // names.
        text += kWeekdayNames[static_cast<std::size_t>(moment->weekday % 7)];
        text += ' ';
    }
    // With no moment the mark would read AM, but amPm is then false, so no mark is written.
    const std::string_view mark = moment && moment->hour >= 12 ? "PM" : "AM";
    const bool amPm = (flags & kAmPm) != 0 && moment.has_value();
    const bool markFirst = (flags & kAmPmFirst) != 0;
    if (amPm && markFirst) {
        text += mark;
        text += ' ';
    }
    text += "hh:mm";
    if ((flags & kSeconds) != 0) text += ":ss";
    if (amPm && !markFirst) {
        text += ' ';
        text += mark;
    }
    return text;
}

std::string DigitalClockPreviewText(ConstBytes clockText, std::uint8_t flags, std::int32_t offsetSeconds,
                                    const Clock& clock) {
    return DigitalClockPreviewText(clockText, flags, ClockMomentAt(clock.now(), offsetSeconds));
}

std::string AnsiPreviewToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F go through the table; every other byte becomes the code point of the
        // same value, so 0xE9 becomes U+00E9, two UTF-8 bytes.
        AppendUtf8(out, b >= 0x80 && b < 0xA0 ? kAnsi80[b - 0x80u] : static_cast<char32_t>(b));
    }
    return out;
}

TextRenderer::Extent MeasureDigitalClockPreview(TextRenderer& renderer, const FontDescription& font,
                                                ConstBytes clockText, std::uint8_t flags,
                                                std::int32_t offsetSeconds, const Clock& clock) {
    return renderer.measure(
        AnsiPreviewToUtf8(DigitalClockPreviewText(clockText, flags, offsetSeconds, clock)), font);
}

TextRenderer::Extent MeasureTemperaturePreview(TextRenderer& renderer, const FontDescription& font) {
    // The temperature preview is fixed text, so its extent depends only on the font.
    return renderer.measure(kTemperaturePreviewText, font);
}

}  // namespace tessaly
