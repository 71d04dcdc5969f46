// The module search against virtual modules on loopback: modules of 1, 2 and 4 units (one with
// units at positions 0 and 2, one with a unit of type 0x40) on 127.0.0.2 to .4, all on one
// port, and 127.0.0.9 where nothing listens. Covers the tree, the OK sequence (retrieval, module
// table, list files), the offline rebuild, Cancel during a connect that never completes, the
// bound on the latest layout's attempts, the mode switch and Quit.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "layout/layout_model.h"
#include "link/layout_record.h"
#include "link/loopback_peer.h"
#include "settings/system_file.h"
#include "shell/module_search.h"
#include "sim/virtual_module.h"
#include "support/layout_record_builder.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ScriptedOperator;
using testing::TempDir;

constexpr const char* kDeadAddress = "127.0.0.9";

LinkTiming searchTiming() {
    LinkTiming t = testing::loopbackModuleTiming();
    t.pingTimeout = 500ms;
    return t;
}

// A latest-layout record as a unit stores it; `lastOfDisplay` is header byte 2 of its image.
std::vector<Byte> layoutRecordFile(std::string_view name, Byte lastOfDisplay, bool sealed = true) {
    testing::LayoutRecordParts parts;
    parts.name = std::string(name);
    parts.module.assign(layout_record::kModuleBlockSize, 0);
    parts.module[layout_image::kLastOfDisplay] = lastOfDisplay;
    setLe16(parts.module, layout_image::kOutputWidth, 1920);
    setLe16(parts.module, layout_image::kOutputHeight, 1080);
    std::vector<Byte> r = testing::BuildLayoutRecord(parts);
    if (!sealed) r[layout_record::kSize - 1] ^= 0x5A;
    return r;
}

sim::UnitProfile unitAt(int position, bool type40 = false) {
    sim::UnitProfile u;
    u.position = position;
    u.type40 = type40;
    return u;
}

std::vector<Byte> readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Records what the view would be told; the search calls it from its workers.
class RecordingObserver : public ModuleSearchObserver {
public:
    void statusChanged(const std::string& text) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(text);
        changed_.notify_all();
    }
    void treeChanged(const std::vector<SearchTreeLine>& lines, int) override {
        std::lock_guard lock(mutex_);
        treeSize_ = lines.size();
        changed_.notify_all();
    }
    void controlsChanged(const SearchControls&) override {}
    void sequenceFinished() override {
        std::lock_guard lock(mutex_);
        ++finished_;
        changed_.notify_all();
    }
    bool waitForStatus(const std::string& text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] {
            return std::find(statuses_.begin(), statuses_.end(), text) != statuses_.end();
        });
    }
    // Until the tree the view was last given has `lines` lines.
    bool waitForTreeLines(std::size_t lines) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return treeSize_ == lines; });
    }
    bool waitForStatusPrefix(const std::string& prefix) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] {
            return std::any_of(statuses_.begin(), statuses_.end(),
                               [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
        });
    }
    std::vector<std::string> statuses() const {
        std::lock_guard lock(mutex_);
        return statuses_;
    }
    int finished() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> statuses_;
    std::size_t treeSize_ = 0;
    int finished_ = 0;
};

// Three modules on 127.0.0.2 (1 unit), .3 (2 units at positions 0 and 2) and .4 (4 units, the
// one at position 1 of type 0x40), each unit holding a latest layout; the address file lists
// them and 127.0.0.9.
class ModuleSearchFixture : public ::testing::Test {
protected:
    ModuleSearchFixture() : program(LinkOptions{searchTiming(), port}) {
        program.workingFolder = dir.path();
        program.modeFolder = std::string(kOnlineFolder);
        fs::create_directories(dir.path() / "eModuleSave" / "a_online");
        fs::create_directories(dir.path() / "eModuleSave" / "offline");
        environment.ping = [this](std::string_view address) { return echo.Ping(address); };
    }

    sim::VirtualModule& startModule(const std::string& address, int units, sim::ModuleProfile profile = {}) {
        sim::ModuleOptions options;
        options.address = address;
        options.port = port;
        options.unitCount = units;
        options.profile = std::move(profile);
        modules.push_back(std::make_unique<sim::VirtualModule>(options));
        modules.back()->start();
        return *modules.back();
    }

