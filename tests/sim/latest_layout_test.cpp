#include <gtest/gtest.h>

#include "sim/latest_layout.h"
#include "sim/virtual_module.h"

namespace tessaly::sim {
namespace {

// A module in use holds a latest layout per unit: a whole layout record whose checksum is the
// complement of the word sum, a 1920 × 1080 output, and units chained into one display.
TEST(LatestLayout, UnitsOfAModuleInUseHoldAChainedLayoutRecord) {
    ModuleOptions options{"127.0.0.2", 0, 3};
    options.latestLayouts = true;
    VirtualModule module(options);
    for (int unit = 0; unit < 3; ++unit) {
        const auto record = module.file(unit, kLatestLayoutName);
        ASSERT_TRUE(record.has_value()) << "unit " << unit;
        ASSERT_EQ(record->size(), kLayoutRecordLength);
        EXPECT_EQ(le16(*record, 0), kLayoutRecordLength);
        EXPECT_EQ(le16(*record, 2), 0xE17B);
        std::uint32_t sum = 0;
        for (std::size_t i = 8; i < record->size(); i += 4) sum += le32(*record, i);
        EXPECT_EQ(le32(*record, 4), ~sum);
        EXPECT_EQ(le16(*record, 92 + 1352), 1920);
        EXPECT_EQ(le16(*record, 92 + 1354), 1080);
        // The program takes a module's units from the highest position down: position 0 ends the chain.
        EXPECT_EQ((*record)[92 + 2], unit == 0 ? 1 : 0) << "only the last unit of the chain ends the display";
    }
    EXPECT_FALSE(module.file(kController, kLatestLayoutName).has_value());

    VirtualModule fresh(ModuleOptions{"127.0.0.2", 0, 1});
    EXPECT_FALSE(fresh.file(0, kLatestLayoutName).has_value());
}

}  // namespace
}  // namespace tessaly::sim
