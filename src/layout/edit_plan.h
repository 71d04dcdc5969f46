#pragma once
// EditPlan: the new rectangles of one editing step, gathered before anything changes, and the
// rules a gesture applies to them before they are committed as ONE undo step: a locked aspect
// ratio, the snap to the grid, group members following their anchor, and the realignment of
// meter bars.
//
// All rectangles are module pixels. The plan normalizes every rectangle it takes the way
// SetItemRects will (NormalizedRect, mode Set, against the item's current rectangle), so that
// what a later rule reads is what the commit will write; the commit itself is SetItemRects.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/handles.h"
#include "layout/rect.h"

namespace tessaly {

class ModuleRecord;

// One grid cell in module pixels: what the snap and the arrow keys step by. The canvas draws
// its grid lines every CanvasSession::grid canvas pixels, which is one such cell at the
// fitted scale.
inline constexpr std::int32_t kGridCell = 8;

// The top and bottom edge thickness of a border skin, module pixels.
struct BorderSkinThickness {
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};
// Looks up a border skin of a module (skin number 0..5). Empty = every skin is 0 thick.
using BorderSkinMetrics = std::function<BorderSkinThickness(const ModuleRecord& module, int skinNumber)>;

class EditPlan {
  public:
    explicit EditPlan(const DisplayLayout& display) : display_(display) {}

    // Plans `rect` for the item, normalized as SetItemRects will normalize it. False (nothing
    // planned) when the item cannot take any rectangle (no image geometry, fields too small).
    bool set(const LayoutItem& item, const Rect& rect);
    // The planned rectangle of the item, else its own.
    Rect rectOf(const LayoutItem& item) const;
    bool has(ItemId id) const;
    bool empty() const { return requests_.empty(); }
    const std::vector<ItemRect>& requests() const { return requests_; }

    // Commits every planned rectangle as one step (SetItemRects).
    [[nodiscard]] EditResult commit(DisplayLayout& display) const;

  private:
    const DisplayLayout& display_;
    std::vector<ItemRect> requests_;
};

// A window resized while its aspect ratio is locked: height = width × ratio height ÷ ratio
// width, plus the top and bottom thickness of its border skin when the skin is on. The edge
// kept is the top, or the bottom when the handle moved the top. Other items, windows without
// a locked ratio (either ratio byte 0) and moves come back unchanged: a window never grows by
// its skin on a release that did not resize it.
Rect LockedRatioRect(const LayoutItem& item, const Rect& rect, DragHandle handle,
                     const BorderSkinMetrics& skins);

// The grid snap of one item's planned rectangle (module pixels, cells of kGridCell, integer
// division). After a move (`handle` Body or None): left and top snap; windows also snap right
// and bottom; meter bars, analog clocks and logos keep their width and height; other items
// snap their right edge and keep their height. After a resize only windows snap, and only the
// left and right edges the handle moved; a right edge flush with the display's right edge
// stays there.
Rect SnappedRect(const DisplayLayout& display, const LayoutItem& item, const Rect& rect, DragHandle handle);

// Group members follow their anchor: every planned anchor's members that the plan does not
// hold yet are moved by the displacement of the anchor's top-left corner.
void FollowAnchors(const DisplayLayout& display, EditPlan& plan);

// When the plan holds a meter bar: in every run of eight bars of a module (bars 0..7, 8..15,
// …, sixteen to a window), the first bar that is selected or in the multi-selection gives its
// top and height to the other seven.
void RealignMeterBars(const DisplayLayout& display, EditPlan& plan);

}  // namespace tessaly