    // The three modules; the last unit of each module (in module table order) ends its display.
    void startThreeModules() {
        startModule("127.0.0.2", 1).putFile(0, "_L_A_T_E_S_T_", layoutRecordFile("_L_A_T_E_S_T_", 1));

        sim::ModuleProfile twoApart;
        twoApart.units = {unitAt(0), unitAt(2)};
        sim::VirtualModule& two = startModule("127.0.0.3", 2, twoApart);
        two.putFile(2, "_L_A_T_E_S_T_", layoutRecordFile("_L_A_T_E_S_T_", 0));  // first key: position 2
        two.putFile(0, "_L_A_T_E_S_T_", layoutRecordFile("_L_A_T_E_S_T_", 1));
        two.putFile(0, "Show.pt2", layoutRecordFile("Show.pt2", 0));
        two.putFile(0, "Everything.all", layoutRecordFile("Everything.all", 0));

        sim::ModuleProfile withType40;
        withType40.units = {unitAt(0), unitAt(1, true), unitAt(2), unitAt(3)};
        sim::VirtualModule& four = startModule("127.0.0.4", 4, withType40);
        for (int p = 0; p < 4; ++p) four.putFile(p, "_L_A_T_E_S_T_", layoutRecordFile("_L_A_T_E_S_T_", p == 0 ? 1 : 0));
    }

    void writeAddressFile(const std::string& text) {
        std::ofstream(dir.path() / "QX_MvIP_ADDRESS.ini", std::ios::binary) << text;
    }
    void listAllFour() { writeAddressFile("127.0.0.2\r\n127.0.0.3\r\n127.0.0.4\r\n127.0.0.9\r\n"); }

    std::unique_ptr<ModuleSearch> makeSearch() {
        return std::make_unique<ModuleSearch>(program, op, &observer, environment);
    }

    // Opens online (the sequence starts at once) and waits for it.
    std::unique_ptr<ModuleSearch> searchOnline(std::uint8_t retrieveOptions) {
        program.settings.setOfflineMode(false);
        program.settings.setRetrieveOptions(retrieveOptions);
        auto search = makeSearch();
        search->open();
        search->waitForSequence();
        return search;
    }

    std::vector<std::string> depthOneLines(const ModuleSearch& search) const {
        std::vector<std::string> out;
        for (const SearchTreeLine& l : search.treeLines())
            if (l.depth == 1) out.push_back(l.text);
        return out;
    }

    struct UnitRow {
        int slot;
        int unit;
        int firmwareWidth;
        int windows = 4;  // every unit starts with a window per input
        friend bool operator==(const UnitRow&, const UnitRow&) = default;
    };
    std::vector<UnitRow> tableRows() const {
        std::vector<UnitRow> rows;
        for (int i = 0; i < program.modules.count(); ++i) {
            const ConnectionKey& k = program.modules.at(i).key;
            rows.push_back({k.slot(), k.unit(), k.bytes[ConnectionKey::kFirmwareWidth], program.modules.at(i).windowCount});
        }
        return rows;
    }

    fs::path onlineFolder(const char* unitFolder) const {
        return dir.path() / "eModuleSave" / "a_online" / unitFolder;
    }

    TempDir dir;
    // The port every module of a test listens on (on its own address): taken from the system
    // with port 0 and held on 127.0.0.1 for the test's life, so no parallel test can take it
    // between the pick and the modules' binds; a connect to a dead address on it is refused.
    const testing::RefusingLoopbackPort portHolder;
    const std::uint16_t port = portHolder.port();
    Program program;
    ScriptedOperator op;
    RecordingObserver observer;
    EchoService echo{EchoOptions{500ms, port, EchoPath::TcpConnect}};
    ModuleSearchEnvironment environment;
    std::vector<std::unique_ptr<sim::VirtualModule>> modules;
};

constexpr std::uint8_t kOn = GuiSettings::kRetrieveConfig;
constexpr std::uint8_t kOnWithPresets = GuiSettings::kRetrieveConfig | GuiSettings::kRetrievePresets;

