#include "common/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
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

namespace {

// Writes all of `data` to `fd`, retrying short writes and interrupted calls.
bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A name beside `target` that no other write uses: the target's name, ".tmp~", this process
// and a counter. Two writes of the same file (two threads, or two programs on one working
// folder) never share a temporary, and a temporary left behind by a crash is never reused.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target) {
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path tmp = target;
    tmp += ".tmp~" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return tmp;
}

// Makes the rename itself durable: the folder's entry for the new file reaches the disk.
// A folder that cannot be opened or synced (some file systems refuse) leaves the file written;
// only the durability of the rename across a power cut is then up to the system.
void SyncFolder(const std::filesystem::path& folder) {
    const std::string name = folder.empty() ? std::string(".") : folder.string();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, const void* data, std::size_t size) {
    // The temporary is created new (O_EXCL): should the name exist after all, the next is tried.
    std::filesystem::path tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = TemporaryNameFor(target);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    // The bytes reach the disk before the name points at them: after a crash the target holds
    // either the old file or the whole new one.
    const bool written = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    std::filesystem::rename(tmp, target, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

}  // namespace tessaly
