/*
 * Writes JSON text piece by piece. JsonWriter appends each token to one string and keeps, for
 * every open object or array, whether it already holds a member, so that separate() puts ", "
 * before each member but the first. A flag set by key() lets the value that follows go straight
 * after the ": ". JsonString quotes text, escaping quotes, backslashes and control bytes, and
 * passes only well-formed UTF-8 through. HexBytes and HexText print bytes and numbers as
 * lower-case hex. Callers must pair each begin with its end and write a key before each value in
 * an object.
 */
#include "cli/json_writer.h"

#include <cmath>
#include <cstdio>

namespace tessaly::cli {

namespace {

// The length of the UTF-8 sequence at text[i], or 0 when none starts there.
std::size_t utf8Length(std::string_view text, std::size_t i) {
    // Bytes are read as unsigned so that comparisons with 0x80 and above hold whatever the
    // signedness of char.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    // A byte below 0x80 is ASCII, a sequence of one.
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 would only start overlong two-byte forms, and leads 0xF5 to 0xFF or
    // continuation bytes never start a sequence, so those cases fall to the final else and give 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondMin = 0xA0;  // no overlong forms
        if (lead == 0xED) secondMax = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondMin = 0x90;
        if (lead == 0xF4) secondMax = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text gives 0. The caller then replaces only the lead
    // byte and carries on with the next byte.
    if (i + length > text.size()) return 0;
    // The lead narrows the range of the second byte: E0 A0 80 is accepted, while the overlong E0
    // 80 80 is rejected.
    if (byte(i + 1) < secondMin || byte(i + 1) > secondMax) return 0;
    // The third and fourth bytes must be plain continuation bytes, 0x80 to 0xBF.
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
            ++i;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
            ++i;
        } else if (const std::size_t n = utf8Length(text, i); n > 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no UTF-8 sequence
            ++i;
        }
    }
    return out + '"';
}

// High nibble first, so 0xA5 gives "a5". Size 0 gives an empty string.
std::string HexBytes(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 0x0F];
    }
    return out;
}

// No leading zeros and no "0x" prefix: 0 gives "0". 16 bytes hold the at most 8 digits plus the
// terminator.
std::string HexText(std::uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", value);
    return buf;
}

// The value right after a key takes no comma. Otherwise, inside an open container, a comma goes
// before every member but the first. At the top level, with nothing open, nothing is added.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasMember_.empty()) {
        if (hasMember_.back()) text_ += ", ";
        hasMember_.back() = true;
    }
}

JsonWriter& JsonWriter::raw(std::string_view token) {
    separate();
    text_ += token;
    return *this;
}

// raw("{") first counts the new object as a member of its parent, then pushes the object's own
// member flag.
JsonWriter& JsonWriter::beginObject() {
    raw("{");
    hasMember_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // Closing tokens skip separate(), so no comma ever goes before a "}" or "]". Each end must
    // match an open begin, because it pops that begin's flag.
    hasMember_.pop_back();
    text_ += '}';
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    raw("[");
    hasMember_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    hasMember_.pop_back();
    text_ += ']';
    return *this;
}

// The key counts as the member for comma purposes; afterKey_ then keeps the comma away from its
// value.
JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    text_ += JsonString(name);
    text_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    return raw(JsonString(text));
}

JsonWriter& JsonWriter::value(bool flag) {
    return raw(flag ? "true" : "false");
}

JsonWriter& JsonWriter::value(double number) {
    // JSON has no infinity or NaN, so they become null. %.6g writes 0.1 as "0.1" and 1234567.0 as
    // "1.23457e+06", both valid JSON numbers.
    if (!std::isfinite(number)) return null();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", number);
    return raw(buf);
}

JsonWriter& JsonWriter::null() {
    return raw("null");
}

}  // namespace tessaly::cli
