/*
 * Tests FormDisplays and BuildModel, which group the modules of a ModuleTable into the displays of
 * a DisplayTable. Each test fills a fresh module table through the fixture helpers and forms
 * displays with a slot predicate and an offline-mode switch. It then checks module counts, chain
 * links, first-of-display marks, resolution and offline state. One test also runs
 * BuildDisplayItems to show that modules left out of every display get no items. The last test
 * forms twice on the same tables to check that the old displays are replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/layout_model.h"
#include "layout_fixtures.h"

namespace tessaly {
namespace {

using testing::addModules;
using testing::chainOf;
using testing::ModuleShape;

// Slot predicate that reports every slot connected, so no display is marked offline through it.
const SlotConnected kAllConnected = [](int) { return true; };

// One entry per display in table order, so comparing the whole vector checks both how many
// displays were formed and how the modules were split.
std::vector<int> moduleCounts(const DisplayTable& displays) {
    std::vector<int> counts;
    for (int d = 0; d < displays.count(); ++d) counts.push_back(displays.at(d).moduleCount());
    return counts;
}

struct BreakCase {
    std::string name;
    std::vector<int> flags;  // last-of-display flag of each module
    std::vector<int> expected;  // modules per display
};

// A flag of 1 closes the display after its module, so the next module opens a new one. Flags
// {0,0,1,0,1,0} give modules 0 to 2, then 3 and 4, then the last one alone. A flag on the final
// module has no module to open, and values such as 2 or 255 do not count as a break.
TEST(FormDisplaysTest, LastOfDisplayFlagsBreakTheChains) {
    const std::vector<BreakCase> cases = {
        {"single module", {0}, {1}},
        {"ten clear flags form one display", std::vector<int>(10, 0), {10}},
        {"every flag set", {1, 1, 1}, {1, 1, 1}},
        {"breaks after the third and fifth", {0, 0, 1, 0, 1, 0}, {3, 2, 1}},
        {"flag of the last module opens nothing", {0, 1}, {2}},
        {"only the value 1 breaks", {2, 255, 0}, {3}},
    };
    for (const BreakCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleTable modules;
        for (int f : c.flags) modules.add(testing::makeModule(ModuleShape{4, static_cast<std::uint8_t>(f)}));
        DisplayTable displays;
        const FormDisplaysResult r = FormDisplays(modules, displays, kAllConnected, false);
        EXPECT_EQ(moduleCounts(displays), c.expected);
        EXPECT_EQ(r.displayCount, static_cast<int>(c.expected.size()));
        EXPECT_TRUE(r.unattachedModules.empty());
        // Displays are numbered from 0 in the order they were formed.
        for (int d = 0; d < displays.count(); ++d) EXPECT_EQ(displays.at(d).number, d);
    }
}

// The break flag belongs to the module that ends a display. Module 1 stays second in display 0,
// and its flag makes module 2 the first of display 1.
TEST(FormDisplaysTest, ModuleWhosePreviousHasFlagZeroNeverOpensADisplay) {
    ModuleTable modules;
    // Module 1 carries a break flag itself, but its predecessor does not.
    addModules(modules, {ModuleShape{4, 0}, ModuleShape{4, 1}, ModuleShape{4, 0}});
    DisplayTable displays;
    FormDisplays(modules, displays, kAllConnected, false);
    ASSERT_EQ(displays.count(), 2);
    EXPECT_EQ(displays.at(0).modules()[1], &modules.at(1));
    EXPECT_FALSE(modules.at(1).firstOfDisplay);
    EXPECT_TRUE(modules.at(2).firstOfDisplay);  // opened by module 1's flag
}

// Each first module has no previous link, while the others point to the module before them.
// chainPosition counts from 0 within a chain, and the first module is the display's main module.
// The current display index starts at 0.
TEST(FormDisplaysTest, ChainLinksFirstMarksAndPositions) {
    ModuleTable modules;
    addModules(modules, {ModuleShape{4, 0}, ModuleShape{4, 1}, ModuleShape{4, 0}, ModuleShape{4, 0}});
    DisplayTable displays;
    FormDisplays(modules, displays, kAllConnected, false);
    ASSERT_EQ(moduleCounts(displays), (std::vector<int>{2, 2}));
    EXPECT_TRUE(modules.at(0).firstOfDisplay);
    EXPECT_FALSE(modules.at(1).firstOfDisplay);
    EXPECT_TRUE(modules.at(2).firstOfDisplay);
    EXPECT_EQ(modules.at(0).previousInChain, nullptr);
    EXPECT_EQ(modules.at(1).previousInChain, &modules.at(0));
    EXPECT_EQ(modules.at(2).previousInChain, nullptr);  // first of its own chain
    EXPECT_EQ(modules.at(3).previousInChain, &modules.at(2));
    EXPECT_EQ(modules.at(3).chainPosition, 1);
    EXPECT_EQ(displays.at(1).mainModule(), &modules.at(2));
    EXPECT_EQ(displays.currentIndex(), 0);
}

// Only 20 modules of one chain get a display. Modules 20 and 21 are reported unattached, and
// module 20 loses its chain position and link. Module 21's flag still makes module 22 open the
// second display.
TEST(FormDisplaysTest, TwentyFirstModuleOfAChainBelongsToNoDisplay) {
    ModuleTable modules;
    std::vector<ModuleShape> shapes = chainOf(21);
    shapes.push_back(ModuleShape{4, 0});  // 22nd, still the same chain
    shapes[21].lastOfDisplay = 1;
    shapes.push_back(ModuleShape{2, 0});  // opened by the 22nd module's flag
    addModules(modules, shapes);
    DisplayTable displays;

    const FormDisplaysResult r = FormDisplays(modules, displays, kAllConnected, false);
    EXPECT_EQ(moduleCounts(displays), (std::vector<int>{20, 1}));
    EXPECT_EQ(r.unattachedModules, (std::vector<int>{20, 21}));
    EXPECT_EQ(modules.at(20).chainPosition, ModuleRecord::kNoChainPosition);
    EXPECT_EQ(modules.at(20).previousInChain, nullptr);
    EXPECT_FALSE(modules.at(20).firstOfDisplay);
    EXPECT_TRUE(modules.at(22).firstOfDisplay);

    // Building the items leaves the unattached modules without items.
    for (int d = 0; d < displays.count(); ++d) BuildDisplayItems(displays.at(d));
    EXPECT_EQ(modules.at(20).windowItems[0], nullptr);
    EXPECT_EQ(modules.at(20).logoItem, nullptr);
    EXPECT_NE(modules.at(22).windowItems[0], nullptr);
}

// Resolution and canvas come from the first module (1366 × 768), not from the second's 1920 ×
// 1080, and forming starts at scale 1.
TEST(FormDisplaysTest, ResolutionComesFromTheMainModule) {
    ModuleTable modules;
    addModules(modules, {ModuleShape{4, 0, 1366, 768}, ModuleShape{4, 0, 1920, 1080}});
    DisplayTable displays;
    FormDisplays(modules, displays, kAllConnected, false);
    ASSERT_EQ(displays.count(), 1);
    EXPECT_EQ(displays.at(0).resolutionRect, (Rect{0, 0, 1366, 768}));
    EXPECT_EQ(displays.at(0).canvasRect, (Rect{0, 0, 1366, 768}));
    EXPECT_EQ(displays.at(0).scale, 1.0f);
}

// A display is offline only when its main module's slot is disconnected and offline mode is off.
// The predicate answers the opposite for the other module's slot, so consulting that slot would
// flip every outcome.
TEST(FormDisplaysTest, OfflineFlagFollowsTheMainModulesSlot) {
    struct Case {
        bool connected;
        bool offlineMode;
        bool offline;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, false, true}, Case{false, true, false},
                          Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "connected " << c.connected << " offline mode " << c.offlineMode);
        ModuleTable modules;
        addModules(modules, {ModuleShape{4, 0, 1920, 1080, 3}, ModuleShape{4, 0, 1920, 1080, 4}});
        DisplayTable displays;
        // Only the main module's slot (3) decides.
        FormDisplays(modules, displays, [&](int slot) { return slot == 3 ? c.connected : !c.connected; },
                     c.offlineMode);
        EXPECT_EQ(displays.at(0).offline, c.offline);
    }
}

// Clearing module 0's flag and building again yields a single display of both modules, whose
// window count of 8 counts the windows of both.
TEST(FormDisplaysTest, FormingAgainReplacesTheOldDisplays) {
    ModuleTable modules;
    addModules(modules, {ModuleShape{4, 1}, ModuleShape{4, 0}});
    DisplayTable displays;
    BuildModel(modules, displays, kAllConnected, false);
    ASSERT_EQ(displays.count(), 2);

    modules.at(0).image.setLastOfDisplay(0);
    BuildModel(modules, displays, kAllConnected, false);
    EXPECT_EQ(moduleCounts(displays), (std::vector<int>{2}));
    EXPECT_EQ(displays.at(0).windowCount, 8);
}

}  // namespace
}  // namespace tessaly
