#pragma once
// CanvasEditor: the canvas's input side without a window. The Qt canvas view translates its
// mouse and key events into these calls (points in canvas pixels of the display: client
// position minus CanvasSession::origin) and paints what the returned CanvasUpdate asks for;
// the command-line editor drives the same calls from a script (select, drag by a module
// delta, align, arrange, close, undo, redo, keys).
//
// It acts on the display table's current display and keeps the view state in its
// CanvasSession. Every edit goes through the model operations (one undo step each), and the
// changes reach the modules through the one LayoutWriter: after every button release (unless
// a command that writes by itself asked to skip it), every key release, and Undo/Redo from
// the menu. All of it runs on the user-interface thread.
//
// A gesture, in this order:
// press    gates (progress window, offline " Disable ! ", "Lock all objects"), select at the
//          point (Ctrl keeps the multi-selection and adds the item hit to it), take the handle
//          under the pointer, start the rubber band;
// move     tentative rectangles (module pixels) or the rubber band's far corner; nothing in
//          the model changes;
// release  unless Ctrl: commit with the locked ratio, the snap, group members and meter bars
//          (one step; none for a click without a move), the multi-selection's members to the
//          front; rubber band selection; a selected window resets its module's stacking order
//          to 0, 1, 2, 3; the write-out; a click on a logo puts every logo back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/ports.h"
#include "layout/canvas_fit.h"
#include "layout/canvas_session.h"
#include "layout/copy_paste.h"
#include "layout/display_layout.h"
#include "layout/edit_gate.h"
#include "layout/edit_operations.h"
#include "layout/edit_plan.h"
#include "layout/handles.h"
#include "layout/hdmi_routing.h"
#include "layout/hit_test.h"
#include "layout/layout_model.h"
#include "layout/layout_writer.h"
#include "layout/object_commands.h"
#include "layout/palette_tools.h"
#include "layout/selection_commands.h"
#include "layout/status_text.h"

namespace tessaly {

// What the view has to do after a call.
enum class Repaint : std::uint8_t {
    None,
    Moving,  // only the moving layer (tentative rectangles, rubber band) over the cached background
    All,     // the background changed (selection, list order, geometry, placement)
};

struct CanvasUpdate {
    Repaint repaint = Repaint::None;
    CursorKind cursor = CursorKind::Arrow;
    std::optional<std::string> statusText;     // a new status bar text
    EditResult edit = EditResult::Unchanged;   // what the model did
    std::optional<LayoutWriteResult> written;  // set when the write-out ran
    ObjectRefusal refusal = ObjectRefusal::None;  // why an object command did not act
};

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
};

// C, V and Insert act only with their modifiers: Ctrl+C and Ctrl+Insert copy, Ctrl+V and
// Shift+Insert paste.
enum class EditKey : std::uint8_t { Left, Up, Right, Down, Delete, Control, C, V, Insert, Other };

// What the editor needs from the rest of the program.
struct CanvasEditorContext {
    Operator* op = nullptr;  // messages (" Disable ! ", "No More Level !", the size-limit warning)
    LayoutWriter* writer = nullptr;
    std::function<bool()> progressWindowOpen;  // empty = never open
    BorderSkinMetrics borderSkins;             // empty = skins have no thickness
    StatusTextSources statusSources;
    SlotConnected isSlotConnected;      // empty = the offline flags are left as they are at a fit
    std::function<bool()> offlineMode;  // the program works offline (empty = no)
    // Sends a module's HDMI audio routing byte by itself (its byte is in no write-out group);
    // empty: the byte stays in the image.
    std::function<void(ModuleRecord&)> sendHdmiRouting;
    // Opens the label text editor for the label double-clicked. The editor comes with the label
    // properties; until then the program leaves this empty and a double click on a label only
    // selects it.
    std::function<void(ItemId label)> openLabelEditor;
};

// The object commands that the transfer layer carries out (empty = not available: the command
// is refused with ObjectRefusal::Unavailable), and where tally skin sizes come from.
struct ObjectCommandHooks {
    // "Fullscreen" / "Resume to Previous Layout": switches the window between its rectangle
    // and the whole display, saving, telling the modules and writing as the write-out does.
    std::function<void(DisplayLayout& display, ItemId window)> toggleFullScreen;
    // "Reset ALL": the full write of the display; progress texts per module come from it.
    std::function<LayoutWriteResult(DisplayLayout& display)> writeLayoutFull;
    // "Fullscreen to background": tells the window's module that a background window is, or
    // no longer is, in use (empty = nothing is sent).
    std::function<void(DisplayLayout& display, const LayoutItem& window, bool inUse)> reportBackgroundWindow;
    // The sizes of the tally skin pictures (empty = from each module's tally element file).
    TallySkinSizes tallySkinSizes;
};

