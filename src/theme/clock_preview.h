#pragma once
// The canvas preview texts of the objects the modules draw themselves: the digital clock's
// format preview and the temperature readout.
//
// The clock preview spells out the clock's format with fixed placeholders ("YYYY", "MM/DD",
// "hh:mm", ":ss") and fills in only the weekday and the AM/PM mark from the clock's time,
// which is the current UTC time from the Clock port plus the clock's signed offset. The text
// is measured through the TextRenderer port with the object's font; that extent is the
// object's size on the canvas only. It is never written into the layout image: it changes
// with the weekday and would send writes nobody asked for.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/ports.h"

namespace tessaly {

// The clock record's format flags.
namespace clock_format {
inline constexpr std::uint8_t kAmPm = 0x01;       // 12-hour clock with an AM/PM mark
inline constexpr std::uint8_t kYear = 0x02;       // the year
inline constexpr std::uint8_t kDate = 0x04;       // month and day; the year's separator becomes "/"
inline constexpr std::uint8_t kWeekday = 0x08;    // the weekday
inline constexpr std::uint8_t kSeconds = 0x10;    // seconds
inline constexpr std::uint8_t kAmPmFirst = 0x40;  // the AM/PM mark before the time
}  // namespace clock_format

inline constexpr std::size_t kClockTextSize = 20;  // the clock record's text field
inline constexpr std::string_view kTemperaturePreviewText = "Temperature";
inline constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};

// What the preview takes from the clock's time.
struct ClockMoment {
    int weekday = 0;  // 0 = Sunday
    int hour = 0;     // 0..23
    friend bool operator==(const ClockMoment&, const ClockMoment&) = default;
};

// The clock's time: `utc` plus `offsetSeconds`. None for a date before the year 1900.
std::optional<ClockMoment> ClockMomentAt(std::chrono::system_clock::time_point utc,
                                         std::int32_t offsetSeconds);

// The preview text, 8-bit as the clock record holds its text: the record's text (at most
// kClockTextSize bytes of `clockText`, up to the first NUL, which it need not have) and a
// blank; "YYYY" and "/" (with the date) or a blank; "MM/DD "; the weekday name and a blank;
// "AM "/"PM " when the mark stands in front; "hh:mm"; ":ss"; " AM"/" PM" when it stands
// behind. Without a time (none) the weekday and the mark are left out with their blanks.
std::string DigitalClockPreviewText(ConstBytes clockText, std::uint8_t flags,
                                    const std::optional<ClockMoment>& moment);
std::string DigitalClockPreviewText(ConstBytes clockText, std::uint8_t flags, std::int32_t offsetSeconds,
                                    const Clock& clock);

// The 8-bit text (ANSI code page, as the modules' label and clock texts are stored) as UTF-8
// for the TextRenderer.
std::string AnsiPreviewToUtf8(std::string_view text);

// The extents of the previews measured with the object's font (canvas pixels when the font
// is the one built for the canvas scale).
TextRenderer::Extent MeasureDigitalClockPreview(TextRenderer& renderer, const FontDescription& font,
                                                ConstBytes clockText, std::uint8_t flags,
                                                std::int32_t offsetSeconds, const Clock& clock);
TextRenderer::Extent MeasureTemperaturePreview(TextRenderer& renderer, const FontDescription& font);

}  // namespace tessaly
