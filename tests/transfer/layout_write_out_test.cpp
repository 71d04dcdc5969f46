/*
 * Tests how a module's layout edits are written out. PlanModuleWrite compares the module's image
 * with its last-written copy and lists the changed item groups in a fixed order, always led by
 * item 100, the stacking order. BuildItemList turns that plan into bytes. A virtual module on
 * loopback then receives the write-outs caused by canvas edits, full-screen toggles, record saves
 * and loads, and full writes. The fixture copies the image to the last-written copy before each
 * test, so only the test's own change differs. The checks use the commands the module logs and the
 * image it shows.
 */
#include "transfer/layout_write_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/paths.h"
#include "layout/canvas_editor.h"
#include "layout/item_geometry.h"
#include "layout/layout_model.h"
#include "link/layout_record.h"
#include "sim/virtual_module.h"
#include "support/canvas_module.h"
#include "support/case_name.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace li = layout_image;
namespace fs = std::filesystem;

// ---- The plan of one module's write, from its two images ----------------------------------------

struct PlanCase {
    const char* what;
    // Mutates the module's image after its last-written copy was taken.
    std::function<void(ModuleLayoutImage&)> change;
    // Item numbers and lengths after the leading item 100.
    std::vector<std::pair<int, int>> items;
    // Whether the module switches are written directly instead of going through the item list.
    bool switches = false;
    // Whether the meter table is rewritten.
    bool meterTable = false;
};

std::vector<PlanCase> planCases() {
    // XOR with 0x5A always changes the byte, so each poke is a real difference.
    auto poke = [](std::size_t offset) { return [offset](ModuleLayoutImage& i) { i.bytes[offset] ^= 0x5A; }; };
    const std::size_t w1 = li::windowBlock(1);
    // Window w sends items 92 + w, 21 + w and 17 + w, so window 1 gives 93, 22, 18, and a window
    // change also rewrites the meter table. Lamp j of window w is 25 + 4w + j, short label j is 1
    // + j, long label j is 9 + j and meter style j is 104 + j. Window 2 lies past this module's
    // two windows and sends nothing.
    return {
        {"NothingChanged", [](ModuleLayoutImage&) {}, {}},
        {"OnlyBytesThatTravelWithTheGeneralGroup", poke(60), {}},
        {"LogoRecord", poke(10), {{0, 252}}},
        {"FullScreenReturnRecord", poke(150), {{0, 252}}},
        {"SettingsBlock", poke(255), {{0, 252}}},
        {"AnalogClock", poke(li::kAnalogClockRecord + 3), {{42, 48}}},
        {"ModuleSwitchesGoDirect", poke(li::kModuleSwitches + 7), {}, true},
        {"DigitalClock", poke(li::kDigitalClockRecord), {{41, 56}}},
        {"Temperature", poke(li::kTemperatureRecord + 35), {{103, 36}}},
        {"WindowGeometry", poke(li::windowGeometry(1)), {{93, 48}, {22, 8}, {18, 44}}, false, true},
        {"WindowAttributes", poke(w1 + 43), {{93, 48}, {22, 8}, {18, 44}}, false, true},
        {"WindowGroupA", poke(w1 + li::kWindowGroupA), {{93, 48}, {22, 8}, {18, 44}}, false, true},
        {"WindowBeyondTheWindowCount", poke(li::windowGeometry(2)), {}},
        {"TallyLamp", poke(li::tallyLamp(0, 2)), {{27, 44}}},
        {"StatusTagVideoWss", poke(li::statusTag(1, 3)), {{80, 36}}},
        {"StatusTagAudio", poke(li::statusTag(0, 4) + 35), {{88, 36}}},
        {"WindowGroupB", poke(li::windowBlock(0) + li::kWindowGroupB + 19), {{172, 20}}},
        {"ShortLabel", poke(li::shortLabel(3) + 40), {{4, 56}}},
        {"LongLabel", poke(li::longLabel(0)), {{9, 72}}},
        {"MeterStyle", poke(li::meterStyle(5)), {{109, 44}}},
        {"MeterTableEntry", poke(li::meterEntry(10) + 8), {}, false, true},
        {"SeveralGroupsInSendingOrder",
         [&](ModuleLayoutImage& i) {
             // Bytes are touched in an order unlike the sending order, so the expected list shows
             // that the plan, not the order of the changes, fixes the order.
             for (std::size_t o : {li::meterStyle(0), li::shortLabel(0), li::tallyLamp(1, 0), li::windowGeometry(0),
                                   li::kTemperatureRecord, li::kDigitalClockRecord, li::kAnalogClockRecord,
                                   std::size_t{8}})
                 i.bytes[o] ^= 1;
         },
         {{0, 252}, {42, 48}, {41, 56}, {103, 36}, {92, 48}, {21, 8}, {17, 44}, {29, 44}, {1, 56}, {104, 44}},
         false,
         true},
    };
}

class ModulePlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ModulePlan, SendsExactlyTheChangedGroupsInOrder) {
    const PlanCase& c = GetParam();
    auto m = testing::CanvasTestModule();  // two windows
    // Makes the last-written copy equal the image, so only the case's change differs.
    m->copyImageToLastWritten();
    c.change(m->image);
    const ModuleWritePlan plan = PlanModuleWrite(*m, nullptr, false);

    ASSERT_FALSE(plan.skipped);
    ASSERT_FALSE(plan.items.empty());
    // Item 100 with the 4 stacking-order bytes leads every plan, even one with no change.
    EXPECT_EQ(plan.items.front(), (ItemListEntry{100, li::kStackingOrder, 4}));
    std::vector<std::pair<int, int>> items;
    for (std::size_t k = 1; k < plan.items.size(); ++k) items.emplace_back(plan.items[k].item, plan.items[k].length);
    EXPECT_EQ(items, c.items);
    // The list counts as sent only when it holds something besides item 100.
    EXPECT_EQ(plan.sendsItemList(), !c.items.empty());
    EXPECT_EQ(plan.writeSwitches, c.switches);
    EXPECT_EQ(plan.rewriteMeterTable, c.meterTable);
}

INSTANTIATE_TEST_SUITE_P(WriteOut, ModulePlan, ::testing::ValuesIn(planCases()),
                         [](const auto& p) { return testing::CaseName(p); });

TEST(ModulePlanForced, ResendsWindowsLampsLabelsAndMeterStylesButNotUnchangedHeaderGroups) {
    auto m = testing::CanvasTestModule();
    m->copyImageToLastWritten();
    const ModuleWritePlan plan = PlanModuleWrite(*m, nullptr, true);

    // Forced order: item 100; for each window its three window items and then its four lamps; the
    // eight short and eight long labels in pairs; then all 64 meter styles. Header groups appear
    // only when they changed.
    std::vector<int> expected{100};
    for (int w = 0; w < 2; ++w) {
        for (int n : {92 + w, 21 + w, 17 + w}) expected.push_back(n);
        for (int j = 0; j < 4; ++j) expected.push_back(25 + 4 * w + j);
    }
    for (int j = 0; j < 8; ++j) {
        expected.push_back(1 + j);
        expected.push_back(9 + j);
    }
    for (int j = 0; j < 64; ++j) expected.push_back(104 + j);
    std::vector<int> items;
    for (const ItemListEntry& e : plan.items) items.push_back(e.item);
    EXPECT_EQ(items, expected);
    EXPECT_FALSE(plan.writeSwitches);
    EXPECT_TRUE(plan.windowChanged);
    EXPECT_TRUE(plan.rewriteMeterTable);
}