class CanvasEditor {
  public:
    CanvasEditor(DisplayTable& displays, CanvasEditorContext context);

    EditSwitches switches;
    ObjectCommandHooks objectHooks;
    // The spacing the "Set Auto Arrange" dialog offers first: the last one used in this run.
    AutoArrangeMemory arrangeMemory;

    // The item "Copy" remembered (program-wide, named by id); none once the items it named were
    // rebuilt.
    ItemId copySource() { return copySource_.resolve(displays_) != nullptr ? copySource_.id() : ItemId{}; }

    CanvasSession& session() { return session_; }
    const CanvasSession& session() const { return session_; }
    // The display on the canvas; null when there is none.
    DisplayLayout* display() { return displays_.current(); }

    // ---- Placement ----
    // Fits the current display (display change, window resize, GUI SIZE): clears the
    // selection and, unless a progress window is open, the undo history; sets the offline flag.
    // Leaves 1:1 mode.
    CanvasFit fit(const CanvasArea& area);
    void enterOneToOne(const Rect& client);
    CanvasFit leaveOneToOne(const CanvasArea& area);  // keeps the selected item

    // ---- Pointer ----
    CanvasUpdate press(Point pos, KeyModifiers mods);
    // With the button up: the handle under the pointer and its cursor.
    CanvasUpdate move(Point pos, bool buttonHeld);
    CanvasUpdate release(Point pos, KeyModifiers mods);
    // The second press of a double click: it selects as every press does; then on a meter bar
    // the bar's channel group is routed to its module's HDMI audio output and sent by itself
    // (sendHdmiRouting), on a label the label editor is asked for (openLabelEditor). Either way
    // the release that ends the double click does not write out.
    CanvasUpdate doubleClick(Point pos, KeyModifiers mods);

    // ---- Keyboard ----
    // Arrows move the selection (ArrowKeyStep) or, with nothing selected in 1:1 mode, scroll
    // the canvas; Ctrl adds the selected item to the multi-selection; Delete closes the
    // selection unless the selected item is full-screen.
    CanvasUpdate keyPress(EditKey key, KeyModifiers mods);
    CanvasUpdate keyRelease();  // the write-out

    // ---- Menu commands (each writes out when it changed something) ----
    CanvasUpdate undo();  // "No More Level !" when there is nothing to undo; writes out
    CanvasUpdate redo();  // writes out
    CanvasUpdate align(AlignEdge edge);
    CanvasUpdate autoArrange(ArrangeDirection direction, int spacing);  // remembers a valid spacing
    CanvasUpdate closeSelection();
    // ---- Object commands (context menus). Each checks the gates, runs its model operation and
    // writes out when it changed something; a refusal is in CanvasUpdate::refusal, and the PBP
    // refusals are also told to the operator.
    CanvasUpdate group();
    CanvasUpdate ungroup();
    CanvasUpdate sendToBack();
    CanvasUpdate standAlone(bool on);
    CanvasUpdate setSize(int divisor);  // 2..6: "1 / 4" … "1 / 36"
    CanvasUpdate ratio(WindowRatio ratio);
    CanvasUpdate returnObjectsToDefault();
    CanvasUpdate returnMetersToDefault();
    CanvasUpdate resetAllWindowObjects();
    CanvasUpdate layoutGrid(int n);  // 2, 3, 4, 5, 6 or 8
    CanvasUpdate pictureByPicture(PbpMode mode);
    CanvasUpdate swap();
    // "Fullscreen" or "Resume to Previous Layout" for the selected window (context hook).
    CanvasUpdate fullScreen();
    CanvasUpdate fullScreenToBackground();
    CanvasUpdate adjustLampSize();
    CanvasUpdate tallySkin(int skin);  // 0 "NONE", 1..8
    // "Reset ALL": the full write (context hook) under the progress window, then "Done." titled
    // "QX Tessaly", or the modules that were not rewritten.
    CanvasUpdate resetAll();
    // "Copy window layout to all displays": every other display takes the current display's
    // window layout, one window at a time under the progress text, and is written out; the
    // current display is fitted again; then "Done.", or the displays not written.
    CanvasUpdate copyLayoutToAllDisplays();

