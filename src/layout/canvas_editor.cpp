/*
 * Turns the canvas's pointer, keyboard and menu events into edits of the current display and
 * reports each outcome as a CanvasUpdate: repaint, cursor, status text, edit result and write
 * result. Most entry points take the current display from display() and return an empty update
 * when there is none or while the progress window is open. They then call a free layout function
 * and pass its result through afterCommand or afterObjectCommand. These refresh the drag handles
 * and, only when the edit applied, write the display out through the context's writer. Pointer
 * gestures run press, move, release, with session_ holding the button state, drag handle and
 * rubber band between calls; scripted click and dragItem run the same beginGesture and
 * finishGesture in one call. Commands over every display walk displays_ in order, collect the
 * indices whose write failed, then refit the last canvas area and tell the operator.
 */
#include "layout/canvas_editor.h"

#include <span>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "layout/module_record.h"
#include "layout/normalize_item.h"

namespace tessaly {

namespace {

// Used only when nothing is selected in 1:1 mode: Right and Down always move the origin by this
// step.
constexpr std::int32_t kScrollStep = 5;     // client pixels per arrow key in 1:1 mode
// Left and Up add only while the origin is below this, so scrolling back stops just past it. From
// 18, one Left gives 23 and the next Left is ignored.
constexpr std::int32_t kScrollBackTo = 20;  // left and up scroll while the origin is below this

// Integer halving: left 10 and width 7 give x 13.
Point centreOf(const Rect& r) {
    return Point{r.left + r.width() / 2, r.top + r.height() / 2};
}

// A hit on `item` as the pointer's hit test would report it: a group member names its anchor.
HitResult hitOn(const DisplayLayout& display, const LayoutItem& item) {
    // The anchor stays empty when the item has no group or is the group's anchor itself.
    HitResult hit{item.id, ItemId{}};
    // Group numbers count from 1, so groupNumber 3 reads groups[2]. Zero or an out-of-range number
    // means no group.
    const int group = item.groupNumber - 1;
    if (group >= 0 && group < DisplayLayout::kMaxGroups) {
        const LayoutItem* anchor = display.groups[static_cast<std::size_t>(group)].anchor;
        if (anchor != nullptr && anchor != &item) hit.anchor = anchor->id;
    }
    return hit;
}

}  // namespace

// The display table is held by reference and must outlive the editor.
CanvasEditor::CanvasEditor(DisplayTable& displays, CanvasEditorContext context)
    : displays_(displays), context_(std::move(context)) {}

// ---- Placement ----

CanvasFit CanvasEditor::fit(const CanvasArea& area) {
    // The area is remembered so that commands over several displays can refit afterwards. A fit
    // always leaves 1:1 mode.
    DisplayLayout* d = display();
    if (d == nullptr) return CanvasFit{};
    lastArea_ = area;
    const CanvasFit f = FitDisplayToCanvas(*d, session_, area, progressOpen());
    session_.oneToOne = false;
    // While the size limit is off, each fit marks every window of every display exempt, including
    // windows that exist only since the switch was set.
    if (switches.windowSizeLimitDisabled) markExemptWindows();
    // The offline flag is updated only when the context gives a slot test. A missing offlineMode
    // callback counts as not offline.
    if (context_.isSlotConnected)
        UpdateOfflineFlag(*d, context_.isSlotConnected, context_.offlineMode && context_.offlineMode());
    return f;
}

// Without a display, nothing happens.
void CanvasEditor::enterOneToOne(const Rect& client) {
    if (DisplayLayout* d = display()) EnterOneToOne(*d, session_, client);
}

CanvasFit CanvasEditor::leaveOneToOne(const CanvasArea& area) {
    DisplayLayout* d = display();
    if (d == nullptr) return CanvasFit{};
    return LeaveOneToOne(*d, session_, area, progressOpen());
}

// ---- Pointer ----

std::optional<EditGate> CanvasEditor::pressGate(DisplayLayout* d) {
    // press and dragItem dereference the display whenever a gate comes back, so only Ignore or
    // OfflineWarning may come with a missing display. Both end the gesture before it starts; the
    // offline case first shows a warning box.
    const EditGate gate = PressGate(d, progressOpen(), switches);
    if (gate == EditGate::Ignore) return std::nullopt;
    if (gate == EditGate::OfflineWarning) {
        if (context_.op != nullptr) context_.op->message(kOfflineText, kOfflineCaption, MessageIcon::Warning);
        return std::nullopt;
    }
    return gate;
}

CanvasUpdate CanvasEditor::press(Point pos, KeyModifiers mods) {
    DisplayLayout* d = display();
    const std::optional<EditGate> gate = pressGate(d);
    if (!gate) return CanvasUpdate{};
    // No fixed handle is passed, so the handle is taken from where the pointer lands on the
    // selected item.
    return beginGesture(*d, *gate, ItemAt(*d, pos), pos, mods, std::nullopt);
}

CanvasUpdate CanvasEditor::beginGesture(DisplayLayout& d, EditGate gate, const HitResult& hit, Point pos,
                                        KeyModifiers mods, std::optional<DragHandle> handle) {
    CanvasUpdate u;
    // A body drag, or no handle at all, needs no check. Only a named resize handle from a script
    // is tested.
    if (handle && *handle != DragHandle::Body) {
        // A script may only hold a handle the item offers, and never a member of a group drag.
        const LayoutItem* item = d.find(hit.item);
        // A handle not in the item's offered-handle bits, or any handle on a grouped item, refuses
        // the gesture before the selection changes.
        if (item == nullptr || item->grouped || (OfferedHandles(*item) & HandleBit(*handle)) == 0) {
            u.edit = EditResult::BadRequest;
            return u;
        }
    }
    // The order matters: the selection is updated first, then the handles, and only then is the
    // drag handle chosen from the new selection.
    SelectHit(d, hit, mods.ctrl);
    if (mods.ctrl && hit.item) d.addToMultiSelection(hit.item);
    session_.refreshHandles(d);
    // Reset on every press so that a previous gesture's group or handle state never carries over.
    session_.groupDrag = false;
    session_.dragHandle = DragHandle::None;
    // Under any gate but Edit the handle stays None, so the press only selects and the later drag
    // neither moves nor resizes.
    if (const LayoutItem* selected = d.find(d.selectedItem); selected != nullptr && gate == EditGate::Edit) {
        // A grouped item always drags its whole group by the body.
        if (selected->grouped) {
            session_.groupDrag = true;
            session_.dragHandle = DragHandle::Body;
        } else {
            DragHandle h = handle ? *handle : HandleAt(*selected, pos);
            // A press on the selected item away from every handle moves it.
            session_.dragHandle = h == DragHandle::None ? DragHandle::Body : h;
        }
    }
    session_.press(d, pos);
    u.repaint = Repaint::All;
    u.cursor = CursorFor(session_.dragHandle);
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::move(Point pos, bool buttonHeld) {
    DisplayLayout* d = display();
    CanvasUpdate u;
    if (d == nullptr || progressOpen()) return u;
    // Without the button held, only the hover cursor follows the handle under the pointer. Locked
    // objects, no selection or a grouped selection leave the cursor as it is.
    if (!buttonHeld) {
        if (switches.lockAllObjects) return u;
        const LayoutItem* selected = d->find(d->selectedItem);
        if (selected == nullptr || selected->grouped) return u;
        u.cursor = CursorFor(HandleAt(*selected, pos));
        return u;
    }
    // A held button after a press that was refused, or that never reached the session, changes
    // nothing.
    if (!session_.buttonDown) return u;
    // A repaint is requested only when the drag reports a change.
    if (session_.drag(*d, pos)) u.repaint = Repaint::Moving;
    u.cursor = CursorFor(session_.dragHandle);
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::release(Point pos, KeyModifiers mods) {
    DisplayLayout* d = display();
    // A release with no press pending is ignored.
    if (!session_.buttonDown) return CanvasUpdate{};
    // If the display has gone or the progress window opened during the gesture, the drag is
    // dropped without committing and the rubber band is switched off.
    if (d == nullptr || progressOpen()) {
        session_.cancel();
        session_.bandActive = false;
        return CanvasUpdate{};
    }
    // One last drag to the release point when it differs from the last move, so the committed
    // rectangle ends where the button went up.
    if (pos != session_.lastMousePos) session_.drag(*d, pos);
    return finishGesture(*d, mods);
}

CanvasUpdate CanvasEditor::doubleClick(Point pos, KeyModifiers mods) {
    // An ordinary press runs first. The double click acts only if that press left the button down
    // with an item selected.
    CanvasUpdate u = press(pos, mods);
    DisplayLayout* d = display();
    const LayoutItem* item = d != nullptr && session_.buttonDown ? d->find(d->selectedItem) : nullptr;
    if (item == nullptr) return u;
    switch (item->kind) {
        case ItemKind::AudioMeter:
            // Routing goes to the modules through its own callback, so the next release skips the
            // layout write-out.
            if (ModuleRecord* module = RouteMeterToHdmi(*d, item->id)) {
                if (context_.sendHdmiRouting) context_.sendHdmiRouting(*module);
                skipNextWriteOut();
                u.repaint = Repaint::All;  // the routed bars' red frames
            }
            break;
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
            // Opening the label editor also skips the write-out of the release that follows.
            skipNextWriteOut();
            if (context_.openLabelEditor) context_.openLabelEditor(item->id);
            break;
        default:
            break;
    }
    return u;
}

CanvasUpdate CanvasEditor::finishGesture(DisplayLayout& d, KeyModifiers mods) {
    CanvasUpdate u;
    u.repaint = Repaint::All;
    // Read before release() so that the stacking step below uses the flag the gesture began with.
    const bool groupDrag = session_.groupDrag;
    // Ctrl held at release cancels the move or resize, so a Ctrl-click only changes the selection.
    if (mods.ctrl) {
        session_.cancel();
    } else {
        u.edit = session_.release(d, CommitRules{switches.snapToGrid, context_.borderSkins});
        if (groupDrag) {
            // From the last member, so that the first ends up in front.
            const std::vector<ItemId> members = d.multiSelection();
            for (auto it = members.rbegin(); it != members.rend(); ++it) d.bringToFront(*it);
        }
    }
    // The band adds items only when it was not started on an item's handle and encloses some area.
    // It is always cleared afterwards.
    if (session_.bandActive && !session_.handleItem.valid() && !BandEmpty(session_.rubberBand))
        for (ItemId id : ItemsInsideBand(d, session_.rubberBand)) d.addToMultiSelection(id);
    session_.bandActive = false;
    session_.rubberBand = Rect{};

    const LayoutItem* selected = d.find(d.selectedItem);
    // Committing a selected window resets its module image's stacking order before the write-out.
    if (selected != nullptr && selected->kind == ItemKind::Window && selected->module != nullptr)
        selected->module->image.resetStackingOrder();
    // The skip flag serves exactly one gesture and is cleared here.
    if (session_.skipNextWriteOut)
        session_.skipNextWriteOut = false;
    else
        u = writeOut(d, std::move(u));
    // A selected logo sends every logo back behind the other items once the gesture is committed.
    if (selected != nullptr && selected->kind == ItemKind::Logo) d.sendLogosToBack();
    session_.refreshHandles(d);
    u.statusText = statusText();
    return u;
}

// ---- Keyboard ----

CanvasUpdate CanvasEditor::keyPress(EditKey key, KeyModifiers mods) {
    DisplayLayout* d = display();
    CanvasUpdate u;
    if (d == nullptr || progressOpen()) return u;
    // The key gate is taken once and decides per key below. Moving needs Edit; Control and Delete
    // only need a gate other than Ignore.
    const EditGate gate = KeyGate(d, progressOpen(), switches);
    switch (key) {
        case EditKey::Left:
        case EditKey::Up:
        case EditKey::Right:
        case EditKey::Down: {
            // With nothing selected, the arrows scroll the 1:1 view and do nothing outside it.
            if (SelectionIds(*d).empty()) {
                if (!session_.oneToOne) return u;
                Point& o = session_.origin;
                if (key == EditKey::Left && o.x < kScrollBackTo) o.x += kScrollStep;
                if (key == EditKey::Up && o.y < kScrollBackTo) o.y += kScrollStep;
                if (key == EditKey::Right) o.x -= kScrollStep;
                if (key == EditKey::Down) o.y -= kScrollStep;
                u.repaint = Repaint::All;
                return u;
            }
            if (gate != EditGate::Edit) return u;
            // The step depends on the snap-to-grid switch. Up and Left are negative, since y grows
            // downwards.
            const std::int32_t step = ArrowKeyStep(*d, switches.snapToGrid);
            const Point delta = key == EditKey::Left    ? Point{-step, 0}
                                : key == EditKey::Right ? Point{step, 0}
                                : key == EditKey::Up    ? Point{0, -step}
                                                        : Point{0, step};
            u.edit = MoveSelection(*d, delta);
            break;
        }
        // Adds the current selected item to the multi-selection.
        case EditKey::Control:
            if (gate == EditGate::Ignore || !d->selectedItem) return u;
            d->addToMultiSelection(d->selectedItem);
            break;
        case EditKey::Delete: {
            if (gate == EditGate::Ignore || SelectionIds(*d).empty()) return u;
            const LayoutItem* selected = d->find(d->selectedItem);
            // Delete never closes a full-screen window.
            if (selected != nullptr && selected->fullScreen) return u;
            u.edit = CloseSelection(*d);
            break;
        }
        case EditKey::C:
            // Ctrl+C and Ctrl+Insert copy; Ctrl+V and Shift+Insert paste. These return their own
            // update and skip the handle refresh below.
            return mods.ctrl ? copy() : u;
        case EditKey::V:
            return mods.ctrl ? paste() : u;
        case EditKey::Insert:
            return mods.ctrl ? copy() : mods.shift ? paste() : u;
        case EditKey::Other:
            return u;
    }
    // keyPress never writes the display out; keyRelease does. Holding an arrow key therefore
    // writes once, when the key is let go.
    session_.refreshHandles(*d);
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::keyRelease() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    // Writes after every key release, whatever the key was.
    return writeOut(*d, CanvasUpdate{});
}

// ---- Menu commands ----

CanvasUpdate CanvasEditor::undo() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    const EditResult r = Undo(*d);
    // Only NothingToUndo brings a message box. Other results just pass through afterCommand.
    if (r == EditResult::NothingToUndo && context_.op != nullptr)
        context_.op->message(kNoMoreLevelText, "", MessageIcon::None);
    return afterCommand(*d, r);
}

CanvasUpdate CanvasEditor::redo() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterCommand(*d, Redo(*d));
}

CanvasUpdate CanvasEditor::align(AlignEdge edge) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterCommand(*d, Align(*d, edge));
}