TEST(ModulePlanFullScreen, OnlyTheModuleThatShowsTheFullScreenWindowWrites) {
    auto owner = testing::CanvasTestModule();
    auto other = testing::CanvasTestModule();
    for (ModuleRecord* m : {owner.get(), other.get()}) {
        m->copyImageToLastWritten();
        // The same short label change in both modules.
        m->image.bytes[li::shortLabel(0) + 40] ^= 1;
    }
    // The second argument names the module that shows the full-screen window; only that module's
    // changes go out.
    const ModuleWritePlan own = PlanModuleWrite(*owner, owner.get(), false);
    EXPECT_FALSE(own.skipped);
    ASSERT_EQ(own.items.size(), 2u);
    EXPECT_EQ(own.items[1].item, 1);  // the owner's labels go
    EXPECT_TRUE(PlanModuleWrite(*other, owner.get(), false).skipped);
}

TEST(ItemList, CountThenNumberLengthAndBytesLittleEndian) {
    auto m = testing::CanvasTestModule();
    m->copyImageToLastWritten();
    // Stacking order becomes 3, 2, 1, 0.
    for (int s = 0; s < 4; ++s) m->image.setStackingOrder(s, static_cast<std::uint8_t>(3 - s));
    // Geometry in short label 2, which goes as item 3 (1 + 2) with its 56 bytes.
    m->image.setRecordGeometry(li::shortLabel(2), Geometry{0x0102, 0x0304, 0x0506, 0x0708});
    const ModuleWritePlan plan = PlanModuleWrite(*m, nullptr, false);
    const std::vector<Byte> list = BuildItemList(plan, m->image.span());

    // A 2-byte count, then item 100's 4-byte number and length with its 4 bytes, then item 3's
    // 4-byte number and length with its 56 bytes: 70 bytes.
    ASSERT_EQ(list.size(), 2u + (4 + 4) + (4 + 56));
    // The count, item number and length are little-endian 16-bit values.
    EXPECT_EQ(std::vector<Byte>(list.begin(), list.begin() + 10),
              (std::vector<Byte>{2, 0, 100, 0, 4, 0, 3, 2, 1, 0}));
    EXPECT_EQ(std::vector<Byte>(list.begin() + 10, list.begin() + 14), (std::vector<Byte>{3, 0, 56, 0}));
    // Item bytes are copied straight from the image at the group's offset.
    EXPECT_TRUE(std::equal(list.begin() + 14, list.end(), m->image.bytes.begin() + li::shortLabel(2)));
}

TEST(MeterTable, BarsThatAreOffSendWidthZero) {
    ModuleLayoutImage image;
    image.setMeterEntry(0, MeterEntry{1, 10, 20, 30, 40});
    image.setMeterEntry(1, MeterEntry{0, 10, 20, 30, 40});
    // Only the entry whose first field is zero has its width, the fourth field, cleared; its other
    // fields stay.
    ClearUnusedMeterWidths(image);
    EXPECT_EQ(image.meterEntry(0).width, 30);
    EXPECT_EQ(image.meterEntry(1), (MeterEntry{0, 10, 20, 0, 40}));
}

TEST(RecordNames, EachNameGoesWhereItBelongs) {
    struct Case {
        std::string_view name;
        bool mirror;
        bool module;
    };
    // The latest-layout name goes only to the module, and the last-layout and before-full-screen
    // names only to the local mirror. Ordinary preset names go to both.
    for (const Case& c : {Case{"_L_A_T_E_S_T_", false, true}, Case{"LAST_LAYOUT.pt", true, false},
                          Case{"B_E_F_O_R_E_F_U_L_L.tmp", true, false}, Case{"News.pt1", true, true},
                          Case{"Show.all", true, true}}) {
        EXPECT_EQ(RecordGoesToMirror(c.name), c.mirror) << c.name;
        EXPECT_EQ(RecordGoesToModule(c.name), c.module) << c.name;
    }
}

// ---- Against a virtual module on loopback ---------------------------------------------------------

