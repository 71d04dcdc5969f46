#pragma once
// The canvas's status bar text for the selected item, or for the display when nothing is
// selected.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "layout/display_layout.h"
#include "layout/rect.h"

namespace tessaly {

class ModuleRecord;

inline constexpr std::string_view kNoneSelectText = "NONE Select";  // before anything is selected

// Status tag index 1..5 → the name the operator sees.
inline constexpr std::array<std::string_view, 5> kStatusTagNames = {
    "Video Format", "Video Frozen", "Video Black", "Video WSS/AFD Format", "Audio Status"};

// What the text needs from outside the layout model; an empty function gives an empty text.
struct StatusTextSources {
    std::function<std::string(const ModuleRecord&)> modelName;  // the module's model name
    std::function<std::string(const ModuleRecord&)> address;    // its connection's address
};

// "(%d , %d , %d , %d)" with x, y, width and height of `moduleRect` (module pixels; the
// tentative rectangle during a drag); " - %s" with the model name when the item has a module;
// then by kind " Source No.%d  (Window No.%d) " (windows), "  Meter No.%d  (Window No.%d)"
// (meter bars), "[ %s ]Status Tag" (status tags), " Label (%d) " with 16 or 32 (short or
// long labels); for a window also " - IP: %s". With no item: the display's resolution
// rectangle in the same form.
std::string StatusText(const DisplayLayout& display, const LayoutItem* item, const Rect& moduleRect,
                       const StatusTextSources& sources);
std::string StatusText(const DisplayLayout& display, const LayoutItem* item,
                       const StatusTextSources& sources);

}  // namespace tessaly