CanvasUpdate CanvasEditor::autoArrange(ArrangeDirection direction, int spacing) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    const EditResult r = AutoArrange(*d, direction, spacing);
    // The spacing is remembered for the next arrange only when the request was not refused.
    if (r != EditResult::BadRequest) arrangeMemory.spacing = spacing;
    return afterCommand(*d, r);
}

CanvasUpdate CanvasEditor::closeSelection() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterCommand(*d, CloseSelection(*d));
}

CanvasUpdate CanvasEditor::dropPaletteObject(PaletteTool tool, Point pos) {
    DisplayLayout* d = display();
    // A drop passes the same gate as a press.
    if (!pressGate(d)) return CanvasUpdate{};
    // No free object of that kind means the drop does nothing.
    LayoutItem* object = FreePaletteObject(*d, tool);
    if (object == nullptr) return CanvasUpdate{};
    // The scale is never above 1.0 and never 0 once a display is fitted; a display not fitted yet
    // takes canvas pixels as module pixels.
    const float scale = d->scale > 0.0f ? d->scale : 1.0f;
    const Size size = PaletteDropSize(tool);
    // Canvas sizes and position are turned into module pixels and centred on the drop point. At
    // scale 0.5, a 100x50 object dropped at (200,100) gives w 200, h 100, x 300, y 150.
    const int w = static_cast<int>(static_cast<float>(size.width) / scale);
    const int h = static_cast<int>(static_cast<float>(size.height) / scale);
    const int x = static_cast<int>(static_cast<float>(pos.x) / scale) - w / 2;
    const int y = static_cast<int>(static_cast<float>(pos.y) / scale) - h / 2;
    // A rectangle the normalizer rejects refuses the drop as NotEditable.
    const std::optional<Rect> rect = NormalizedRect(*d, *object, NormalizeMode::Set, x, y, w, h);
    if (!rect) {
        CanvasUpdate u;
        u.edit = EditResult::NotEditable;
        return u;
    }
    const ItemStateRequest request{object->id, ItemState{*rect, true}};
    // Applied as a one-element state request, so it takes the same path as a scripted state
    // change.
    const EditResult result = SetItemStates(*d, std::span<const ItemStateRequest>(&request, 1));
    // A successful drop leaves only the new object selected.
    if (result == EditResult::Applied) {
        d->clearSelection();
        d->selectedItem = object->id;
    }
    return afterCommand(*d, result);
}

