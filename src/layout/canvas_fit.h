#pragma once
// Fitting a display into the canvas: the scale, the grid spacing and the origin.
//
// The display's width W is cut into steps of W ÷ 8 module pixels; the canvas shows the largest
// whole number n of steps that fits the usable width, fewer while the height does not fit
// (at most kMaxShrinkPasses times), and never magnifies (scale at most 1.0). One grid cell is
// then n canvas pixels, i.e. 8 module pixels. The result always has a usable scale and a grid
// of at least 1: a display narrower than 8 pixels steps by 1, n never drops below 1, and a
// display without a size is shown at 1.0.

#include <cstdint>

#include "layout/canvas_session.h"
#include "layout/display_layout.h"
#include "layout/rect.h"

namespace tessaly {

inline constexpr int kFitSteps = 8;  // the display's width is cut into this many steps
inline constexpr int kMaxShrinkPasses = 100;
inline constexpr std::int32_t kFitMargin = 5;  // client pixels around the usable area
inline constexpr std::int32_t kOneToOneGrid = 8;

// Where the canvas may place the display: the client rectangle of the canvas window and the
// right edge of the display selector pane, both in client pixels.
struct CanvasArea {
    Rect client;
    std::int32_t selectorRight = 0;
};

// The usable area: left = selector's right edge + 5, top = client top + 5, right = client
// right − 5, bottom = client bottom − 5.
Rect UsableArea(const CanvasArea& area);

struct CanvasFit {
    float scale = 1.0f;     // canvas pixels per module pixel, 0 < scale <= 1
    std::int32_t grid = 1;  // canvas pixels between grid lines, at least 1
    int steps = 1;          // n
    Size canvas;            // the display's canvas size at that scale (as SetScale derives it)
    Point origin;           // client position of the display's top-left corner, centred
};

// The fit of a display of `width` × `height` module pixels into `usable` (client pixels).
CanvasFit ComputeCanvasFit(const Rect& usable, std::int32_t width, std::int32_t height);

// The canvas size of a display at `scale` (module size × scale, truncated), as SetScale sets it.
Size CanvasSizeAt(std::int32_t width, std::int32_t height, float scale);

// Fits the display into the area: applies the scale (SetScale), sets the session's origin,
// grid and last scale, ends any gesture, clears the selection (unless `keepSelection`) and,
// when no progress window is open, empties the display's undo history. Returns the fit.
CanvasFit FitDisplayToCanvas(DisplayLayout& display, CanvasSession& session, const CanvasArea& area,
                             bool progressWindowOpen, bool keepSelection = false);

// 1:1 mode. Entering shows the display at scale 1.0 with a grid of 8 and places the origin so
// that the display, or the selected item when there is one, is centred in the client
// rectangle. Leaving fits the display again, keeping the selected item. Neither changes the
// module geometry.
void EnterOneToOne(DisplayLayout& display, CanvasSession& session, const Rect& client);
CanvasFit LeaveOneToOne(DisplayLayout& display, CanvasSession& session, const CanvasArea& area,
                        bool progressWindowOpen);

}  // namespace tessaly
