#pragma once
// The character sets the modules speak, in one place:
// - the OEM code page (CP437) of face names, status tag texts and record names;
// - the label byte rule of ASCII labels: one byte per character, U+0000 to U+00FF as that byte,
//   the euro sign as 0x80, anything else a blank, an empty text one blank (this is not CP1252:
//   only the euro sign leaves the first 256 code points);
// - UTF-16 of Unicode labels and tag names, whose limits count UTF-16 units and never split a
//   surrogate pair.
// Program text is UTF-8 everywhere else.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"

namespace tessaly {

// The whole text in the OEM code page; nothing when a character has no form there (a name must
// come back as the same name).
std::optional<std::string> Utf8ToOem(std::string_view utf8);
// The text in the OEM code page, '?' for every character it cannot hold (and for bytes that are
// not UTF-8).
std::string Utf8ToOemLossy(std::string_view utf8);
// OEM bytes as UTF-8 (every byte has a character in CP437); nothing when iconv is unavailable.
std::optional<std::string> OemToUtf8(std::string_view oem);

inline constexpr Byte kLabelEuroByte = 0x80;
inline constexpr char32_t kEuroSign = 0x20AC;

// An ASCII label's bytes by the label byte rule.
std::vector<Byte> LabelBytesFromUtf8(std::string_view utf8);
// The text a label's bytes stand for (up to the first NUL): 0x80 is the euro sign, every other
// byte the code point of its value.
std::string LabelBytesToUtf8(ConstBytes bytes);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD, a lone surrogate U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The first `units` UTF-16 units of the text, one less when the cut would split a surrogate pair.
std::u16string_view TruncateUtf16(std::u16string_view text, std::size_t units);
// UTF-16 little-endian bytes and back (an odd last byte is ignored).
std::vector<Byte> Utf16LeBytes(std::u16string_view text);
std::u16string FromUtf16LeBytes(ConstBytes bytes);

}  // namespace tessaly