CanvasUpdate CanvasEditor::afterCommand(DisplayLayout& d, EditResult result) {
    CanvasUpdate u;
    u.edit = result;
    // Handles are refreshed even when the edit was refused. A repaint and a write-out happen only
    // for Applied.
    session_.refreshHandles(d);
    if (result != EditResult::Applied) return u;
    u.repaint = Repaint::All;
    u = writeOut(d, std::move(u));
    u.statusText = statusText();
    return u;
}

// ---- Object commands ----

namespace {

// "1, 3": chain positions (or display indices) as the operator counts them, from 1.
std::string numbersFromOne(const std::vector<int>& positions) {
    std::string text;
    // Positions {0, 2} give "1, 3"; an empty list gives an empty text.
    for (int p : positions) text += (text.empty() ? "" : ", ") + std::to_string(p + 1);
    return text;
}

constexpr const char* kResetAllFailedFormat = "The display was not rewritten on module %s.";
constexpr const char* kCopyLayoutFailedFormat = "The window layout did not reach every module of display %s.";
constexpr const char* kGlobalLayoutProgressFormat = "Display: %d Process...";
constexpr const char* kGlobalCommandFailedFormat = "The change did not reach every module of display %s.";

}  // namespace

CanvasUpdate CanvasEditor::afterObjectCommand(DisplayLayout& d, const ObjectResult& result) {
    // Only these two refusals reach the operator as a box. Every other refusal is only reported in
    // u.refusal.
    if (context_.op != nullptr &&
        (result.refusal == ObjectRefusal::TooManyWindows || result.refusal == ObjectRefusal::PbpWindowsMissing))
        context_.op->message(RefusalText(result.refusal), "", MessageIcon::Warning);
    CanvasUpdate u = afterCommand(d, result.edit);
    u.refusal = result.refusal;
    return u;
}

