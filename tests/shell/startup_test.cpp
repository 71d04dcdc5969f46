#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#include "layout/layout_model.h"
#include "link/loopback_peer.h"
#include "settings/resolutions.h"
#include "shell/startup.h"
#include "sim/module_model.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedOperator;
using testing::TempDir;

struct StartupFixture : ::testing::Test {
    TempDir dir;
    Program program;
    ScriptedOperator op;

    void prepareDefaultFolder() { fs::create_directories(dir.path() / "eModuleSave" / "default"); }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> out;
        for (auto& e : fs::recursive_directory_iterator(dir.path()))
            out.push_back(fs::relative(e.path(), dir.path()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(StartupFixture, MissingDefaultFolderStopsBeforeAnythingIsCreated) {
    EXPECT_EQ(PrepareWorkingFolder(program, op, dir.path()), StartupStep::Abort);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Error loss  \"eModuleSave\\default\"  folder !");
    EXPECT_EQ(op.messages[0].caption, "");
    EXPECT_TRUE(entries().empty());
}

TEST_F(StartupFixture, UnwritableFolderStopsAfterTheFolderCheck) {
    prepareDefaultFolder();
    // A folder where the write test file should be: the file cannot be created, whoever runs the test.
    fs::create_directory(dir.path() / "QX_DorvantaDATA.set");
    EXPECT_EQ(PrepareWorkingFolder(program, op, dir.path()), StartupStep::Abort);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text,
              "Error! Can't write file in this disk, Please makesure your disk can read / write files...");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
    EXPECT_FALSE(fs::exists(dir.path() / "eModuleSave" / "a_online"));
    EXPECT_FALSE(fs::exists(dir.path() / "eModuleSave" / "offline"));
}

TEST_F(StartupFixture, GoodFolderGetsTheMirrorTreeTheTestFileAndTheSettings) {
    prepareDefaultFolder();
    GuiSettings stored;
    stored.setGuiSize(3);
    ASSERT_TRUE(stored.save(dir.path() / "QX_GUI.set"));

    EXPECT_EQ(PrepareWorkingFolder(program, op, dir.path()), StartupStep::Continue);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_TRUE(op.questions.empty());
    EXPECT_TRUE(fs::is_directory(dir.path() / "eModuleSave" / "a_online"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "eModuleSave" / "offline"));
    EXPECT_TRUE(fs::exists(dir.path() / "QX_DorvantaDATA.set"));
    EXPECT_EQ(fs::file_size(dir.path() / "QX_DorvantaDATA.set"), 0u);
    EXPECT_EQ(program.modeFolder, "a_online");
    EXPECT_EQ(program.workingFolder, dir.path());
    EXPECT_EQ(program.settings.guiSize(), 3);
    EXPECT_FALSE(program.defaultMode);

    // Running it again over the existing tree is no error.
    EXPECT_EQ(PrepareWorkingFolder(program, op, dir.path()), StartupStep::Continue);
}

TEST_F(StartupFixture, SpecialModeMarkerAsksAndOnlyYesTurnsDefaultModeOn) {
    prepareDefaultFolder();
    std::ofstream(dir.path() / "IntoDefaultMode.txt") << "anything";
    for (bool answer : {true, false}) {
        ScriptedOperator asked;
        asked.answers = {answer};
        Program p;
        EXPECT_EQ(PrepareWorkingFolder(p, asked, dir.path()), StartupStep::Continue);
        ASSERT_EQ(asked.questions.size(), 1u);
        EXPECT_EQ(asked.questions[0].text, "Into Default Mode ?");
        EXPECT_EQ(asked.questions[0].caption, "Special Mode");
        EXPECT_EQ(asked.questions[0].buttons, QuestionButtons::YesNo);
        EXPECT_EQ(p.defaultMode, answer);
    }
}

TEST(InitialiseProgramState, AllocatesThePictureBufferAndNotesTheStartTime) {
    struct FixedClock : Clock {
        std::chrono::system_clock::time_point now() const override {
            return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
        }
    } clock;
    Program p;
    const testing::RefusingLoopbackPort noViewer;  // no viewer of the machine's own is reached
    p.debugViewer.port = noViewer.port();
    p.frameClosing = true;
    InitialiseProgramState(p, clock);
    EXPECT_EQ(p.pictureWorkBuffer.size(), 7'372'800u);
    EXPECT_EQ(p.startTime, clock.now());
    EXPECT_FALSE(p.frameClosing);
}

// ---- The module start-up against two virtual modules on loopback ----

using namespace std::chrono_literals;

// Connection 0 (127.0.0.2, two units) chains both units into display 1, sized by unit 0's
// 1080p timing; connection 1 (127.0.0.3, one unit) opens display 2, whose image holds no timing
// record yet. Its key is as the module search makes it: it names no format (bytes 9 and 10 are
// 0), so the display takes the format of a new module record, 1024 x 768.
struct ModuleStartupFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<sim::VirtualModule> first;
    std::unique_ptr<sim::VirtualModule> second;
    std::unique_ptr<Program> program;
    ScriptedOperator op;
    std::vector<std::string> loaded;  // "slot/unit@loadIndex" in the order of the data loads
    ModuleStartupOptions options;

