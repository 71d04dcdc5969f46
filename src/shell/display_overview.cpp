/*
 * Turns the overview tables of the settings record into one rectangle per display in the overview
 * plane. It then fits all of them, with a single scale factor, into the usable part of the
 * window's client area, and finds which mapped rectangle a click hits. OverviewEntries feeds
 * LayoutOverview, whose layout OverviewDisplayAt and OverviewSelectedFrame then read.
 */
#include "shell/display_overview.h"

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

struct Base {
    int width;
    int height;
};

// Aspect 1 gives 640 × 400 and aspect 2 gives 640 × 360; every other value, negative ones
// included, falls to 640 × 480.
Base BaseOf(int aspect) {
    switch (aspect) {
        case 1: return Base{640, 400};
        case 2: return Base{640, 360};
        default: return Base{640, 480};
    }
}

}  // namespace

std::vector<OverviewEntry> OverviewEntries(const GuiSettings& settings, int displayCount) {
    std::vector<OverviewEntry> entries;
    // Capped by both the overview limit and the settings record's table size; a negative count
    // yields no entries.
    const int count = std::clamp(displayCount, 0, std::min(kOverviewMaxDisplays, GuiSettings::kDisplayEntries));
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const GuiSettings::OverviewPosition p = settings.overviewPosition(i);
        entries.push_back(OverviewEntry{p.x, p.y, settings.displaySize(i), settings.displayAspect(i)});
    }
    return entries;
}

Rect OverviewPlaneRect(const OverviewEntry& entry) {
    // s = (size code + 10) / 10, applied exactly: base × (size code + 10) / 10.
    const int tenths = std::max(1, entry.sizeCode + 10);
    const Base base = BaseOf(entry.aspect);
    return Rect{entry.x, entry.y, entry.x + base.width * tenths / 10, entry.y + base.height * tenths / 10};
}

OverviewLayout LayoutOverview(std::span<const OverviewEntry> entries, Size client) {
    OverviewLayout layout;
    layout.usable = Rect{kOverviewMarginLeft, kOverviewMarginTop, client.width - kOverviewMarginRight,
                         client.height - kOverviewMarginBottom};
    const std::size_t count = std::min(entries.size(), static_cast<std::size_t>(kOverviewMaxDisplays));
    if (count == 0) return layout;

    std::vector<Rect> plane;
    plane.reserve(count);
    // Right and bottom start at 0, so the box never ends left of or above 0 on those sides.
    Rect box = kOverviewBoundsStart;
    for (std::size_t i = 0; i < count; ++i) {
        const Rect r = OverviewPlaneRect(entries[i]);
        plane.push_back(r);
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    const Rect& u = layout.usable;
    // These checks keep both ratios below from dividing by zero or producing a zero or negative
    // scale.
    if (box.width() <= 0 || box.height() <= 0 || u.width() <= 0 || u.height() <= 0) return layout;

    // The smaller ratio wins, so the whole box fits and the displays keep their shapes. Example:
    // usable 630 × 470 and box 1280 × 480 give min(0.49, 0.98) = 0.49.
    const double scale = std::min(static_cast<double>(u.width()) / box.width(),
                                  static_cast<double>(u.height()) / box.height());
    const auto map = [&](int value, int origin, int to) {
        // Each edge is mapped on its own from the box's corner, so the rounding can make two equal
        // displays differ by a pixel.
        return to + static_cast<int>(std::floor((value - origin) * scale));
    };
    layout.displays.reserve(count);
    for (const Rect& r : plane)
        layout.displays.push_back(Rect{map(r.left, box.left, u.left), map(r.top, box.top, u.top),
                                       map(r.right, box.left, u.left), map(r.bottom, box.top, u.top)});
    return layout;
}

Rect OverviewSelectedFrame(const Rect& display) {
    return Rect{display.left - kOverviewSelectedFrame, display.top - kOverviewSelectedFrame,
                display.right + kOverviewSelectedFrame, display.bottom + kOverviewSelectedFrame};
}

std::optional<int> OverviewDisplayAt(const OverviewLayout& layout, Point p, int selected) {
    const int count = static_cast<int>(layout.displays.size());
    // The selected display is drawn on top, so it wins even where it overlaps a later one.
    if (selected >= 0 && selected < count && Inside(layout.displays[static_cast<std::size_t>(selected)], p))
        return selected;
    // Then the last index first, matching drawing order where later displays cover earlier ones.
    for (int i = count - 1; i >= 0; --i)
        if (Inside(layout.displays[static_cast<std::size_t>(i)], p)) return i;
    return std::nullopt;
}

Rect OverviewPlacement(Size canvas, int paletteRight) {
    // A negative palette edge counts as no overlap.
    const int overlap = std::max(0, paletteRight);
    const int left = overlap + 3;
    const int top = 3;
    const int width = std::max(0, canvas.width - overlap - 12);
    const int height = std::max(0, canvas.height - 12);
    return Rect{left, top, left + width, top + height};
}

}  // namespace tessaly
