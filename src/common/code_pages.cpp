/*
 * Converts text between UTF-8 and the module character sets: CP437 through iconv, the one-byte
 * label rule, and UTF-16 in memory and as little-endian bytes. Whole-text conversions go through
 * Convert, which gives nothing when any character fails. The lossy and label paths instead walk
 * the UTF-8 one code point at a time with NextCodePoint and replace each bad character on its own.
 * UTF-16 output pairs code points above U+FFFF, lone surrogates become U+FFFD, and truncation
 * steps back rather than split a pair.
 */
#include "common/code_pages.h"

#include <iconv.h>

#include <cerrno>

namespace tessaly {

namespace {

constexpr const char* kOemCodePage = "CP437";

// Converts the whole of `in`; nothing when a character has no form in the target or the input
// is not in its code page (no transliteration).
std::optional<std::string> Convert(std::string_view in, const char* to, const char* from) {
    // iconv_open returns (iconv_t)-1 when it cannot convert between the two code pages, and the
    // result is then nothing.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::vector<char> input(in.begin(), in.end());
    char* inPtr = input.data();
    std::size_t inLeft = input.size();
    // Sized so one iconv call holds the whole result: UTF-8 to CP437 gives at most one byte per
    // input byte, and CP437 to UTF-8 at most three.
    std::vector<char> buffer(4 * input.size() + 16);
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // r == -1 covers an invalid or unconvertible sequence, and inLeft != 0 catches input left
    // over, so a partial text is never returned.
    if (r == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    return std::string(buffer.data(), buffer.size() - outLeft);
}

// Decodes one UTF-8 sequence at `i` (advancing it); U+FFFD for a malformed one.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    // For example, "\xE2\x82" at i = 0 has extra 2 and 0 + 2 >= 2, so it counts as cut short; only
    // the lead byte is consumed.
    if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short by the end of the text
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        // A byte that is not a continuation ends the sequence; only the lead byte is consumed, so
        // that byte starts the next code point.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Overlong forms, surrogates and values past Unicode are not characters.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // For example, C0 80 decodes to 0 with extra 1, which is below 0x80, so it is overlong; i has
    // already moved past both bytes.
    if (cp < kLeast[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0xFFFD;
    return cp;
}

bool HighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool LowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::optional<std::string> Utf8ToOem(std::string_view utf8) { return Convert(utf8, kOemCodePage, "UTF-8"); }

std::string Utf8ToOemLossy(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = NextCodePoint(utf8, i);
        // Each code point is converted alone, so one unmappable character costs one '?' and not
        // the whole text; anything but exactly one CP437 byte becomes '?'.
        const std::optional<std::string> one =
            cp == 0xFFFD ? std::nullopt : Convert(utf8.substr(start, i - start), kOemCodePage, "UTF-8");
        out += one && one->size() == 1 ? *one : std::string("?");
    }
    return out;
}

std::optional<std::string> OemToUtf8(std::string_view oem) { return Convert(oem, "UTF-8", kOemCodePage); }

std::vector<Byte> LabelBytesFromUtf8(std::string_view utf8) {
    std::vector<Byte> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        // The euro sign is checked first. Code points up to 0xFF become their own byte, so U+0080
        // also gives 0x80. Anything else, U+FFFD included, becomes a blank.
        if (cp == kEuroSign)
            out.push_back(kLabelEuroByte);
        else if (cp <= 0xFF)
            out.push_back(static_cast<Byte>(cp));
        else
            out.push_back(Byte{' '});
    }
    // An empty text yields one blank, so a label is never zero bytes long.
    if (out.empty()) out.push_back(Byte{' '});
    return out;
}

std::string LabelBytesToUtf8(ConstBytes bytes) {
    std::string out;
    for (Byte b : bytes) {
        if (b == 0) break;
        AppendUtf8(out, b == kLabelEuroByte ? kEuroSign : char32_t{b});
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, i);
        // For example, U+1F600 gives v = 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low
        // unit of 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (HighSurrogate(u) && i + 1 < utf16.size() && LowSurrogate(utf16[i + 1])) {
            AppendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{utf16[i + 1]} - 0xDC00));
            ++i;
        } else if (HighSurrogate(u) || LowSurrogate(u)) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

std::u16string_view TruncateUtf16(std::u16string_view text, std::size_t units) {
    if (text.size() <= units) return text;
    std::size_t n = units;
    // text.size() > units guarantees text[n] exists. For example, with units 3, a high surrogate
    // at text[2] and a low one at text[3], n drops to 2 and the pair is left out whole.
    if (n > 0 && HighSurrogate(text[n - 1]) && LowSurrogate(text[n])) --n;
    return text.substr(0, n);
}

std::vector<Byte> Utf16LeBytes(std::u16string_view text) {
    std::vector<Byte> out;
    out.reserve(text.size() * 2);
    for (char16_t u : text) {
        out.push_back(static_cast<Byte>(u & 0xFF));
        out.push_back(static_cast<Byte>(u >> 8));
    }
    return out;
}

std::u16string FromUtf16LeBytes(ConstBytes bytes) {
    std::u16string out;
    // The test i + 1 < size stops before an odd trailing byte, which is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return out;
}

}  // namespace tessaly