// One display of one unit of a virtual module that shows its latest layout; the program's model
// starts from the same layout, as after start-up.
class WriteOutEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        sim::ModuleOptions options;
        // The virtual module shows its latest layout, so the program can start from the same
        // image.
        options.latestLayouts = true;
        module_ = testing::startLoopbackModule(std::move(options));
        ASSERT_NE(module_, nullptr);
        link.emplace(LinkOptions{testing::loopbackModuleTiming(), module_->port()});
        // Connect_Module returns 1 on success; nothing below can run without the link.
        ASSERT_EQ(link->Connect_Module(0, module_->address()), 1);

        auto record = std::make_unique<ModuleRecord>();
        record->key = ConnectionKey::forUnit(0, 0);
        record->windowCount = 4;
        const std::vector<Byte> shown = module_->layoutImage(0);
        // The program's image starts as a copy of the image the module shows.
        std::copy(shown.begin(), shown.end(), record->image.bytes.begin());
        record->image.setLastOfDisplay(1);
        modules.add(std::move(record));
        BuildModel(modules, displays, [](int) { return true; }, false);
        // Taken after BuildModel, so the first write-out carries only the test's edit.
        unit().copyImageToLastWritten();

        // Registers the module's address with one unit under the record's key, which the write-out
        // uses to reach the unit.
        ModuleAddressEntry entry = ModuleAddressEntry::forAddress(module_->address());
        entry.setUnitCount(1);
        entry.setKey(0, unit().key);
        addresses.append(entry);

        // Local records go to the mirror folder "a_online" under the temporary directory.
        writeOut.emplace(WriteOutContext(*link, addresses, modules, MirrorLocation{dir.path(), "a_online"}, op, clock));
        CanvasEditorContext context;
        context.op = &op;
        context.writer = &*writeOut;
        editor.emplace(displays, std::move(context));
        editor->fit(CanvasArea{Rect{0, 0, 1930, 1090}, 0});  // scale 1: canvas pixels are module pixels
        // Drops the requests from connecting and set-up, so tests see only their own.
        module_->clearRequests();
    }

    // Clears the module's log once the last write-out's closing 0x22 has arrived.
    void clearLogAfterWriteOut() {
        // Waits at most 500 × 10 ms for the closing 0x22, then clears the log.
        for (int i = 0; i < 500 && (module_->requests().empty() || module_->requests().back().command != 0x22); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        module_->clearRequests();
    }

    ModuleRecord& unit() { return modules.at(0); }
    DisplayLayout& display() { return displays.at(0); }
    LayoutItem& window(int slot) { return *unit().windowItems[static_cast<std::size_t>(slot)]; }
    std::vector<Byte> shown() const { return module_->layoutImage(0); }
    // The commands the module has seen; the closing 0x22 of a write-out awaits no reply, so the
    // log is read once it holds `atLeast` requests (or after a bound far above loopback times).
    std::vector<Byte> commands(std::size_t atLeast = 0) const {
        (void)module_->waitForRequests(atLeast, std::chrono::seconds(5));
        // The wait's result is ignored: on timeout, whatever arrived is returned and the
        // comparison shows the gap.
        std::vector<Byte> out;
        for (const sim::RecordedRequest& r : module_->requests()) out.push_back(r.command);
        return out;
    }

    // What the module shows equals the program's last-written copy wherever the write-out
    // transfers bytes (everything but bytes 0 to 3, the output block, the temperature alarms,
    // 2700 to 2711 and the module tail).
    void expectModuleHoldsTheLastWrittenCopy() {
        const std::vector<Byte> held = shown();
        const auto& written = unit().lastWrittenImage.bytes;
        // Half-open ranges [from, to) of the bytes a write-out transfers.
        const std::pair<std::size_t, std::size_t> ranges[] = {
            {4, 1348}, {1380, 1416}, {1420, 2700}, {2712, li::kModuleTail}, {li::kWindowBlocks, kModuleLayoutImageSize}};
        for (const auto& [from, to] : ranges)
            for (std::size_t i = from; i < to; ++i)
                ASSERT_EQ(held[i], written[i]) << "image byte " << i;
    }

    testing::TempDir dir;
    std::unique_ptr<sim::VirtualModule> module_;
    std::optional<Link> link;
    ModuleTable modules;
    DisplayTable displays;
    ModuleAddressList addresses;
    testing::ScriptedOperator op;
    SystemClock clock;
    std::optional<LayoutWriteOut> writeOut;
    std::optional<CanvasEditor> editor;
};

