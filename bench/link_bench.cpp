// The device link on loopback against a virtual module, with the production timing:
// - one command round trip through Link, beside a raw TCP ping-pong of 10 bytes each way (the
//   floor any request/reply exchange on this machine can reach); the link's waits wake on
//   arrival, so the two should stay close. Counter "ratio" = link round trip / ping-pong.
// - a 1 MiB memory region moved with ReadWrite_Device in 5120-byte blocks, write and read.
//
// Everything listens and connects on 127.0.0.2 (127.0.0.1 where 127.0.0.2 cannot be bound).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "link/link.h"
#include "loopback_ping_pong.h"
#include "sim/virtual_module.h"

namespace {

using namespace tessaly;
using Clock = std::chrono::steady_clock;
using bench::PingPong;

std::unique_ptr<sim::VirtualModule> startModule() {
    for (const char* address : {"127.0.0.2", "127.0.0.1"}) {
        auto module = std::make_unique<sim::VirtualModule>(sim::ModuleOptions{address, 0, 1});
        try {
            module->start();
            return module;
        } catch (const std::system_error&) {
        }
    }
    throw std::runtime_error("no loopback address could be bound");
}

// A link with the production timing, its slot 0 connected to a fresh virtual module.
struct LinkedModule {
    std::unique_ptr<sim::VirtualModule> module = startModule();
    Link link{LinkOptions{LinkTiming{}, module->port()}};
    ConnectionKey unit0 = ConnectionKey::forUnit(0, 0);

    LinkedModule() {
        if (link.Connect_Module(0, module->address()) != 1) throw std::runtime_error("link could not connect");
    }
};

void BM_RawPingPong(benchmark::State& state) {
    const auto module = startModule();  // only for the address it could bind
    PingPong ping(module->address());
    for (auto _ : state) ping.once();
}
BENCHMARK(BM_RawPingPong)->UseRealTime()->Unit(benchmark::kMicrosecond);

double median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// One command through the link (build, one send, wait for the reply, judge it), each iteration
// followed by one ping-pong on a socket pair of its own, so that both meet the same load of the
// machine. The counters are medians of the per-exchange times; the benchmark's own time is the
// sum of both. `drain`: the command drains after its reply, which ends only once no byte has
// come for the connection's quiet window after the reply; that window follows the module's
// measured reply timing, between its floor and its ceiling (counter "window_us": the window the
// connection ended with).
void commandRoundTrip(benchmark::State& state, bool drain) {
    LinkedModule m;
    PingPong ping(m.module->address());
    ping.meanMicros(1000);  // warm up both paths
    for (int i = 0; i < 100; ++i) (void)m.link.Send_Command(0x15, m.unit0, kSelectUnit);  // warm-up

    std::vector<double> linkTimes;
    std::vector<double> pingTimes;
    std::int64_t accepted = 0;
    std::int64_t done = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        const int r = drain ? m.link.Send_ApplySetting(m.unit0, kSelectUnit).code()
                            : m.link.Send_Command(0x15, m.unit0, kSelectUnit).code();
        const auto b = Clock::now();
        ping.once();
        const auto c = Clock::now();
        linkTimes.push_back(std::chrono::duration<double, std::micro>(b - a).count());
        pingTimes.push_back(std::chrono::duration<double, std::micro>(c - b).count());
        accepted += r == 1 ? 1 : 0;
        // The module keeps a log of every request; keep it from growing without bound.
        if ((++done & 0xFFF) == 0) m.module->clearRequests();
    }
    const double linkMicros = median(linkTimes);
    const double pingMicros = median(pingTimes);
    state.counters["link_us"] = linkMicros;
    state.counters["pingpong_us"] = pingMicros;
    state.counters["ratio"] = pingMicros > 0 ? linkMicros / pingMicros : 0;
    state.counters["window_us"] = static_cast<double>(m.link.connections().slot(0).quietWindow().count());
    if (accepted != done) state.SkipWithError("a command was not accepted");
}

void BM_LinkCommandRoundTrip(benchmark::State& state) { commandRoundTrip(state, false); }
BENCHMARK(BM_LinkCommandRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_LinkCommandRoundTripWithDrain(benchmark::State& state) { commandRoundTrip(state, true); }
BENCHMARK(BM_LinkCommandRoundTripWithDrain)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The quiet waits on a connection with nothing waiting, once its replies have set its window
// (plain commands without a drain, so that no flush follows a drain): a flush and a read both end
// once no byte came within the window since the connection's last byte or request, which on a
// connection idle for longer is at once. A flush right after a drain waits for none either; the
// theme download meets that one before every block.
void settle(LinkedModule& m) {
    for (int i = 0; i < 100; ++i) (void)m.link.Send_Command(0x15, m.unit0, kSelectUnit);
}

void BM_FlushInputNothingWaiting(benchmark::State& state) {
    LinkedModule m;
    settle(m);
    for (auto _ : state) m.link.Flush_Input(m.unit0);
    state.counters["window_us"] = static_cast<double>(m.link.connections().slot(0).quietWindow().count());
}
BENCHMARK(BM_FlushInputNothingWaiting)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ReadInputNothingWaiting(benchmark::State& state) {
    LinkedModule m;
    settle(m);
    std::array<Byte, 100> scratch{};
    for (auto _ : state) benchmark::DoNotOptimize(m.link.Read_Input(0, scratch));
}
BENCHMARK(BM_ReadInputNothingWaiting)->UseRealTime()->Unit(benchmark::kMicrosecond);

constexpr int kRegion = 1 << 20;
constexpr Byte kDeviceId = 5;

// Moves the whole region block by block as callers do; true when every block went through.
bool moveRegion(LinkedModule& m, bool write, std::vector<Byte>& region) {
    for (int block = 0;; ++block) {
        const int r = m.link.ReadWrite_Device(write, kSelectUnit, m.unit0, block, kDeviceId, 0, kRegion, region);
        if (write && r == 2) return true;
        if (write && r != 1) return false;
        if (!write && r < frame::kBlockSize) return r == kRegion - block * frame::kBlockSize;
    }
}

void BM_DeviceRegionWrite1MiB(benchmark::State& state) {
    LinkedModule m;
    std::vector<Byte> region(kRegion);
    for (std::size_t i = 0; i < region.size(); ++i) region[i] = static_cast<Byte>(i * 31 + i / 4093);
    for (auto _ : state) {
        if (!moveRegion(m, true, region)) state.SkipWithError("a block was not accepted");
        m.module->clearRequests();
    }
    state.SetBytesProcessed(state.iterations() * kRegion);
    state.counters["blocks"] = (kRegion + frame::kBlockSize - 1) / frame::kBlockSize;
}
BENCHMARK(BM_DeviceRegionWrite1MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeviceRegionRead1MiB(benchmark::State& state) {
    LinkedModule m;
    std::vector<Byte> region(kRegion);
    for (std::size_t i = 0; i < region.size(); ++i) region[i] = static_cast<Byte>(i * 31 + i / 4093);
    m.module->writeMemory(0, kDeviceId, 0, region);
    std::vector<Byte> back(kRegion);
    for (auto _ : state) {
        if (!moveRegion(m, false, back)) state.SkipWithError("a block came short");
        m.module->clearRequests();
    }
    if (back != region) state.SkipWithError("the region read back differs");
    state.SetBytesProcessed(state.iterations() * kRegion);
}
BENCHMARK(BM_DeviceRegionRead1MiB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