// Expands to the shared body: the guard for a missing display or an open progress window, then the
// call on the current display through afterObjectCommand.
#define TESSALY_OBJECT_COMMAND(call)                               \
    DisplayLayout* d = display();                                  \
    if (d == nullptr || progressOpen()) return CanvasUpdate{};     \
    return afterObjectCommand(*d, call(*d))

CanvasUpdate CanvasEditor::group() {
    TESSALY_OBJECT_COMMAND(GroupSelection);
}

CanvasUpdate CanvasEditor::ungroup() {
    TESSALY_OBJECT_COMMAND(UnGroupSelected);
}

CanvasUpdate CanvasEditor::sendToBack() {
    TESSALY_OBJECT_COMMAND(SendSelectedToBack);
}

CanvasUpdate CanvasEditor::returnObjectsToDefault() {
    TESSALY_OBJECT_COMMAND(ReturnObjectsToDefault);
}

CanvasUpdate CanvasEditor::returnMetersToDefault() {
    TESSALY_OBJECT_COMMAND(ReturnMetersToDefault);
}

CanvasUpdate CanvasEditor::resetAllWindowObjects() {
    TESSALY_OBJECT_COMMAND(ResetAllWindowObjects);
}

CanvasUpdate CanvasEditor::swap() {
    TESSALY_OBJECT_COMMAND(SwapWindows);
}

