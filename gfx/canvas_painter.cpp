/*
 * Paints the canvas into two same-sized RGB32 surfaces: a background of the display area, grid,
 * frame and every still item, and a composite holding that background with the moving layer on
 * top. motionOf decides which shown items move with the pointer. movingLayer turns them, the
 * rubber band and the palette drop into rectangles and marks in one shared computation, so both
 * surfaces split items the same way. paintAll rebuilds both surfaces. paintMoving must follow a
 * paintAll for the same display: it only copies the cached background over the layer's old and new
 * area and draws the layer there again.
 */
#include "gfx/canvas_painter.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "gfx/canvas_item_art.h"
#include "layout/hit_test.h"
#include "layout/item_geometry.h"
#include "layout/stacking.h"

namespace tessaly {

namespace {

// What moves with the pointer: the items held, the rubber band and the dropped object.
struct Mover {
    // The item is borrowed from the display and is used only while that display lives.
    const LayoutItem* item = nullptr;
    QRect rect;  // canvas pixels
    ItemMarks marks;
};

struct MovingLayer {
    std::vector<Mover> movers;
    QRect multiBounds;  // canvas pixels, around two members or more; null otherwise
    QRect band;         // client pixels
    QRect drop;         // client pixels
    QRect bounds;       // client pixels, everything the layer covers
};

QRect displayedRect(const DisplayLayout& display, const CanvasSession& session, const LayoutItem& item) {
    const std::optional<Rect> tentative = session.savedRect(item.id);
    return ToQRect(tentative ? CanvasRectOf(display, item, *tentative) : item.canvasRect);
}

// What moves with the pointer in a picture: the selected item, the members of the
// multi-selection, and the items they carry (drawn over them; StackingOrder).
struct Motion {
    std::unordered_set<const LayoutItem*> moving;
    std::unordered_set<const LayoutItem*> withSelected;  // the selected item and what it carries
};

// A carried item joins a set only when its carrier was already visited, so `order` must list
// carriers before what they carry, as the back-to-front drawing order does. A hidden carrier is
// never inserted, so its carried items move only if they are themselves selected or grouped.
Motion motionOf(const DisplayLayout& display, const std::vector<const LayoutItem*>& order) {
    Motion m;
    for (const LayoutItem* item : order) {
        if (!item->shown) continue;
        const LayoutItem* carrier = CarrierOf(display, *item);
        const bool carriedBySelected = carrier != nullptr && m.withSelected.count(carrier) != 0;
        if (item->id == display.selectedItem || carriedBySelected) m.withSelected.insert(item);
        if (item->id == display.selectedItem || item->grouped || (carrier != nullptr && m.moving.count(carrier) != 0))
            m.moving.insert(item);
    }
    return m;
}

MovingLayer movingLayer(const DisplayLayout* display, const CanvasSession& session,
                        const std::optional<DropGhost>& drop) {
    MovingLayer layer;
    const QPoint origin(session.origin.x, session.origin.y);
    if (display != nullptr) {
        const std::vector<const LayoutItem*> order = StackingOrder(*display);
        const Motion motion = motionOf(*display, order);
        // In the drawing order, the selected item and what it carries last, on top.
        for (const bool selectedPass : {false, true}) {
            for (const LayoutItem* item : order) {
                if (motion.moving.count(item) == 0 || (motion.withSelected.count(item) != 0) != selectedPass)
                    continue;
                const bool selected = item->id == display->selectedItem;
                // A grouped item gets the first mark only if selected, plus the third. A selected
                // item outside the group gets the first two. Everything else gets none.
                const ItemMarks marks = item->grouped ? ItemMarks{selected, false, true}
                                        : selected    ? ItemMarks{true, true, false}
                                                      : ItemMarks{};
                layer.movers.push_back(Mover{item, displayedRect(*display, session, *item), marks});
                if (item->grouped) layer.multiBounds = layer.multiBounds.united(layer.movers.back().rect);
            }
        }
        // Grouped rectangles were united above, but the dashed frame is kept only when the
        // multi-selection has two members or more.
        if (display->multiSelection().size() < 2) layer.multiBounds = QRect();
    }
    for (const Mover& m : layer.movers)
        layer.bounds = layer.bounds.united(m.rect.adjusted(-1, -1, 1, 1).translated(origin));
    // The dashed frame around the members stands two pixels outside them.
    if (!layer.multiBounds.isNull())
        layer.bounds = layer.bounds.united(layer.multiBounds.adjusted(-3, -3, 3, 3).translated(origin));
    // The band is shown only while no handle is being dragged and only when it spans an area.
    if (session.bandActive && !session.handleItem.valid() && !BandEmpty(session.rubberBand)) {
        layer.band = ToQRect(NormalizedBand(session.rubberBand)).translated(origin);
        layer.bounds = layer.bounds.united(layer.band);
    }
    if (drop) {
        // Example: centre (100, 50) and size 40 × 20 give the client rectangle (80, 40, 40, 20).
        layer.drop = QRect(drop->centre.x - drop->size.width / 2, drop->centre.y - drop->size.height / 2,
                           drop->size.width, drop->size.height);
        layer.bounds = layer.bounds.united(layer.drop);
    }
    return layer;
}

void drawBand(QPainter& p, const QRect& band) {
    FrameRect(p, band, CanvasColour(canvas_colour::kBandFrame));
    const QColor across = CanvasColour(canvas_colour::kBandDashHorizontal);
    const QColor down = CanvasColour(canvas_colour::kBandDashVertical);
    // Dashes of kBandDash pixels start every kBandDashPeriod pixels. The last dash is cut at the
    // edge: on a band whose right edge is x = 7, the dash starting at 6 is 2 pixels wide.
    for (int x = band.left(); x <= band.right(); x += kBandDashPeriod) {
        const int w = std::min(kBandDash, band.right() + 1 - x);
        p.fillRect(QRect(x, band.top(), w, 1), across);
        p.fillRect(QRect(x, band.bottom(), w, 1), across);
    }
    for (int y = band.top(); y <= band.bottom(); y += kBandDashPeriod) {
        const int h = std::min(kBandDash, band.bottom() + 1 - y);
        p.fillRect(QRect(band.left(), y, 1, h), down);
        p.fillRect(QRect(band.right(), y, 1, h), down);
    }
}

// A dashed magenta frame two pixels outside the members' rectangle.
void drawMultiBounds(QPainter& p, const QRect& bounds) {
    // The frame's pixel rows and columns lie two pixels outside the members, which is why the
    // layer bounds reserve three.
    const QRect r = bounds.adjusted(-2, -2, 2, 2);
    const QColor magenta = CanvasColour(canvas_colour::kMultiSelection);
    for (int x = r.left(); x <= r.right(); x += kBandDashPeriod) {
        const int w = std::min(kBandDash, r.right() + 1 - x);
        p.fillRect(QRect(x, r.top(), w, 1), magenta);
        p.fillRect(QRect(x, r.bottom(), w, 1), magenta);
    }
    for (int y = r.top(); y <= r.bottom(); y += kBandDashPeriod) {
        const int h = std::min(kBandDash, r.bottom() + 1 - y);
        p.fillRect(QRect(r.left(), y, 1, h), magenta);
        p.fillRect(QRect(r.right(), y, 1, h), magenta);
    }
}

// `Rect` of a QRect (right and bottom exclusive).
Rect toRect(const QRect& r) {
    // Example: QRect(0, 0, 10, 10) has right() 9, so it becomes right 10 and bottom 10.
    return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

struct CanvasPainter::Impl {
    explicit Impl(const CanvasLook& look) : artist(look) {}

    // Both surfaces start at 1 × 1; setSize replaces them together so they always share size and
    // format.
    QImage background{1, 1, QImage::Format_RGB32};
    QImage composite{1, 1, QImage::Format_RGB32};
    ItemArtist artist;
    // paintMoving needs the layer's previous area to restore it; setSize clears it and paintAll
    // and paintMoving update it.
    QRect lastMoving;  // client pixels of the moving layer now in the picture

    void buildBackground(const DisplayLayout* display, const CanvasSession& session);
    void drawLayer(QPainter& p, const DisplayLayout& display, const CanvasSession& session,
                   const MovingLayer& layer);
};

void CanvasPainter::Impl::buildBackground(const DisplayLayout* display, const CanvasSession& session) {
    // With no display the background is only the outside colour.
    background.fill(CanvasColour(canvas_colour::kOutside));
    if (display == nullptr) return;
    QPainter p(&background);
    p.translate(session.origin.x, session.origin.y);
    const QRect area = ToQRect(display->canvasRect);
    p.fillRect(area, CanvasColour(canvas_colour::kDisplayArea));
    // A grid of zero or less is drawn as 1 so the loops always advance.
    const int grid = std::max(1, session.grid);
    const QColor vertical = CanvasColour(canvas_colour::kGridVertical);
    const QColor horizontal = CanvasColour(canvas_colour::kGridHorizontal);
    for (int x = area.left(); x <= area.right(); x += grid)
        p.fillRect(QRect(x, area.top(), 1, area.height()), vertical);
    // Horizontal lines are drawn after the vertical ones and cover them where they cross, and the
    // frame then covers both at the edges.
    for (int y = area.top(); y <= area.bottom(); y += grid)
        p.fillRect(QRect(area.left(), y, area.width(), 1), horizontal);
    FrameRect(p, area, CanvasColour(canvas_colour::kDisplayFrame));

    // Back to front in the drawing order (a window's own objects and a group's members over
    // the item that carries them); what moves with the pointer is drawn over the background.
    const std::vector<const LayoutItem*> order = StackingOrder(*display);
    const Motion motion = motionOf(*display, order);
    for (const LayoutItem* item : order) {
        if (!item->shown || motion.moving.count(item) != 0) continue;
        // Still items are drawn at their committed canvas rectangles with no marks; only movers
        // use the session's tentative rectangles.
        artist.draw(p, *display, *item, ToQRect(item->canvasRect), ItemMarks{});
    }
}

void CanvasPainter::Impl::drawLayer(QPainter& p, const DisplayLayout& display, const CanvasSession& session,
                                    const MovingLayer& layer) {
    // save and restore keep the origin translation from reaching the band and drop, which the
    // callers draw in client pixels afterwards.
    p.save();
    p.translate(session.origin.x, session.origin.y);
    for (const Mover& m : layer.movers) artist.draw(p, display, *m.item, m.rect, m.marks);
    if (!layer.multiBounds.isNull()) drawMultiBounds(p, layer.multiBounds);
    p.restore();
}

// `look` is declared before `impl_`, so it is already constructed when Impl receives it.
CanvasPainter::CanvasPainter() : impl_(std::make_unique<Impl>(look)) {
    setSize(Size{1, 1});
}

CanvasPainter::~CanvasPainter() = default;

void CanvasPainter::setSize(Size client) {
    const int w = std::max(1, client.width);
    const int h = std::max(1, client.height);
    // The surfaces are reallocated only when the size changes, but both are cleared and the
    // remembered layer area is reset on every call.
    if (impl_->background.width() != w || impl_->background.height() != h) {
        impl_->background = QImage(w, h, QImage::Format_RGB32);
        impl_->composite = QImage(w, h, QImage::Format_RGB32);
    }
    impl_->background.fill(CanvasColour(canvas_colour::kOutside));
    impl_->composite.fill(CanvasColour(canvas_colour::kOutside));
    impl_->lastMoving = QRect();
}

Size CanvasPainter::size() const {
    return Size{impl_->composite.width(), impl_->composite.height()};
}

void CanvasPainter::paintAll(const DisplayLayout* display, const CanvasSession& session,
                             const std::optional<DropGhost>& drop) {
    impl_->buildBackground(display, session);
    // A plain byte copy is possible because both surfaces share size and format.
    std::memcpy(impl_->composite.bits(), impl_->background.constBits(),
                static_cast<std::size_t>(impl_->background.sizeInBytes()));
    const MovingLayer layer = movingLayer(display, session, drop);
    QPainter p(&impl_->composite);
    if (display != nullptr) impl_->drawLayer(p, *display, session, layer);
    if (!layer.band.isNull()) drawBand(p, layer.band);
    if (!layer.drop.isNull()) {
        p.fillRect(layer.drop, CanvasColour(canvas_colour::kDropFill));
        FrameRect(p, layer.drop, CanvasColour(canvas_colour::kDropFrame));
    }
    impl_->lastMoving = layer.bounds;
}

Rect CanvasPainter::paintMoving(const DisplayLayout* display, const CanvasSession& session,
                                const std::optional<DropGhost>& drop) {
    const MovingLayer layer = movingLayer(display, session, drop);
    // The layer's old and new client areas are joined and clipped to the surface. Example: old
    // (10, 10, 20, 20) and new (15, 10, 20, 20) give (10, 10, 25, 20).
    const QRect dirty = impl_->lastMoving.united(layer.bounds).intersected(impl_->composite.rect());
    impl_->lastMoving = layer.bounds;
    if (dirty.isEmpty()) return Rect{};
    QPainter p(&impl_->composite);
    // Source mode copies the background pixels exactly, replacing the old layer rather than
    // blending over it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(dirty.topLeft(), impl_->background, dirty);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The clip keeps the layer's drawing inside the returned rectangle, so repainting that
    // rectangle shows every pixel changed here.
    p.setClipRect(dirty);
    if (display != nullptr) impl_->drawLayer(p, *display, session, layer);
    if (!layer.band.isNull()) drawBand(p, layer.band);
    if (!layer.drop.isNull()) {
        p.fillRect(layer.drop, CanvasColour(canvas_colour::kDropFill));
        FrameRect(p, layer.drop, CanvasColour(canvas_colour::kDropFrame));
    }
    return toRect(dirty);
}

const QImage& CanvasPainter::picture() const {
    return impl_->composite;
}

PixelImage CanvasPainter::pixels() const {
    const QImage& c = impl_->composite;
    PixelImage out{c.width(), c.height(), {}};
    out.pixels.resize(static_cast<std::size_t>(c.width()) * static_cast<std::size_t>(c.height()));
    for (int y = 0; y < c.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(c.constScanLine(y));
        std::transform(line, line + c.width(),
                       out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * c.width(),
                       [](QRgb v) { return 0xFF000000u | (v & 0xFFFFFFu); });
    }
    return out;
}

std::uint32_t CanvasPainter::pixelAt(Point client) const {
    const QImage& c = impl_->composite;
    if (!c.valid(client.x, client.y)) return 0;
    // Only the colour bits are returned, without alpha.
    return c.pixel(client.x, client.y) & 0xFFFFFFu;
}

void CanvasPainter::forgetCaches() {
    impl_->artist.forget();
}

}  // namespace tessaly
