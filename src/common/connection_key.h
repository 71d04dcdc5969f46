#pragma once
// The 15-byte value that names one unit behind one module connection. Every module command
// takes it by value. The link reads bytes 4 (link type), 5 (connection slot) and 7 (unit).

#include <array>
#include <cstdint>

namespace tessaly {

struct ConnectionKey {
    static constexpr int kSize = 15;
    static constexpr int kLinkType = 4;
    static constexpr int kSlot = 5;
    static constexpr int kUnitCount = 6;
    static constexpr int kUnit = 7;
    static constexpr int kFirstOfConnection = 8;
    static constexpr int kMarker = 12;        // 4, set by the inventory
    static constexpr int kFirmwareWidth = 13;  // 8 or 16, by the unit's firmware
    static constexpr int kType40 = 14;         // 1 for a unit of type 0x40

    static constexpr std::uint8_t kLinkTcp = 1;

    std::array<std::uint8_t, kSize> bytes{};

    // A key for one unit reached over the TCP connection in `slot`.
    static ConnectionKey forUnit(int slot, int unit) {
        ConnectionKey k;
        k.bytes[kLinkType] = kLinkTcp;
        k.bytes[kSlot] = static_cast<std::uint8_t>(static_cast<std::int8_t>(slot));
        k.bytes[kUnit] = static_cast<std::uint8_t>(unit);
        return k;
    }

    std::uint8_t linkType() const { return bytes[kLinkType]; }
    int slot() const { return static_cast<std::int8_t>(bytes[kSlot]); }
    int unitCount() const { return bytes[kUnitCount]; }
    int unit() const { return bytes[kUnit]; }
    bool firstOfConnection() const { return bytes[kFirstOfConnection] == 1; }

    friend bool operator==(const ConnectionKey&, const ConnectionKey&) = default;
};

}  // namespace tessaly