CanvasUpdate CanvasEditor::adjustLampSize() {
    TESSALY_OBJECT_COMMAND(AdjustLampSize);
}

#undef TESSALY_OBJECT_COMMAND

CanvasUpdate CanvasEditor::standAlone(bool on) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterObjectCommand(*d, SetStandAlone(*d, on));
}

CanvasUpdate CanvasEditor::setSize(int divisor) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterObjectCommand(*d, SetWindowSize(*d, divisor));
}

CanvasUpdate CanvasEditor::ratio(WindowRatio r) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterObjectCommand(*d, SetWindowRatio(*d, r));
}

CanvasUpdate CanvasEditor::layoutGrid(int n) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterObjectCommand(*d, LayoutGrid(*d, n));
}

CanvasUpdate CanvasEditor::pictureByPicture(PbpMode mode) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterObjectCommand(*d, PictureByPicture(*d, mode));
}

CanvasUpdate CanvasEditor::tallySkin(int skin) {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    // Skin sizes come from the object hooks. With no hook set, SetTallySkin receives whatever that
    // member holds.
    return afterObjectCommand(*d, SetTallySkin(*d, skin, objectHooks.tallySkinSizes));
}

CanvasUpdate CanvasEditor::fullScreen() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    const LayoutItem* window = d->find(d->selectedItem);
    CanvasUpdate u;
    if (window == nullptr || window->kind != ItemKind::Window) {
        u.edit = EditResult::BadRequest;
        // NothingSelected and NotAWindow are told apart only by whether the selected id was found.
        u.refusal = window == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotAWindow;
        return u;
    }
    // Without the hook, full screen is refused as Unavailable.
    if (!objectHooks.toggleFullScreen) {
        u.edit = EditResult::BadRequest;
        u.refusal = ObjectRefusal::Unavailable;
        return u;
    }
    // The write-out saves, tells the modules and writes by itself.
    objectHooks.toggleFullScreen(*d, window->id);
    session_.refreshHandles(*d);
    // Reported as Applied once the hook has run, whatever the hook did.
    u.edit = EditResult::Applied;
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::fullScreenToBackground() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    const BackgroundToggle t = ToggleBackground(*d);
    // The background window is reported only when the toggle applied, the hook is set and the
    // window is still found.
    if (t.result.applied() && objectHooks.reportBackgroundWindow)
        if (const LayoutItem* window = d->find(t.window)) objectHooks.reportBackgroundWindow(*d, *window, t.entered);
    return afterObjectCommand(*d, t.result);
}

