// Every operation family against every way a module can misbehave, end to end: a program with a
// virtual module of two units on loopback, the operation run while one fault switch is on. For
// each cell the operation returns (the link's bounds end every wait), says what went wrong where
// it did not succeed, leaves no half-written local file and no thread behind, and the same
// operation succeeds on the healthy module right after.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "layout/layout_model.h"
#include "link/connection_slot.h"
#include "link/file_transfer.h"
#include "link/flash_save.h"
#include "link/inventory.h"
#include "link/loopback_peer.h"
#include "shell/flash_commands.h"
#include "shell/layout_retrieval.h"
#include "shell/load_module_data.h"
#include "shell/write_out_hooks.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "transfer/record_name.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScriptedOperator;

// The program as start-up leaves it: the module's two units in the module table, one display,
// the write-out installed.
class ProgramAgainstModule {
  public:
    bool start() {
        sim::ModuleOptions options;
        options.unitCount = 2;
        options.latestLayouts = true;
        module = testing::startLoopbackModule(std::move(options));
        if (module == nullptr) return false;
        module->setFlashSaveShape(4096, 4096);
        program = std::make_unique<Program>(LinkOptions{testing::loopbackModuleTiming(), module->port()});
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
        for (const int unit : {1, 0}) {
            auto m = NewModuleRecord(ConnectionKey::forUnit(0, unit));
            m->key.bytes[ConnectionKey::kFirstOfConnection] = unit == 1 ? 1 : 0;
            const std::vector<Byte> shown = module->layoutImage(unit);
            std::copy(shown.begin(), shown.end(), m->image.bytes.begin());
            if (!program->modules.add(std::move(m))) return false;
        }
        if (program->link.Connect_Module(0, module->address()) != 1) return false;
        ModuleAddressEntry entry = ModuleAddressEntry::forAddress(module->address());
        entry.setUnitCount(2);
        entry.setKey(0, program->modules.at(0).key);
        entry.setKey(1, program->modules.at(1).key);
        program->addresses.append(entry);
        FormDisplays(program->modules, program->displays, [](int) { return true; }, false);
        if (program->displays.count() != 1) return false;
        BuildDisplayItems(program->displays.at(0));
        for (int k = 0; k < 2; ++k) program->modules.at(k).copyImageToLastWritten();
        program->link.setOperator(&op);
        writeOut = std::make_unique<LayoutWriteOut>(WriteOutContext(
            program->link, program->addresses, program->modules, program->mirror(), op, clock));
        InstallLayoutWriteOut(*program, *writeOut);
        return true;
    }

    ~ProgramAgainstModule() {
        if (program) program->link.connections().closeAll();
    }

    // The connection again after a fault that closed it.
    bool reconnect() {
        if (program->link.connections().connected(0)) return true;
        return program->link.Connect_Module(0, module->address()) == 1;
    }

    // A slow module answers each request of the operation in turn, long after the operation
    // gave up on it: the next operation starts once the last of those late answers is out
    // (nothing new reached the module's log for longer than one delayed answer takes).
    void waitForTheModulesBacklog() {
        std::size_t seen = module->requests().size();
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < 1s) {
            std::this_thread::sleep_for(50ms);
            const std::size_t now = module->requests().size();
            if (now != seen) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
    }

    DisplayLayout& display() { return program->displays.at(0); }
    ModuleRecord& unit(int k) { return program->modules.at(k); }

    // Half-written local files: a temporary left beside its target, or a layout record that is
    // not whole.
    std::vector<std::string> damagedLocalFiles() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir.path(), ec)) {
            if (!e.is_regular_file()) continue;
            const std::string name = e.path().filename().string();
            if (name.find(".tmp~") != std::string::npos) found.push_back(name);
            if ((name == "_L_A_T_E_S_T_" || name == "Show.pt1") && e.file_size() != 7812) found.push_back(name);
        }
        return found;
    }

    testing::TempDir dir;
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Program> program;
    ScriptedOperator op;
    SystemClock clock;
    std::unique_ptr<LayoutWriteOut> writeOut;
};

// What an operation did: whether it succeeded, and whether the operator (or its caller, for the
// link's own operations) was told otherwise.
struct Outcome {
    bool ok = false;
    bool told = false;
};

struct Family {
    std::string name;
    std::function<Outcome(ProgramAgainstModule&)> run;
};

struct Fault {
    std::string name;
    std::function<void(sim::VirtualModule&)> apply;
    bool mustSucceed = false;  // the fault is one the link absorbs
    bool backlog = false;      // the module answers what it was sent long after the operation
};

// Told: the operator heard of it, or the result the caller shows says so.
bool OperatorTold(const ScriptedOperator& op) { return !op.messages.empty(); }