TEST_F(ModuleSearchFixture, ConnectSequenceDescribesEveryModuleAndOkBuildsTheModuleTable) {
    startThreeModules();
    listAllFour();
    auto search = searchOnline(kOnWithPresets);

    const std::vector<std::string> expectedLines = {
        " 127.0.0.2 - RA-4 (KZB: 20100520) (1) - (1)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  ",
        " 127.0.0.3 - RA-8 (KZB: 20100520) (2) - (1)(0)(1)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  ",
        " 127.0.0.4 - RF-4+12 (KZB: 20100520) (4) - (1)(65)(1)(1)  (0)(0)(0)(0)  (0)(0)(0)(0)  (0)(0)(0)(0)  ",
        " 127.0.0.9 - Not Connected",
    };
    EXPECT_EQ(depthOneLines(*search), expectedLines);
    const auto tree = search->treeLines();
    EXPECT_EQ(std::count(tree.begin(), tree.end(), SearchTreeLine{2, "Total QSB: 4", -1}), 1);
    EXPECT_EQ(search->statusText(), "Done.");
    EXPECT_TRUE(observer.waitForStatus("Try Connect to 4: IP: 127.0.0.9 (2009)"));
    EXPECT_EQ(observer.finished(), 1);
    EXPECT_EQ(search->totalUnits(), 7);
    EXPECT_TRUE(search->controls().okEnabled);
    EXPECT_FALSE(search->controls().offlineEnabled);

    ASSERT_EQ(search->ok(), SearchClose::CloseOk);

    // One record per unit in list order; units at positions 0 and 2 give keys 2 then 0.
    const std::vector<UnitRow> expectedRows = {{0, 0, 16}, {1, 2, 16}, {1, 0, 16}, {2, 3, 16},
                                               {2, 2, 16}, {2, 1, 16}, {2, 0, 16}};
    EXPECT_EQ(tableRows(), expectedRows);
    EXPECT_EQ(program.modules.at(5).key.bytes[ConnectionKey::kType40], 1);  // position 1 of .4
    const ModuleInventory four = InventoryFromEntry(program.addresses[2].bytes());
    EXPECT_EQ(Module_Name(four, program.modules.at(3).key, false), "RF-4+12 - 3");

    // The latest layouts reached the mirror and carry the display chaining.
    for (const char* folder : {"SM_01_0", "SM_02_2", "SM_02_0", "SM_03_3", "SM_03_0"})
        EXPECT_EQ(readFile(onlineFolder(folder) / "LAST_LAYOUT.pt").size(), layout_record::kSize) << folder;
    EXPECT_TRUE(fs::exists(onlineFolder("SM_02_0") / "Show.pt2"));
    EXPECT_TRUE(fs::exists(onlineFolder("SM_02_0") / "Everything.all"));
    EXPECT_TRUE(fs::exists(onlineFolder("SM_01_0") / "z_ModuleINFO_IO.dat"));
    const FormDisplaysResult displays =
        FormDisplays(program.modules, program.displays, [](int) { return true; }, false);
    EXPECT_EQ(displays.displayCount, 3);

    // Both list files and the settings record.
    const std::vector<Byte> ini = readFile(dir.path() / "QX_MvIP_ADDRESS.ini");
    EXPECT_EQ(std::string(ini.begin(), ini.end()), "127.0.0.2\r\n127.0.0.3\r\n127.0.0.4\r\n127.0.0.9\r\n");
    const ModuleSystemListRead saved = ParseModuleSystemList(readFile(dir.path() / "IP_Module_System.set"));
    ASSERT_EQ(saved.list.count(), 4);
    EXPECT_EQ(saved.list[1].unitCount(), 2);
    EXPECT_EQ(saved.list[3].unitCount(), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "QX_GUI.set"));
    EXPECT_TRUE(program.liveness.online[0]);
    EXPECT_FALSE(program.liveness.online[3]);
}

TEST_F(ModuleSearchFixture, OfflineModeRebuildsTheSameTableFromTheSavedList) {
    startThreeModules();
    listAllFour();
    ASSERT_EQ(searchOnline(kOn)->ok(), SearchClose::CloseOk);
    const auto onlineRows = tableRows();

    program.modules.clear();
    program.link.connections().closeAll();
    program.settings.setOfflineMode(true);
    auto offline = makeSearch();
    offline->open();
    const std::vector<std::string> expectedTree = {"1: 127.0.0.2 - RA-4", "2: 127.0.0.3 - RA-8",
                                                   "3: 127.0.0.4 - RF-4+12", "4: 127.0.0.9 - Not Connected"};
    EXPECT_EQ(depthOneLines(*offline), expectedTree);
    EXPECT_TRUE(offline->controls().okEnabled);
    EXPECT_TRUE(offline->controls().insertModuleEnabled);
    EXPECT_FALSE(offline->controls().connectEnabled);
    ASSERT_EQ(offline->ok(), SearchClose::CloseOk);
    EXPECT_EQ(program.modeFolder, "offline");
    EXPECT_EQ(tableRows(), onlineRows);
    EXPECT_TRUE(fs::is_directory(dir.path() / "eModuleSave" / "offline" / "SM_03_3"));
}

TEST_F(ModuleSearchFixture, UnreachableModuleIsDescribedFromItsSavedInformationBlock) {
    startThreeModules();
    listAllFour();
    ASSERT_EQ(searchOnline(kOn)->ok(), SearchClose::CloseOk);
    program.link.connections().closeAll();
    modules[1]->stop();  // 127.0.0.3

    auto search = searchOnline(kOn);
    const auto tree = search->treeLines();
    const auto at = std::find(tree.begin(), tree.end(), SearchTreeLine{1, " 127.0.0.3 - Not Connected", 1});
    ASSERT_NE(at, tree.end());
    ASSERT_NE(at + 1, tree.end());
    EXPECT_EQ((at + 1)->text, "Total QSB: 2");  // what the saved block tells
    EXPECT_EQ(search->totalUnits(), 7);

    ASSERT_EQ(search->ok(), SearchClose::CloseOk);
    const std::vector<UnitRow> second = {tableRows()[1], tableRows()[2]};
    EXPECT_EQ(second, (std::vector<UnitRow>{{1, 2, 16}, {1, 0, 16}}));
    // The unreachable module's mirror was not touched by the retrieval.
    EXPECT_TRUE(fs::exists(onlineFolder("SM_02_0") / "LAST_LAYOUT.pt"));
}

