#pragma once
// Several virtual modules in one process, on consecutive loopback addresses (127.0.0.2,
// 127.0.0.3, ...), all on the same port, as a rack of modules appears to the program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/virtual_module.h"

namespace tessaly::sim {

struct ModuleSetOptions {
    int modules = 1;
    int unitsPerModule = 1;
    std::string baseAddress = "127.0.0.2";
    std::uint16_t port = 2009;  // 0: each module gets an ephemeral port of its own
    // Set: every module also answers discovery's browse requests on its own address.
    std::optional<BrowseOptions> browse{};
    // Set: every unit starts with its latest layout, as a module in use does.
    bool latestLayouts = false;
    // Not empty: every module writes its units' output previews into this folder.
    std::filesystem::path previewDir{};
};

class VirtualModuleSet {
public:
    // Throws std::invalid_argument when the base is not in 127.0.0.0/8, when the last address
    // would leave it, or when a count is out of range (1 to 200 modules, 1 to 8 units).
    explicit VirtualModuleSet(const ModuleSetOptions& options);

    // Starts every module; on a failure the ones already started are stopped and the error
    // is rethrown.
    void start();
    void stop();

    std::size_t size() const { return modules_.size(); }
    VirtualModule& operator[](std::size_t i) { return *modules_.at(i); }
    const VirtualModule& operator[](std::size_t i) const { return *modules_.at(i); }

private:
    std::vector<std::unique_ptr<VirtualModule>> modules_;
};

}  // namespace tessaly::sim
