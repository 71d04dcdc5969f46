// Start-up against virtual modules on loopback, with the production link timing:
// - the module start-up (RunModuleStartup with the real LoadModuleData) of up to 50 connections
//   of 4 units each (127.0.0.2 .. 127.0.0.51, one port), once with units that already hold
//   their theme elements (no download) and once with fresh units (every unit gets the download);
//   counter "ms_per_unit" = start-up time / units;
// - the theme element download of one unit (its seven images, block by block, as the data load
//   sends them) beside its stop-and-wait bound, measured in the same run.
//
// The module table is built from the address list as the search's OK builds it; every
// connection's four units form one display. The operator records nothing. Connecting is not
// timed (and skips the settle pause a real module is given after connecting).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "common/paths.h"
#include "link/frame.h"
#include "loopback_ping_pong.h"
#include "settings/resolutions.h"
#include "shell/module_search.h"
#include "shell/startup.h"
#include "sim/virtual_module.h"
#include "support/temp_dir.h"
#include "support/theme_factory.h"
#include "theme/eod_file.h"
#include "theme/logo.h"
#include "theme/theme_download.h"

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;
using bench::PingPong;

constexpr int kUnitsPerConnection = 4;
// Pictures of this size make a factory folder of about 230 KB, near the size of the drawn
// factory theme: a unit's download is some fifty blocks.
constexpr testing::FactoryPictureSize kLargePictures{48, 48};

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The production timing. Only Connect_Module waits on the settle pause, and connecting is set-up,
// not the figure.
LinkTiming productionTiming() {
    LinkTiming timing;
    timing.connectSettle = LinkTiming::Duration{0};
    return timing;
}

// `connections` virtual modules of four units on 127.0.0.2 and the addresses after it, one
// port for all, each connected through the slot of its address list entry, and a working
// folder with a factory folder.
struct Site {
    testing::TempDir dir;
    std::vector<std::unique_ptr<sim::VirtualModule>> modules;
    std::unique_ptr<Program> program;
    SilentOperator op;

    Site(int connections, bool themeElements, testing::FactoryPictureSize pictures, LinkTiming timing) {
        for (int c = 0; c < connections; ++c) {
            sim::ModuleOptions options;
            options.address = *sim::loopbackAddressAfter("127.0.0.2", static_cast<unsigned>(c));
            options.port = modules.empty() ? std::uint16_t{0} : modules.front()->port();
            options.unitCount = kUnitsPerConnection;
            options.themeElements = themeElements;
            modules.push_back(std::make_unique<sim::VirtualModule>(options));
            modules.back()->start();  // throws when the address cannot be bound
        }
        program = std::make_unique<Program>(LinkOptions{timing, modules.front()->port()});
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
        program->link.setOperator(&op);
        testing::WriteFactoryFolder(DefaultElementFolder(dir.path()), pictures);
        for (int c = 0; c < connections; ++c) {
            ModuleAddressEntry entry = ModuleAddressEntry::forAddress(modules[static_cast<std::size_t>(c)]->address());
            entry.setUnitCount(kUnitsPerConnection);
            for (int u = 0; u < kUnitsPerConnection; ++u) entry.setKey(u, ConnectionKey::forUnit(c, u));
            program->addresses.append(entry);
            if (program->link.Connect_Module(c, entry.address()) != 1) throw std::runtime_error("connect failed");
        }
    }
    ~Site() {
        for (int c = 0; c < static_cast<int>(modules.size()); ++c) program->link.closeSlot(c);
    }

    int units() const { return static_cast<int>(modules.size()) * kUnitsPerConnection; }

    // The module table from the address list; each connection's units chained into one 1080p
    // display with four windows side by side per unit.
    void buildModuleTable() {
        BuildModuleTableFromList(*program);
        for (int k = 0; k < program->modules.count(); ++k) {
            ModuleRecord& m = program->modules.at(k);
            SetOutputFormat(m.image.span(), m.key, 10, 60);
            m.image.setLastOfDisplay(m.key.unit() == kUnitsPerConnection - 1 ? 1 : 0);
            m.image.setFullScreenState(layout_image::kFullScreenNone);
            for (int w = 0; w < 4; ++w) {
                m.image.setWindowGeometry(w, {static_cast<std::uint16_t>(10 + 200 * w), 20, 180, 120});
            }
        }
    }

