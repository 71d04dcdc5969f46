/*
 * Builds the one-line status text for a selected item, or for the display's resolution rectangle
 * when no item is given. The second overload only chooses the rectangle, which is the item's
 * stored module rectangle, and calls the first overload. A caller that has a different rectangle
 * calls the first overload directly. Text that the layout model lacks comes from the optional
 * functions in StatusTextSources.
 */
#include "layout/status_text.h"

#include "common/text_format.h"
#include "layout/module_record.h"

namespace tessaly {

namespace {

std::string rectText(const Rect& r) {
    // The last two numbers are sizes from width() and height(), not corner coordinates.
    return FormatText("(%d , %d , %d , %d)", r.left, r.top, r.width(), r.height());
}

}  // namespace

std::string StatusText(const DisplayLayout& display, const LayoutItem* item, const Rect& moduleRect,
                       const StatusTextSources& sources) {
    // With no item the moduleRect argument is ignored.
    if (item == nullptr) return rectText(display.resolutionRect);
    std::string text = rectText(moduleRect);
    if (item->module != nullptr) {
        // An unset function gives an empty name, but " - " is still appended whenever the item has
        // a module.
        const std::string name = sources.modelName ? sources.modelName(*item->module) : std::string();
        text += FormatText(" - %s", name.c_str());
    }
    switch (item->kind) {
        case ItemKind::Window:
            text +=
                FormatText(" Source No.%d  (Window No.%d) ", item->inputIndex + 1, item->windowNumber + 1);
            break;
        case ItemKind::AudioMeter:
            text += FormatText("  Meter No.%d  (Window No.%d)", item->meterBar + 1,
                               item->parentWindow != nullptr ? item->parentWindow->windowNumber + 1 : 0);
            break;
        case ItemKind::Indicator:
            // Lamps get no text; tagIndex counts from 1, so tagIndex 2 reads kStatusTagNames[1],
            // and an index outside 1..5 adds nothing.
            if (!item->isLamp && item->tagIndex >= 1 && item->tagIndex <= kStatusTagNames.size())
                text +=
                    FormatText("[ %s ]Status Tag", std::string(kStatusTagNames[item->tagIndex - 1u]).c_str());
            break;
        case ItemKind::ShortLabel:
            text += FormatText(" Label (%d) ", 16);
            break;
        case ItemKind::LongLabel:
            text += FormatText(" Label (%d) ", 32);
            break;
        default:
            break;
    }
    // The address follows the kind text, only for a window that has a module.
    if (item->kind == ItemKind::Window && item->module != nullptr) {
        const std::string address = sources.address ? sources.address(*item->module) : std::string();
        text += FormatText(" - IP: %s", address.c_str());
    }
    return text;
}

std::string StatusText(const DisplayLayout& display, const LayoutItem* item,
                       const StatusTextSources& sources) {
    return StatusText(display, item, item != nullptr ? item->moduleRect : display.resolutionRect, sources);
}

}  // namespace tessaly
