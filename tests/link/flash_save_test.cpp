#include "link/flash_save.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/file_store_peer.h"
#include "link/loopback_peer.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::FileStorePeer;
using testing::LoopbackPeer;
using testing::PeerConnection;
using Progress = FileStorePeer::Progress;

// Two units behind one connection (slot 0): module 1 is unit 0, module 2 is unit 1; both form
// display 1.
class FlashSaveTest : public ::testing::Test {
protected:
    explicit FlashSaveTest(LinkTiming timing = LinkTiming::fast()) : link(LinkOptions{timing, peer.port()}) {}

    void SetUp() override {
        link.setOperator(&op);
        ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
        conn = peer.accept();
        ASSERT_NE(conn, nullptr);
        input.modules = {{unit0, 1}, {unit1, 2}};
        input.displays = {{unit0, unit1}};
    }
    void serve() {
        peer.play(*conn, [this](PeerConnection& p) { module.serve(p); });
    }
    void finish() {
        link.closeSlot(0);
        peer.finish();
    }
    void TearDown() override { finish(); }

    // The (code, device byte) of every request after the flash starts.
    std::vector<std::pair<int, int>> requests() const {
        std::vector<std::pair<int, int>> out;
        for (const ByteVec& f : module.frames) out.emplace_back(FileStorePeer::code(f), FileStorePeer::device(f));
        return out;
    }
    std::vector<std::string> textsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& t : op.progressTexts)
            if (t.rfind(prefix, 0) == 0) out.push_back(t);
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& m : op.messages) out.push_back(m.text);
        return out;
    }

    LoopbackPeer peer;
    FileStorePeer module;
    Link link;
    tessaly::testing::ScriptedOperator op;
    std::unique_ptr<PeerConnection> conn;
    ConnectionKey unit0 = ConnectionKey::forUnit(0, 0);
    ConnectionKey unit1 = ConnectionKey::forUnit(0, 1);
    FlashSaveInput input;
};

std::string percentText(int module, int percent) {
    return "Module " + std::to_string(module) + ": Save OSD to Flash Process Write APPBuffer ..." +
           std::to_string(percent) + "% ";
}

TEST_F(FlashSaveTest, ProgressIsFollowedToTheEndAndEveryUnitStoresItsLatestState) {
    module.progress[0] = {{100, 100}, {100, 50}, {100, 1}, {100, 0}};
    module.progress[1] = {{3, 2}, {3, 0}};
    std::vector<std::pair<int, std::size_t>> hookCalls;  // display, texts shown by then
    input.storeLatestLayout = [&](int display, std::span<const ConnectionKey> units) {
        EXPECT_EQ(units.size(), 2u);
        hookCalls.emplace_back(display, op.progressTexts.size());
    };
    std::vector<std::pair<int, std::size_t>> storedCalls;  // display, texts shown by then
    input.displayStored = [&](int display, std::span<const ConnectionKey> units) {
        EXPECT_EQ(units.size(), 2u);
        storedCalls.emplace_back(display, op.progressTexts.size());
    };
    serve();
    const FlashSaveReport report = FlashSave(link, op, input);
    finish();

    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{
                                    "Module 1: Save OSD to Flash...",
                                    percentText(1, 0),
                                    percentText(1, 50),
                                    percentText(1, 99),
                                    percentText(1, 100),
                                    "Module 2: Save OSD to Flash...",
                                    percentText(2, 33),
                                    percentText(2, 100),
                                    "Display 1: Save LATEST Status...",
                                    "(1 / 2) Process Save to Flash...",
                                    "(2 / 2) Process Save to Flash...",
                                }));
    // The hook stores the display's latest layout after its text, before its units store.
    EXPECT_EQ(hookCalls, (std::vector<std::pair<int, std::size_t>>{{1, 9}}));
    // The display-stored hook runs once its units have stored, after their texts.
    EXPECT_EQ(storedCalls, (std::vector<std::pair<int, std::size_t>>{{1, 11}}));
    // Starts for both units first, then the progress reads, then the stores: unit 0, its
    // controller (the first unit of the connection), unit 1.
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{0x14, 0}, {0x14, 1}, {0x00, 0}, {0x00, 0}, {0x00, 0},
                                                           {0x00, 0}, {0x00, 1}, {0x00, 1}, {0x15, 0}, {0x15, 0xF1},
                                                           {0x15, 1}}));
    // The progress read is a 50-byte status block request at address 0.
    const ByteVec read = module.framesWith(0x00)[0];
    EXPECT_EQ(FileStorePeer::payload(read), (ByteVec{0, 0, 0, 0, 0, 50, 0, 0, 0}));
}