TEST_F(WriteOutEndToEnd, EditsReachTheModuleImage) {
    // A moved window: the item list, the meter table with its apply, then the closing 0x22.
    const Rect before = window(1).moduleRect;
    // At scale 1, the 40 and 24 canvas pixels move the window by 40 and 24 module pixels.
    editor->dragItem(window(1).id, DragHandle::Body, Point{40, 24});
    EXPECT_EQ(window(1).moduleRect.left, before.left + 40);
    EXPECT_EQ(commands(4), (std::vector<Byte>{0x0A, 0x01, 0x19, 0x22}));
    expectModuleHoldsTheLastWrittenCopy();
    // A write-out the module accepted brings the last-written copy level with the image.
    EXPECT_EQ(unit().lastWrittenImage.bytes, unit().image.bytes);

    // A resize by a handle.
    editor->dragItem(window(0).id, DragHandle::BottomRight, Point{-60, -30});
    expectModuleHoldsTheLastWrittenCopy();

    // An alignment of two windows.
    display().clearSelection();
    ASSERT_TRUE(display().addToMultiSelection(window(2).id));
    ASSERT_TRUE(display().addToMultiSelection(window(3).id));
    // Aligns the bottoms of the two selected windows, whose moves go out in one write-out.
    editor->align(AlignEdge::Bottom);
    EXPECT_EQ(window(2).moduleRect.bottom, window(3).moduleRect.bottom);
    expectModuleHoldsTheLastWrittenCopy();

    // A click without a move changes nothing the module must hear of but the stacking order,
    // which goes only with other groups.
    clearLogAfterWriteOut();
    editor->click(window(1).id);
    // Only the closing 0x22 arrives: a changed stacking order alone sends no item list.
    EXPECT_EQ(commands(1), (std::vector<Byte>{0x22}));
}

TEST_F(WriteOutEndToEnd, ARefusedChangeIsSentAgainWithTheNextEditAndTheOperatorIsToldOnce) {
    // The module refuses with the byte 0xE8 until the refusal is cleared.
    module_->setRefusal(Byte{0xE8});
    editor->dragItem(window(0).id, DragHandle::Body, Point{16, 0});
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].caption, "Layout write-out");
    EXPECT_NE(op.messages[0].text.find("did not reach"), std::string::npos);
    // A refused write leaves the last-written copy behind the image, so the difference goes out
    // again with the next edit.
    EXPECT_NE(unit().lastWrittenImage.bytes, unit().image.bytes);

    editor->dragItem(window(0).id, DragHandle::Body, Point{16, 0});  // still refused: not told again
    EXPECT_EQ(op.messages.size(), 1u);

    module_->setRefusal(std::nullopt);
    editor->dragItem(window(1).id, DragHandle::Body, Point{0, 8});
    // The accepted write-out carries both of window 0's refused moves along with window 1's move.
    EXPECT_EQ(unit().lastWrittenImage.bytes, unit().image.bytes);
    expectModuleHoldsTheLastWrittenCopy();  // window 0's two moves arrived with window 1's
    EXPECT_EQ(op.messages.size(), 1u);
}

