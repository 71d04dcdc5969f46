#pragma once
// Little-endian field access on fixed-size byte images.
//
// Every record that travels to a module or lives in a file is a byte array; its fields are
// read and written through these helpers at named offsets, never by casting a struct onto
// the bytes. Out-of-range offsets are programming errors and abort in debug builds.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessaly {

using Byte = std::uint8_t;
using Bytes = std::span<Byte>;
using ConstBytes = std::span<const Byte>;

inline std::uint8_t le8(ConstBytes b, std::size_t off) {
    assert(off < b.size());
    return b[off];
}
inline std::uint16_t le16(ConstBytes b, std::size_t off) {
    assert(off + 2 <= b.size());
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::uint32_t le32(ConstBytes b, std::size_t off) {
    assert(off + 4 <= b.size());
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int8_t sle8(ConstBytes b, std::size_t off) { return static_cast<std::int8_t>(le8(b, off)); }
inline std::int16_t sle16(ConstBytes b, std::size_t off) { return static_cast<std::int16_t>(le16(b, off)); }
inline std::int32_t sle32(ConstBytes b, std::size_t off) { return static_cast<std::int32_t>(le32(b, off)); }

inline void setLe8(Bytes b, std::size_t off, std::uint8_t v) {
    assert(off < b.size());
    b[off] = v;
}
inline void setLe16(Bytes b, std::size_t off, std::uint16_t v) {
    assert(off + 2 <= b.size());
    b[off] = static_cast<Byte>(v & 0xFF);
    b[off + 1] = static_cast<Byte>(v >> 8);
}
inline void setLe32(Bytes b, std::size_t off, std::uint32_t v) {
    assert(off + 4 <= b.size());
    b[off] = static_cast<Byte>(v & 0xFF);
    b[off + 1] = static_cast<Byte>((v >> 8) & 0xFF);
    b[off + 2] = static_cast<Byte>((v >> 16) & 0xFF);
    b[off + 3] = static_cast<Byte>(v >> 24);
}

// A NUL-terminated 8-bit text stored in a fixed field; stops at the field's end when no NUL.
inline std::string fixedText(ConstBytes b, std::size_t off, std::size_t size) {
    assert(off + size <= b.size());
    std::string s;
    for (std::size_t i = 0; i < size && b[off + i] != 0; ++i) s.push_back(static_cast<char>(b[off + i]));
    return s;
}
// Writes text into a fixed field, zero-filling the rest; text longer than size-1 is cut so a NUL remains.
inline void setFixedText(Bytes b, std::size_t off, std::size_t size, std::string_view text) {
    assert(off + size <= b.size() && size > 0);
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    for (std::size_t i = 0; i < size; ++i) b[off + i] = i < n ? static_cast<Byte>(text[i]) : 0;
}

}  // namespace tessaly