// A module whose remaining count stops moving is given up after 20 polls without progress, and
// the next module is still saved.
TEST_F(FlashSaveTest, StalledModuleTimesOutAndTheNextIsStillSaved) {
    module.progress[0] = {{200, 150}};
    module.progress[1] = {{10, 5}, {10, 0}};
    serve();
    const FlashSaveReport report = FlashSave(link, op, input);
    finish();

    EXPECT_EQ(report.timedOut, 1);
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(messages(), std::vector<std::string>{"Time Out !"});
    // One poll, then 20 without change.
    EXPECT_EQ(textsStartingWith("Module 1: Save OSD to Flash Process"), std::vector<std::string>(21, percentText(1, 25)));
    EXPECT_EQ(textsStartingWith("Module 2: Save OSD to Flash Process"),
              (std::vector<std::string>{percentText(2, 50), percentText(2, 100)}));
    EXPECT_EQ(module.framesWith(0x15).size(), 3u);
}

TEST_F(FlashSaveTest, TotalOfZeroEndsPollingAtOnce) {
    module.progress[0] = {{0, 0}};
    module.progress[1] = {{0, 77}};
    serve();
    const FlashSaveReport report = FlashSaveModules(link, op, input.modules);
    finish();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(textsStartingWith("Module 1: Save OSD to Flash Process"), std::vector<std::string>{percentText(1, 0)});
    EXPECT_EQ(textsStartingWith("Module 2: Save OSD to Flash Process"), std::vector<std::string>{percentText(2, 0)});
    EXPECT_TRUE(module.framesWith(0x15).empty());  // the module part alone stores no state
}

// A unit that does not start its flash save is passed over: no text, no poll; the report
// names it.
TEST_F(FlashSaveTest, UnitThatRefusesTheStartIsNotPolled) {
    module.answers[{0x14, 0}] = FileStorePeer::Answer::Refuse;
    module.progress[1] = {{10, 0}};
    serve();
    const FlashSaveReport report = FlashSaveModules(link, op, input.modules);
    finish();
    EXPECT_EQ(report.startRefused, 1);
    EXPECT_EQ(report.refusedModules, (std::vector<FlashSaveRefusal>{{1, static_cast<std::int8_t>(0x83)}}));
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{"Module 2: Save OSD to Flash...", percentText(2, 100)}));
    for (const ByteVec& f : module.framesWith(0x00)) EXPECT_EQ(FileStorePeer::device(f), 1);
}

// The operator's closing text names every module that did not save, refused or timed out.
TEST_F(FlashSaveTest, DoneTextNamesTheModulesThatDidNotSave) {
    module.answers[{0x14, 0}] = FileStorePeer::Answer::Refuse;
    module.progress[1] = {{200, 150}};
    serve();
    const FlashSaveReport report = FlashSaveModules(link, op, input.modules);
    finish();
    EXPECT_EQ(report.timedOutModules, std::vector<int>{2});
    EXPECT_EQ(FlashSaveDoneText(report),
              "Done.\nModule 1: Save to Flash refused (status 0x83)\nModule 2: Save to Flash Time Out !");
}

TEST(FlashSaveDoneText, IsDoneAloneOnlyWhenEveryModuleSaved) {
    EXPECT_EQ(FlashSaveDoneText(FlashSaveReport{}), "Done.");
    FlashSaveReport report;
    report.timedOutModules = {2, 7};
    report.refusedModules = {{5, 0}, {9, 2}};
    EXPECT_EQ(FlashSaveDoneText(report),
              "Done.\nModule 2: Save to Flash Time Out !\nModule 5: Save to Flash no answer\n"
              "Module 7: Save to Flash Time Out !\nModule 9: Save to Flash refused (status 0x02)");
}

// Each connection's controller stores once, right after the connection's first unit: the unit
// whose key carries the first-of-connection mark, which need not be unit 0 (units sit at the
// positions their module gives them, and the first key names the highest).
struct ControllerStoreCase {
    const char* name;
    std::vector<ConnectionKey> units;  // one display, module table order
    std::vector<std::pair<int, int>> stores;  // (code, device) of the 0x15 requests
    friend void PrintTo(const ControllerStoreCase& c, std::ostream* os) { *os << c.name; }
};

