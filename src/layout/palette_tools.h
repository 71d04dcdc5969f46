#pragma once
// The tool palette as data and decisions, without a window: its ten button slots (icon resource
// number, rectangle in palette pixels, the object it creates), when each slot is shown for the
// current display, which object of the display a drop creates, and the size of the rectangle
// that follows the pointer while a tool is dragged.
//
// The drop size is one value for the palette and the canvas: 150 × 26 canvas pixels, or
// 100 × 80 for the analog clock and the simple object (the logo).
//
// PaletteDrag is the palette's gesture: a press on a shown slot remembers the tool, the release
// over the canvas hands it over for creation, a release over the palette forgets it. While a long
// operation runs (the progress window is open) a press starts nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "layout/display_layout.h"
#include "layout/layout_item.h"
#include "layout/rect.h"

namespace tessaly {

// The objects the palette creates.
enum class PaletteTool : std::uint8_t {
    FirstSetLabel,   // a free label of the first label set (short labels 4 to 7)
    SecondSetLabel,  // a free label of the second label set (long labels 4 to 7)
    DigitalClock,
    AnalogClock,
    SimpleObject,  // the logo
    Temperature,   // the main module's temperature readout
};

struct PaletteSlot {
    int icon = 0;  // icon resource number; 0: an empty slot
    Rect rect;     // palette pixels
    std::optional<PaletteTool> tool;
};

inline constexpr int kPaletteSlotCount = 10;
// The ten slots; slots 6 to 9 are empty.
const std::array<PaletteSlot, kPaletteSlotCount>& PaletteSlots();

// The rectangle that follows the pointer during a drag and the size of the created object, in
// canvas pixels, centred on the pointer.
inline constexpr Size kPaletteDropSize{150, 26};
inline constexpr Size kPaletteLargeDropSize{100, 80};  // analog clock and simple object
Size PaletteDropSize(PaletteTool tool);

// Labels 4 to 7 of each set are the free labels the palette hands out; 0 to 3 belong to the
// windows.
inline constexpr int kFirstPaletteLabel = 4;
inline constexpr int kLastPaletteLabel = 7;

// The object a drop of `tool` shows: the first of its kind not in use (hidden) in chain order;
// for the temperature readout only the main module's. Null when every one is in use.
LayoutItem* FreePaletteObject(DisplayLayout& display, PaletteTool tool);
bool PaletteToolAvailable(const DisplayLayout& display, PaletteTool tool);

// Whether slot `slot` is drawn and can be pressed: a filled slot whose object is available on
// the display; nothing is shown without a display or while the display hides the palette's
// objects.
bool PaletteSlotShown(const DisplayLayout* display, int slot);
// The shown slot under `p` (palette pixels; left and top edges inside, right and bottom
// outside); none elsewhere.
std::optional<int> PaletteSlotAt(const DisplayLayout* display, Point p);

// The palette's drag gesture.
class PaletteDrag {
  public:
    // Left button down at `p`: remembers the shown slot under it. Nothing while `busy` (a long
    // operation runs). Returns the tool now being dragged.
    std::optional<PaletteTool> press(const DisplayLayout* display, Point p, bool busy);
    // The button came up over the canvas: the tool to create (none when no slot was
    // remembered); the slot is forgotten.
    std::optional<PaletteTool> dropOnCanvas();
    // The button came up over the palette (or anywhere but the canvas): the slot is forgotten.
    void forget() { slot_.reset(); }

    bool dragging() const { return slot_.has_value(); }
    std::optional<int> pressedSlot() const { return slot_; }
    std::optional<PaletteTool> tool() const;
    // The drag rectangle's size (the default drop size when nothing is dragged).
    Size dropSize() const;

  private:
    std::optional<int> slot_;
};

}  // namespace tessaly
