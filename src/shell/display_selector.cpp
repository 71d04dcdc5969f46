/*
 * Computes the selector without a window. layoutTiles stacks one tile per display, sized by the
 * display's aspect ratio, and sets the scroll range from them. clickAt and scrollToTile then work
 * against those stored tiles and the clamped scroll position. describe turns each tile into
 * viewport rectangles, a label, thumbnail rectangles and the connection-down icon. As a side
 * effect, describe also refreshes each described display's unreachable flag. layoutTiles must run
 * again whenever the width or the display table changes.
 */
#include "shell/display_selector.h"

#include <algorithm>

#include "common/text_format.h"
#include "layout/module_record.h"

namespace tessaly {

namespace {

bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

Rect Shifted(const Rect& r, int dy) { return Rect{r.left, r.top + dy, r.right, r.bottom + dy}; }

// value × to / from, truncated toward zero, in 64 bits; 0 when `from` is 0.
std::int32_t ScaleBy(std::int64_t value, std::int64_t to, std::int64_t from) {
    if (from == 0) return 0;
    // The product is formed in 64 bits, so a large coordinate times a large extent cannot overflow
    // before the division; only the quotient is narrowed.
    return static_cast<std::int32_t>(value * to / from);
}

}  // namespace

std::string SelectDisplayTitle(const DisplayLayout& display, int index) {
    // The last module of the display's list supplies the output number; a display without modules
    // shows output 0.
    const ModuleRecord* last = display.modules().empty() ? nullptr : display.modules().back();
    return FormatText(kSelectDisplayTitleFormat, index + 1, last != nullptr ? last->key.unit() + 1 : 0,
                      display.resolutionRect.width(), display.resolutionRect.height());
}

std::u16string SelectorLabel(int index, std::u16string_view name) {
    const std::string head = FormatText("Display %d:\n  ", index + 1);
    // Widened byte by byte, which only holds because the formatted head is plain ASCII.
    std::u16string text(head.begin(), head.end());  // ASCII
    text += name;
    return text;
}

std::vector<Rect> LayoutSelectorTiles(int width, std::span<const Size> displaySizes) {
    std::vector<Rect> tiles;
    tiles.reserve(displaySizes.size());
    const int right = width - kSelectorWidthAllowance;
    const int pictureWidth = std::max(0, right);
    int y = kSelectorFirstTileTop;
    for (const Size& size : displaySizes) {
        // A display of no width (or of a negative height) gets no picture, only its label band.
        const int picture = size.width > 0 ? std::max(0, ScaleBy(size.height, pictureWidth, size.width)) : 0;
        const int h = picture + kSelectorLabelBand;
        tiles.push_back(Rect{kSelectorTileLeft, y, right, y + h});
        y += h;
    }
    return tiles;
}

int SelectorScrollMaximum(std::span<const Rect> tiles) {
    if (tiles.empty()) return 0;
    const Rect& last = tiles.back();
    // Bottom minus height is the last tile's top, so the range ends 10 pixels past the top of the
    // last tile.
    return std::max(0, last.bottom - last.height() + kSelectorFirstTileTop);
}

void SelectorScroll::setMaximum(int maximum) {
    maximum_ = std::max(0, maximum);
    // Re-clamps the current position, so shrinking the range pulls it back inside.
    moveTo(position_);
}

void SelectorScroll::moveTo(int position) { position_ = std::clamp(position, 0, maximum_); }

void SelectorScroll::wheel(int delta) {
    // Computed in 64 bits before clamping. Example: delta 120 scrolls up by 20 pixels, and delta
    // −240 scrolls down by 40.
    const std::int64_t step = static_cast<std::int64_t>(delta) * kWheelStep / kWheelNotch;
    moveTo(static_cast<int>(std::clamp<std::int64_t>(position_ - step, 0, maximum_)));
}

std::optional<int> SelectorTileAt(std::span<const Rect> tiles, int scroll, Point viewportPos) {
    // Scrolling is undone here, so the hit test compares against unscrolled tile rectangles.
    const Point p{viewportPos.x, viewportPos.y + scroll};
    for (std::size_t i = 0; i < tiles.size(); ++i)
        if (Inside(tiles[i], p)) return static_cast<int>(i);
    return std::nullopt;
}

Rect SelectorPictureArea(const Rect& tile, int scroll) {
    return Rect{tile.left, tile.top - scroll, tile.right, tile.bottom - kSelectorLabelBand - scroll};
}

Rect SelectorLabelArea(const Rect& tile, int scroll) {
    return Rect{tile.left, tile.bottom - kSelectorLabelBand - scroll, tile.right, tile.bottom - scroll};
}

std::vector<Rect> SelectorThumbnail(const DisplayLayout& display, const Rect& picture) {
    std::vector<Rect> rects;
    const std::int64_t fromW = display.resolutionRect.width();
    const std::int64_t fromH = display.resolutionRect.height();
    // Without a resolution there is nothing to scale from, so no thumbnail rectangles are made.
    if (fromW <= 0 || fromH <= 0) return rects;
    const std::int64_t toW = picture.width();
    const std::int64_t toH = picture.height();
    for (int i = 0; i < display.itemCount(); ++i) {
        const LayoutItem& item = display.item(i);
        if (!item.shown) continue;
        const Rect& m = item.moduleRect;
        // Each edge is scaled separately. Example: module left 960 on a 1920-wide display into a
        // 278-wide picture lands 139 pixels from the picture's left.
        rects.push_back(Rect{picture.left + ScaleBy(m.left, toW, fromW), picture.top + ScaleBy(m.top, toH, fromH),
                             picture.left + ScaleBy(m.right, toW, fromW),
                             picture.top + ScaleBy(m.bottom, toH, fromH)});
    }
    return rects;
}

bool MainConnectionDown(const DisplayLayout& display, const SlotConnected& isSlotConnected) {
    const ModuleRecord* main = display.mainModule();
    if (main == nullptr) return false;
    // Without a connection callback the main module's connection counts as down.
    return !(isSlotConnected && isSlotConnected(main->slot()));
}

void DisplaySelector::layoutTiles(int width, const DisplayTable& displays) {
    std::vector<Size> sizes;
    sizes.reserve(static_cast<std::size_t>(displays.count()));
    for (int i = 0; i < displays.count(); ++i) {
        const Rect& r = displays.at(i).resolutionRect;
        sizes.push_back(Size{r.width(), r.height()});
    }
    tiles_ = LayoutSelectorTiles(width, sizes);
    // Must follow the new tiles, since the range comes from the last tile and the position is
    // re-clamped to it.
    scroll_.setMaximum(SelectorScrollMaximum(tiles_));
}

std::optional<int> DisplaySelector::clickAt(Point viewportPos, bool busy) const {
    // While busy, every click is ignored, even one that lands on a tile.
    if (busy) return std::nullopt;
    return SelectorTileAt(tiles_, scroll_.position(), viewportPos);
}

void DisplaySelector::scrollToTile(int index) {
    if (index < 0 || index >= static_cast<int>(tiles_.size())) return;
    // moveTo clamps the position, so a tile near the end stops where the range ends rather than at
    // the viewport's top.
    scroll_.moveTo(tiles_[static_cast<std::size_t>(index)].top);
}

std::vector<SelectorTileView> DisplaySelector::describe(DisplayTable& displays, std::span<const std::u16string> names,
                                                        const SlotConnected& isSlotConnected, bool offlineMode) const {
    std::vector<SelectorTileView> views;
    // Displays added since the last layoutTiles have no tile yet; they are neither described nor
    // have their flag refreshed.
    const int count = std::min(displays.count(), static_cast<int>(tiles_.size()));
    const int scroll = scroll_.position();
    for (int i = 0; i < count; ++i) {
        DisplayLayout& display = displays.at(i);
        const Rect& tile = tiles_[static_cast<std::size_t>(i)];
        SelectorTileView v;
        v.index = i;
        v.current = i == displays.currentIndex();
        v.tile = Shifted(tile, -scroll);
        // Reaches 2 pixels past the tile on the left, right and top, and stops 3 pixels above the
        // tile's bottom.
        v.band = Rect{v.tile.left - 2, v.tile.top - 2, v.tile.right + 2, v.tile.bottom - 3};
        v.picture = SelectorPictureArea(tile, scroll);
        v.label = SelectorLabelArea(tile, scroll);
        // A display without a matching name gets its number alone.
        v.labelText = SelectorLabel(i, i < static_cast<int>(names.size()) ? std::u16string_view(names[static_cast<std::size_t>(i)])
                                                                          : std::u16string_view());
        v.objects = SelectorThumbnail(display, v.picture);
        const bool down = MainConnectionDown(display, isSlotConnected);
        if (down) {
            // Moving 32 pixels up and left from the centre places a 64-pixel icon centred on the
            // tile.
            const Point centre{v.tile.left + v.tile.width() / 2, v.tile.top + v.tile.height() / 2};
            v.connectionDown = Point{centre.x - kConnectionDownIconOffset, centre.y - kConnectionDownIconOffset};
        }
        // The unreachable flag: online and the main module's connection down.
        UpdateOfflineFlag(display, isSlotConnected, offlineMode);
        views.push_back(std::move(v));
    }
    return views;
}

}  // namespace tessaly
