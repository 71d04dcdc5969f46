#include "common/file_io.h"

#include <algorithm>
#include <fstream>

namespace tessaly {

LocalFileRead ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes) {
    LocalFileRead result;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return result;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        result.status = LocalFileStatus::Failed;
        return result;
    }
    // Read one byte past the bound: the size on disk may change between a stat and the read,
    // so the read itself tells whether the file is longer than allowed.
    const std::size_t want = maxBytes + 1;
    std::size_t got = 0;
    constexpr std::size_t kChunk = 64 * 1024;
    while (got < want) {
        const std::size_t step = std::min(kChunk, want - got);
        result.bytes.resize(got + step);
        in.read(reinterpret_cast<char*>(result.bytes.data() + got), static_cast<std::streamsize>(step));
        got += static_cast<std::size_t>(in.gcount());
        if (in.bad()) {
            result.bytes.clear();
            result.status = LocalFileStatus::Failed;
            return result;
        }
        if (in.eof()) break;
    }
    result.bytes.resize(got);
    if (got > maxBytes) {
        result.bytes.resize(maxBytes);
        result.status = LocalFileStatus::TooLarge;
        return result;
    }
    result.status = LocalFileStatus::Ok;
    return result;
}

}  // namespace tessaly
