/*
 * Reads and writes item rectangles inside a module's layout image. Meter bars use meter entries,
 * windows use a geometry slot chosen by inputIndex, and other items use their geometry offset.
 * FitsImageFields must accept a rectangle before ApplyItemState writes it, flag changes included.
 * ApplyItemState then updates the item and refits its canvas rectangle, which is the module
 * rectangle scaled and clamped to the canvas.
 */
#include "layout/item_geometry.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <limits>

#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly {

using namespace layout_image;

namespace {

constexpr std::int32_t kField16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::int32_t kField8 = std::numeric_limits<std::uint8_t>::max();

Rect rectOf(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    return Rect{x, y, x + w, y + h};
}

std::uint16_t u16(std::int32_t v) {
    return static_cast<std::uint16_t>(v);
}

std::int32_t toCanvas(std::int32_t module, float scale) {
    return static_cast<std::int32_t>(static_cast<float>(module) * scale);
}

}  // namespace

// Without a module nothing is read from an image; other kinds also need a geometry offset.
bool HasImageGeometry(const LayoutItem& item) {
    if (item.module == nullptr) return false;
    return item.kind == ItemKind::AudioMeter || item.kind == ItemKind::Window ||
           item.geometryOffset.has_value();
}

// Items without image geometry fall back to the rectangle they already hold.
Rect ReadModuleRect(const LayoutItem& item) {
    if (!HasImageGeometry(item)) return item.moduleRect;
    const ModuleLayoutImage& image = item.module->image;
    if (item.kind == ItemKind::AudioMeter) {
        const MeterEntry e = image.meterEntry(item.meterBar);
        return rectOf(e.x, e.y, e.width, e.height);
    }
    if (item.kind == ItemKind::Window) {
        const Geometry g = image.windowPosition(item.inputIndex);
        return rectOf(g.x, g.y, g.width, g.height);
    }
    const Geometry g = image.geometryAt(*item.geometryOffset);
    return rectOf(g.x, g.y, g.width, g.height);
}

// All four values must fit unsigned 16-bit fields. A window's left must not touch the switched-off
// bit, which shares that field. A meter bar's width must fit one byte, so width 300 is rejected.
bool FitsImageFields(const LayoutItem& item, const Rect& r) {
    const auto in = [](std::int32_t v, std::int32_t max) { return v >= 0 && v <= max; };
    if (!in(r.left, kField16) || !in(r.top, kField16) || !in(r.width(), kField16) ||
        !in(r.height(), kField16))
        return false;
    if (item.kind == ItemKind::Window && (r.left & kWindowSwitchedOffBit) != 0) return false;
    if (item.kind == ItemKind::AudioMeter && r.width() > kField8) return false;
    return true;
}

void ApplyItemState(const DisplayLayout& display, LayoutItem& item, const ItemState& state) {
    // Callers must check both conditions first; assert only enforces them in builds without
    // NDEBUG.
    assert(HasImageGeometry(item) && FitsImageFields(item, state.moduleRect));
    ModuleLayoutImage& image = item.module->image;
    const Rect& r = state.moduleRect;
    if (item.kind == ItemKind::AudioMeter) {
        MeterEntry e = image.meterEntry(item.meterBar);
        e.x = u16(r.left);
        e.y = u16(r.top);
        e.width = static_cast<std::uint8_t>(r.width());
        e.height = u16(r.height());
        // Only a change of shown touches inUse: showing raises it to at least 1 while keeping a
        // larger existing value, and hiding sets 0.
        if (state.shown != item.shown) e.inUse = state.shown ? std::max<std::uint8_t>(e.inUse, 1) : 0;
        image.setMeterEntry(item.meterBar, e);
    } else if (item.kind == ItemKind::Window) {
        const int slot = item.inputIndex;
        // The switched-off bit already stored in x is carried into the new left, so a move does
        // not switch the window on or off.
        const std::uint16_t offBit = image.windowGeometry(slot).x & kWindowSwitchedOffBit;
        image.setWindowGeometry(slot, Geometry{static_cast<std::uint16_t>(u16(r.left) | offBit), u16(r.top),
                                               u16(r.width()), u16(r.height())});
        if (state.shown != item.shown) image.setWindowSwitchedOff(slot, !state.shown);
    } else {
        image.setGeometryAt(*item.geometryOffset,
                            Geometry{u16(r.left), u16(r.top), u16(r.width()), u16(r.height())});
        if (state.shown != item.shown) image.setRecordShown(item.recordOffset, state.shown);
    }
    item.moduleRect = r;
    item.shown = state.shown;
    RefitCanvasRect(display, item);
}

// Clamps against the bounds' size from 0, not its position. With width 640, {600,10,700,50}
// becomes {600,10,639,50}, and {700,10,800,50} collapses to left = right = 639.
Rect ClampToBounds(const Rect& rect, const Rect& bounds) {
    const std::int32_t maxRight = std::max(bounds.width() - 1, 0);
    const std::int32_t maxBottom = std::max(bounds.height() - 1, 0);
    Rect r;
    r.left = std::clamp(rect.left, 0, maxRight);
    r.top = std::clamp(rect.top, 0, maxBottom);
    r.right = std::clamp(rect.right, 0, maxRight);
    r.bottom = std::clamp(rect.bottom, 0, maxBottom);
    // An item lying beyond the right or bottom edge keeps a rectangle, not an inverted one.
    r.left = std::min(r.left, r.right);
    r.top = std::min(r.top, r.bottom);
    return r;
}

// Each edge is scaled and truncated on its own: at scale 0.5, {13,7,101,51} becomes {6,3,50,25},
// so width can differ by a pixel from a scaled width.
Rect CanvasRectFor(const DisplayLayout& display, const Rect& m) {
    const float s = display.scale;
    return ClampToBounds(
        Rect{toCanvas(m.left, s), toCanvas(m.top, s), toCanvas(m.right, s), toCanvas(m.bottom, s)},
        display.canvasRect);
}

namespace {
bool showsPreviewText(const LayoutItem& item) {
    return item.kind == ItemKind::DigitalClock || item.kind == ItemKind::Temperature;
}
}  // namespace

// For a digital clock or temperature with a preview extent, only the top-left corner is scaled.
// The size is the extent itself in canvas pixels.
Rect CanvasRectOf(const DisplayLayout& display, const LayoutItem& item, const Rect& m) {
    if (!showsPreviewText(item) || !item.previewExtent) return CanvasRectFor(display, m);
    const float s = display.scale;
    const std::int32_t left = toCanvas(m.left, s);
    const std::int32_t top = toCanvas(m.top, s);
    return ClampToBounds(Rect{left, top, left + item.previewExtent->width, top + item.previewExtent->height},
                         display.canvasRect);
}

void RefitCanvasRect(const DisplayLayout& display, LayoutItem& item) {
    item.canvasRect = CanvasRectOf(display, item, item.moduleRect);
}

// Rejects other kinds and negative sizes; an empty extent returns the item to its plain scaled
// rectangle.
bool SetPreviewExtent(const DisplayLayout& display, LayoutItem& item, std::optional<Size> extent) {
    if (!showsPreviewText(item)) return false;
    if (extent && (extent->width < 0 || extent->height < 0)) return false;
    item.previewExtent = extent;
    RefitCanvasRect(display, item);
    return true;
}

}  // namespace tessaly
