#pragma once
// CanvasPainter: draws the current display as the canvas shows it, into surfaces of its own
// (QtGui, no widgets). The canvas view copies its picture to the window in one block; the
// command-line tool saves the same picture as a PNG file. Both draw through this one class, so
// what a script checks is what the operator sees.
//
// Two surfaces, both as large as the canvas window's client area (setSize):
// - the background: the canvas colour, the display area with its grid and frame, and every
//   shown item that does not move with the pointer, back to front in the drawing order of
//   layout/stacking.h (a window's own lamps, tags, labels and meter bars, and a group's
//   members, over the item that carries them, also after a click brought it to the front);
// - the picture: the background with the moving layer on top: the selected item and the
//   members of the multi-selection (at their tentative rectangles during a drag, with their
//   frames and handles) with the items they carry drawn over them, the selected item's on top;
//   the rubber band and the object dropped from the tool palette.
// paintAll() builds both; paintMoving() only restores the background under the moving layer's
// old and new place and draws the layer again, which is all a pointer move of a drag needs.
//
// Coordinates: the session's origin places the display in the client area; item rectangles
// are canvas pixels of the display (CanvasRectOf for a tentative module rectangle).
//
// The header is free of Qt: the picture is handed out as a PixelImage, and as the QImage itself
// (declared, not included) for the view. Runs on the thread that owns the QGuiApplication.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/ports.h"
#include "layout/canvas_session.h"
#include "layout/display_layout.h"
#include "layout/layout_item.h"
#include "layout/palette_tools.h"
#include "layout/rect.h"
#include "theme/picture.h"

class QImage;

namespace tessaly {

class ModuleRecord;

// The canvas colours, 0xRRGGBB.
namespace canvas_colour {
inline constexpr std::uint32_t kOutside = 0x828CA1;  // canvas outside the display area
inline constexpr std::uint32_t kDisplayArea = 0xFFFFFF;
inline constexpr std::uint32_t kDisplayFrame = 0x000000;
inline constexpr std::uint32_t kGridVertical = 0xDCDCDC;
inline constexpr std::uint32_t kGridHorizontal = 0xC0C0C0;
inline constexpr std::uint32_t kItemFill = 0x000000;
inline constexpr std::uint32_t kItemFrame = 0x646464;
inline constexpr std::uint32_t kSelected = 0x00FF00;  // selected item frame and handle centres
inline constexpr std::uint32_t kHandleSquare = 0x646464;
inline constexpr std::uint32_t kMultiSelection = 0xFF00FF;
inline constexpr std::uint32_t kHdmiRouted = 0xFF0000;
inline constexpr std::uint32_t kMeterScaleBox = 0x6464C8;
inline constexpr std::uint32_t kBandFrame = 0x000064;
inline constexpr std::uint32_t kBandDashHorizontal = 0xDCDCFF;  // top and bottom edges
inline constexpr std::uint32_t kBandDashVertical = 0xC8C8FF;    // left and right edges
inline constexpr std::uint32_t kDropFill = 0xFFFFFF;
inline constexpr std::uint32_t kDropFrame = 0x1414C8;
inline constexpr std::uint32_t kSourceNumber = 0xFFFFFF;
inline constexpr std::uint32_t kSourceNumberGroupB = 0xFFFF00;
inline constexpr std::uint32_t kSourceSecondLine = 0x64C864;  // second line and video format text
}  // namespace canvas_colour

// The rubber band's dashes: kBandDash pixels every kBandDashPeriod pixels along each edge.
inline constexpr int kBandDash = 3;
inline constexpr int kBandDashPeriod = 6;

// The object dragged from the tool palette is shown as a rectangle of its tool's drop size
// (PaletteDropSize: the palette and the canvas share it) centred on the pointer.
struct DropGhost {
    Point centre;  // client pixels
    Size size = kPaletteDropSize;
};

// The names of the video formats a window can report, by format index.
inline constexpr std::array<std::string_view, 12> kVideoFormatNames = {
    "SD/SDI - NTSC", "SD/SDI - PAL", "COMPOSITE - NTSC", "COMPOSITE - PAL", "1080i 60Hz", "1080i 50Hz",
    "1080p 30Hz",    "1080p 25Hz",   "720i 60Hz",        "720i 50Hz",       "720p 30Hz",  "720p 25Hz"};

// How the windows of a module are numbered for the operator: the module's number and what its
// connection record says.
struct WindowNumbering {
    int moduleNumber = 0;      // from 0, as the operator counts the modules
    int groupValue = 0;        // 1 and more put a letter (A for 1, B for 2 …) in front
    bool alternative = false;  // numbered by the window's number within its chain
    int inputNumbering = 0;    // negative: numbered across the modules by input
};

// The source number text of a window, as the canvas draws it centred over the window.
struct SourceNumberText {
    std::string first;
    std::optional<std::string> second;  // the alternative numbering's source number line
    bool groupB = false;                // drawn in yellow (group value 2)
    bool raised = false;                // the first line stands 9 pixels higher
};
// "%d.%d" (module number + 1, input index + 1); with a group value "%C%d.%d" with its letter in
// front; with the alternative numbering "%d" with the window's number within its chain (the
// display: LayoutItem::windowNumber + 1), raised, and a second line with the source number held
// for the window (when it holds one);
// with a negative input numbering flag "%d" with input index + module number × 4 + 1.
SourceNumberText WindowSourceNumber(const LayoutItem& window, const WindowNumbering& numbering,
                                    std::optional<int> heldSourceNumber);

// What the picture shows beyond the model; the view and the tool fill it from the program.
struct CanvasLook {
    bool showSourceNumbers = false;  // "Show Window Source Numbers"
    // The numbering of a module's windows; empty: the module's chain position, nothing else.
    std::function<WindowNumbering(const ModuleRecord&)> numbering;
    // The video format a window reports (index into kVideoFormatNames); empty: none reported.
    std::function<std::optional<int>(const LayoutItem& window)> videoFormat;
    // The source number the module holds for a window (alternative numbering's second line).
    std::function<std::optional<int>(const LayoutItem& window)> heldSourceNumber;
    // The time of the clock previews; null: the system clock.
    const Clock* clock = nullptr;
};

class CanvasPainter {
  public:
    CanvasPainter();
    ~CanvasPainter();
    CanvasPainter(const CanvasPainter&) = delete;
    CanvasPainter& operator=(const CanvasPainter&) = delete;

    CanvasLook look;  // a change shows with the next paintAll()

    // Sizes both surfaces to the client area (at least 1 × 1) and clears them to the canvas
    // colour. Nothing else is drawn until the next paintAll().
    void setSize(Size client);
    Size size() const;

    // The background again (null display: the canvas colour alone), then the whole picture.
    void paintAll(const DisplayLayout* display, const CanvasSession& session,
                  const std::optional<DropGhost>& drop = std::nullopt);
    // The moving layer again over the cached background. Returns the client rectangle of the
    // picture that changed (where the layer was and where it is now); empty when nothing did.
    Rect paintMoving(const DisplayLayout* display, const CanvasSession& session,
                     const std::optional<DropGhost>& drop = std::nullopt);

    // The picture (composite surface), RGB32.
    const QImage& picture() const;
    // The picture as pixels 0xFFRRGGBB, row by row.
    PixelImage pixels() const;
    // 0xRRGGBB of one client pixel of the picture; 0 outside.
    std::uint32_t pixelAt(Point client) const;

    // Forgets every rendered label, preview and scaled theme picture (the theme elements of a
    // module were replaced).
    void forgetCaches();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessaly
