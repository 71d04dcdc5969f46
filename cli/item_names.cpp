/*
 * Builds the names a script uses for a display's items from each item's own fields (module chain
 * position, window number, record offset, tag or meter index), so a name follows the item and not
 * its place in the list. ItemName joins an owner prefix ("m" for a module, "w" for a window) with
 * a kind suffix and a number. FindItemByName finds an item by building every item's name in turn
 * and comparing. KindName gives the word for the item's kind. A record offset becomes a number by
 * dividing its distance from the area's first record by the record size.
 */
#include "cli/item_names.h"

#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly::cli {

namespace {

namespace li = layout_image;

// The chain position counts from 0 and is shown from 1, so chainPosition 1 gives "m2"; an item
// with no module, or with kNoChainPosition, gets "m0".
std::string moduleName(const LayoutItem& item) {
    const int position =
        item.module != nullptr && item.module->chainPosition != ModuleRecord::kNoChainPosition
            ? item.module->chainPosition + 1
            : 0;
    return "m" + std::to_string(position);
}

// The window number is shown from 1: windowNumber 2 gives "w3".
std::string windowName(const LayoutItem& window) {
    return "w" + std::to_string(int{window.windowNumber} + 1);
}

// Which record of an area the offset falls in, rounding down so that an offset inside a record
// counts for that record. With first 100 and size 20, offset 160 gives 3, which the callers print
// as 4. An offset before the area gives 0 rather than wrapping the unsigned subtraction.
int recordIndex(std::size_t offset, std::size_t first, std::size_t size) {
    return offset >= first ? static_cast<int>((offset - first) / size) : 0;
}

}  // namespace

std::string ItemName(const LayoutItem& item) {
    switch (item.kind) {
        case ItemKind::Window:
            return windowName(item);
        case ItemKind::ShortLabel:
            // The label's number is its record's place in the short-label area, plus 1.
            return moduleName(item) + ".label" +
                   std::to_string(
                       recordIndex(item.recordOffset, li::kShortLabelRecords, li::kShortLabelRecordSize) + 1);
        case ItemKind::LongLabel:
            return moduleName(item) + ".long" +
                   std::to_string(
                       recordIndex(item.recordOffset, li::kLongLabelRecords, li::kLongLabelRecordSize) + 1);
        // An indicator that belongs to a window is named after the window; one without a parent
        // window is named after its module.
        case ItemKind::Indicator: {
            const std::string owner =
                item.parentWindow != nullptr ? windowName(*item.parentWindow) : moduleName(item);
            // A status tag prints tagIndex unchanged, unlike labels, lamps and meters, which add
            // 1.
            if (!item.isLamp) return owner + ".tag" + std::to_string(int{item.tagIndex});
            int lamp = 0;
            // Lamps are counted from the first lamp record of the parent window's input; a lamp
            // with no parent window is always "lamp1".
            if (item.parentWindow != nullptr)
                lamp = recordIndex(item.recordOffset, li::tallyLamp(item.parentWindow->inputIndex, 0),
                                   li::kTallyLampRecordSize);
            return owner + ".lamp" + std::to_string(lamp + 1);
        }
        case ItemKind::DigitalClock:
            return moduleName(item) + ".clock";
        case ItemKind::Temperature:
            return moduleName(item) + ".temp";
        case ItemKind::AudioMeter:
            // meterBar counts from 0, so bar 16 is named "meter17".
            return moduleName(item) + ".meter" + std::to_string(int{item.meterBar} + 1);
        case ItemKind::AnalogClock:
            return moduleName(item) + ".analog";
        case ItemKind::Logo:
            return moduleName(item) + ".logo";
    }
    // Reached only for a kind value outside the listed cases; the name is then just the module's.
    return moduleName(item);
}

// A linear scan that builds each item's name. It returns the first item whose name matches, so
// when two items build the same name only the earlier one can be found. It returns null when no
// item matches.
const LayoutItem* FindItemByName(const DisplayLayout& display, std::string_view name) {
    for (int i = 0; i < display.itemCount(); ++i)
        if (ItemName(display.item(i)) == name) return &display.item(i);
    return nullptr;
}

// Lamps and status tags share the Indicator kind and are told apart by isLamp.
std::string_view KindName(const LayoutItem& item) {
    switch (item.kind) {
        case ItemKind::Window:
            return "window";
        case ItemKind::ShortLabel:
            return "short label";
        case ItemKind::LongLabel:
            return "long label";
        case ItemKind::Indicator:
            return item.isLamp ? "tally lamp" : "status tag";
        case ItemKind::DigitalClock:
            return "digital clock";
        case ItemKind::Temperature:
            return "temperature";
        case ItemKind::AudioMeter:
            return "meter";
        case ItemKind::AnalogClock:
            return "analog clock";
        case ItemKind::Logo:
            return "logo";
    }
    // Fallback for a kind value outside the listed cases.
    return "item";
}

}  // namespace tessaly::cli
