#pragma once
// LayoutItem: one object on the canvas of a display, and its ItemKind.
//
// An item never owns image bytes: it names its module record and byte offsets inside that
// module's current image. Items are owned by their DisplayLayout and live until the display's
// items are rebuilt; hiding an object only clears its shown flag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/ports.h"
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
    static constexpr std::int32_t kHandleHidden = -10;
    static constexpr int kHandleCount = 8;

    bool shown = false;  // mirrors the record's shown bit (windows: not switched off)
    ItemKind kind = ItemKind::Window;
    bool fontReady = false;  // the item carries a font that is rebuilt when the scale changes
    Rect canvasRect;  // canvas pixels
    Rect moduleRect;  // module pixels
    int groupNumber = 0;  // group index + 1, 0 = none
    ItemGroup* group = nullptr;  // for an anchor: its group

    // Owner module and the object's geometry in that module's image, or none.
    ModuleRecord* module = nullptr;
    std::optional<std::size_t> geometryOffset;
    std::size_t recordOffset = 0;  // the object's record (window: its window block)

    std::uint8_t dragHandle = 0;  // 0 none, 1 body, 2..9 the eight handles
    const Rect* bounds = nullptr;  // the display's canvas rectangle
    std::array<Point, kHandleCount> handlePoints{};  // relative to top-left, canvas pixels
    bool grouped = false;  // member of the multi-selection
    bool fullScreen = false;
    bool background = false;
    bool noHandles = false;
    bool sizeLimitExempt = false;
    Rect savedRect;  // canvas pixels
    LayoutItem* parentWindow = nullptr;  // meters, lamps, tags, window labels
    std::array<float, 3> drawState{};
    float scale = 1.0f;  // copied from the display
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

    LayoutItem() {
        for (Point& p : handlePoints) p = Point{kHandleHidden, kHandleHidden};
    }
};

}  // namespace tessaly
