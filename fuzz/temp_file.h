#pragma once
// A file in a folder of the system's temporary directory that belongs to this fuzz process: the
// targets that read files by path write their input there and nowhere else.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "common/bytes.h"

namespace tessaly::fuzzing {

// Made on first use, removed with what it holds when the process ends.
inline std::filesystem::path TempFolder() {
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tessaly-fuzz-" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}

inline std::filesystem::path WriteTempFile(const std::string& name, ConstBytes bytes) {
    const auto path = TempFolder() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace tessaly::fuzzing