TEST_F(WriteOutEndToEnd, FullScreenAndBack) {
    const Rect own = window(2).moduleRect;
    writeOut->ToggleWindowFullScreen(display(), window(2).id, false);
    EXPECT_EQ(window(2).moduleRect, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(shown()[li::kFullScreenState], 2);
    expectModuleHoldsTheLastWrittenCopy();
    // The layout from before full screen is kept only in the local mirror, never on the module.
    EXPECT_TRUE(fs::exists(ModuleFilePath(MirrorLocation{dir.path(), "a_online"}, unit().key,
                                          std::string(kBeforeFullScreenRecordName))));
    EXPECT_FALSE(module_->file(0, std::string(kBeforeFullScreenRecordName)).has_value());

    // Toggling the same window again restores its own rectangle and clears the full-screen state.
    writeOut->ToggleWindowFullScreen(display(), window(2).id, false);
    EXPECT_EQ(window(2).moduleRect, own);
    EXPECT_EQ(shown()[li::kFullScreenState], li::kFullScreenNone);
    expectModuleHoldsTheLastWrittenCopy();
}

TEST_F(WriteOutEndToEnd, SavedRecordsGoWhereTheirNamesSayAndLoadBack) {
    const MirrorLocation mirror{dir.path(), "a_online"};
    auto name = [](std::string_view n) { return *CheckRecordName(n).name; };
    const Rect saved = window(0).moduleRect;

    // A preset name is stored in the mirror and on the module, and the display keeps the built
    // 7812-byte record.
    EXPECT_TRUE(writeOut->SaveLayoutRecord(display(), name("News.pt1"), {}, false).ok());
    EXPECT_TRUE(fs::exists(ModuleFilePath(mirror, unit().key, "News.pt1")));
    ASSERT_TRUE(module_->file(0, "News.pt1").has_value());
    EXPECT_EQ(module_->file(0, "News.pt1")->size(), 7812u);
    EXPECT_EQ(display().keptLayoutRecord.size(), 7812u);

    EXPECT_TRUE(writeOut->SaveLayoutRecord(display(), name("_L_A_T_E_S_T_"), {}, false).ok());
    // The latest-layout name is never mirrored locally.
    EXPECT_FALSE(fs::exists(ModuleFilePath(mirror, unit().key, "_L_A_T_E_S_T_")));

    // A local-only save sends nothing and does not count as written.
    editor->dragItem(window(0).id, DragHandle::Body, Point{100, 100});
    // A change that no write-out sends, so the image stays ahead of the last-written copy.
    unit().image.bytes[li::kTemperatureRecord + 20] ^= 1;  // a change not yet written out
    clearLogAfterWriteOut();
    EXPECT_TRUE(writeOut->SaveLayoutRecord(display(), name("LAST_LAYOUT.pt"), {}, false).ok());
    EXPECT_TRUE(fs::exists(ModuleFilePath(mirror, unit().key, "LAST_LAYOUT.pt")));
    // A local-only save sends no commands at all.
    EXPECT_TRUE(commands().empty());
    EXPECT_NE(unit().lastWrittenImage.bytes, unit().image.bytes);

    // Loading the preset puts the window back, in the model and on the module.
    module_->clearRequests();
    const RecordTransferReport loaded = writeOut->LoadLayoutRecord(display(), name("News.pt1"));
    EXPECT_EQ(loaded.loadedModules, 1);
    // Loading puts the window back in the model to where it was when News.pt1 was saved.
    EXPECT_EQ(window(0).moduleRect, saved);
    EXPECT_EQ(display().lastLoadedName, "News.pt1");
    // The apply by name awaits no reply: the module acts on it when it reads it.
    for (int i = 0; i < 500 && module_->recordLoads(0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The apply by name is polled for up to 500 × 10 ms.
    EXPECT_EQ(module_->recordLoads(0), 1);
    // The module then shows the program's whole image, byte for byte.
    EXPECT_EQ(shown(), std::vector<Byte>(unit().image.bytes.begin(), unit().image.bytes.end()));
}

TEST_F(WriteOutEndToEnd, FullWriteStoresTheLatestLayoutAndABroadcastControllerGetsOnlyABuiltRecord) {
    // Marks the address entry for broadcast, which adds the controller copies and the extra
    // closing command.
    addresses[0].bytes()[addressentry::kBroadcastFlag] = 1;
    const std::size_t lamp = li::tallyLamp(1, 0);
    // Sets 0x800 in window 1's first lamp; the mode 1 write below clears it.
    unit().image.setRecordFlags(lamp, unit().image.recordFlags(lamp) | 0x800);

    // Mode 2 before any save: no record was built, so the controller gets none.
    EXPECT_EQ(writeOut->WriteLayoutFull(display(), 2).status, LayoutWriteResult::Status::Written);
    EXPECT_TRUE(commands().empty());

    // Mode 1 stores the latest layout on the module and builds the display's record.
    EXPECT_EQ(writeOut->WriteLayoutFull(display(), 1).status, LayoutWriteResult::Status::Written);
    EXPECT_EQ(unit().image.recordFlags(lamp) & 0x800, 0u);
    const auto latest = module_->file(0, "_L_A_T_E_S_T_");
    ASSERT_TRUE(latest.has_value());
    // The stored latest record holds the whole image after its 92-byte header.
    EXPECT_TRUE(std::equal(unit().image.bytes.begin(), unit().image.bytes.end(), latest->begin() + 92));
    EXPECT_FALSE(fs::exists(ModuleFilePath(MirrorLocation{dir.path(), "a_online"}, unit().key, "_L_A_T_E_S_T_")));
    EXPECT_NE(std::find(op.progressTexts.begin(), op.progressTexts.end(),
                        "Process: (1 / 1) " + ModuleNameFor(addresses, unit()) + " ..."),
              op.progressTexts.end());
    // The unit's store, then the controller's copy of the display's record and its apply.
    ASSERT_TRUE(module_->waitForRequests(3, std::chrono::seconds(5)));
    const std::vector<sim::RecordedRequest> requests = module_->requests();
    ASSERT_EQ(requests.size(), 3u);
    // The unit's store of the latest record goes to device 0; the kept record and its apply go to
    // device 0xF1.
    EXPECT_EQ(requests[0].command, 0x12);
    EXPECT_EQ(requests[0].device, 0);
    EXPECT_EQ(requests[1].command, 0x12);
    EXPECT_EQ(requests[1].device, 0xF1);
    EXPECT_EQ(requests[1].payload, display().keptLayoutRecord);
    EXPECT_EQ(requests[2].command, 0x0B);
    EXPECT_EQ(requests[2].device, 0xF1);

    // A write-out on a flagged connection closes with 0x23 before the 0x22.
    module_->clearRequests();
    editor->dragItem(window(0).id, DragHandle::Body, Point{8, 8});
    // A write-out on the flagged connection closes with 0x23 and then 0x22.
    EXPECT_EQ(commands(5), (std::vector<Byte>{0x0A, 0x01, 0x19, 0x23, 0x22}));
}

TEST_F(WriteOutEndToEnd, LoadingANameNobodyHoldsChangesNothingAndABadRecordIsRefused) {
    auto name = [](std::string_view n) { return *CheckRecordName(n).name; };
    const ModuleLayoutImage before = unit().image;
    // No mirror or module holds this name, so nothing is loaded and nothing is sent.
    EXPECT_TRUE(writeOut->LoadLayoutRecord(display(), name("Nowhere.pt1")).nothingToLoad);
    EXPECT_EQ(unit().image.bytes, before.bytes);
    EXPECT_TRUE(commands().empty());

    const fs::path file = ModuleFilePath(MirrorLocation{dir.path(), "a_online"}, unit().key, "Bad.pt1");
    fs::create_directories(file.parent_path());
    LayoutRecord record = DefaultLayoutRecord(unit().image.span());
    // Flipping one checksum bit makes an otherwise valid record fail verification.
    record[layout_record::kChecksum] ^= 1;
    ASSERT_TRUE(WriteFileAtomically(file, record.data(), record.size()));
    const RecordTransferReport report = writeOut->LoadLayoutRecord(display(), name("Bad.pt1"));
    // The module's index is reported and the operator is told once, with the program's own text.
    EXPECT_EQ(report.checksumFailedModules, std::vector<int>{0});
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "check sum error !");
    EXPECT_EQ(op.messages[0].caption, "Error !");
    // A refused record leaves the image unchanged.
    EXPECT_EQ(unit().image.bytes, before.bytes);
}

}  // namespace
}  // namespace tessaly
