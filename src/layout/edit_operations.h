#pragma once
// The edit operations of a display: what the canvas, the keyboard and the object commands ask
// the model to do.
//
// Each operation is a request. It first checks every item it names and computes every new
// state (through NormalizeItem's rules); only when all of that holds does it apply the states
// to the items and their images, record the before and after states of the items that really
// changed as one LayoutEdit, and push that step onto the display's undo stack. Otherwise it
// changes nothing and says why. A request that would change nothing pushes no step.
//
// All rectangles and displacements are in module pixels. The canvas converts its pointer
// travel once (CanvasSession, ModuleDelta) and never hands canvas rectangles to the model.
// None of these operations writes to a module: the caller runs the write-out afterwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "layout/display_layout.h"
#include "layout/item_id.h"
#include "layout/rect.h"

namespace tessaly {

// Shown when Undo finds no step.
inline constexpr std::string_view kNoMoreLevelText = "No More Level !";

enum class EditResult : std::uint8_t {
    Applied,      // the items changed and one step was pushed (undo, redo: the step was moved)
    Unchanged,    // a valid request that changes nothing; no step
    UnknownItem,  // an id names no item of this display (another display's, or from before a rebuild)
    NotEditable,  // an item has no geometry in a module image
    BadRequest,   // no item named, or an item named twice
    NothingToUndo,
    NothingToRedo,
};

struct ItemRect {
    ItemId id;
    Rect moduleRect;  // module pixels
};

// Moves the items together by `delta`, keeping their arrangement: the rectangle around them
// is kept inside the display and every item moves by that rectangle's actual displacement.
// No size changes.
[[nodiscard]] EditResult MoveItems(DisplayLayout& display, std::span<const ItemId> ids, Point delta);
// The rectangles MoveItems would give the items, in the order named, without changing
// anything; none when MoveItems would refuse.
std::optional<std::vector<ItemRect>> MovedRects(const DisplayLayout& display, std::span<const ItemId> ids,
                                                Point delta);
[[nodiscard]] EditResult MoveItem(DisplayLayout& display, ItemId id, Point delta);

// Gives each item its rectangle, normalized on its own (NormalizeMode::Set): a rectangle of the
// item's size is a move, any other moves only the edges that differ.
[[nodiscard]] EditResult SetItemRects(DisplayLayout& display, std::span<const ItemRect> requests);
[[nodiscard]] EditResult SetItemRect(DisplayLayout& display, ItemId id, const Rect& moduleRect);

// Shows or hides the items (windows: the switched-off bit; meter bars: in use).
[[nodiscard]] EditResult SetItemsShown(DisplayLayout& display, std::span<const ItemId> ids, bool shown);

// Gives each item exactly the state named: rectangles that the caller has normalized already
// (NormalizedRect, in the mode its command asks for) and shown flags. Every item must exist,
// have image geometry and take its rectangle in its image fields, else nothing changes. With
// `recordStep` false the change is applied without an undo step (the commands whose history
// the spec leaves out); the redo side is still cleared, since its steps would put back states
// that no longer follow each other.
struct ItemStateRequest {
    ItemId id;
    ItemState state;
};
[[nodiscard]] EditResult SetItemStates(DisplayLayout& display, std::span<const ItemStateRequest> requests,
                                       bool recordStep = true);

// Puts back the states before the newest step (Undo) or after the step undone last (Redo),
// exactly as recorded, and clears the selection. Only the items of the step change. With no
// step: NothingToUndo (show kNoMoreLevelText) or NothingToRedo, and nothing changes.
[[nodiscard]] EditResult Undo(DisplayLayout& display);
[[nodiscard]] EditResult Redo(DisplayLayout& display);

// Attribute bytes for the image of an item's module: its record's style bits, colours, border
// or detection settings. Never the item's geometry, and never its shown flag: those are the
// item's state and change through the rectangles and SetItemsShown.
struct ImageBytesRequest {
    ItemId id;
    std::size_t offset = 0;  // image offset
    std::vector<Byte> bytes;
};

// Gives each item its rectangle (normalized as SetItemRects does) and writes the attribute
// bytes, all as ONE step; what already holds the request is left out of the step (Unchanged
// when nothing is left). Refused, with nothing changed: nothing requested (BadRequest); an
// unknown item (UnknownItem); a rectangle for an item without image geometry (NotEditable) or
// for an item named twice (BadRequest); bytes that are empty, reach beyond the image, cover
// the item's geometry or would change its record's shown bit (BadRequest). Each list holds at
// most LayoutEdit::kCapacity entries.
[[nodiscard]] EditResult SetItemRectsAndBytes(DisplayLayout& display, std::span<const ItemRect> requests,
                                              std::span<const ImageBytesRequest> bytes);

}  // namespace tessaly