CanvasUpdate CanvasEditor::resetAll() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    CanvasUpdate u;
    if (!objectHooks.writeLayoutFull) {
        u.edit = EditResult::BadRequest;
        u.refusal = ObjectRefusal::Unavailable;
        return u;
    }
    // One progress step per module of the display. The progress window is hidden before the result
    // box.
    if (context_.op != nullptr) context_.op->progressSetSteps(d->moduleCount());
    const LayoutWriteResult written = objectHooks.writeLayoutFull(*d);
    if (context_.op != nullptr) {
        context_.op->progressHide();
        // Failed modules are listed counted from 1, as in "1, 3".
        if (written.status == LayoutWriteResult::Status::Failed)
            context_.op->message(FormatText(kResetAllFailedFormat, numbersFromOne(written.failedModules).c_str()),
                                 kCommandDoneCaption, MessageIcon::Warning);
        else
            context_.op->message(kCommandDoneText, kCommandDoneCaption, MessageIcon::Information);
    }
    session_.refreshHandles(*d);
    u.edit = EditResult::Applied;
    // The edit is Applied even when the write failed; the failure is carried in u.written.
    u.written = written;
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::copyLayoutToAllDisplays() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    CanvasUpdate u;
    // With fewer than two displays there is nothing to copy to.
    if (displays_.count() < 2) {
        u.edit = EditResult::BadRequest;
        u.refusal = ObjectRefusal::NoOtherDisplay;
        return u;
    }
    int steps = 0;
    const auto windowsIn = [](const DisplayLayout& display) {
        int n = 0;
        for (const ModuleRecord* m : display.modules()) n += m->usedWindowSlots();
        return n;
    };
    for (int i = 0; i < displays_.count(); ++i)
        if (&displays_.at(i) != d) steps += std::min(windowsIn(*d), windowsIn(displays_.at(i)));
    if (context_.op != nullptr) context_.op->progressSetSteps(steps);
    std::vector<int> notWritten;
    bool anyApplied = false;
    for (int i = 0; i < displays_.count(); ++i) {
        DisplayLayout& target = displays_.at(i);
        if (&target == d) continue;
        const ObjectResult r = CopyWindowLayout(*d, target, [&](int window, int count) {
            if (context_.op != nullptr)
                context_.op->progressText(FormatText(kCopyLayoutProgressFormat, target.number + 1, window, count));
        });
        // A display that did not take the layout is neither written nor counted as failed.
        if (!r.applied()) continue;
        anyApplied = true;
        // notWritten collects table indices, which the failure message shows counted from 1.
        if (context_.writer != nullptr && !context_.writer->WriteLayoutChanges(target, false).ok())
            notWritten.push_back(i);
    }
    if (context_.op != nullptr) context_.op->progressHide();
    // The current display is refitted only if some area was fitted before.
    if (lastArea_) fit(*lastArea_);
    if (context_.op != nullptr) {
        if (notWritten.empty())
            context_.op->message(kCommandDoneText, "", MessageIcon::Information);
        else
            context_.op->message(FormatText(kCopyLayoutFailedFormat, numbersFromOne(notWritten).c_str()), "",
                                 MessageIcon::Warning);
    }
    session_.refreshHandles(*d);
    // Unchanged when no other display took the layout.
    u.edit = anyApplied ? EditResult::Applied : EditResult::Unchanged;
    if (!notWritten.empty()) u.written = LayoutWriteResult{LayoutWriteResult::Status::Failed, notWritten};
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

void CanvasEditor::disableWindowSizeLimit() {
    switches.windowSizeLimitDisabled = true;
    markExemptWindows();
    if (context_.op != nullptr) context_.op->message(kWindowSizeLimitWarning, "", MessageIcon::Warning);
}