TEST_F(ModuleSearchFixture, LatestLayoutThatNeverArrivesEndsTheProgramAfterElevenAttempts) {
    struct Case {
        const char* what;
        std::optional<std::vector<Byte>> latest;
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt},
        {"checksum broken", layoutRecordFile("_L_A_T_E_S_T_", 1, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modules.clear();
        sim::VirtualModule& module = startModule("127.0.0.2", 1);
        if (c.latest) module.putFile(0, "_L_A_T_E_S_T_", *c.latest);
        writeAddressFile("127.0.0.2\r\n");
        fs::remove(dir.path() / "IP_Module_System.set");
        op.messages.clear();

        auto search = searchOnline(kOn);
        ASSERT_EQ(search->totalUnits(), 1);
        module.clearRequests();
        EXPECT_EQ(search->ok(), SearchClose::EndProgram);

        int latestReads = 0;
        for (const auto& r : module.requests()) {
            const std::string name(r.payload.begin(), std::find(r.payload.begin(), r.payload.end(), Byte{0}));
            if (r.command == 0x11 && name == "_L_A_T_E_S_T_") ++latestReads;
        }
        EXPECT_EQ(latestReads, 11);
        ASSERT_EQ(op.messages.size(), 1u);
        EXPECT_EQ(op.messages[0].text, "Control false ! Quit Program ...");
        EXPECT_FALSE(fs::exists(dir.path() / "IP_Module_System.set"));
        program.link.connections().closeAll();
    }
}

// A listener on 127.0.0.5 whose accept queue is full: further connection requests are dropped,
// so a connect to it neither succeeds nor fails until its bound.
class Blackhole {
public:
    explicit Blackhole(std::uint16_t port) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.5", &sa.sin_addr);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(listener_, 0) != 0) return;
        // Fill the queue with connects that complete, each waited for until the listener counts
        // it; the listener itself says when its queue is full. The bounds only end a wait on a
        // system that never delivers; a connect on loopback completes at once.
        for (std::size_t queued = 0; queued < 8; ++queued) {
            if (queueFull()) {
                full_ = true;
                return;
            }
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            fillers_.push_back(fd);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
                pollfd p{fd, POLLOUT, 0};
                if (errno != EINPROGRESS || ::poll(&p, 1, 10000) != 1) return;
            }
            if (!testing::eventually([&] { return queueLength() > queued; }, 10s)) return;
        }
    }
    ~Blackhole() {
        for (const int fd : fillers_) ::close(fd);
        if (listener_ >= 0) ::close(listener_);
    }
    bool full() const { return full_; }

private:
    // Of a listening socket, TCP_INFO gives the accept queue's length and its limit; the queue is
    // full, and new connection requests are dropped, once the length passes the limit.
    tcp_info info() const {
        tcp_info i{};
        socklen_t len = sizeof i;
        ::getsockopt(listener_, IPPROTO_TCP, TCP_INFO, &i, &len);
        return i;
    }
    std::size_t queueLength() const { return info().tcpi_unacked; }
    bool queueFull() const {
        const tcp_info i = info();
        return i.tcpi_unacked > i.tcpi_sacked;
    }

    int listener_ = -1;
    std::vector<int> fillers_;
    bool full_ = false;
};

TEST_F(ModuleSearchFixture, CancelEndsAConnectThatNeverCompletes) {
    Blackhole blackhole(port);
    ASSERT_TRUE(blackhole.full());
    sim::VirtualModule& next = startModule("127.0.0.2", 1);
    // A connect bound far longer than the test: only Cancel can end the wait.
    LinkTiming slow = searchTiming();
    slow.connectBound = 60s;
    Program patient(LinkOptions{slow, port});
    patient.workingFolder = dir.path();
    patient.modeFolder = std::string(kOnlineFolder);
    writeAddressFile("127.0.0.5\r\n127.0.0.2\r\n");
    environment.ping = [](std::string_view) { return true; };

    ModuleSearch search(patient, op, &observer, environment);
    search.open();
    ASSERT_TRUE(observer.waitForStatus("Try Connect to 1: IP: 127.0.0.5 (2009)"));
    EXPECT_TRUE(search.searchRunning());
    EXPECT_TRUE(search.controls().cancelEnabled);
    search.cancel();
    search.waitForSequence();

    EXPECT_FALSE(search.searchRunning());
    EXPECT_EQ(search.stopFlag(), kSearchStopRequest);
    EXPECT_EQ(search.statusText(), "Done.");
    EXPECT_FALSE(patient.link.connections().connected(0));
    EXPECT_EQ(depthOneLines(search), std::vector<std::string>{" 127.0.0.5 - Not Connected"});
    EXPECT_EQ(next.acceptedConnections(), 0u);  // the sequence stopped after the cancelled entry
    EXPECT_FALSE(search.controls().okEnabled);
}

