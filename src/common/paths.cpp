#include "common/paths.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace tessaly {

std::filesystem::path MirrorRoot(const MirrorLocation& where) {
    std::filesystem::path root = where.workingFolder / std::string(kMirrorFolder);
    if (!where.modeFolder.empty()) root /= where.modeFolder;
    return root;
}

std::string ModuleFolderName(const ConnectionKey& key) {
    // The connection number has room for two digits; slots run 0..49, so 01..50.
    const int number = key.slot() + 1;
    std::string name = "SM_";
    name += static_cast<char>('0' + (number / 10) % 10);
    name += static_cast<char>('0' + number % 10);
    name += '_';
    name += std::to_string(key.unit());
    return name;
}

std::filesystem::path ModuleFilePath(const MirrorLocation& where, const ConnectionKey& key,
                                     std::optional<std::string_view> fileName) {
    std::filesystem::path p = MirrorRoot(where) / ModuleFolderName(key);
    if (fileName) p /= std::string(*fileName);
    return p;
}

bool WriteFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size) {
    std::filesystem::path tmp = target;
    tmp += ".tmp~";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace tessaly