void CanvasEditor::markExemptWindows() {
    for (int i = 0; i < displays_.count(); ++i) {
        DisplayLayout& d = displays_.at(i);
        // Marks the windows of every display, not only the current one.
        for (int k = 0; k < d.itemCount(); ++k)
            if (d.item(k).kind == ItemKind::Window) d.item(k).sizeLimitExempt = true;
    }
}

// ---- Script gestures ----

CanvasUpdate CanvasEditor::click(ItemId id, KeyModifiers mods) {
    // A click is a body drag by a zero offset, so it selects and commits like a press and release
    // on the item.
    return dragItem(id, DragHandle::Body, Point{}, mods);
}

CanvasUpdate CanvasEditor::dragItem(ItemId id, DragHandle handle, Point moduleDelta, KeyModifiers mods) {
    DisplayLayout* d = display();
    const std::optional<EditGate> gate = pressGate(d);
    if (!gate) return CanvasUpdate{};
    const LayoutItem* item = d->find(id);
    if (item == nullptr) {
        CanvasUpdate u;
        u.edit = EditResult::UnknownItem;
        return u;
    }
    // A script's None is treated as a body drag.
    if (handle == DragHandle::None) handle = DragHandle::Body;
    const CanvasUpdate begun =
        beginGesture(*d, *gate, hitOn(*d, *item), centreOf(item->canvasRect), mods, handle);
    // A refused handle returns before the selection or the session is touched.
    if (begun.edit == EditResult::BadRequest) return begun;
    // The offset is in module pixels. The commit uses the same modifiers, so Ctrl cancels the drag
    // here too.
    session_.dragBy(*d, moduleDelta);
    return finishGesture(*d, mods);
}

std::string CanvasEditor::statusText() const {
    // Reads the table's current display directly. An empty table shows the no-selection text.
    const DisplayLayout* d = displays_.count() > 0 ? &displays_.at(displays_.currentIndex()) : nullptr;
    if (d == nullptr) return std::string(kNoneSelectText);
    const LayoutItem* selected = d->find(d->selectedItem);
    // The rectangle shown is the tentative one the session holds for the selected item if any.
    // Otherwise it is the item's module rectangle, or the display's resolution rectangle when
    // nothing is selected.
    const std::optional<Rect> tentative =
        selected != nullptr ? session_.savedRect(selected->id) : std::nullopt;
    return StatusText(*d, selected,
                      tentative             ? *tentative
                      : selected != nullptr ? selected->moduleRect
                                            : d->resolutionRect,
                      context_.statusSources);
}

// ---- The main frame's commands over every display ----

