// A save cut short by the process's death leaves every local file whole: a child process keeps
// saving the settings, a module's system file in the mirror and a layout record (as a preset is
// kept locally) in two versions, and is killed at random moments; after each kill every file is
// exactly the one version or the other, never a mix, a stub or missing.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/file_io.h"
#include "common/paths.h"
#include "settings/gui_settings.h"
#include "settings/system_file.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLayoutRecordSize = 7812;

// One version of the three files.
struct Version {
    GuiSettings settings;
    std::vector<Byte> systemFile = std::vector<Byte>(system_file::kSize);
    std::vector<Byte> record = std::vector<Byte>(kLayoutRecordSize);
};

Version MakeVersion(Byte fill) {
    Version v;
    v.settings.setSnapToGrid(fill % 2 == 1);
    v.settings.setLockAllObjects(fill % 2 == 1);
    for (std::size_t i = 0; i < v.systemFile.size(); ++i) v.systemFile[i] = static_cast<Byte>(fill + i);
    for (std::size_t i = 0; i < v.record.size(); ++i) v.record[i] = static_cast<Byte>(fill * 3 + i);
    return v;
}

class CrashSafeSaves : public ::testing::Test {
  protected:
    fs::path settingsFile() const { return dir.path() / "QX_GUI.set"; }
    fs::path systemFile() const { return dir.path() / "eModuleSave" / "RA-8" / "_G_L_O_B_A_L_.sys"; }
    fs::path recordFile() const { return dir.path() / "eModuleSave" / "RA-8" / "News.pt1"; }

    bool save(const Version& v) const {
        return v.settings.save(settingsFile()) && SaveSystemFileLocally(systemFile(), v.systemFile) &&
               WriteFileAtomically(recordFile(), v.record.data(), v.record.size());
    }

    // Whether the file holds exactly one of the two versions' bytes.
    static ::testing::AssertionResult HoldsOneOf(const fs::path& file, ConstBytes a, ConstBytes b) {
        const LocalFileRead read = ReadFileBytes(file, 1u << 20);
        if (!read.ok()) return ::testing::AssertionFailure() << file << " cannot be read whole";
        const auto equals = [&](ConstBytes v) {
            return read.bytes.size() == v.size() && std::equal(v.begin(), v.end(), read.bytes.begin());
        };
        if (equals(a) || equals(b)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << file << " holds " << read.bytes.size() << " bytes of neither version";
    }

    testing::TempDir dir;
};

TEST_F(CrashSafeSaves, AKilledSaverLeavesEveryFileWholeInItsOldOrNewVersion) {
    const std::array<Version, 2> versions{MakeVersion(1), MakeVersion(2)};
    ASSERT_TRUE(save(versions[0]));

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    for (int kill = 0; kill < 200; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the two versions in turn until it is killed; nothing else runs here.
            for (unsigned n = 1;; ++n)
                if (!save(versions[n % 2])) ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended by itself (a save failed) at kill " << kill;

        ASSERT_TRUE(HoldsOneOf(settingsFile(), versions[0].settings.bytes(), versions[1].settings.bytes()))
            << "kill " << kill;
        ASSERT_TRUE(HoldsOneOf(systemFile(), versions[0].systemFile, versions[1].systemFile)) << "kill " << kill;
        ASSERT_TRUE(HoldsOneOf(recordFile(), versions[0].record, versions[1].record)) << "kill " << kill;
    }

    // What a killed save leaves behind is its own temporary, never a file under another's name;
    // the next save still works.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        const fs::path& p = entry.path();
        if (p == settingsFile() || p == systemFile() || p == recordFile()) continue;
        const std::string name = p.filename().string();
        EXPECT_TRUE(name.find("QX_GUI.set") == 0 || name.find("_G_L_O_B_A_L_.sys") == 0 || name.find("News.pt1") == 0)
            << name;
    }
    ASSERT_TRUE(save(versions[1]));
    EXPECT_TRUE(HoldsOneOf(recordFile(), versions[1].record, versions[1].record));
}

}  // namespace
}  // namespace tessaly
