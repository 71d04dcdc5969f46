#pragma once
// The gesture scripts of "tessaly-cli edit": what the operator does on the canvas, one gesture a
// line (or separated by ";"), applied through the canvas's own editing code (CanvasEditor).
// Items are named as cli/item_names.h names them; positions and distances are module pixels.
//
//   click NAME                  a click on the item (selects it alone)
//   ctrl-click NAME             a click with Ctrl held (adds it to the multi-selection)
//   select NAME [NAME ...]      one name: click; several: a click on nothing, then Ctrl+click each
//   clear                       a click on nothing (the selection goes)
//   move NAME by DX DY          hold the item's body and drag it by DX, DY
//   move NAME to X Y            the same, to put its top-left corner at X, Y
//   resize NAME HANDLE DX DY    hold a handle (top-left, top, top-right, left, right,
//                               bottom-left, bottom, bottom-right) and drag it by DX, DY
//   band X1 Y1 X2 Y2            a rubber band from X1, Y1 to X2, Y2 (it must start on nothing)
//   align top|left|right|center|bottom
//   arrange horizontal|vertical [SPACING]   (the spacing the dialog offers when left out)
//   delete                      the Delete key
//   key left|right|up|down|delete|ctrl [COUNT]   press and release, COUNT times
//   undo | redo
//   copy                        "Copy": the selected item becomes the source
//   paste                       "Paste" onto the selection (the multi-selection, then the selected item)
//   snap on|off | lock on|off   the "Snap to grid" and "Lock all objects" switches
// Empty lines and lines starting with "#" are skipped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/canvas_editor.h"

namespace tessaly::cli {

struct Gesture {
    enum class Op {
        Click,
        CtrlClick,
        Select,
        Clear,
        MoveBy,
        MoveTo,
        Resize,
        Band,
        Align,
        Arrange,
        Delete,
        Key,
        Undo,
        Redo,
        Snap,
        Lock,
        Copy,
        Paste,
    };
    Op op = Op::Click;
    std::string text;  // the gesture as written
    int line = 0;      // from 1
    std::vector<std::string> names;
    DragHandle handle = DragHandle::Body;
    Point value;  // distance or position, module pixels
    Rect band;    // module pixels
    AlignEdge edge = AlignEdge::Top;
    ArrangeDirection direction = ArrangeDirection::Horizontal;
    std::optional<int> spacing;
    EditKey key = EditKey::Other;
    int count = 1;
    bool on = false;
};

struct ParsedScript {
    std::vector<Gesture> gestures;
    std::string error;  // "line N: why" for the first line that is not a gesture
    bool ok() const { return error.empty(); }
};

ParsedScript ParseEditScript(std::string_view text);

// What one gesture did.
struct StepOutcome {
    bool refused = false;
    std::string result;  // "applied", "unchanged", "selected", or why it was refused
};

// Applies one gesture to the editor's current display (already fitted).
StepOutcome ApplyGesture(CanvasEditor& editor, const Gesture& gesture);

}  // namespace tessaly::cli
