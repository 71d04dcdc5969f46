/*
 * Converts IPv4 addresses between four octets (first octet most significant), a 32-bit number with
 * that octet in the high byte, and dotted decimal text. Parsing trims spaces and tabs from both
 * ends and then reads exactly four dot-separated decimal parts.
 */
#include "common/ipv4.h"

#include <cstdio>

namespace tessaly {

namespace {

// Strips only spaces and tabs, not newlines. An all-blank text becomes empty, which the parser
// then refuses at the first part.
std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

std::string Ipv4Address::text() const {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%u.%u.%u.%u", unsigned{octets[0]}, unsigned{octets[1]},
                  unsigned{octets[2]}, unsigned{octets[3]});
    return buffer;
}

std::uint32_t Ipv4Address::value() const {
    return (std::uint32_t{octets[0]} << 24) | (std::uint32_t{octets[1]} << 16) | (std::uint32_t{octets[2]} << 8) |
           std::uint32_t{octets[3]};
}

Ipv4Address Ipv4Address::fromValue(std::uint32_t value) {
    // Each cast keeps the low 8 bits of its shift, which inverts value(): 0xC0A8010A gives 192,
    // 168, 1, 10.
    return Ipv4Address{{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                        static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)}};
}

std::optional<Ipv4Address> ParseIpv4Address(std::string_view text) {
    text = trimSpaces(text);
    Ipv4Address address;
    for (std::size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.') return std::nullopt;
            text.remove_prefix(1);
        }
        unsigned number = 0;
        std::size_t digits = 0;
        // Up to four digits are read so that a fourth digit is seen and refused here rather than
        // at the dot check. Four digits also keep the number at 9999 or below, far from overflow.
        while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9') {
            number = number * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        // "1234" stops with 4 digits and "256" with number 256; both are refused. "010" reads as
        // 10.
        if (digits == 0 || digits > 3 || number > 255) return std::nullopt;
        address.octets[part] = static_cast<std::uint8_t>(number);
        text.remove_prefix(digits);
    }
    if (!text.empty()) return std::nullopt;
    return address;
}

}  // namespace tessaly