TEST_F(ModuleSearchFixture, SwitchingToOfflineAsksAndNoKeepsOnline) {
    writeAddressFile("");
    program.settings.setOfflineMode(false);
    auto search = makeSearch();
    search->open();
    search->waitForSequence();

    op.answers = {false};
    EXPECT_FALSE(search->setOfflineMode(true));
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text, "Warning! Changing to Offline Mode");
    EXPECT_EQ(op.questions[0].caption, "Change Configuration Mode");
    EXPECT_FALSE(program.settings.offlineMode());
    EXPECT_FALSE(search->controls().offlineMode);
    EXPECT_TRUE(search->controls().connectEnabled);

    // Yes, then Yes to the copy: the offline list is loaded and the unit folders are copied,
    // files only.
    const fs::path online = dir.path() / "eModuleSave" / "a_online";
    fs::create_directories(online / "SM_01_0" / "inner");
    std::ofstream(online / "SM_01_0" / "LAST_LAYOUT.pt") << "x";
    std::ofstream(online / "SM_01_0" / "inner" / "deep.bin") << "y";
    fs::create_directories(online / "other");
    std::ofstream(online / "other" / "skip.bin") << "z";
    ModuleAddressList saved;
    saved.appendAddress("127.0.0.7");
    ASSERT_TRUE(WriteModuleSystemListFile(dir.path() / "IP_Module_System.set", saved));

    op.answers = {true, true};
    EXPECT_TRUE(search->setOfflineMode(true));
    EXPECT_EQ(op.questions.back().text, "Copy online configure files to offline ?");
    EXPECT_EQ(op.questions.back().caption, "Online >> Offline");
    EXPECT_TRUE(program.settings.offlineMode());
    EXPECT_EQ(depthOneLines(*search), std::vector<std::string>{"1: 127.0.0.7 - Not Connected"});
    const fs::path offline = dir.path() / "eModuleSave" / "offline";
    EXPECT_TRUE(fs::exists(offline / "SM_01_0" / "LAST_LAYOUT.pt"));
    EXPECT_FALSE(fs::exists(offline / "SM_01_0" / "inner"));
    EXPECT_FALSE(fs::exists(offline / "other"));
    EXPECT_TRUE(search->controls().insertModuleEnabled);
    EXPECT_FALSE(search->controls().okEnabled);  // no entry has units
    EXPECT_EQ(search->ok(), SearchClose::Stay);
}

TEST_F(ModuleSearchFixture, QuitOffersToSaveAChangedList) {
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "OK" : "Cancel");
        writeAddressFile("127.0.0.9\r\n");
        fs::remove(dir.path() / "IP_Module_System.set");
        auto search = searchOnline(0);
        EXPECT_FALSE(search->addAddress("127.0.0.300"));
        ASSERT_TRUE(search->addAddress("127.0.0.8"));
        search->select(0);
        ASSERT_TRUE(search->removeSelected());
        op.questions.clear();
        op.answers = {answer};
        EXPECT_EQ(search->quit(), SearchClose::CloseCancel);
        ASSERT_EQ(op.questions.size(), 1u);
        EXPECT_EQ(op.questions[0].text, " Save IP Address to \n\n  \"QX_MvIP_ADDRESS.ini\"  ?");
        EXPECT_EQ(op.questions[0].caption, "SAVE");
        EXPECT_EQ(op.questions[0].buttons, QuestionButtons::OkCancel);
        const std::vector<Byte> ini = readFile(dir.path() / "QX_MvIP_ADDRESS.ini");
        EXPECT_EQ(std::string(ini.begin(), ini.end()), answer ? "127.0.0.8\r\n" : "127.0.0.9\r\n");
        EXPECT_EQ(fs::exists(dir.path() / "IP_Module_System.set"), answer);
    }
}

