// tessaly-sim: virtual modules on loopback until SIGINT or SIGTERM.
//
//   tessaly-sim [--modules N] [--units U] [--base 127.0.0.2] [--port 2009] [--browse] [--preview DIR]
//
// Exit status: 0 after a signal, 1 when a module cannot listen or the preview folder cannot be
// made, 2 for a usage error.

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/record_sizes.h"
#include "sim/module_set.h"

namespace {

// Printed to stdout for --help and to stderr after each usage error.
constexpr const char* kUsage =
    "usage: tessaly-sim [--modules N] [--units U] [--base ADDRESS] [--port PORT] [--browse] [--no-layouts]\n"
    "                   [--preview DIR]\n"
    "  --modules N      virtual modules, 1 to 200 (default 1), on ADDRESS, ADDRESS+1, ...\n"
    "  --units U        units behind each module, 1 to 8 (default 1)\n"
    "  --base ADDRESS   first module's address, inside 127.0.0.0/8 (default 127.0.0.2)\n"
    "  --port PORT      TCP port of every module (default 2009)\n"
    "  --browse         also answer discovery: browse requests on UDP port 60528 of each\n"
    "                   module's address, replies to port 60102 of the asking host\n"
    "  --no-layouts     units start without a latest layout (layout images all zero)\n"
    "  --preview DIR    keep a PNG of every unit's output in DIR, named\n"
    "                   module-ADDRESS-unit-N.png (N = unit position + 1), redrawn\n"
    "                   whenever the unit's layout changes\n";

// from_chars reads base-10 digits only, so a leading plus, spaces or trailing text such as 12x
// fail. -1 parses but falls below every lower bound used here.
bool parseInt(std::string_view text, long lo, long hi, long& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= lo && out <= hi;
}

// Returns the usage exit status, so a caller can return it directly from main.
int usage(const std::string& problem) {
    std::fprintf(stderr, "tessaly-sim: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tessaly::sim;
    ModuleSetOptions options;
    // Standalone modules behave as modules in use: each unit holds its latest layout.
    options.latestLayouts = true;
    // Options are read in order, and a repeated option overrides the earlier one.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Help takes effect only if it comes before any bad option, since the loop stops at the
        // first error.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--browse") {
            // Discovery uses the default BrowseOptions, so no value follows this option.
            options.browse = BrowseOptions{};
            continue;
        }
        if (arg == "--no-layouts") {
            options.latestLayouts = false;
            continue;
        }
        // Every remaining option takes a value. An unrecognised last argument is therefore
        // reported as missing its value rather than as unknown.
        if (i + 1 >= argc) return usage("missing value after " + std::string(arg));
        std::string_view value = argv[++i];
        long n = 0;
        if (arg == "--modules") {
            if (!parseInt(value, 1, tessaly::kMaxModules, n)) return usage("--modules must be 1 to 200");
            options.modules = static_cast<int>(n);
        } else if (arg == "--units") {
            if (!parseInt(value, 1, kMaxUnits, n)) return usage("--units must be 1 to 8");
            options.unitsPerModule = static_cast<int>(n);
        } else if (arg == "--port") {
            if (!parseInt(value, 1, 65535, n)) return usage("--port must be 1 to 65535");
            // The value was checked to be within 1 to 65535, so the cast to 16 bits cannot
            // truncate.
            options.port = static_cast<std::uint16_t>(n);
        } else if (arg == "--preview") {
            if (value.empty()) return usage("--preview needs a folder");
            options.previewDir = std::filesystem::path(value);
        } else if (arg == "--base") {
            // Stored before the check so that the refusal message can quote it.
            options.baseAddress = std::string(value);
            if (!isLoopbackAddress(options.baseAddress))
                return usage("--base " + options.baseAddress +
                             " refused: virtual modules listen only on loopback addresses 127.0.0.0/8");
        } else {
            return usage("unknown option " + std::string(arg));
        }
    }

    // Block the stop signals before any thread starts, so that only sigwait below takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (!options.previewDir.empty()) {
        std::error_code ec;
        // Errors from create_directories are ignored and the is_directory test decides. An
        // existing folder is accepted, and a path that names a file is refused.
        std::filesystem::create_directories(options.previewDir, ec);
        if (!std::filesystem::is_directory(options.previewDir, ec)) {
            std::fprintf(stderr, "tessaly-sim: cannot create the preview folder %s\n",
                         options.previewDir.string().c_str());
            return 1;
        }
    }

    try {
        // An invalid_argument thrown inside this block is reported as a usage error with status 2;
        // any other exception ends with status 1.
        VirtualModuleSet set(options);
        set.start();
        // A browse port of zero marks a module that does not answer discovery.
        for (std::size_t i = 0; i < set.size(); ++i)
            std::printf("module %zu listening on %s:%u with %d unit(s)%s\n", i + 1, set[i].address().c_str(),
                        static_cast<unsigned>(set[i].port()), set[i].unitCount(),
                        set[i].browsePort() != 0 ? ", answering discovery" : "");
        if (!options.previewDir.empty())
            std::printf("output previews in %s\n", options.previewDir.string().c_str());
        // Flushes so that the listing reaches a pipe or file before main blocks in sigwait.
        std::fflush(stdout);
        int signal = 0;
        // Blocks until SIGINT or SIGTERM arrives; the signal number is not used.
        sigwait(&stopSignals, &signal);
        // Stops the modules before the set is destroyed at the end of the try block.
        set.stop();
    } catch (const std::invalid_argument& e) {
        return usage(e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessaly-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
