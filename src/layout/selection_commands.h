#pragma once
// The commands that act on the selection: moving it by the arrow keys, the five alignments,
// auto arrange, and Close (also the Delete key).
//
// Each is a model operation: it checks the selection, plans every new state (EditPlan),
// applies them and records them as ONE undo step, or changes nothing. Module pixels
// throughout. None of them writes to a module: the caller runs the write-out afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/rect.h"

namespace tessaly {

// The items a selection command acts on: the multi-selection's members in their order, then
// the selected item when it is not among them.
std::vector<ItemId> SelectionIds(const DisplayLayout& display);

// The rectangle around the multi-selection's members: module pixels, and canvas pixels (what
// the canvas frames in magenta). Empty rectangle when there are none.
Rect MultiSelectionBounds(const DisplayLayout& display);
Rect MultiSelectionCanvasBounds(const DisplayLayout& display);

// ---- Arrow keys ----

// Module pixels one arrow key press moves the selection: one canvas pixel (at least one module
// pixel), or one grid cell when the snap is on; at least one grid cell when a window is among
// the items moved.
std::int32_t ArrowKeyStep(const DisplayLayout& display, bool snapToGrid);

// Moves the selected item and the multi-selection together by `delta`; the rectangle around
// them stays inside the display; group members follow their anchors and meter bars are
// realigned as after a drag. BadRequest with nothing selected.
[[nodiscard]] EditResult MoveSelection(DisplayLayout& display, Point delta);

// ---- Align ----

enum class AlignEdge : std::uint8_t { Top = 0, Left = 1, Right = 2, Center = 3, Bottom = 4 };
inline constexpr int kAlignMembers = 100;  // the members aligned, from the first

// Moves each of the first 100 members of the multi-selection so that its top, left, right,
// horizontal centre (left = bounds left + bounds width ÷ 2 − item width ÷ 2) or bottom equals
// that of the rectangle around all members; no size changes; group members follow.
// BadRequest with an empty multi-selection.
[[nodiscard]] EditResult Align(DisplayLayout& display, AlignEdge edge);

// ---- Auto arrange ----

enum class ArrangeDirection : std::uint8_t { Horizontal, Vertical };

// The spacing dialog: its caption, its choices ("%d  Pixel" for 0 to 49) and the choice it
// remembers for the next time (0 at the start of a run).
inline constexpr std::string_view kAutoArrangeCaption = "Set Auto Arrange";
inline constexpr int kAutoArrangeSpacings = 50;
std::vector<std::string> AutoArrangeSpacingTexts();
struct AutoArrangeMemory {
    int spacing = 0;  // module pixels, 0 .. kAutoArrangeSpacings − 1
};

// Places the members of the multi-selection one after another, sorted by their left (top)
// edge, from the left (top) edge of the rectangle around them, each `spacing` module pixels
// after the end of the one before; only x (y) changes. Horizontally, status tags take the
// height of the first label among the members and lose their no-handles flag. Group members
// follow. BadRequest with an empty multi-selection or a spacing outside 0..49.
[[nodiscard]] EditResult AutoArrange(DisplayLayout& display, ArrangeDirection direction, int spacing);

// ---- Close ----

// Hides the selected item and every member of the multi-selection, except full-screen items;
// a window also hides its short and long labels, its four tally lamps, its status tags, and
// its group's label and meter bars (not those marked "Stand Alone"). Clears the selection when anything was hidden. One step.
// BadRequest with nothing selected (or only full-screen items).
[[nodiscard]] EditResult CloseSelection(DisplayLayout& display);

}  // namespace tessaly