TEST_F(ModuleSearchFixture, ChangeAddressRewritesTheControllerFileAndRebootsTheModule) {
    sim::ModuleProfile profile;
    profile.systemFile = sim::ControllerSystemFile{};
    sim::VirtualModule& module = startModule("127.0.0.2", 1, profile);
    writeAddressFile("127.0.0.2\r\n");
    auto search = searchOnline(0);
    ASSERT_EQ(search->totalUnits(), 1);
    module.clearRequests();

    search->select(0);
    std::string offered;
    op.answers = {true};
    ASSERT_TRUE(search->changeSelectedAddress([&](const std::string& current) {
        offered = current;
        return std::optional<std::string>("127.0.0.6");
    }));
    EXPECT_EQ(offered, "127.0.0.2");
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text, "Confirm IP Change.");
    EXPECT_EQ(op.questions[0].caption, "Warnning!");

    const auto file = module.file(sim::kController, "_G_L_O_B_A_L_.sys");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(std::vector<Byte>(file->begin() + 0x58, file->begin() + 0x5C), (std::vector<Byte>{127, 0, 0, 6}));
    EXPECT_EQ(le32(*file, 4), SystemFileChecksum(*file, file->size()));
    ASSERT_TRUE(module.waitForRequests(4, 5s));  // the reboot is sent without a reply
    std::vector<std::pair<Byte, Byte>> commands;  // (command, device) after the file read
    for (const auto& r : module.requests())
        if (r.command != 0x11) commands.emplace_back(r.command, r.device);
    EXPECT_EQ(commands, (std::vector<std::pair<Byte, Byte>>{{0x12, 0xF1}, {0x15, 0xF1}, {0xFF, 0xFF}}));

    EXPECT_EQ(search->addresses()[0].address(), "127.0.0.6");
    EXPECT_EQ(search->treeLines().front().text, "1: 127.0.0.6 - RA-4");
    EXPECT_FALSE(search->controls().okEnabled);
    EXPECT_TRUE(search->listChanged());
}

TEST_F(ModuleSearchFixture, RemovingAnEntryOnlineClosesTheConnectionsThatNoLongerMatchTheirEntries) {
    startModule("127.0.0.2", 1);
    startModule("127.0.0.3", 1);
    writeAddressFile("127.0.0.2\r\n127.0.0.3\r\n");
    auto search = searchOnline(0);
    ASSERT_EQ(search->totalUnits(), 2);
    search->select(0);
    ASSERT_TRUE(search->removeSelected());
    EXPECT_FALSE(program.link.connections().connected(0));
    EXPECT_FALSE(program.link.connections().connected(1));
    EXPECT_EQ(depthOneLines(*search), std::vector<std::string>{"1: 127.0.0.3 - Not Connected"});
    EXPECT_FALSE(search->controls().okEnabled);
    // Connect again: the moved entry is connected through its own slot.
    ASSERT_TRUE(search->pressConnectButton());
    search->waitForSequence();
    EXPECT_TRUE(program.link.connections().connected(0));
    EXPECT_EQ(search->addresses()[0].key(0).slot(), 0);
    EXPECT_TRUE(search->controls().okEnabled);
}

// --- Offline list editing ------------------------------------------------------------------------

OfflineModuleSpec offlineModule(const std::string& address, int units) {
    OfflineModuleSpec module;
    module.address = address;
    module.units = units;
    module.modelText = "RA-4";
    return module;
}

// "Inset Module..." appends an entry whose units are keyed for its slot: n units, numbered
// n - 1 down to 0, the first marked as the first of its connection, wide firmware.
TEST_F(ModuleSearchFixture, OfflineInsertModuleKeysEveryUnitForItsSlot) {
    program.settings.setOfflineMode(true);
    auto search = makeSearch();
    search->open();
    ASSERT_TRUE(search->insertModule(offlineModule("127.0.0.21", 1)));
    ASSERT_TRUE(search->insertModule(offlineModule("127.0.0.22", 3)));
    for (const OfflineModuleSpec& refused :
         {offlineModule("127.0.0", 1), offlineModule("127.0.0.23", 0), offlineModule("127.0.0.23", 9)})
        EXPECT_FALSE(search->insertModule(refused)) << refused.address << " " << refused.units;

    const ModuleAddressList list = search->addresses();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list[1].address(), "127.0.0.22");
    EXPECT_EQ(list[1].unitCount(), 3);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const ConnectionKey key = list[1].key(j);
        EXPECT_EQ(key.linkType(), ConnectionKey::kLinkTcp);
        EXPECT_EQ(key.slot(), 1);
        EXPECT_EQ(key.unitCount(), 3);
        EXPECT_EQ(key.unit(), 2 - j);
        EXPECT_EQ(key.firstOfConnection(), j == 0);
        EXPECT_EQ(key.bytes[ConnectionKey::kMarker], 4);
        EXPECT_EQ(key.bytes[ConnectionKey::kFirmwareWidth], 16);
    }
    EXPECT_EQ(search->totalUnits(), 4);
    EXPECT_TRUE(search->controls().okEnabled);
    EXPECT_TRUE(search->listChanged());

    ASSERT_EQ(search->ok(), SearchClose::CloseOk);
    EXPECT_EQ(tableRows(), (std::vector<UnitRow>{{0, 0, 16}, {1, 2, 16}, {1, 1, 16}, {1, 0, 16}}));
    EXPECT_TRUE(fs::is_directory(dir.path() / "eModuleSave" / "offline" / "SM_02_2"));

    // Online the list takes addresses only.
    program.settings.setOfflineMode(false);
    writeAddressFile("");
    auto online = searchOnline(0);
    EXPECT_FALSE(online->insertModule(offlineModule("127.0.0.24", 1)));
}

