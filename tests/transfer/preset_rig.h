#pragma once
// Virtual modules on loopback, the program's model of them, the layout write-out and the preset
// context, for the preset tests: each virtual module has units, each unit is one module of the
// program, and `displayEnds` says after which modules (table order) a display ends.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "layout/layout_model.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "transfer/display_presets.h"
#include "transfer/layout_records.h"
#include "transfer/layout_write_out.h"

namespace tessaly::testing {

class PresetRig {
  public:
    // One virtual module per entry of `unitsPerModule` (at most two: they share one port on
    // 127.0.0.2 and 127.0.0.3); `displayEnds[k]` true ends a display after module k.
    bool start(std::vector<int> unitsPerModule, std::vector<bool> displayEnds) {
        sim::ModuleOptions first;
        first.latestLayouts = true;
        first.unitCount = unitsPerModule.at(0);
        if (unitsPerModule.size() == 1) {
            vms.push_back(startLoopbackModule(std::move(first)));
            if (vms.back() == nullptr) return false;
        } else {
            if (!loopbackAddressUsable("127.0.0.3")) return false;
            sim::ModuleOptions second;
            second.latestLayouts = true;
            second.unitCount = unitsPerModule.at(1);
            auto [a, b] = startLoopbackModulePair(std::move(first), std::move(second));
            vms.push_back(std::move(a));
            vms.push_back(std::move(b));
        }
        link.emplace(LinkOptions{loopbackModuleTiming(), vms.front()->port()});
        std::size_t k = 0;
        for (std::size_t v = 0; v < vms.size(); ++v) {
            if (link->Connect_Module(static_cast<int>(v), vms[v]->address()) != 1) return false;
            ModuleAddressEntry entry = ModuleAddressEntry::forAddress(vms[v]->address());
            entry.setUnitCount(unitsPerModule[v]);
            for (int u = 0; u < unitsPerModule[v]; ++u, ++k) {
                auto record = std::make_unique<ModuleRecord>();
                record->key = ConnectionKey::forUnit(static_cast<int>(v), u);
                record->windowCount = 4;
                const std::vector<Byte> shown = vms[v]->layoutImage(u);
                std::copy(shown.begin(), shown.end(), record->image.bytes.begin());
                record->image.setLastOfDisplay(k < displayEnds.size() && displayEnds[k] ? 1 : 0);
                entry.setKey(u, record->key);
                boards.emplace_back(v, u);
                modules.add(std::move(record));
            }
            addresses.append(entry);
        }
        BuildModel(modules, displays, [](int) { return true; }, false);
        for (int m = 0; m < modules.count(); ++m) modules.at(m).copyImageToLastWritten();
        writeOut.emplace(WriteOutContext(*link, addresses, modules, mirror(), op, clock));
        ctx.emplace(PresetContext{*link, mirror(), op, [](const ModuleRecord& m) { return NameOf(m); },
                                  RecordOpsOf(*writeOut)});
        return true;
    }

    static std::string NameOf(const ModuleRecord& m) {
        return "M" + std::to_string(m.key.slot() + 1) + "-" + std::to_string(m.key.unit());
    }

    MirrorLocation mirror() const { return MirrorLocation{dir.path(), "a_online"}; }
    sim::VirtualModule& vmOf(int module) { return *vms[boards[static_cast<std::size_t>(module)].first]; }
    int unitOf(int module) const { return boards[static_cast<std::size_t>(module)].second; }

    // A layout record of module `module`'s current image under `name`.
    std::vector<Byte> record(int module, const std::string& name) {
        const LayoutRecord r = BuildLayoutRecord(modules.at(module).image.bytes, 4, *CheckRecordName(name).name, clock);
        return std::vector<Byte>(r.begin(), r.end());
    }
    std::filesystem::path localFile(int module, const std::string& name) const {
        return ModuleFilePath(mirror(), modules.at(module).key, name);
    }
    void putLocal(int module, const std::string& name, std::vector<Byte> bytes) {
        std::filesystem::create_directories(localFile(module, name).parent_path());
        ASSERT_TRUE(WriteFileAtomically(localFile(module, name), bytes.data(), bytes.size()));
    }
    void putLocal(int module, const std::string& name) { putLocal(module, name, record(module, name)); }
    void putOnModule(int module, const std::string& name) {
        vmOf(module).putFile(unitOf(module), name, record(module, name));
    }
    bool onModule(int module, const std::string& name) {
        return vmOf(module).file(unitOf(module), name).has_value();
    }
    bool local(int module, const std::string& name) const { return std::filesystem::exists(localFile(module, name)); }
    // The record load (0x0B) awaits no reply: waits until the unit has acted on `count` of them,
    // within a bound far above loopback times; false when it has not.
    bool waitForRecordLoads(int module, int count) {
        for (int i = 0; i < 1000; ++i) {
            if (vmOf(module).recordLoads(unitOf(module)) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<std::string> moduleFiles(int module) { return vmOf(module).files(unitOf(module)); }

    TempDir dir;
    std::vector<std::unique_ptr<sim::VirtualModule>> vms;
    std::vector<std::pair<std::size_t, int>> boards;  // module → (virtual module, unit)
    std::optional<Link> link;
    ModuleTable modules;
    DisplayTable displays;
    ModuleAddressList addresses;
    ScriptedOperator op;
    SystemClock clock;
    std::optional<LayoutWriteOut> writeOut;
    std::optional<PresetContext> ctx;
};

}  // namespace tessaly::testing