    void SetUp() override {
        try {
            std::tie(first, second) = testing::startLoopbackModulePair(2, 1);
        } catch (const std::system_error& e) {
            GTEST_SKIP() << "two loopback addresses cannot be bound here: " << e.what();
        }
        program = std::make_unique<Program>(LinkOptions{testing::loopbackModuleTiming(), first->port()});
        program->link.setOperator(&op);
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
        ASSERT_EQ(program->link.Connect_Module(0, "127.0.0.2"), 1);
        ASSERT_EQ(program->link.Connect_Module(1, "127.0.0.3"), 1);

        addModule(0, 0, 10, /*lastOfDisplay=*/0);
        addModule(0, 1, 10, 1);
        addModule(1, 0, -1, 1);

        options.loadModuleData = [this](Program&, Operator&, ModuleRecord& m, std::int8_t request, bool,
                                        int secondRequest) {
            EXPECT_EQ(request, 0);
            EXPECT_EQ(secondRequest, 0);
            loaded.push_back(std::to_string(m.slot()) + "/" + std::to_string(m.key.unit()) + "@" +
                             std::to_string(m.loadIndex));
        };
    }
    void TearDown() override {
        if (program) {
            program->link.closeSlot(0);
            program->link.closeSlot(1);
        }
    }

    // A unit with four windows side by side; code -1 leaves the image without an output timing.
    void addModule(int slot, int unit, int code, std::uint8_t lastOfDisplay) {
        auto m = std::make_unique<ModuleRecord>();
        m->key = ConnectionKey::forUnit(slot, unit);
        m->windowCount = 4;
        if (code >= 0) {
            ASSERT_TRUE(SetOutputFormat(m->image.span(), m->key, code, 60));
        }
        m->image.setLastOfDisplay(lastOfDisplay);
        m->image.setFullScreenState(layout_image::kFullScreenNone);
        for (int w = 0; w < 4; ++w) {
            m->image.setWindowGeometry(w, {static_cast<std::uint16_t>(10 + 200 * w), 20, 180, 120});
        }
        ASSERT_TRUE(program->modules.add(std::move(m)));
    }

    // "ux_PC_Config.set" on a connection's controller naming its display `name`.
    static void storePcConfig(sim::VirtualModule& module, int slot, int display, std::u16string_view name) {
        GuiSettings s;
        s.setDisplayName(display, name);
        s.setDynamicNameMode(slot, static_cast<std::uint8_t>(slot + 4));
        std::vector<PcConfigModule> list;
        for (int d = 0; d <= display; ++d)
            list.push_back({ConnectionKey::forUnit(d == display ? slot : 9, 0), true});
        const auto files = BuildPcConfigFiles(s, list);
        module.putFile(sim::kController, "ux_PC_Config.set", files.back().image);
    }

    // The 0xFC data bytes a module's unit saw, in order.
    static std::vector<int> systemBrackets(const sim::VirtualModule& module, Byte device) {
        std::vector<int> out;
        for (const auto& r : module.requests()) {
            if (r.command == 0xFC && r.device == device && r.payload.size() == 1) out.push_back(r.payload[0]);
        }
        return out;
    }
};