// Offline, "Remove IP" then "Inset Module": every unit keeps a slot (and a mirror folder) of its
// own. The entries that moved up take their new slots and their files follow them when the list
// is saved; the new module starts without files; the removed module's files go with it. A list
// that is not saved leaves the folders as the saved list has them.
TEST_F(ModuleSearchFixture, OfflineRemoveThenInsertGivesEveryUnitItsOwnSlotAndFiles) {
    program.settings.setOfflineMode(true);
    const fs::path offline = dir.path() / "eModuleSave" / "offline";
    {
        auto search = makeSearch();
        search->open();
        ASSERT_TRUE(search->insertModule(offlineModule("127.0.0.21", 1)));  // A: SM_01_0
        ASSERT_TRUE(search->insertModule(offlineModule("127.0.0.22", 2)));  // B: SM_02_1, SM_02_0
        ASSERT_EQ(search->ok(), SearchClose::CloseOk);
    }
    const std::map<std::string, std::string> owners = {{"SM_01_0", "A"}, {"SM_02_1", "B1"}, {"SM_02_0", "B0"}};
    for (const auto& [folder, owner] : owners) std::ofstream(offline / folder / "owner.txt") << owner;
    auto ownerOf = [&](const char* folder) -> std::string {
        const std::vector<Byte> bytes = readFile(offline / folder / "owner.txt");
        return {bytes.begin(), bytes.end()};
    };
    const std::vector<Byte> savedList = readFile(dir.path() / "IP_Module_System.set");

    auto removeAAndInsertC = [&](ModuleSearch& search) {
        search.open();
        search.select(0);
        ASSERT_TRUE(search.removeSelected());
        ASSERT_TRUE(search.insertModule(offlineModule("127.0.0.23", 1)));  // C
    };

    // Not saved: nothing moves.
    {
        auto search = makeSearch();
        removeAAndInsertC(*search);
        op.answers = {false};  // " Save IP Address to ..." Cancel
        EXPECT_EQ(search->quit(), SearchClose::CloseCancel);
    }
    for (const auto& [folder, owner] : owners) EXPECT_EQ(ownerOf(folder.c_str()), owner) << folder;
    EXPECT_EQ(readFile(dir.path() / "IP_Module_System.set"), savedList);

    // Saved with OK.
    auto search = makeSearch();
    removeAAndInsertC(*search);
    for (const auto& [folder, owner] : owners) EXPECT_EQ(ownerOf(folder.c_str()), owner) << "before OK: " << folder;
    ASSERT_EQ(search->ok(), SearchClose::CloseOk);

    EXPECT_EQ(tableRows(), (std::vector<UnitRow>{{0, 1, 16}, {0, 0, 16}, {1, 0, 16}}));
    EXPECT_EQ(ownerOf("SM_01_1"), "B1");
    EXPECT_EQ(ownerOf("SM_01_0"), "B0");
    EXPECT_TRUE(fs::is_directory(offline / "SM_02_0"));
    EXPECT_FALSE(fs::exists(offline / "SM_02_0" / "owner.txt"));
    EXPECT_FALSE(fs::exists(offline / "SM_02_1"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(offline)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SM_01_0", "SM_01_1", "SM_02_0"}));

    // The saved list keys each entry for its slot.
    const ModuleSystemListRead saved = ParseModuleSystemList(readFile(dir.path() / "IP_Module_System.set"));
    ASSERT_EQ(saved.list.count(), 2);
    EXPECT_EQ(saved.list[0].address(), "127.0.0.22");
    EXPECT_EQ(saved.list[0].key(0).slot(), 0);
    EXPECT_EQ(saved.list[0].key(1).slot(), 0);
    EXPECT_EQ(saved.list[1].key(0).slot(), 1);
}

// The mirror after entries moved: entry 0 now holds the module of old slot 2, entry 1 is new.
// The moved module's folders follow it; the folders of old slots 0 and 1 (a removed entry, and
// where the new entry stands) go; a folder no entry had or has, and folders that are no unit
// folders, stay.
TEST(ArrangeUnitFolders, FoldersFollowTheirEntries) {
    TempDir dir;
    const fs::path root = dir.path();
    const std::map<std::string, std::string> before = {
        {"SM_01_0", "A"}, {"SM_02_1", "B1"}, {"SM_02_0", "B0"}, {"SM_03_0", "C"},
        {"SM_07_0", "stranger"}, {"other", "kept"}, {"SM_1_0", "odd name"}};
    for (const auto& [folder, owner] : before) {
        fs::create_directories(root / folder);
        std::ofstream(root / folder / "owner.txt") << owner;
    }
    ASSERT_TRUE(ArrangeUnitFolders(root, {2, -1}, 3));

    std::map<std::string, std::string> after;
    for (const auto& e : fs::directory_iterator(root)) {
        const std::vector<Byte> bytes = readFile(e.path() / "owner.txt");
        after[e.path().filename().string()] = std::string(bytes.begin(), bytes.end());
    }
    EXPECT_EQ(after, (std::map<std::string, std::string>{
                         {"SM_01_0", "C"}, {"SM_07_0", "stranger"}, {"other", "kept"}, {"SM_1_0", "odd name"}}));
}

// --- Auto Discovery inside the search ---------------------------------------------------------------

// The discovery replies' port, taken with port 0 and held on 127.0.0.1 from the start by a
// socket that lets the search's receiver bind it too; close() once the receiver has it.
class HeldUdpPort {
public:
    HeldUdpPort() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &sa.sin_addr);
        socklen_t len = sizeof sa;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
            port_ = ntohs(sa.sin_port);
    }
    ~HeldUdpPort() { close(); }
    HeldUdpPort(const HeldUdpPort&) = delete;
    HeldUdpPort& operator=(const HeldUdpPort&) = delete;
    std::uint16_t port() const { return port_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// With Auto Discovery the list is emptied and the loopback network (the only one given) is
// swept; "STOP" takes the modules found into the list and connects them; OK builds the table.
TEST_F(ModuleSearchFixture, AutoDiscoveryFindsTheModulesOnTheGivenNetworkAndConnectsThem) {
    HeldUdpPort replyPortHolder;
    const std::uint16_t replyPort = replyPortHolder.port();
    ASSERT_NE(replyPort, 0);
    sim::BrowseOptions browse{0, replyPort, 0x20100301};
    std::vector<std::string> addresses = {"127.0.0.2", "127.0.0.3"};
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        sim::ModuleOptions options;
        options.address = addresses[i];
        options.port = port;
        options.unitCount = static_cast<int>(i) + 1;
        modules.push_back(std::make_unique<sim::VirtualModule>(options));
        modules.back()->setBrowse(browse);
        modules.back()->start();
        browse.requestPort = modules.back()->browsePort();  // every module answers on one port
    }
    environment.discovery.networks = {*ParseLocalNetwork("127.0.0")};
    environment.discovery.requestPort = browse.requestPort;
    environment.discovery.replyPort = replyPort;
    writeAddressFile("127.0.0.9\r\n");
    program.settings.setOfflineMode(false);
    program.settings.setRetrieveOptions(0);
    program.settings.bytes()[GuiSettings::kAutoDiscovery] = 1;

    auto search = makeSearch();
    search->open();
    EXPECT_TRUE(search->discoveryRunning());
    replyPortHolder.close();  // the receiver alone holds the port from now on
    EXPECT_TRUE(search->controls().connectIsStop);
    EXPECT_TRUE(search->addresses().empty());  // the listed address is not kept
    ASSERT_TRUE(observer.waitForStatusPrefix("Wait Receive Module Information (127.0.0.x)"));
    ASSERT_TRUE(observer.waitForTreeLines(2));  // one line per module found

    ASSERT_TRUE(search->pressConnectButton());
    EXPECT_FALSE(search->discoveryRunning());
    search->waitForSequence();
    std::vector<std::string> found = search->addresses().addresses();
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, addresses);
    EXPECT_EQ(search->totalUnits(), 3);
    EXPECT_TRUE(search->listChanged());

    ASSERT_EQ(search->ok(), SearchClose::CloseOk);
    EXPECT_EQ(program.modules.count(), 3);
    for (const auto& module : modules) EXPECT_GE(module->browseRequestsAnswered(), 1u);
    program.link.connections().closeAll();
}

TEST(ModuleFileList, PresetsAreTheirExtensions) {
    const std::vector<std::string> names = {"_L_A_T_E_S_T_", "Show.pt1", "Show.pt12", "All.all",
                                            "B_E_F_O_R_E_F_U_L_L.tmp", "Old.ptx"};
    std::vector<std::string> presets;
    for (const std::string& n : names)
        if (IsPresetFileName(n)) presets.push_back(n);
    EXPECT_EQ(presets, (std::vector<std::string>{"Show.pt1", "Show.pt12", "All.all", "Old.ptx"}));
}

}  // namespace
}  // namespace tessaly