    // ---- The main frame's commands over every display ----
    // "Global display layout" n x n (2 to 5): every display in turn is made current
    // ("Display: %d Process..."), laid out n x n and written out; the last display stays
    // current, fitted again; then "Done." titled "QX Tessaly", or the displays not written.
    CanvasUpdate globalLayoutGrid(int n);
    // "Window Paste": the copied window's size and attributes onto every window of every display
    // ("Display: %d Window (%d/%d)"), each display written out; then "Done." titled
    // "QX Tessaly", or the displays not written. Without a copied window: " Paste False !".
    CanvasUpdate globalWindowPaste();
    // Whether "Window Paste" has something to paste: the copy source is a window that still exists.
    bool windowCopied();

    // "Disable window size limit": every window of every display is exempt from the size
    // limit for the rest of the run (also after rebuilds, at the next fit); shows the warning.
    void disableWindowSizeLimit();
    // A command that wrote by itself (a double click's) asks the next release not to write.
    void skipNextWriteOut() { session_.skipNextWriteOut = true; }

    // ---- Copy and paste (menus "Copy" and "Paste"; the keys reach them through keyPress) ----
    // "Copy": the selected item becomes the source; a Unicode label is remembered but the
    // operator is warned (kUnicodeCopyText titled kUnicodeCopyCaption). BadRequest with nothing
    // selected; nothing is written.
    CanvasUpdate copy();
    // "Paste": the targets take the source's size and properties (Paste). With more than one
    // target the progress window counts them ("Paste item ( %d / %d ) ...." for each target of
    // a matching kind) and is hidden again. When something changed: the write-out, then with
    // several targets "Done." titled "QX Tessaly" (not when the write-out failed: it has told
    // the operator which modules). Otherwise " Paste False !".
    CanvasUpdate paste();

    // ---- Tool palette ----
    // A tool of the palette released over the canvas at `pos` (canvas pixels): the free object
    // of that kind (FreePaletteObject) is shown with a rectangle of the drop size
    // (PaletteDropSize, canvas pixels) centred on the point, converted to module pixels and
    // normalized as every rectangle is; one undo step; the object becomes the selected item and
    // the write-out runs. Gates as a press: nothing without a display or while a progress window
    // is open, the offline warning on an offline display. Unchanged when every object of the
    // kind is in use.
    CanvasUpdate dropPaletteObject(PaletteTool tool, Point pos);

    // ---- Script gestures (the same path as the pointer, by item id) ----
    // A click on the item: selected (with `mods.ctrl` added to the multi-selection), then the
    // release steps. The item need not be the front-most at any point.
    CanvasUpdate click(ItemId id, KeyModifiers mods = {});
    // Holds the item at `handle` (Body moves; a handle the item does not offer is refused with
    // BadRequest), drags it by `moduleDelta` and releases. When the item is in the
    // multi-selection the whole multi-selection moves.
    CanvasUpdate dragItem(ItemId id, DragHandle handle, Point moduleDelta, KeyModifiers mods = {});

    // The status text of the current selection (the tentative rectangle during a drag).
    std::string statusText() const;

  private:
    bool progressOpen() const { return context_.progressWindowOpen && context_.progressWindowOpen(); }
    // The gate of a press (pointer or script): nothing for a press that is ignored or, with the
    // operator told, for an offline display; else the gate the gesture begins under.
    std::optional<EditGate> pressGate(DisplayLayout* d);
    CanvasUpdate beginGesture(DisplayLayout& display, EditGate gate, const HitResult& hit, Point pos,
                              KeyModifiers mods, std::optional<DragHandle> handle);
    CanvasUpdate finishGesture(DisplayLayout& display, KeyModifiers mods);
    CanvasUpdate writeOut(DisplayLayout& display, CanvasUpdate update);
    CanvasUpdate afterCommand(DisplayLayout& display, EditResult result);
    void markExemptWindows();
    CanvasUpdate afterObjectCommand(DisplayLayout& display, const ObjectResult& result);
    CanvasUpdate finishGlobalCommand(bool anyApplied, const std::vector<int>& notWritten);

    CopySource copySource_;
    DisplayTable& displays_;
    CanvasEditorContext context_;
    CanvasSession session_;
    std::optional<CanvasArea> lastArea_;  // the area of the last fit, for commands that fit again
};

}  // namespace tessaly
