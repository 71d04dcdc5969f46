#pragma once
// The names the command-line tool gives the items of a display, so that a script can name them
// and every printed line says which object it is. A name follows the object, not its place in
// the list, and stays the same for the whole run:
//   w3              window 3 of the display (the number the operator sees)
//   w3.lamp2        its tally lamp 2;  w3.tag1  its status tag 1 ("Video Format")
//   m2.label5       short label 5 of the display's module 2 (chain order, from 1)
//   m2.long5        long label 5;  m2.meter17  audio meter bar 17
//   m2.clock  m2.analog  m2.temp  m2.logo

#include <string>
#include <string_view>

#include "layout/display_layout.h"
#include "layout/layout_item.h"

namespace tessaly::cli {

std::string ItemName(const LayoutItem& item);

// The item of the display with that name; null when none has it.
const LayoutItem* FindItemByName(const DisplayLayout& display, std::string_view name);

// "window", "short label", "long label", "tally lamp", "status tag", "digital clock",
// "temperature", "meter", "analog clock", "logo".
std::string_view KindName(const LayoutItem& item);

}  // namespace tessaly::cli
