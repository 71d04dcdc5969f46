// The HDMI audio routing of a meter bar reaches its unit by itself, against the virtual module
// on loopback: one audio output setting with the routing byte the image holds, and nothing of
// the write-out.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "layout/hdmi_routing.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"
#include "link/link.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"

namespace tessaly {
namespace {

namespace li = layout_image;

TEST(HdmiRoutingLink, TheRoutedGroupIsSentAsOneAudioOutputSettingToTheBarsUnit) {
    const std::unique_ptr<sim::VirtualModule> unit = testing::startLoopbackModule(2);
    ASSERT_TRUE(unit) << "no loopback address can be bound here";
    Link link(LinkOptions{testing::loopbackModuleTiming(), unit->port()});
    ASSERT_EQ(link.Connect_Module(0, unit->address()), 1);

    // Unit 1 of the connection; bar 9's channel group value 6 is group 3.
    ModuleTable modules;
    modules.add(testing::makeModule(testing::ModuleShape{}));
    ModuleRecord& module = modules.at(0);
    module.key = ConnectionKey::forUnit(0, 1);
    module.image.bytes[li::meterEntry(9) + li::kMeterChannelGroup] = 6;
    DisplayTable displays;
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    ASSERT_EQ(RouteMeterToHdmi(displays.at(0), module.meterItems[9]->id), &module);

    unit->clearRequests();
    const LinkResult sent = SendHdmiRouting(link, module);
    EXPECT_TRUE(sent.accepted());
    const std::vector<sim::RecordedRequest> requests = unit->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, 0x1A);
    EXPECT_EQ(requests[0].device, 1);
    EXPECT_EQ(requests[0].payload, (std::vector<Byte>{128 + 3}));
}

}  // namespace
}  // namespace tessaly
