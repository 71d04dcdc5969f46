#pragma once
// Which audio meter bar the HDMI audio output of its module carries.
//
// A module routes one channel group to its HDMI audio output: header byte 3 holds 128 + the
// selected group, 0 for none. A bar belongs to group (entry byte 12) ÷ 2. The canvas frames the
// routed bars in red; a double click on a bar routes its group. The byte is in no write-out
// group, so the caller sends it to the module by itself and then asks the editor to skip the
// write-out of the next release (CanvasEditor::doubleClick does all of it).

#include "layout/display_layout.h"
#include "layout/item_id.h"
#include "link/link_result.h"

namespace tessaly {

class Link;
class ModuleRecord;

// Whether the meter bar's channel group is the one routed to its module's HDMI output.
bool MeterRoutedToHdmi(const LayoutItem& item);

// Routes the bar's channel group to its module's HDMI output (header byte 3); returns the module
// whose byte changed, or null (nothing changes) for an id that names no meter bar of the display.
ModuleRecord* RouteMeterToHdmi(DisplayLayout& display, ItemId id);

// Sends the module's HDMI audio routing byte (header byte 3, as the image holds it) to its unit
// as the audio output setting, by itself: the write-out never carries that byte. Runs on the
// thread that owns the link's exchanges.
LinkResult SendHdmiRouting(Link& link, const ModuleRecord& module);

}  // namespace tessaly