    // Every unit forgets its theme elements: its application memory header reads as zeros
    // again, so the next data load downloads.
    void makeUnitsFresh() {
        const std::vector<Byte> zeros(kAppHeaderSize, 0);
        for (auto& module : modules) {
            for (int u = 0; u < kUnitsPerConnection; ++u) {
                module->writeMemory(u, kAppMemoryDevice, sim::kDefaultAppMemoryBase, zeros);
            }
        }
    }

    // One start-up; milliseconds.
    double startUp() {
        buildModuleTable();
        for (auto& module : modules) module->clearRequests();
        const auto start = Clock::now();
        const ModuleStartupResult result = RunModuleStartup(*program, op);
        const double ms = millisSince(start);
        if (result.displayCount != static_cast<int>(modules.size())) throw std::runtime_error("displays not formed");
        return ms;
    }
};

std::unique_ptr<Site> openSite(benchmark::State& state, int connections, bool themeElements,
                               testing::FactoryPictureSize pictures, LinkTiming timing = productionTiming()) {
    try {
        return std::make_unique<Site>(connections, themeElements, pictures, timing);
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("virtual modules on 127.0.0.2 and after: ") + e.what()).c_str());
        return nullptr;
    }
}

// Block writes (command 0x01 with the write bit) the units received.
std::int64_t blockWrites(const Site& site) {
    std::int64_t writes = 0;
    for (const auto& module : site.modules) {
        for (const sim::RecordedRequest& r : module->requests()) {
            if (r.command != sim::kCmdDevice) continue;
            const auto sub = sim::readSubHeader(r.payload);
            if (sub && sub->write) ++writes;
        }
    }
    return writes;
}

void reportStartup(benchmark::State& state, const Site& site, double totalMs, std::int64_t writes) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["units"] = site.units();
    state.counters["ms_per_unit"] = totalMs / iterations / site.units();
    state.counters["block_writes_per_unit"] = static_cast<double>(writes) / site.units();
}

// (a) Every unit holds its theme elements: the start-up reads each unit's system file, unit
// information, machine information and application header, and downloads nothing. One untimed
// start-up first builds the units' local images and takes the system file write-backs.
void BM_StartupThemesPresent(benchmark::State& state) {
    const auto site = openSite(state, static_cast<int>(state.range(0)), true, {});
    if (!site) return;
    site->startUp();
    double total = 0;
    std::int64_t writes = 0;
    for (auto _ : state) {
        const double ms = site->startUp();
        state.SetIterationTime(ms / 1000);
        total += ms;
        writes = blockWrites(*site);
    }
    reportStartup(state, *site, total, writes);
}
BENCHMARK(BM_StartupThemesPresent)->Arg(50)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// (b) Fresh units: every unit gets the theme element download (a factory of about 230 KB). The
// units' local images are built in an untimed start-up first, as they are after the first
// start of the program; before each timed start-up every unit loses its header again.
void BM_StartupFirstDownload(benchmark::State& state) {
    const auto site = openSite(state, static_cast<int>(state.range(0)), false, kLargePictures);
    if (!site) return;
    site->startUp();
    double total = 0;
    std::int64_t writes = 0;
    for (auto _ : state) {
        site->makeUnitsFresh();
        const double ms = site->startUp();
        state.SetIterationTime(ms / 1000);
        total += ms;
        writes = blockWrites(*site);
    }
    reportStartup(state, *site, total, writes);
}
BENCHMARK(BM_StartupFirstDownload)->Arg(5)->Arg(50)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The theme element download of one unit: its seven local images sent with WriteRegion to
// base + each kind's area, as the data load sends them, beside the stop-and-wait bound.
//
// Bound: the download is stop-and-wait (one block frame out, its 10-byte reply back, then the
// next block), so it cannot beat blocks x the raw loopback round trip of one full block frame
// (10-byte frame header + 9-byte sub-header + 5120 data bytes out, a 10-byte reply back),
// measured with a plain TCP ping-pong in the same run, each round trip after an idle wait as the
// download's blocks come (median). The last block of each image is shorter, so the bound is
// slightly generous. Counter "ratio" = download time / bound; "frame_rtt_us" is the 10-byte
// ping-pong measured the same way.
//
// "flush_ms" and "drain_ms" are the two quiet waits every block write goes through, here on a
// connection idle between ping-pongs: the flush before the request (right after the drain of the
// block before it waits for no window) and a read as the drain after the reply makes (it ends
// once no byte came for the connection's quiet window after the last one, at once on an idle
// connection; within the download that window follows the reply, and "window_us" is the window
// the connection ended with).
//
// Argument 0 runs the production timing. The others only show where the time goes, with the
// link's quiet windows changed: 1, the flush pause after a piece equals the ceiling of the
// window (2 ms) instead of its own 5 ms; 2, neither the flush nor the drain waits for a quiet
// connection (floor and ceiling 0).
void BM_ThemeDownloadOneUnit(benchmark::State& state) {
    LinkTiming timing = productionTiming();
    if (state.range(0) >= 1) timing.flushPause = timing.readQuiet;
    if (state.range(0) >= 2) {
        timing.flushPause = LinkTiming::Duration{0};
        timing.readQuiet = LinkTiming::Duration{0};
    }
    const auto site = openSite(state, 1, false, kLargePictures, timing);
    if (!site) return;
    Program& program = *site->program;
    const ConnectionKey key = ConnectionKey::forUnit(0, 0);
    const std::filesystem::path unitFolder = ModuleFilePath(program.mirror(), key);
    std::filesystem::create_directories(unitFolder);
    BuildEodFiles(DefaultElementFolder(program.workingFolder), unitFolder, site->op, EodBuildMode::All);

    struct Image {
        EodKind kind;
        std::vector<Byte> bytes;
    };
    std::vector<Image> images;
    for (EodKind kind : kEodDownloadOrder) {
        auto bytes = ReadWholeFile(unitFolder / EodInfo(kind).moduleFile, EodInfo(kind).sizeLimit);
        if (!bytes) break;
        images.push_back({kind, std::move(*bytes)});
    }
    const std::uint32_t base = ReadAppMemoryBase(key, program.link).value_or(0);
    if (images.size() != kEodDownloadOrder.size() || base == 0) {
        state.SkipWithError("the unit's images or its application memory base are missing");
        return;
    }

    constexpr std::size_t kBlockFrame = frame::kHeaderSize + frame::kSubHeaderSize + frame::kBlockSize;
    PingPong ping(site->modules.front()->address(), kBlockFrame, frame::kReplySize);
    ping.meanMicros(200);  // warm up
    // The 10-byte ping-pong of the link benchmark, for comparison.
    PingPong smallPing(site->modules.front()->address());
    smallPing.meanMicros(200);

    std::vector<double> downloads;
    std::vector<double> pings;
    std::vector<double> smallPings;
    std::vector<double> flushes;
    std::vector<double> drains;
    std::int64_t blocks = 0;
    std::size_t bytes = 0;
    bool complete = true;
    for (auto _ : state) {
        blocks = 0;
        bytes = 0;
        const auto start = Clock::now();
        for (Image& image : images) {
            const Bytes data = Bytes(image.bytes).subspan(EodTableLength(image.kind));
            RegionWrite how;
            how.address = base + EodAreaStart(image.kind);
            how.retries = program.link.timing().blockRetries;
            how.beforeBlock = [&](std::size_t, std::size_t) { ++blocks; };
            complete = WriteRegion(program.link, key, data, how, site->op) == RegionWriteResult::Complete && complete;
            bytes += data.size();
        }
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1000);
        downloads.push_back(ms);
        site->modules.front()->clearRequests();

        // Each round trip follows an idle wait, as every block of the download does (a thread
        // woken from an idle machine answers later than one kept busy by back-to-back pings).
        for (int i = 0; i < 20; ++i) {
            auto t = Clock::now();
            program.link.Flush_Input(key);
            flushes.push_back(millisSince(t));
            t = Clock::now();
            ping.once();
            pings.push_back(millisSince(t));
            std::array<Byte, 100> scratch{};
            t = Clock::now();
            program.link.connections().Read_Input(key.slot(), scratch);
            drains.push_back(millisSince(t));
            t = Clock::now();
            smallPing.once();
            smallPings.push_back(millisSince(t));
        }
    }
    if (!complete) state.SkipWithError("a block was not accepted");

    const double download = median(downloads);
    const double roundTrip = median(pings);
    const double bound = static_cast<double>(blocks) * roundTrip;
    state.counters["download_ms"] = download;
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["block_rtt_us"] = roundTrip * 1000;
    state.counters["frame_rtt_us"] = median(smallPings) * 1000;
    state.counters["bound_ms"] = bound;
    state.counters["ratio"] = bound > 0 ? download / bound : 0;
    state.counters["ms_per_block"] = blocks > 0 ? download / static_cast<double>(blocks) : 0;
    state.counters["flush_ms"] = median(flushes);
    state.counters["drain_ms"] = median(drains);
    state.counters["window_us"] = static_cast<double>(program.link.connections().slot(key.slot()).quietWindow().count());
}
BENCHMARK(BM_ThemeDownloadOneUnit)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
