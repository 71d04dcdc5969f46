/*
 * Maps a meter bar to the HDMI routing value 128 plus its channel-group byte halved. The module's
 * header byte is compared against that value to frame routed bars, and is written with it on a
 * route. The stored byte is sent to the unit as the audio output setting.
 */
#include "layout/hdmi_routing.h"

#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "link/link.h"

namespace tessaly {

namespace {

constexpr std::uint8_t kRouted = 128;

// Needs a module and an in-range bar, which isMeterBar checks before any caller gets here. A group
// byte of 5 gives 128 + 5/2 = 130.
std::uint8_t routingOf(const LayoutItem& bar) {
    const std::uint8_t group =
        bar.module->image.bytes[layout_image::meterEntry(bar.meterBar) + layout_image::kMeterChannelGroup];
    return static_cast<std::uint8_t>(kRouted + group / 2);
}

bool isMeterBar(const LayoutItem* item) {
    return item != nullptr && item->kind == ItemKind::AudioMeter && item->module != nullptr &&
           item->meterBar < layout_image::kMeterCount;
}

}  // namespace

bool MeterRoutedToHdmi(const LayoutItem& item) {
    if (!isMeterBar(&item)) return false;
    return item.module->image.hdmiAudioRouting() == routingOf(item);
}

ModuleRecord* RouteMeterToHdmi(DisplayLayout& display, ItemId id) {
    const LayoutItem* item = display.find(id);
    if (!isMeterBar(item)) return nullptr;
    item->module->image.setHdmiAudioRouting(routingOf(*item));
    return item->module;
}

LinkResult SendHdmiRouting(Link& link, const ModuleRecord& module) {
    return link.Send_AudioOutput(module.key, module.image.hdmiAudioRouting());
}

}  // namespace tessaly
