// The layout write-out against virtual modules on loopback, with the production link timing,
// each operation beside a raw TCP ping-pong of 10 bytes each way measured in the same run:
// - one moved window (window 0 of the first module) written out with WriteLayoutChanges, on a
//   site of 1, 10 and 50 connections (one single-unit module each), once with no connection and
//   once with every connection carrying the broadcast flag (each then gets the closing 0x23, and
//   one closing pause serves them all);
// - a forced rewrite of a display of 1, 4 and 20 modules (1×1, 1×4 and 5×4 units);
// - a preset saved and loaded on a display of 20 modules (5 connections × 4 units), with a
//   temporary local mirror folder; beside the preset save (module and mirror), the same save of
//   a record that goes to the modules only ("_L_A_T_E_S_T_") and of one that goes to the mirror
//   only ("LAST_LAYOUT.pt"), which split its time between the link and the file system.
//
// Counters (medians over the iterations; the reported time is the mean operation time):
//   exchanges     requests that awaited a reply, as the virtual modules recorded them
//   send_only     frames sent without a reply awaited (0x22, 0x23, a load's apply by name)
//   op_ms         the operation's time
//   pingpong_us   one raw round trip, measured between the operations
//   ratio         op time / (exchanges × raw round trip)
//   pause_ms      the fixed pauses the operation takes by design (closing pause, load pause)
//   quiet_floor_ms  what the quiet windows would take at their ceiling: every exchange here
//                 drains after its reply and every block write flushes before it; a window
//                 follows the connection's reply timing and is far shorter on loopback
//   beyond_us_per_exchange  (op time − pauses) / exchanges: what one exchange costs
//
// Virtual modules listen on 127.0.0.2 and the addresses after it, one port for all; the
// benchmark skips when those addresses cannot be bound. Connecting is set-up, not timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "common/ports.h"
#include "common/record_sizes.h"
#include "layout/layout_model.h"
#include "link/link.h"
#include "link/module_address_list.h"
#include "loopback_ping_pong.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/temp_dir.h"
#include "transfer/layout_write_out.h"
#include "transfer/record_name.h"

namespace {

using namespace tessaly;
using SteadyClock = std::chrono::steady_clock;
using bench::PingPong;
namespace li = layout_image;

constexpr int kPingsPerOperation = 20;

double millisSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The production timing. Only Connect_Module waits on the settle pause, and connecting is
// set-up, not the figure.
LinkTiming productionTiming() {
    LinkTiming timing;
    timing.connectSettle = LinkTiming::Duration{0};
    return timing;
}

// What the virtual modules received.
struct Tally {
    std::int64_t awaited = 0;    // requests answered with a status (the program awaited a reply)
    std::int64_t sendOnly = 0;   // requests never answered (device 0xFF)
    std::int64_t total() const { return awaited + sendOnly; }
};

// `connections` virtual modules of `units` units each on 127.0.0.2 and after, one port, each
// connected through the slot of its address list entry; the module table holds every unit, its
// image as the module shows it (its latest layout), chained into displays of `chain` modules.
struct Site {
    testing::TempDir dir;
    std::vector<std::unique_ptr<sim::VirtualModule>> modules;
    std::optional<Link> link;
    ModuleTable table;
    DisplayTable displays;
    ModuleAddressList addresses;
    SilentOperator op;
    SystemClock clock;
    std::optional<LayoutWriteOut> writeOut;
    std::optional<PingPong> ping;
    std::vector<double> pingMicros;