CanvasUpdate CanvasEditor::finishGlobalCommand(bool anyApplied, const std::vector<int>& notWritten) {
    Operator* op = context_.op;
    if (op != nullptr) {
        // The STOP button and progress window are closed before the refit and the result box.
        op->progressShowStop(false);
        op->progressHide();
    }
    if (lastArea_) fit(*lastArea_);
    if (op != nullptr) {
        if (notWritten.empty())
            op->message(kCommandDoneText, kCommandDoneCaption, MessageIcon::Information);
        else
            op->message(FormatText(kGlobalCommandFailedFormat, numbersFromOne(notWritten).c_str()), kCommandDoneCaption,
                        MessageIcon::Warning);
    }
    CanvasUpdate u;
    u.edit = anyApplied ? EditResult::Applied : EditResult::Unchanged;
    if (!notWritten.empty()) u.written = LayoutWriteResult{LayoutWriteResult::Status::Failed, notWritten};
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::globalLayoutGrid(int n) {
    if (displays_.count() == 0 || progressOpen()) return CanvasUpdate{};
    // Only grids of 2 to 5 are accepted; anything else is refused without touching a display.
    if (n < 2 || n > 5) {
        CanvasUpdate refused;
        refused.edit = EditResult::BadRequest;
        return refused;
    }
    Operator* op = context_.op;
    if (op != nullptr) op->progressSetSteps(displays_.count());
    std::vector<int> notWritten;
    bool anyApplied = false;
    for (int i = 0; i < displays_.count(); ++i) {
        if (op != nullptr) op->progressText(FormatText(kGlobalLayoutProgressFormat, i + 1));
        DisplayLayout& target = displays_.at(i);
        // Each display loses its selection and becomes current before its grid is laid out, so
        // after the loop the last display is current.
        target.clearSelection();
        (void)displays_.setCurrentIndex(i);
        const ObjectResult r = LayoutGrid(target, n);
        if (!r.applied()) continue;
        anyApplied = true;
        if (context_.writer != nullptr && !context_.writer->WriteLayoutChanges(target, false).ok())
            notWritten.push_back(i);
    }
    return finishGlobalCommand(anyApplied, notWritten);
}

bool CanvasEditor::windowCopied() {
    // True only while the copy source still resolves to a window in the table.
    const LayoutItem* source = copySource_.resolve(displays_);
    return source != nullptr && source->kind == ItemKind::Window;
}

CanvasUpdate CanvasEditor::globalWindowPaste() {
    if (displays_.count() == 0 || progressOpen()) return CanvasUpdate{};
    Operator* op = context_.op;
    if (!windowCopied()) {
        if (op != nullptr) op->message(kPasteFalseText, "", MessageIcon::None);
        CanvasUpdate refused;
        refused.edit = EditResult::BadRequest;
        return refused;
    }
    int steps = 0;
    // The step count covers every window of every display, the source's display included.
    for (int i = 0; i < displays_.count(); ++i) steps += static_cast<int>(WindowsInOrder(displays_.at(i)).size());
    if (op != nullptr) op->progressSetSteps(steps);
    std::vector<int> notWritten;
    bool anyApplied = false;
    for (int i = 0; i < displays_.count(); ++i) {
        DisplayLayout& target = displays_.at(i);
        // Resolved again for each display: the source item stays where it is, but a pointer is
        // never carried across a change of another display.
        const LayoutItem* source = copySource_.resolve(displays_);
        // If the source no longer resolves, the loop stops and the remaining displays are left as
        // they are.
        if (source == nullptr) break;
        const PasteResult r = PasteOnto(target, source, WindowsInOrder(target), [&](int number, int count) {
            if (op != nullptr) op->progressText(FormatText(kCopyLayoutProgressFormat, i + 1, number, count));
        });
        if (r.edit != EditResult::Applied) continue;
        anyApplied = true;
        // Handles are refreshed for each display that took the paste, before it is written.
        session_.refreshHandles(target);
        if (context_.writer != nullptr && !context_.writer->WriteLayoutChanges(target, false).ok())
            notWritten.push_back(i);
    }
    return finishGlobalCommand(anyApplied, notWritten);
}

// ---- Copy and paste ----

CanvasUpdate CanvasEditor::copy() {
    DisplayLayout* d = display();
    CanvasUpdate u;
    if (d == nullptr || progressOpen()) return u;
    // Only NothingSelected marks the update BadRequest. A Unicode label brings a warning box and
    // otherwise leaves the update as it was.
    switch (Copy(*d, copySource_)) {
        case CopyResult::Copied:
            break;
        case CopyResult::UnicodeLabel:
            if (context_.op != nullptr)
                context_.op->message(kUnicodeCopyText, kUnicodeCopyCaption, MessageIcon::Warning);
            break;
        case CopyResult::NothingSelected:
            u.edit = EditResult::BadRequest;
            break;
    }
    return u;
}

CanvasUpdate CanvasEditor::paste() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    Operator* op = context_.op;
    const LayoutItem* source = copySource_.resolve(displays_);
    const int targets = static_cast<int>(PasteTargets(*d).size());
    // Progress is counted only when more than one window receives the paste.
    const bool counted = targets > 1 && op != nullptr;
    if (counted) op->progressSetSteps(targets);
    const PasteResult r = Paste(*d, source, [&](int number, int count) {
        if (counted) op->progressText(FormatText(kPasteProgressFormat, number, count));
    });
    if (counted) op->progressHide();
    // afterCommand writes the display out when the paste applied.
    CanvasUpdate u = afterCommand(*d, r.edit);
    if (op == nullptr) return u;
    if (r.edit != EditResult::Applied)
        op->message(kPasteFalseText, "", MessageIcon::None);
    else if (targets > 1 && (!u.written || u.written->ok()))
        op->message(kPasteDoneText, kPasteDoneCaption, MessageIcon::Information);
    return u;
}

CanvasUpdate CanvasEditor::writeOut(DisplayLayout& d, CanvasUpdate update) {
    // Without a writer the update comes back unchanged, with no write result.
    if (context_.writer != nullptr) update.written = context_.writer->WriteLayoutChanges(d, false);
    return update;
}

}  // namespace tessaly
