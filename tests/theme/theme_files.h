#pragma once
// Writes factory-style theme element files for tests: skin databases (u32 length + picture,
// repeated), picture files (u32 length + record) and plain files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/bytes.h"

namespace tessaly::testing {

using ByteVec = std::vector<Byte>;

inline void writeBytes(const std::filesystem::path& path, const ByteVec& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void appendLength(ByteVec& v, std::uint32_t n) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<Byte>((n >> (8 * i)) & 0xFF));
}

// Pictures as a skin database holds them.
inline ByteVec skinFile(const std::vector<ByteVec>& pictures) {
    ByteVec v;
    for (const auto& p : pictures) {
        appendLength(v, static_cast<std::uint32_t>(p.size()));
        v.insert(v.end(), p.begin(), p.end());
    }
    return v;
}

inline ByteVec pictureFile(const ByteVec& record) {
    return skinFile({record});
}

// n bytes counting up from `first`: easy to recognise where they land.
inline ByteVec filler(std::size_t n, Byte first) {
    ByteVec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<Byte>(first + i);
    return v;
}

inline ByteVec readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteVec(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tessaly::testing
