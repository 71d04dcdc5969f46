/*
 * Answers the palette's questions from one fixed table of ten slots: which slots are drawn, which
 * slot a point hits, what a tool's drop creates and how big its drag rectangle is. A tool is
 * available when the display's module records hold an item of its kind that is not shown. A slot
 * is shown only while such an item exists and the display does not hide palette objects.
 * PaletteDrag keeps only the pressed slot's index and looks its tool up in the same table, so
 * dropOnCanvas and dropSize report a tool only after a press that hit a shown slot.
 */
#include "layout/palette_tools.h"

#include "layout/module_record.h"

namespace tessaly {

namespace {

// Slot order matters: PaletteSlotAt returns the first shown slot whose rectangle holds the point.
// The last four entries are value-initialized, with icon 0, an empty rectangle and no tool, so
// they are never shown.
constexpr std::array<PaletteSlot, kPaletteSlotCount> kSlots = {{
    {134, Rect{5, 10, 37, 42}, PaletteTool::FirstSetLabel},
    {135, Rect{55, 10, 87, 42}, PaletteTool::SecondSetLabel},
    {1017, Rect{5, 50, 37, 82}, PaletteTool::DigitalClock},
    {1018, Rect{5, 90, 37, 122}, PaletteTool::AnalogClock},
    {167, Rect{5, 130, 37, 162}, PaletteTool::SimpleObject},
    {1019, Rect{55, 50, 87, 82}, PaletteTool::Temperature},
    {},
    {},
    {},
    {},
}};

// A null link counts as taken, so a module without that object offers nothing.
bool Free(const LayoutItem* item) { return item != nullptr && !item->shown; }

template <std::size_t N>
LayoutItem* FreeLabel(const std::array<LayoutItem*, N>& labels) {
    // Only labels 4 to 7 are searched, in index order, and never past the array's end.
    for (int i = kFirstPaletteLabel; i <= kLastPaletteLabel && i < static_cast<int>(N); ++i)
        if (Free(labels[static_cast<std::size_t>(i)])) return labels[static_cast<std::size_t>(i)];
    return nullptr;
}

// Each tool maps to its own member of the module record: labels search their set, and the single
// objects are checked directly.
LayoutItem* FreeOf(ModuleRecord& m, PaletteTool tool) {
    switch (tool) {
        case PaletteTool::FirstSetLabel: return FreeLabel(m.shortLabelItems);
        case PaletteTool::SecondSetLabel: return FreeLabel(m.longLabelItems);
        case PaletteTool::DigitalClock: return Free(m.digitalClockItem) ? m.digitalClockItem : nullptr;
        case PaletteTool::AnalogClock: return Free(m.analogClockItem) ? m.analogClockItem : nullptr;
        case PaletteTool::SimpleObject: return Free(m.logoItem) ? m.logoItem : nullptr;
        case PaletteTool::Temperature: return Free(m.temperatureItem) ? m.temperatureItem : nullptr;
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

// Half-open: a point on the right or bottom edge is outside.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The display's module list holds the records themselves: the items they name can be handed out
// from a display the caller only reads.
LayoutItem* FindFree(const DisplayLayout& display, PaletteTool tool) {
    // The temperature readout is the main module's alone.
    if (tool == PaletteTool::Temperature) {
        ModuleRecord* main = display.mainModule();
        return main != nullptr ? FreeOf(*main, tool) : nullptr;
    }
    // Modules are searched in the display's order, null entries are skipped, and the first module
    // with a free object wins.
    for (ModuleRecord* m : display.modules())
        if (m != nullptr)
            if (LayoutItem* item = FreeOf(*m, tool)) return item;
    return nullptr;
}

}  // namespace

const std::array<PaletteSlot, kPaletteSlotCount>& PaletteSlots() { return kSlots; }

Size PaletteDropSize(PaletteTool tool) {
    return tool == PaletteTool::AnalogClock || tool == PaletteTool::SimpleObject ? kPaletteLargeDropSize
                                                                                 : kPaletteDropSize;
}

LayoutItem* FreePaletteObject(DisplayLayout& display, PaletteTool tool) { return FindFree(display, tool); }

bool PaletteToolAvailable(const DisplayLayout& display, PaletteTool tool) { return FindFree(display, tool) != nullptr; }

bool PaletteSlotShown(const DisplayLayout* display, int slot) {
    // An out-of-range slot, a missing display and a display that hides palette objects all show
    // nothing.
    if (display == nullptr || display->hidePaletteObjects || slot < 0 || slot >= kPaletteSlotCount) return false;
    const PaletteSlot& s = kSlots[static_cast<std::size_t>(slot)];
    return s.tool.has_value() && PaletteToolAvailable(*display, *s.tool);
}

std::optional<int> PaletteSlotAt(const DisplayLayout* display, Point p) {
    for (int i = 0; i < kPaletteSlotCount; ++i)
        if (Inside(kSlots[static_cast<std::size_t>(i)].rect, p) && PaletteSlotShown(display, i)) return i;
    return std::nullopt;
}

std::optional<PaletteTool> PaletteDrag::press(const DisplayLayout* display, Point p, bool busy) {
    if (busy) return std::nullopt;
    // A press that misses every shown slot clears any slot remembered from before.
    slot_ = PaletteSlotAt(display, p);
    return tool();
}

std::optional<PaletteTool> PaletteDrag::dropOnCanvas() {
    // The tool is read before the slot is forgotten.
    const std::optional<PaletteTool> t = tool();
    slot_.reset();
    return t;
}

std::optional<PaletteTool> PaletteDrag::tool() const {
    if (!slot_) return std::nullopt;
    return kSlots[static_cast<std::size_t>(*slot_)].tool;
}

Size PaletteDrag::dropSize() const {
    const std::optional<PaletteTool> t = tool();
    // Falls back to the standard size, so the drag rectangle always has a size.
    return t ? PaletteDropSize(*t) : kPaletteDropSize;
}

}  // namespace tessaly