    Site(int connections, int units, bool broadcast, int chain) {
        for (int c = 0; c < connections; ++c) {
            const std::string address = *sim::loopbackAddressAfter("127.0.0.2", static_cast<unsigned>(c));
            if (!testing::loopbackAddressUsable(address)) throw std::runtime_error(address + " cannot be bound");
            sim::ModuleOptions options;
            options.address = address;
            options.port = modules.empty() ? std::uint16_t{0} : modules.front()->port();
            options.unitCount = units;
            options.latestLayouts = true;
            modules.push_back(std::make_unique<sim::VirtualModule>(options));
            modules.back()->start();  // throws when the address cannot be bound
        }
        link.emplace(LinkOptions{productionTiming(), modules.front()->port()});
        for (int c = 0; c < connections; ++c) {
            const sim::VirtualModule& module = *modules[static_cast<std::size_t>(c)];
            ModuleAddressEntry entry = ModuleAddressEntry::forAddress(module.address());
            entry.setUnitCount(units);
            for (int u = 0; u < units; ++u) entry.setKey(u, ConnectionKey::forUnit(c, u));
            entry.bytes()[addressentry::kBroadcastFlag] = broadcast ? 1 : 0;
            addresses.append(entry);
            if (link->Connect_Module(c, module.address()) != 1) throw std::runtime_error("connect failed");
            for (int u = 0; u < units; ++u) {
                auto record = std::make_unique<ModuleRecord>();
                record->key = ConnectionKey::forUnit(c, u);
                record->windowCount = 4;
                const std::vector<Byte> shown = module.layoutImage(u);
                std::copy(shown.begin(), shown.end(), record->image.bytes.begin());
                record->image.setFullScreenState(li::kFullScreenNone);
                table.add(std::move(record));
            }
        }
        for (int k = 0; k < table.count(); ++k)
            table.at(k).image.setLastOfDisplay((k + 1) % chain == 0 || k + 1 == table.count() ? 1 : 0);
        BuildModel(table, displays, [](int) { return true; }, false);
        for (int k = 0; k < table.count(); ++k) table.at(k).copyImageToLastWritten();

        writeOut.emplace(WriteOutContext(*link, addresses, table, MirrorLocation{dir.path(), "a_online"}, op, clock));
        ping.emplace(modules.front()->address());
        ping->meanMicros(500);  // warm up the raw path
        clear();
    }
    ~Site() {
        writeOut.reset();
        for (int c = 0; c < static_cast<int>(modules.size()); ++c) link->closeSlot(c);
    }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    DisplayLayout& display() { return displays.at(0); }

    Tally tally() const {
        Tally t;
        for (const auto& module : modules)
            for (const sim::RecordedRequest& r : module->requests()) (r.status ? t.awaited : t.sendOnly) += 1;
        return t;
    }
    // Waits (untimed) until the modules have recorded `expected` requests, frames sent without a
    // reply included, or a bound far above loopback times has passed.
    Tally tallyOnce(std::int64_t expected) const {
        const auto bound = SteadyClock::now() + std::chrono::seconds(5);
        Tally t = tally();
        while (t.total() < expected && SteadyClock::now() < bound) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            t = tally();
        }
        return t;
    }
    void clear() {
        for (auto& module : modules) module->clearRequests();
    }
    // Raw round trips between the operations, so both meet the same load of the machine.
    void pingBetween() {
        for (int i = 0; i < kPingsPerOperation; ++i) {
            const auto start = SteadyClock::now();
            ping->once();
            pingMicros.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        }
    }
    // Awaited exchanges the display's write-out makes, from the modules' plans, and its quiet
    // windows: a drain after every reply, a flush before every block write.
    struct Planned {
        std::int64_t exchanges = 0;
        std::int64_t quietWindows = 0;
    };
    Planned planned(bool force) {
        Planned p;
        for (const ModuleRecord* m : display().modules()) {
            const ModuleWritePlan plan = PlanModuleWrite(*m, nullptr, force);
            const int blockWrites = (plan.writeSwitches ? 1 : 0) + (plan.rewriteMeterTable ? 1 : 0);
            const int exchanges = blockWrites + (plan.sendsItemList() ? 1 : 0) + (plan.rewriteMeterTable ? 1 : 0);
            p.exchanges += exchanges;
            p.quietWindows += exchanges + blockWrites;
        }
        return p;
    }
    int flaggedConnections() const {
        int n = 0;
        for (int i = 0; i < addresses.count(); ++i) n += addresses[i].broadcast() ? 1 : 0;
        return n;
    }
};

std::unique_ptr<Site> openSite(benchmark::State& state, int connections, int units, bool broadcast, int chain) {
    try {
        return std::make_unique<Site>(connections, units, broadcast, chain);
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("virtual modules on 127.0.0.2 and after: ") + e.what()).c_str());
        return nullptr;
    }
}

