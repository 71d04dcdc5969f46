/*
 * Builds a set of virtual modules from one options record and starts or stops them together. The
 * constructor checks both counts and the base address, then creates one module per offset from the
 * base, each on the shared port with the set's layout, preview and browse settings.
 */
#include "sim/module_set.h"

#include <stdexcept>

#include "common/record_sizes.h"

namespace tessaly::sim {

VirtualModuleSet::VirtualModuleSet(const ModuleSetOptions& options) {
    if (options.modules < 1 || options.modules > kMaxModules)
        throw std::invalid_argument("module count must be 1 to " + std::to_string(kMaxModules));
    if (options.unitsPerModule < 1 || options.unitsPerModule > kMaxUnits)
        throw std::invalid_argument("unit count must be 1 to " + std::to_string(kMaxUnits));
    if (!isLoopbackAddress(options.baseAddress))
        throw std::invalid_argument("base address " + options.baseAddress + " is not in 127.0.0.0/8");
    for (int i = 0; i < options.modules; ++i) {
        auto address = loopbackAddressAfter(options.baseAddress, static_cast<unsigned>(i));
        if (!address)
            throw std::invalid_argument("module " + std::to_string(i + 1) + " after " + options.baseAddress +
                                        " would leave 127.0.0.0/8");
        ModuleOptions moduleOptions{*address, options.port, options.unitsPerModule};
        moduleOptions.latestLayouts = options.latestLayouts;
        moduleOptions.previewDir = options.previewDir;
        modules_.push_back(std::make_unique<VirtualModule>(std::move(moduleOptions)));
        modules_.back()->setBrowse(options.browse);
    }
}

void VirtualModuleSet::start() {
    try {
        for (auto& m : modules_) m->start();
    } catch (...) {
        // Stops every module in the set, started or not, before rethrowing the error.
        stop();
        throw;
    }
}

void VirtualModuleSet::stop() {
    for (auto& m : modules_) m->stop();
}

}  // namespace tessaly::sim