std::vector<Family> Families() {
    return {
        {"connect and inventory",
         [](ProgramAgainstModule& p) {
             p.program->link.connections().closeSlot(0);
             Outcome o;
             if (p.program->link.Connect_Module(0, p.module->address()) != 1) return Outcome{false, true};
             ModuleInventory record;
             record.address = p.module->address();
             const InventoryReport r = ReadModuleInventory(p.program->link, 0, record, {p.program->mirror(), nullptr});
             o.ok = r.outcome == InventoryOutcome::Read && r.unitCount == 2;
             o.told = !o.ok;  // the search shows the outcome on the connection's line
             return o;
         }},
        {"start-up load",
         [](ProgramAgainstModule& p) {
             const LoadModuleDataReport r = LoadModuleData(*p.program, p.op, p.unit(1), 0, false, 0);
             // A second load keeps the system file the first one took.
             return Outcome{(r.systemFileWhole || r.systemFileKept) && r.headerRead, OperatorTold(p.op)};
         }},
        {"file read (the latest layouts into the mirror)",
         [](ProgramAgainstModule& p) {
             RetrieveSettings settings;
             settings.clearUnitFolders = false;
             settings.maxFailedAttempts = 1;
             const RetrieveReport r = RetrieveLatestLayouts(*p.program, p.op, settings);
             return Outcome{r.outcome == RetrieveOutcome::Done && r.unitsRetrieved == 2, OperatorTold(p.op)};
         }},
        {"file write",
         [](ProgramAgainstModule& p) {
             const auto record = p.module->file(0, "_L_A_T_E_S_T_");
             if (!record) return Outcome{};
             const LinkResult r = Write_File_Image(p.program->link, kSelectUnit, p.unit(1).key, *record);
             return Outcome{r.accepted(), !r.accepted()};  // the caller names the module from the result
         }},
        {"flash save",
         [](ProgramAgainstModule& p) {
             const FlashSaveReport r = SaveThemeElementsToFlash(*p.program, p.op);
             return Outcome{r.ok(), !p.op.messages.empty() && p.op.messages.back().text != "Done."};
         }},
        {"write-out",
         [](ProgramAgainstModule& p) {
             ModuleLayoutImage& image = p.unit(0).image;
             Geometry g = image.windowPosition(0);
             g.x = static_cast<std::uint16_t>(g.x == 0 ? 16 : 0);
             image.setWindowGeometry(0, g);
             return Outcome{p.writeOut->WriteLayoutChanges(p.display(), false).ok(), OperatorTold(p.op)};
         }},
        {"preset save",
         [](ProgramAgainstModule& p) {
             const RecordNameCheck name = CheckRecordName("Show.pt1");
             const RecordTransferReport r = p.writeOut->SaveLayoutRecord(p.display(), *name.name, {}, false);
             return Outcome{r.ok(), !r.ok()};  // the preset dialog names the modules from the report
         }},
    };
}

std::vector<Fault> Faults() {
    return {
        {"none", [](sim::VirtualModule&) {}, true},
        {"silence", [](sim::VirtualModule& m) { m.setSilent(true); }},
        {"refusal", [](sim::VirtualModule& m) { m.setRefusal(Byte{0x83}); }},
        {"slow, past the reply bound", [](sim::VirtualModule& m) { m.setReplyDelay(700ms); }, false, true},
        {"split replies", [](sim::VirtualModule& m) { m.setSplitReply(7, 1ms); }, true},
        {"drop after 300 bytes", [](sim::VirtualModule& m) { m.setDropAfterBytes(std::size_t{300}); }},
        {"garbage before the reply", [](sim::VirtualModule& m) { m.setGarbageBeforeReply({0x55, 0x00, 0xAA, 0xFF}); }},
        {"closed mid-exchange", [](sim::VirtualModule& m) { m.setDropAfterBytes(std::size_t{0}); }},
    };
}

TEST(FaultMatrix, EveryOperationEndsSaysWhatFailedLeavesNothingHalfDoneAndWorksAgainAfter) {
    for (const Family& family : Families()) {
        for (const Fault& fault : Faults()) {
            SCOPED_TRACE(family.name + " x " + fault.name);
            ProgramAgainstModule p;
            if (!p.start()) GTEST_SKIP() << "no virtual module on loopback here";
            const int threads = testing::threadCount(ConnectionSlot::kWorkerThreadName);

            fault.apply(*p.module);
            const Outcome faulty = family.run(p);
            if (fault.mustSucceed) {
                EXPECT_TRUE(faulty.ok);
            }
            if (!faulty.ok) {
                EXPECT_TRUE(faulty.told) << "a failure nobody was told of";
            }
            EXPECT_EQ(p.damagedLocalFiles(), std::vector<std::string>{});

            // The healthy module: the same operation succeeds (late bytes of the faulty exchange
            // are never taken for its replies), and no thread of the faulty exchange remains.
            p.module->clearFaults();
            if (fault.backlog) p.waitForTheModulesBacklog();
            ASSERT_TRUE(p.reconnect());
            p.op.messages.clear();
            p.op.progressTexts.clear();
            const Outcome healthy = family.run(p);
            EXPECT_TRUE(healthy.ok) << "the next operation on the healthy module failed";
            EXPECT_EQ(p.damagedLocalFiles(), std::vector<std::string>{});
            EXPECT_TRUE(testing::eventually([&] { return testing::threadCount(ConnectionSlot::kWorkerThreadName) <= threads; }))
                << testing::threadCount(ConnectionSlot::kWorkerThreadName) << " receive workers, " << threads << " before";
        }
    }
}

}  // namespace
}  // namespace tessaly
