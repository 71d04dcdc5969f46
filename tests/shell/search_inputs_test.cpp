/*
 * Tests the parsers behind the module search inputs. ParseIpv4Address trims outer spaces and
 * returns a canonical dotted address or nothing. ParsePort accepts only ports 1 to 65535.
 * MakeOfflineModuleSpec combines an address, a unit count and a model index into a spec that
 * carries that model's flags. Each test feeds typed text and checks either an empty optional or
 * the exact value produced.
 */
#include <gtest/gtest.h>

#include "shell/search_inputs.h"

namespace tessaly {
namespace {

// One row per typed string: the text entered and the canonical address the parser must hand back.
struct AddressCase {
    const char* typed;
    const char* used;  // nullptr: refused
};

class AddressInput : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressInput, GivesTheAddressTheSearchUses) {
    const AddressCase& c = GetParam();
    const auto parsed = ParseIpv4Address(c.typed);
    // A null expectation means the optional must stay empty; the typed text is streamed so a
    // failing row names itself.
    if (c.used == nullptr) {
        EXPECT_FALSE(parsed.has_value()) << c.typed;
    } else {
        ASSERT_TRUE(parsed.has_value()) << c.typed;
        // Comparing text() shows that spaces and leading zeros are dropped, yet a four-digit octet
        // such as 0002 is refused even though its value is 2.
        EXPECT_EQ(parsed->text(), c.used);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddressInput,
                         ::testing::Values(AddressCase{"127.0.0.2", "127.0.0.2"},
                                           AddressCase{"  127.0.0.3 ", "127.0.0.3"},
                                           AddressCase{"0.0.0.0", "0.0.0.0"},
                                           AddressCase{"255.255.255.255", "255.255.255.255"},
                                           // what the field shows is what is used: no octal
                                           AddressCase{"127.000.010.002", "127.0.10.2"},
                                           AddressCase{"127.0.0.256", nullptr},
                                           AddressCase{"127.0.0", nullptr},
                                           AddressCase{"127.0.0.2.1", nullptr},
                                           AddressCase{"127..0.2", nullptr},
                                           AddressCase{"127.0.0.", nullptr},
                                           AddressCase{"127.0.0.0002", nullptr},
                                           AddressCase{"127.0 .0.2", nullptr},
                                           AddressCase{"-127.0.0.2", nullptr},
                                           AddressCase{"localhost", nullptr},
                                           AddressCase{"", nullptr}));

TEST(PortInput, TakesOnlyUsablePorts) {
    EXPECT_EQ(ParsePort("4480"), std::uint16_t{4480});
    EXPECT_EQ(ParsePort(" 2009 "), std::uint16_t{2009});
    EXPECT_EQ(ParsePort("65535"), std::uint16_t{65535});
    EXPECT_EQ(ParsePort("1"), std::uint16_t{1});
    // Zero is refused as unusable, and 65536 is one past the 16-bit maximum; inner spaces,
    // trailing letters and signs are refused, while outer spaces are trimmed.
    for (const char* refused : {"0", "65536", "99999", "123456", "", "44 80", "4480x", "-4480"})
        EXPECT_FALSE(ParsePort(refused).has_value()) << refused;
}

TEST(OfflineModule, CarriesTheChosenModelsFlags) {
    const auto models = OfflineModels();
    ASSERT_EQ(models.size(), 5u);
    struct Expect {
        const char* label;
        Byte rule3, rule5;
        std::uint16_t capability;
    };
    const Expect expected[] = {
        {"RA", 0, 0, 0}, {"RB", 0, 0, 0x0100}, {"RC", 0, 0, 0x0080}, {"RD", 1, 0, 0}, {"RE", 0, 1, 0}};
    for (int i = 0; i < 5; ++i) {
        // The leading space checks that address trimming also reaches the spec.
        const auto moduleSpec = MakeOfflineModuleSpec(" 127.0.0.9", 2, i);
        ASSERT_TRUE(moduleSpec.has_value());
        EXPECT_EQ(models[static_cast<std::size_t>(i)].label, expected[i].label);
        EXPECT_EQ(moduleSpec->address, "127.0.0.9");
        EXPECT_EQ(moduleSpec->units, 2);
        EXPECT_EQ(moduleSpec->variantRule3, expected[i].rule3) << expected[i].label;
        EXPECT_EQ(moduleSpec->variantRule5, expected[i].rule5) << expected[i].label;
        EXPECT_EQ(moduleSpec->capabilityWord, expected[i].capability) << expected[i].label;
    }
}

TEST(OfflineModule, RefusesWhatCannotBeAnEntry) {
    // These are the accepted bounds, units 1 to 8 and model index 0 to 4; one step outside either
    // bound, or a three-part address, yields no spec.
    EXPECT_TRUE(MakeOfflineModuleSpec("127.0.0.9", 1, 0).has_value());
    EXPECT_TRUE(MakeOfflineModuleSpec("127.0.0.9", 8, 4).has_value());
    EXPECT_FALSE(MakeOfflineModuleSpec("127.0.0", 1, 0).has_value());
    EXPECT_FALSE(MakeOfflineModuleSpec("127.0.0.9", 0, 0).has_value());
    EXPECT_FALSE(MakeOfflineModuleSpec("127.0.0.9", 9, 0).has_value());
    EXPECT_FALSE(MakeOfflineModuleSpec("127.0.0.9", 1, -1).has_value());
    EXPECT_FALSE(MakeOfflineModuleSpec("127.0.0.9", 1, 5).has_value());
}

}  // namespace
}  // namespace tessaly