double pauseMillis(LinkTiming::Duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(benchmark::State& state, const Site& site, const std::vector<double>& opMs,
            const std::vector<double>& awaited, const std::vector<double>& sendOnly, double pauseMs,
            std::int64_t quietWindows) {
    const double op = median(opMs);
    state.counters["quiet_floor_ms"] =
        static_cast<double>(quietWindows) * pauseMillis(site.link->timing().readQuiet);
    const double exchanges = median(awaited);
    const double rtUs = median(site.pingMicros);
    state.counters["op_ms"] = op;
    state.counters["exchanges"] = exchanges;
    state.counters["send_only"] = median(sendOnly);
    state.counters["pingpong_us"] = rtUs;
    state.counters["pause_ms"] = pauseMs;
    if (exchanges > 0 && rtUs > 0) {
        state.counters["ratio"] = op * 1000.0 / (exchanges * rtUs);
        state.counters["beyond_us_per_exchange"] = (op - pauseMs) * 1000.0 / exchanges;
    }
}

// ---- One moved window ---------------------------------------------------------------------------

// Arg 0: connections (one single-unit module each); arg 1: 1 = every connection flagged.
void BM_WriteOutOneMovedWindow(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const bool flagged = state.range(1) != 0;
    const auto site = openSite(state, connections, 1, flagged, kMaxModulesPerDisplay);
    if (!site) return;
    ModuleRecord& first = site->table.at(0);
    const std::size_t at = li::windowGeometry(0);
    const Geometry home = first.image.geometryAt(at);
    Geometry moved = home;
    moved.y = static_cast<std::uint16_t>(home.y + 8);  // the stored x carries the switched-off bit

    std::vector<double> opMs, awaited, sendOnly;
    std::int64_t quietWindows = 0;
    bool there = false;
    for (auto _ : state) {
        there = !there;
        first.image.setGeometryAt(at, there ? moved : home);
        const Site::Planned plan = site->planned(false);
        const std::int64_t planned = plan.exchanges;
        quietWindows = plan.quietWindows;
        const std::int64_t closing = site->table.count() + site->flaggedConnections();

        const auto start = SteadyClock::now();
        const LayoutWriteResult result = site->writeOut->WriteLayoutChanges(site->display(), false);
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1000.0);

        const Tally t = site->tallyOnce(planned + closing);
        site->clear();
        site->pingBetween();
        opMs.push_back(ms);
        awaited.push_back(static_cast<double>(t.awaited));
        sendOnly.push_back(static_cast<double>(t.sendOnly));
        if (result.status != LayoutWriteResult::Status::Written) {
            state.SkipWithError("the module refused the write");
            break;
        }
        if (t.awaited != planned || t.sendOnly != closing) {
            state.SkipWithError("the modules saw other requests than planned");
            break;
        }
    }
    report(state, *site, opMs, awaited, sendOnly,
           flagged ? pauseMillis(site->link->timing().closeWriteOutPause) : 0.0, quietWindows);
    state.counters["connections"] = connections;
}
BENCHMARK(BM_WriteOutOneMovedWindow)
    ->ArgNames({"connections", "flagged"})
    ->ArgsProduct({{1, 10, 50}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

// ---- A forced rewrite ---------------------------------------------------------------------------

// Arg 0: connections; arg 1: units per connection; all in one display, none flagged.
void BM_WriteOutForcedRewrite(benchmark::State& state) {
    const int connections = static_cast<int>(state.range(0));
    const int units = static_cast<int>(state.range(1));
    const auto site = openSite(state, connections, units, false, kMaxModulesPerDisplay);
    if (!site) return;
    if (site->display().moduleCount() != connections * units) {
        state.SkipWithError("the display did not take every module");
        return;
    }
    std::vector<double> opMs, awaited, sendOnly;
    std::int64_t quietWindows = 0;
    for (auto _ : state) {
        const Site::Planned plan = site->planned(true);
        const std::int64_t planned = plan.exchanges;
        quietWindows = plan.quietWindows;
        const std::int64_t closing = site->table.count();

        const auto start = SteadyClock::now();
        const LayoutWriteResult result = site->writeOut->WriteLayoutChanges(site->display(), true);
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1000.0);

        const Tally t = site->tallyOnce(planned + closing);
        site->clear();
        site->pingBetween();
        opMs.push_back(ms);
        awaited.push_back(static_cast<double>(t.awaited));
        sendOnly.push_back(static_cast<double>(t.sendOnly));
        if (result.status != LayoutWriteResult::Status::Written) {
            state.SkipWithError("a module refused the write");
            break;
        }
        if (t.awaited != planned || t.sendOnly != closing) {
            state.SkipWithError("the modules saw other requests than planned");
            break;
        }
    }
    report(state, *site, opMs, awaited, sendOnly, 0.0, quietWindows);
    state.counters["modules"] = connections * units;
}
BENCHMARK(BM_WriteOutForcedRewrite)
    ->ArgNames({"connections", "units"})
    ->Args({1, 1})
    ->Args({1, 4})
    ->Args({5, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- Preset save and load of a 20-module display --------------------------------------------------

constexpr int kPresetConnections = 5;
constexpr int kPresetUnits = 4;
constexpr const char* kPresetName = "Studio.pt1";

std::unique_ptr<Site> openPresetSite(benchmark::State& state) {
    auto site = openSite(state, kPresetConnections, kPresetUnits, false, kMaxModulesPerDisplay);
    if (site && site->display().moduleCount() != kPresetConnections * kPresetUnits) {
        state.SkipWithError("the display did not take every module");
        return nullptr;
    }
    return site;
}

// Arg: 0 = the preset (mirror and module), 1 = the modules only, 2 = the mirror only.
void BM_PresetSave20Modules(benchmark::State& state) {
    const auto site = openPresetSite(state);
    if (!site) return;
    const std::string_view names[] = {kPresetName, kLatestRecordName, kLastLayoutRecordName};
    const RecordName name = *CheckRecordName(names[static_cast<std::size_t>(state.range(0))]).name;
    std::vector<double> opMs, awaited, sendOnly;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const RecordTransferReport saved = site->writeOut->SaveLayoutRecord(site->display(), name, {}, false);
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1000.0);

        const Tally t = site->tally();  // every request of a save awaits its reply
        site->clear();
        site->pingBetween();
        opMs.push_back(ms);
        awaited.push_back(static_cast<double>(t.awaited));
        sendOnly.push_back(static_cast<double>(t.sendOnly));
        if (!saved.ok()) {
            state.SkipWithError("a record was not stored");
            break;
        }
    }
    // Every file write drains after its reply.
    report(state, *site, opMs, awaited, sendOnly, 0.0, static_cast<std::int64_t>(median(awaited)));
    state.counters["modules"] = kPresetConnections * kPresetUnits;
}
BENCHMARK(BM_PresetSave20Modules)
    ->ArgName("to")  // 0 = mirror and module, 1 = module only, 2 = mirror only
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_PresetLoad20Modules(benchmark::State& state) {
    const auto site = openPresetSite(state);
    if (!site) return;
    const RecordName name = *CheckRecordName(kPresetName).name;
    if (!site->writeOut->SaveLayoutRecord(site->display(), name, {}, false).ok()) {
        state.SkipWithError("the preset could not be saved");
        return;
    }
    site->clear();
    // One apply by name per connection, sent without a reply awaited.
    const std::int64_t expected = kPresetConnections;
    std::vector<double> opMs, awaited, sendOnly;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const RecordTransferReport loaded = site->writeOut->LoadLayoutRecord(site->display(), name);
        const double ms = millisSince(start);
        state.SetIterationTime(ms / 1000.0);

        const Tally t = site->tallyOnce(expected);
        site->clear();
        site->pingBetween();
        opMs.push_back(ms);
        awaited.push_back(static_cast<double>(t.awaited));
        sendOnly.push_back(static_cast<double>(t.sendOnly));
        if (!loaded.ok() || loaded.loadedModules != kPresetConnections * kPresetUnits) {
            state.SkipWithError("not every module's record was loaded");
            break;
        }
    }
    report(state, *site, opMs, awaited, sendOnly, pauseMillis(site->link->timing().layoutLoadPause), 0);
    state.counters["modules"] = kPresetConnections * kPresetUnits;
}
BENCHMARK(BM_PresetLoad20Modules)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
