#pragma once
// One IPv4 address type for every place the program reads, shows or sends an address: the
// address dialogs, the module address list, the system file's address fields and the sockets.
//
// Octets are held most significant first, as the address is written "a.b.c.d" and as the
// system file stores it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

struct Ipv4Address {
    std::array<std::uint8_t, 4> octets{};

    // "%d.%d.%d.%d"
    std::string text() const;
    // The address as one number, first octet in the high byte (host order).
    std::uint32_t value() const;
    static Ipv4Address fromValue(std::uint32_t value);

    bool isLoopback() const { return octets[0] == 127; }
    bool isUnspecified() const { return value() == 0; }

    friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

// Four decimal parts of 1 to 3 digits, each 0 to 255, separated by single dots; spaces around
// the whole text are allowed, nothing else. Leading zeros are decimal ("010" is 10), so the
// address an operator sees in a field is the one used.
std::optional<Ipv4Address> ParseIpv4Address(std::string_view text);

}  // namespace tessaly
