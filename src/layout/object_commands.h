#pragma once
// The object commands of the context menus that act on the layout: Group, UnGroup, Send to
// back, Stand Alone, Set Size, Ratio, the return-to-default commands, Layout n × n, PBP, Swap,
// Fullscreen to background, the tally lamp's Adjust SIZE and Tally Skin, and the copy of a
// display's window layout to another display.
//
// Each is a model operation: it checks what it needs first (the selection, the windows of the
// display), plans every new rectangle through NormalizedRect, then applies the whole plan and
// records it as ONE undo step, or changes nothing and says why (ObjectRefusal). Module pixels
// throughout. None of them writes to a module and none shows a message: CanvasEditor runs the
// write-out afterwards and tells the operator (RefusalText).
//
// What the undo history holds is each item's rectangle and shown flag. Commands that change
// only what the history does not hold (groups, the stand-alone mark, a lamp's handles, a lamp's
// skin byte, the order of the item list) push no step. "Reset ALL Window Obj to Default" pushes
// none by design, and entering or leaving the background state empties the display's history:
// its steps would put a window back to a rectangle of the other state.
//
// Default places (module pixels; W is the window's rectangle, d the display):
// - tally lamps: a row in W's top-left corner, the first at (W.left + 8, W.top + 8), 4 apart,
//   each keeping its size (24 × 24 when it has none);
// - short label: centred under W, 8 below it (300 × 40 when it has no size, never wider than
//   W − 16); when it would leave the display, inside W along its bottom, 8 above W's bottom;
// - long label: centred inside W along its top, 8 below W's top (400 × 40 when it has no size,
//   never wider than W − 16);
// - status tags: a row inside W along its bottom from W.left + 8, 4 apart, 8 above W's bottom
//   (above the short label when that went inside), each keeping its size (128 × 24 when none);
// - meter bars in use (the window's sixteen and its group's): side by side at W's right edge,
//   the last ending 8 left of it, 4 apart, each keeping its width (12 when none), from
//   W.top + 16 down to W.bottom − 16.
// This is how the module's own latest layout places them.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/rect.h"

