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
// The object commands of the context menus, on the current selection:
//   group | ungroup | back      "Group", "UnGroup", "Send to back"
//   standalone on|off           "Stand Alone" "ON" / "OFF"
//   size 1/4|1/9|1/16|1/25|1/36 "Set Size";  ratio 16:9|4:3
//   defaults objects|meters|all "Return Objects …", "Return Meters …", "Reset ALL Window Obj …"
//   layout 2x2|3x3|4x4|5x5|6x6|8x8|pbp-a|pbp-b
//   swap | background | fullscreen   "Swap", "Fullscreen to background", "Fullscreen" / "Resume …"
//   adjust-size | tally-skin N  the lamp's "Adjust SIZE"; "Tally Skin" N = 0 ("NONE") .. 8
//   copy-layout-all | reset-all "Copy window layout to all displays", "Reset ALL"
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
        Group,
        UnGroup,
        Back,
        StandAlone,
        Size,
        Ratio,
        DefaultsObjects,
        DefaultsMeters,
        DefaultsAll,
        Layout,
        Pbp,
        Swap,
        Background,
        FullScreen,
        AdjustSize,
        TallySkin,
        CopyLayoutAll,
        ResetAll,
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
    int number = 0;  // size divisor, grid size or skin
    WindowRatio ratio = WindowRatio::Ratio16x9;
    PbpMode pbp = PbpMode::A;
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
