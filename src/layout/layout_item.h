#pragma once
// LayoutItem: one object on the canvas of a display, and its ItemKind.
//
// An item never owns image bytes: it names its module record and byte offsets inside that
// module's current image. Items are owned by their DisplayLayout and live until the display's
// items are rebuilt; hiding an object only clears its shown flag.
//
// The module rectangle is the item's geometry: it always equals what the image holds, and every
// change goes through NormalizeItem, which writes it into the image. The canvas rectangle is
// derived from it and the display's scale (module value × scale, truncated, clamped into the
// display's canvas) and is never read back into module pixels.
//
// The links between the items of one build (parent window, lamps, tags, labels, groups, the
// module's item slots) are pointers that the next rebuild clears together with the items.
// Everything that can outlive a build names items by ItemId. What the canvas shows while the
// operator drags (handle state, handle points, tentative rectangles) is the view's, in
// CanvasSession.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/ports.h"
#include "layout/item_id.h"
#include "layout/rect.h"

namespace tessaly {

class ModuleRecord;
struct ItemGroup;

enum class ItemKind : std::uint8_t {
    Window = 0,
    ShortLabel = 1,
    LongLabel = 2,
    Indicator = 3,  // tally lamp (isLamp) or signal status tag
    DigitalClock = 4,
    Temperature = 5,
    AudioMeter = 6,
    AnalogClock = 7,
    Logo = 8,
};

struct LayoutItem {
    ItemId id;  // given by the display that lists the item; never changes afterwards
    bool shown = false;  // mirrors the record's shown bit (windows: not switched off)
    ItemKind kind = ItemKind::Window;
    bool fontReady = false;  // the item carries a font that is rebuilt when the scale changes
    Rect canvasRect;  // canvas pixels, derived from moduleRect and the display's scale
    Rect moduleRect;  // module pixels, as the image holds the geometry
    int groupNumber = 0;  // group index + 1, 0 = none
    ItemGroup* group = nullptr;  // for an anchor: its group

    // Owner module and the object's geometry in that module's image, or none.
    ModuleRecord* module = nullptr;
    std::optional<std::size_t> geometryOffset;
    std::size_t recordOffset = 0;  // the object's record (window: its window block)

    bool grouped = false;  // member of the display's multi-selection (kept by the display)
    bool fullScreen = false;
    bool background = false;
    bool noHandles = false;
    bool sizeLimitExempt = false;
    LayoutItem* parentWindow = nullptr;  // meters, lamps, tags, window labels
    std::array<float, 3> drawState{};
    bool isLamp = false;  // kind Indicator: 1 tally lamp, 0 status tag

    // Windows.
    std::uint8_t inputIndex = 0;  // window slot 0..3
    std::uint8_t secondWindowNumber = 0;
    std::uint8_t windowNumber = 0;  // within the display, from 0 (shown to the operator + 1)
    std::array<LayoutItem*, 4> lampItems{};
    std::array<LayoutItem*, 5> tagItems{};
    LayoutItem* shortLabel = nullptr;
    LayoutItem* longLabel = nullptr;

    // Status tags (1..5) and labels: their font. Labels also name their text field.
    std::uint8_t tagIndex = 0;
    FontDescription font;
    std::size_t labelTextOffset = 0;  // image offset of the label text

    // Audio meter bars: bar number; recordOffset is the table entry.
    std::uint8_t meterBar = 0;
    std::size_t meterStyleOffset = 0;
    // "Stand Alone": the bar no longer belongs to its window; closing the window leaves it
    // shown. Kept by the item (the image has no field for it) until the items are rebuilt.
    bool standAlone = false;

    // Digital clocks and the temperature readout: the extent of their preview text measured
    // with the item's font at the display's scale (canvas pixels). When set it is the size of
    // the canvas rectangle; the image keeps its own size, since the measured text changes with
    // the weekday and would otherwise send writes nobody asked for. Cleared by SetScale.
    std::optional<Size> previewExtent;
};

}  // namespace tessaly