namespace tessaly {

class ModuleRecord;

// Why a command did not act (EditResult says what the model did).
enum class ObjectRefusal : std::uint8_t {
    None,
    NothingSelected,    // the command needs a selected item (or a multi-selection)
    NotAWindow,         // the selected item is no window (or label of a window)
    NotALamp,           // the selected item is no tally lamp
    NoMeterBars,        // Stand Alone: no meter bar in the selection
    GroupRule,          // Group: not two members with one window, or one free label, to anchor them
    GroupFull,          // Group: no free group, or the group cannot hold that many members
    NotGrouped,         // UnGroup: the selected item is in no group
    TooManyWindows,     // PBP: the display has more than 4 windows
    PbpWindowsMissing,  // PBP: the main module lacks window 0 or window 2
    SwapNeedsWindows,   // Swap: not exactly two members, both windows
    BadVariant,         // a size, ratio, grid or skin outside its range
    NoOtherDisplay,     // Copy window layout: there is no other display
    Unavailable,        // the part of the program that carries the command out is not wired in
};

struct ObjectResult {
    EditResult edit = EditResult::Unchanged;
    ObjectRefusal refusal = ObjectRefusal::None;
    bool applied() const { return edit == EditResult::Applied; }
};

// What the operator is told about a refusal: the program's own text where it has one
// ("Can't process more 4 windows"), else a plain sentence; empty for None.
std::string_view RefusalText(ObjectRefusal refusal);

inline constexpr std::string_view kPbpTooManyWindowsText = "Can't process more 4 windows";
inline constexpr std::string_view kPbpWindowsMissingText =
    "PBP needs windows 1 and 3 of the display's first module.";
inline constexpr const char* kCopyLayoutProgressFormat = "Display: %d Window (%d/%d)";
inline constexpr std::string_view kCommandDoneText = "Done.";
inline constexpr std::string_view kCommandDoneCaption = "QX Tessaly";

// ---- Group, UnGroup, Send to back, Stand Alone ----

// Makes the multi-selection one group: its single window, or with no window its single label
// that belongs to no group, is the anchor (a window anchor's own four lamps come along);
// every other member joins (lamps, up to 16 meter bars, one label, up to 100 others). A member
// that was in another group leaves it; an anchor that already has a group keeps it and takes
// the new members. Refused: fewer than two members, more than one window, no anchor, a member
// that anchors a group of its own (GroupRule); no free group of the display's 100, or a full
// group (GroupFull). No undo step.
[[nodiscard]] ObjectResult GroupSelection(DisplayLayout& display);

// Dissolves the group of the selected window or label (the one it anchors, else the one it
// belongs to); everything keeps its place. No undo step.
[[nodiscard]] ObjectResult UnGroupSelected(DisplayLayout& display);

// The selected item goes to the back of the item list and the selection is cleared.
[[nodiscard]] ObjectResult SendSelectedToBack(DisplayLayout& display);

// Marks the meter bars of the selection (multi-selection and selected item) as stand-alone
// (`on`) or as belonging to their window again. No undo step.
[[nodiscard]] ObjectResult SetStandAlone(DisplayLayout& display, bool on);

// ---- Set Size, Ratio ----

// "1 / 4" … "1 / 36": the divisors 2..6 in menu order.
inline constexpr std::array<int, 5> kSetSizeDivisors = {2, 3, 4, 5, 6};
// The selected window becomes display width ÷ n by display height ÷ n, keeping its top-left
// corner (the size limits apply).
[[nodiscard]] ObjectResult SetWindowSize(DisplayLayout& display, int divisor);

enum class WindowRatio : std::uint8_t { Ratio16x9, Ratio4x3 };
// Height = width × 9 ÷ 16 or width × 3 ÷ 4 (integer division), keeping the top-left corner and
// the width.
[[nodiscard]] ObjectResult SetWindowRatio(DisplayLayout& display, WindowRatio ratio);

// ---- Default places ----

// The default rectangles (see the top of this file) of the window's labels, lamps and status
// tags, or of its meter bars in use, for the window's rectangle `windowRect`; not normalized.
std::vector<ItemRect> DefaultObjectPlaces(const DisplayLayout& display, const LayoutItem& window,
                                          const Rect& windowRect);
std::vector<ItemRect> DefaultMeterPlaces(const DisplayLayout& display, const LayoutItem& window,
                                         const Rect& windowRect);

// "Return Objects to Default Position" / "Return Meters to Default Position" for the selected
// window (or the window of the selected label). One step.
[[nodiscard]] ObjectResult ReturnObjectsToDefault(DisplayLayout& display);
[[nodiscard]] ObjectResult ReturnMetersToDefault(DisplayLayout& display);
// "Reset ALL Window Obj to Default": the objects of every window of the display; the
// selection is cleared; no undo step.
[[nodiscard]] ObjectResult ResetAllWindowObjects(DisplayLayout& display);

// ---- Layout n × n, PBP, Swap ----

// "2 x 2" … "8 x 8" in menu order.
inline constexpr std::array<int, 6> kLayoutGridSizes = {2, 3, 4, 5, 6, 8};

// The column widths of an n-column grid across `width` module pixels: (width ÷ n ÷ 8) × 8
// each; the remainder r is handed out as 8 more pixels to the second, third, … column while
// 8 × (column − 2) < r (columns from 1); when that makes the row wider than the display, the
// last column gives the excess back, so every row ends within the display.
std::vector<std::int32_t> GridColumnWidths(std::int32_t width, int n);

// The border thickness a window's video area keeps inside its cell: the colour border's size
// while the colour border is on, else 0 (a border skin is drawn inside the window's rectangle).
std::int32_t WindowBorderThickness(const LayoutItem& window);

// Lays the display's shown windows that are not in the background state, in module order and
// input order, into an n × n grid, row by row (GridColumnWidths, rows display height ÷ n);
// each window is its cell less its border thickness on every side, a window with a locked
// aspect ratio takes height = width × ratio height ÷ ratio width; windows beyond n × n keep
// their place. Group members follow their anchors. One step.
[[nodiscard]] ObjectResult LayoutGrid(DisplayLayout& display, int n);

enum class PbpMode : std::uint8_t { A, B };
// Windows 0 and 2 of the main module switched on and laid side by side (A: left and right
// halves at full height) or one above the other (B: top and bottom halves at full width), each
// inside its half by its border thickness, without the size limit; windows 1 and 3 of the main
// module closed with their objects (as Close). Refused on a display of more than 4 windows
// (TooManyWindows) and when the main module lacks window 0 or 2 (PbpWindowsMissing). One step.
[[nodiscard]] ObjectResult PictureByPicture(DisplayLayout& display, PbpMode mode);

// Exchanges the rectangles of the multi-selection's two members, which must both be windows
// (SwapNeedsWindows otherwise). Group members follow. One step.
[[nodiscard]] ObjectResult SwapWindows(DisplayLayout& display);

// ---- Fullscreen to background ----

struct BackgroundToggle {
    ObjectResult result;
    ItemId window;         // the window toggled
    bool entered = false;  // true: the window is now the background; false: it left it
};
// Entering (the selected window is not in the background state): the window covers the
// display, its objects return to their default places, it goes to the back of the item list
// and is marked background. Leaving: the window becomes 400 × 300 canvas pixels (module
// pixels = canvas ÷ scale) at the top-left corner. Either way the selection is cleared and
// the display's undo history emptied. Telling the module is the caller's.
[[nodiscard]] BackgroundToggle ToggleBackground(DisplayLayout& display);
inline constexpr Size kBackgroundLeaveCanvasSize{400, 300};

// ---- Tally lamps ----

// "Adjust SIZE": the selected lamp's no-handles flag is cleared.
[[nodiscard]] ObjectResult AdjustLampSize(DisplayLayout& display);

// The menu's skins: "NONE", then "Green Type 1" … "Green Type 4", "Red Type 1" … "Red Type 4"
// (skin 0..8).
std::array<std::string_view, 9> TallySkinNames();

// The module pixel size of a tally skin picture (1..8) of a module; none when unknown.
using TallySkinSizes = std::function<std::optional<Size>(const ModuleRecord& module, int skin)>;
// From the module's tally skin element file (its picture record's header).
std::optional<Size> TallySkinSizeOf(const ModuleRecord& module, int skin);

// "Tally Skin": skin 0 ("NONE") hides the selected lamp and clears its skin byte; skin 1..8
// stores the skin in the lamp record, shows the lamp and gives it the skin picture's size
// (within the lamps' 12..150 limits; the size stays when the picture is unknown). The lamp
// record carries the new size, so the write-out sends it. One step for the size and shown
// flag; the skin byte is not in the history.
[[nodiscard]] ObjectResult SetTallySkin(DisplayLayout& display, int skin, const TallySkinSizes& sizes);

// ---- Copy window layout ----

// Gives the target's windows the rectangles of the source's windows of the same number
// (window k for window k, in display order), scaled from the source's resolution to the
// target's; target windows without a counterpart keep their place. `onWindow` (may be empty)
// is called before each window with its position (from 1) and the count. One step on the
// target's history.
[[nodiscard]] ObjectResult CopyWindowLayout(const DisplayLayout& source, DisplayLayout& target,
                                            const std::function<void(int window, int count)>& onWindow = {});

}  // namespace tessaly