ConnectionKey inventoryKey(int unit, bool first) {
    ConnectionKey k = ConnectionKey::forUnit(0, unit);
    k.bytes[ConnectionKey::kFirstOfConnection] = first ? 1 : 0;
    return k;
}

class ControllerStore : public FlashSaveTest, public ::testing::WithParamInterface<ControllerStoreCase> {};

TEST_P(ControllerStore, FollowsTheFirstUnitOfTheConnection) {
    const ControllerStoreCase& c = GetParam();
    input.modules.clear();
    for (std::size_t i = 0; i < c.units.size(); ++i) input.modules.push_back({c.units[i], static_cast<int>(i) + 1});
    input.displays = {c.units};
    serve();
    const FlashSaveReport report = StoreLatestStates(link, op, input);
    finish();
    EXPECT_TRUE(report.ok());
    std::vector<std::pair<int, int>> stores;
    for (const auto& r : requests())
        if (r.first == 0x15) stores.push_back(r);
    EXPECT_EQ(stores, c.stores);
}

INSTANTIATE_TEST_SUITE_P(
    FlashSave, ControllerStore,
    ::testing::Values(
        ControllerStoreCase{"units_at_positions_2_and_0",
                            {inventoryKey(2, true), inventoryKey(0, false)},
                            {{0x15, 2}, {0x15, 0xF1}, {0x15, 0}}},
        ControllerStoreCase{"position_0_empty",
                            {inventoryKey(2, true), inventoryKey(1, false)},
                            {{0x15, 2}, {0x15, 0xF1}, {0x15, 1}}},
        ControllerStoreCase{"keys_without_the_mark",
                            {ConnectionKey::forUnit(0, 1), ConnectionKey::forUnit(0, 0)},
                            {{0x15, 1}, {0x15, 0xF1}, {0x15, 0}}}),
    [](const auto& p) { return std::string(p.param.name); });

// A progress block that cannot be read is no progress: a silent unit ends in "Time Out !".
class FlashSaveSilentProgress : public FlashSaveTest {
protected:
    static LinkTiming timing() {
        LinkTiming t = LinkTiming::fast();
        t.headerPoll = std::chrono::milliseconds(1);
        t.flashStallPolls = 3;
        return t;
    }
    FlashSaveSilentProgress() : FlashSaveTest(timing()) {}
};

TEST_F(FlashSaveSilentProgress, UnreadableProgressTimesOut) {
    module.answers[{0x00, 0}] = FileStorePeer::Answer::Silent;
    input.modules = {{unit0, 1}};
    serve();
    const FlashSaveReport report = FlashSaveModules(link, op, input.modules);
    finish();
    EXPECT_EQ(report.timedOut, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Time Out !"});
    EXPECT_EQ(module.framesWith(0x00).size(), 3u);
}

struct StoreFailureCase {
    const char* name;
    std::uint8_t device;
    FileStorePeer::Answer answer;
    std::vector<std::string> messages;
    int unitFailures;
    int controllerFailures;
};

class StoreFailure : public FlashSaveTest, public ::testing::WithParamInterface<StoreFailureCase> {};

TEST_P(StoreFailure, IsShownAndTheOtherStoresStillRun) {
    const StoreFailureCase& c = GetParam();
    module.answers[{0x15, c.device}] = c.answer;
    serve();
    const FlashSaveReport report = StoreLatestStates(link, op, input);
    finish();
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(report.unitStoreFailed, c.unitFailures);
    EXPECT_EQ(report.controllerStoreFailed, c.controllerFailures);
    EXPECT_EQ(module.framesWith(0x15).size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    FlashSave, StoreFailure,
    ::testing::Values(
        StoreFailureCase{"unit_refuses", 1, FileStorePeer::Answer::Refuse, {"QSB Command False !!"}, 1, 0},
        StoreFailureCase{"first_unit_silent", 0, FileStorePeer::Answer::Silent, {"QSB Command False !!"}, 1, 0},
        StoreFailureCase{"controller_refuses", 0xF1, FileStorePeer::Answer::Refuse, {"KZB Command False !!"}, 0, 1}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
