#include <gtest/gtest.h>

#include <fstream>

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

TEST(WriteFileAtomically, ReplacesWholeFileAndFailsWithoutTouchingTheOld) {
    testing::TempDir dir;
    auto target = dir.path() / "QX_GUI.set";
    const char first[] = "first version";
    const char second[] = "2nd";
    ASSERT_TRUE(WriteFileAtomically(target, first, sizeof first));
    ASSERT_TRUE(WriteFileAtomically(target, second, sizeof second));
    EXPECT_EQ(std::filesystem::file_size(target), sizeof second);
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp~"));

    EXPECT_FALSE(WriteFileAtomically(dir.path() / "missing" / "x", first, sizeof first));
}

}  // namespace
}  // namespace tessaly