TEST_F(ModuleStartupFixture, LoadsEveryModuleFormsTheDisplaysAndEndsWithDone) {
    storePcConfig(*first, 0, 0, u"Studio A");
    storePcConfig(*second, 1, 1, u"Studio B");

    const ModuleStartupResult r = RunModuleStartup(*program, op, options);

    EXPECT_EQ(op.progressSteps, 12);
    EXPECT_EQ(op.progressTexts,
              (std::vector<std::string>{
                  "Init Module System (1/3)", "Init Module System (2/3)", "Init Module System (3/3)",
                  "Init Module Object (1)", "Init Module Object (2)", "Init Module Object (3)",
                  "Create Control Display (1)", "Create Control Display (2)", "Create Control Display (3)",
                  "Init Display DATA (1)", "Init Display DATA (2)"}));
    EXPECT_EQ(loaded, (std::vector<std::string>{"0/0@0", "0/1@1", "1/0@2"}));
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().text, "Done.");
    EXPECT_EQ(op.messages.back().caption, "QX Tessaly");
    EXPECT_EQ(op.messages.back().icon, MessageIcon::Information);
    EXPECT_FALSE(op.stopShown);
    EXPECT_TRUE(op.progressHidden);

    // Display 1: both units of connection 0, output number of its last unit, 1080p.
    EXPECT_EQ(r.title, "QX Tessaly - (Display: 1) (Output: 2) ( 1920 x 1080 ) ");
    ASSERT_EQ(r.displayCount, 2);
    ASSERT_EQ(program->displays.count(), 2);
    EXPECT_EQ(program->displays.currentIndex(), 0);
    const DisplayLayout& d1 = program->displays.at(0);
    const DisplayLayout& d2 = program->displays.at(1);
    EXPECT_EQ(d1.moduleCount(), 2);
    EXPECT_EQ(d2.moduleCount(), 1);
    EXPECT_EQ(d2.resolutionRect, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(r.formatsFromKey, (std::vector<int>{2}));
    EXPECT_TRUE(program->modules.at(0).firstOfDisplay);
    EXPECT_FALSE(program->modules.at(1).firstOfDisplay);
    EXPECT_EQ(program->modules.at(1).previousInChain, &program->modules.at(0));
    EXPECT_EQ(program->modules.at(2).previousInChain, nullptr);

    // Windows are numbered across the modules of a display, from 0 for each display.
    EXPECT_EQ(d1.windowCount, 8);
    EXPECT_EQ(d2.windowCount, 4);
    for (int w = 0; w < 4; ++w) {
        EXPECT_EQ(program->modules.at(0).windowItems[w]->windowNumber, w);
        EXPECT_EQ(program->modules.at(1).windowItems[w]->windowNumber, 4 + w);
        EXPECT_EQ(program->modules.at(2).windowItems[w]->windowNumber, w);
    }

    // Every unit was bracketed: 1 before its data load, 0 in its display's data pass.
    EXPECT_EQ(systemBrackets(*first, 0), (std::vector<int>{1, 0}));
    EXPECT_EQ(systemBrackets(*first, 1), (std::vector<int>{1, 0}));
    EXPECT_EQ(systemBrackets(*second, 0), (std::vector<int>{1, 0}));

    // Retrieve option 1: each connection's arrangement came from its own file.
    EXPECT_TRUE(r.pcConfigRead);
    EXPECT_EQ(program->settings.displayName(0), u"Studio A");
    EXPECT_EQ(program->settings.displayName(1), u"Studio B");
    EXPECT_EQ(program->settings.dynamicNameMode(0), 4);
    EXPECT_EQ(program->settings.dynamicNameMode(1), 5);

    // Nothing is left to write: every image equals its last-written copy.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(program->modules.at(k).image, program->modules.at(k).lastWrittenImage);
    for (int d = 0; d < program->displays.count(); ++d) EXPECT_EQ(program->displays.at(d).undo().size(), 0);
    EXPECT_EQ(r.guiSize, 0);
    EXPECT_TRUE(r.showPreview);
}

TEST_F(ModuleStartupFixture, OtherRetrieveOptionsLeaveTheArrangementOfThisPc) {
    storePcConfig(*first, 0, 0, u"Studio A");
    program->settings.setRetrieveOptions(GuiSettings::kRetrieveConfig | GuiSettings::kRetrievePresets);
    program->settings.setDisplayName(0, u"Local");

    const ModuleStartupResult r = RunModuleStartup(*program, op, options);

    EXPECT_FALSE(r.pcConfigRead);
    EXPECT_EQ(program->settings.displayName(0), u"Local");
    for (const auto& req : first->requests()) EXPECT_NE(req.command, 0x11) << "no file was read";
    EXPECT_EQ(op.messages.back().text, "Done.");
}

