#include <gtest/gtest.h>

#include <fstream>

#include "shell/startup.h"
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
        for (auto& e : fs::recursive_directory_iterator(dir.path())) out.push_back(fs::relative(e.path(), dir.path()));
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
    p.frameClosing = true;
    InitialiseProgramState(p, clock);
    EXPECT_EQ(p.pictureWorkBuffer.size(), 7'372'800u);
    EXPECT_EQ(p.startTime, clock.now());
    EXPECT_FALSE(p.frameClosing);
}

}  // namespace
}  // namespace tessaly
