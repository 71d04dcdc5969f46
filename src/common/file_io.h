#pragma once
// Reading a whole local file (settings, mirror files, lists, pictures) with a size bound.
//
// Files on the PC come from earlier runs, from other tools or from the operator; none of them
// may make the program allocate without bound. The writing side is WriteFileAtomically
// (common/paths.h).

#include <cstddef>
#include <filesystem>
#include <vector>

#include "common/bytes.h"

namespace tessaly {

enum class LocalFileStatus {
    Ok,        // the whole file is in `bytes`
    Missing,   // no such file, or not a regular file
    TooLarge,  // the file holds more than the bound; `bytes` holds its first `maxBytes`
    Failed,    // the file exists but could not be read; `bytes` is empty
};

struct LocalFileRead {
    LocalFileStatus status = LocalFileStatus::Missing;
    std::vector<Byte> bytes;
    bool ok() const { return status == LocalFileStatus::Ok; }
};

LocalFileRead ReadFileBytes(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace tessaly