TEST_F(ModuleStartupFixture, FrameGetsTitleAndSizeBeforeDone) {
    // The frame shows the title and takes its size while display 1 is current and before the
    // operator reads "Done.".
    program->settings.setGuiSize(2);
    std::vector<std::string> seen;
    int currentDisplay = -1;
    std::size_t messagesBefore = 0;
    int guiSize = -1;
    options.displaysReady = [&](const ModuleStartupResult& ready) {
        seen.push_back(ready.title);
        currentDisplay = program->displays.currentIndex();
        messagesBefore = op.messages.size();
        guiSize = ready.guiSize;
    };

    const ModuleStartupResult r = RunModuleStartup(*program, op, options);

    EXPECT_EQ(seen, (std::vector<std::string>{"QX Tessaly - (Display: 1) (Output: 2) ( 1920 x 1080 ) "}));
    EXPECT_EQ(currentDisplay, 0);
    EXPECT_EQ(guiSize, 2);
    EXPECT_EQ(r.guiSize, 2);
    EXPECT_EQ(messagesBefore, 0u) << "Done. came first";
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages.back().text, "Done.");
}

TEST_F(ModuleStartupFixture, WithTheRealDataLoadEveryUnitHoldsItsSystemFile) {
    // No factory files in this working folder: the data load says what it could not build, and
    // the start-up still forms the displays and ends with "Done.".
    ModuleStartupOptions real;
    const ModuleStartupResult r = RunModuleStartup(*program, op, real);

    EXPECT_EQ(r.title, "QX Tessaly - (Display: 1) (Output: 2) ( 1920 x 1080 ) ");
    EXPECT_EQ(r.displayCount, 2);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().text, "Done.");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ModuleRecord& m = program->modules.at(k);
        EXPECT_EQ(m.loadIndex, k);
        EXPECT_EQ(le16(m.systemFile, 0), kSystemFileSize) << "the unit's system file reached the record";
        EXPECT_EQ(m.image, m.lastWrittenImage);
    }
    EXPECT_EQ(systemBrackets(*first, 1), (std::vector<int>{1, 0}));
}

// A module without an output timing record opens a display of the format its key names, or,
// when the key names none (as every key the module search makes), of a new module record's.
TEST_F(ModuleStartupFixture, DisplayOfAModuleWithoutTimingTakesItsKeysFormatOrTheDefault) {
    struct Case {
        const char* what;
        Byte code;
        Byte refresh;
        Rect display;
    };
    const Case cases[] = {
        {"key names no format", 0, 0, {0, 0, 1024, 768}},
        {"key names 1280 x 1024 at 60 Hz", 5, 60, {0, 0, 1280, 1024}},
        {"key names a format that does not exist", 0xEE, 60, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        program->modules.clear();
        addModule(0, 0, 10, 1);
        addModule(1, 0, -1, 1);
        program->modules.at(1).key.bytes[kKeyResolutionCode] = c.code;
        program->modules.at(1).key.bytes[kKeyFrameRate] = c.refresh;
        const ModuleStartupResult r = RunModuleStartup(*program, op, options);
        ASSERT_EQ(r.displayCount, 2);
        EXPECT_EQ(program->displays.at(1).resolutionRect, c.display);
        EXPECT_EQ(r.formatsFromKey, (std::vector<int>{1}));
    }
}

// One connection chains 21 modules: the 21st belongs to no display. It was put into init mode
// with the others and leaves it with them; display 1 holds more objects than its 1300 items,
// and the operator is told so once.
TEST_F(ModuleStartupFixture, ModulesOutsideEveryDisplayLeaveInitModeAndDroppedObjectsAreReported) {
    program->modules.clear();
    for (int unit = 0; unit < 21; ++unit) addModule(0, unit, 10, 0);

    const ModuleStartupResult r = RunModuleStartup(*program, op, options);

    ASSERT_EQ(r.displayCount, 1);
    EXPECT_EQ(r.unattachedModules, (std::vector<int>{20}));
    for (const Byte unit : {Byte{0}, Byte{19}, Byte{20}}) EXPECT_EQ(systemBrackets(*first, unit), (std::vector<int>{1, 0})) << int(unit);

    // Objects of one module with four windows: the windows, 4 tally lamps and 5 status tags
    // each, 16 labels, 2 clocks, 64 meter bars and the logo; the display's first module adds
    // the temperature readout.
    const int perModule = 4 + 4 * 4 + 4 * 5 + 16 + 2 + 64 + 1;
    const int objects = 20 * perModule + 1;
    const std::string expected = "Display 1: " + std::to_string(objects - 1300) +
                                 " objects are not shown, a display holds at most 1300 objects.";
    ASSERT_EQ(op.messages.size(), 2u);
    EXPECT_EQ(op.messages[0].text, expected);
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
    EXPECT_EQ(op.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(op.messages[1].text, "Done.");
    EXPECT_EQ(r.displaysWithDroppedItems, (std::vector<int>{0}));
    EXPECT_EQ(program->displays.at(0).itemCount(), 1300);
}

}  // namespace
}  // namespace tessaly
