#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "support/temp_dir.h"

namespace tessaly {
namespace {

struct PathCase {
    int slot;
    int unit;
    const char* mode;
    const char* file;  // nullptr: the module's folder
    const char* expected;
};

TEST(ModuleFilePath, BuildsMirrorPathsFromSlotUnitAndMode) {
    const PathCase cases[] = {
        {0, 0, "a_online", nullptr, "/w/eModuleSave/a_online/SM_01_0"},
        {0, 3, "a_online", "_G_L_O_B_A_L_.sys", "/w/eModuleSave/a_online/SM_01_3/_G_L_O_B_A_L_.sys"},
        {8, 1, "offline", "LAST_LAYOUT.pt", "/w/eModuleSave/offline/SM_09_1/LAST_LAYOUT.pt"},
        {9, 0, "a_online", nullptr, "/w/eModuleSave/a_online/SM_10_0"},
        {49, 15, "a_online", "x", "/w/eModuleSave/a_online/SM_50_15/x"},
        {2, 0, "", "f", "/w/eModuleSave/SM_03_0/f"},
    };
    for (const auto& c : cases) {
        MirrorLocation where{"/w", c.mode};
        auto key = ConnectionKey::forUnit(c.slot, c.unit);
        auto p = c.file ? ModuleFilePath(where, key, std::string_view(c.file)) : ModuleFilePath(where, key);
        EXPECT_EQ(p.generic_string(), c.expected) << "slot " << c.slot << " unit " << c.unit;
    }
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every name in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What stands in the folder before the write, and what the write must leave there.
struct AtomicWriteCase {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> prepare;
    bool succeeds;
    std::vector<std::string> namesAfter;
    std::string targetAfter;  // contents of "QX_GUI.set" afterwards; ignored when it is a folder
};

TEST(WriteFileAtomically, LeavesTheWholeNewFileOrWhateverStoodThere) {
    const std::string fresh = "new settings record";
    const AtomicWriteCase cases[] = {
        {"no old file", [](const auto&) {}, true, {"QX_GUI.set"}, fresh},
        {"an older, longer file is replaced whole",
         [](const auto& folder) { std::ofstream(folder / "QX_GUI.set") << "the old settings record, longer"; },
         true,
         {"QX_GUI.set"},
         fresh},
        // A crash left a temporary behind under the name an earlier write used, as a folder the
        // writer cannot open: the write goes ahead under a name of its own and leaves it alone.
        {"a leftover temporary is not in the way",
         [](const auto& folder) {
             std::filesystem::create_directory(folder / "QX_GUI.set.tmp~");
             std::ofstream(folder / "QX_GUI.set") << "old";
         },
         true,
         {"QX_GUI.set", "QX_GUI.set.tmp~"},
         fresh},
        // The new file cannot take the target's place (a folder with a file in it stands there):
        // the write fails, the old content stays as it was and no temporary remains.
        {"a target that cannot be replaced",
         [](const auto& folder) {
             std::filesystem::create_directory(folder / "QX_GUI.set");
             std::ofstream(folder / "QX_GUI.set" / "inside") << "kept";
         },
         false,
         {"QX_GUI.set"},
         ""},
    };
    for (const AtomicWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        c.prepare(dir.path());
        const auto target = dir.path() / "QX_GUI.set";
        EXPECT_EQ(WriteFileAtomically(target, fresh.data(), fresh.size()), c.succeeds);
        EXPECT_EQ(Names(dir.path()), c.namesAfter);
        if (std::filesystem::is_directory(target)) {
            EXPECT_EQ(ReadAll(target / "inside"), "kept");
        } else {
            EXPECT_EQ(ReadAll(target), c.targetAfter);
        }
    }
}

TEST(WriteFileAtomically, FailsInAMissingFolderWithoutCreatingIt) {
    testing::TempDir dir;
    const char bytes[] = "x";
    EXPECT_FALSE(WriteFileAtomically(dir.path() / "missing" / "x", bytes, sizeof bytes));
    EXPECT_TRUE(Names(dir.path()).empty());
}

// Two writers of one file at the same time (two threads of one program) each write through a
// temporary of their own: both succeed, and the file is one of the two versions, whole.
TEST(WriteFileAtomically, ConcurrentWritersOfOneFileEachLeaveAWholeVersion) {
    testing::TempDir dir;
    const auto target = dir.path() / "IP_Module_System.set";
    const std::string a(64 * 1024, 'a');
    const std::string b(32 * 1024, 'b');
    constexpr int kRounds = 50;
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& version) {
        for (int i = 0; i < kRounds; ++i)
            if (!WriteFileAtomically(target, version.data(), version.size())) ++failures;
    };
    std::thread first(writer, std::cref(a));
    std::thread second(writer, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string last = ReadAll(target);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"IP_Module_System.set"});
}

}  // namespace
}  // namespace tessaly
