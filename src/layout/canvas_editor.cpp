#include "layout/canvas_editor.h"

#include <utility>
#include <vector>

#include "common/text_format.h"
#include "layout/module_record.h"

namespace tessaly {

namespace {

constexpr std::int32_t kScrollStep = 5;     // client pixels per arrow key in 1:1 mode
constexpr std::int32_t kScrollBackTo = 20;  // left and up scroll while the origin is below this

Point centreOf(const Rect& r) {
    return Point{r.left + r.width() / 2, r.top + r.height() / 2};
}

// A hit on `item` as the pointer's hit test would report it: a group member names its anchor.
HitResult hitOn(const DisplayLayout& display, const LayoutItem& item) {
    HitResult hit{item.id, ItemId{}};
    const int group = item.groupNumber - 1;
    if (group >= 0 && group < DisplayLayout::kMaxGroups) {
        const LayoutItem* anchor = display.groups[static_cast<std::size_t>(group)].anchor;
        if (anchor != nullptr && anchor != &item) hit.anchor = anchor->id;
    }
    return hit;
}

}  // namespace

CanvasEditor::CanvasEditor(DisplayTable& displays, CanvasEditorContext context)
    : displays_(displays), context_(std::move(context)) {}

// ---- Placement ----

CanvasFit CanvasEditor::fit(const CanvasArea& area) {
    DisplayLayout* d = display();
    if (d == nullptr) return CanvasFit{};
    const CanvasFit f = FitDisplayToCanvas(*d, session_, area, progressOpen());
    session_.oneToOne = false;
    if (switches.windowSizeLimitDisabled) markExemptWindows();
    if (context_.isSlotConnected)
        UpdateOfflineFlag(*d, context_.isSlotConnected, context_.offlineMode && context_.offlineMode());
    return f;
}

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
    return beginGesture(*d, *gate, ItemAt(*d, pos), pos, mods, std::nullopt);
}

CanvasUpdate CanvasEditor::beginGesture(DisplayLayout& d, EditGate gate, const HitResult& hit, Point pos,
                                        KeyModifiers mods, std::optional<DragHandle> handle) {
    CanvasUpdate u;
    if (handle && *handle != DragHandle::Body) {
        // A script may only hold a handle the item offers, and never a member of a group drag.
        const LayoutItem* item = d.find(hit.item);
        if (item == nullptr || item->grouped || (OfferedHandles(*item) & HandleBit(*handle)) == 0) {
            u.edit = EditResult::BadRequest;
            return u;
        }
    }
    SelectHit(d, hit, mods.ctrl);
    if (mods.ctrl && hit.item) d.addToMultiSelection(hit.item);
    session_.refreshHandles(d);
    session_.groupDrag = false;
    session_.dragHandle = DragHandle::None;
    if (const LayoutItem* selected = d.find(d.selectedItem); selected != nullptr && gate == EditGate::Edit) {
        if (selected->grouped) {
            session_.groupDrag = true;
            session_.dragHandle = DragHandle::Body;
        } else {
            DragHandle h = handle ? *handle : HandleAt(*selected, pos);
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
    if (!buttonHeld) {
        if (switches.lockAllObjects) return u;
        const LayoutItem* selected = d->find(d->selectedItem);
        if (selected == nullptr || selected->grouped) return u;
        u.cursor = CursorFor(HandleAt(*selected, pos));
        return u;
    }
    if (!session_.buttonDown) return u;
    if (session_.drag(*d, pos)) u.repaint = Repaint::Moving;
    u.cursor = CursorFor(session_.dragHandle);
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::release(Point pos, KeyModifiers mods) {
    DisplayLayout* d = display();
    if (!session_.buttonDown) return CanvasUpdate{};
    if (d == nullptr || progressOpen()) {
        session_.cancel();
        session_.bandActive = false;
        return CanvasUpdate{};
    }
    if (pos != session_.lastMousePos) session_.drag(*d, pos);
    return finishGesture(*d, mods);
}

CanvasUpdate CanvasEditor::doubleClick(Point pos, KeyModifiers mods) {
    CanvasUpdate u = press(pos, mods);
    DisplayLayout* d = display();
    const LayoutItem* item = d != nullptr && session_.buttonDown ? d->find(d->selectedItem) : nullptr;
    if (item == nullptr) return u;
    switch (item->kind) {
        case ItemKind::AudioMeter:
            if (ModuleRecord* module = RouteMeterToHdmi(*d, item->id)) {
                if (context_.sendHdmiRouting) context_.sendHdmiRouting(*module);
                skipNextWriteOut();
                u.repaint = Repaint::All;  // the routed bars' red frames
            }
            break;
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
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
    const bool groupDrag = session_.groupDrag;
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
    if (session_.bandActive && !session_.handleItem.valid() && !BandEmpty(session_.rubberBand))
        for (ItemId id : ItemsInsideBand(d, session_.rubberBand)) d.addToMultiSelection(id);
    session_.bandActive = false;
    session_.rubberBand = Rect{};

    const LayoutItem* selected = d.find(d.selectedItem);
    if (selected != nullptr && selected->kind == ItemKind::Window && selected->module != nullptr)
        selected->module->image.resetStackingOrder();
    if (session_.skipNextWriteOut)
        session_.skipNextWriteOut = false;
    else
        u = writeOut(d, std::move(u));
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
    const EditGate gate = KeyGate(d, progressOpen(), switches);
    switch (key) {
        case EditKey::Left:
        case EditKey::Up:
        case EditKey::Right:
        case EditKey::Down: {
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
            const std::int32_t step = ArrowKeyStep(*d, switches.snapToGrid);
            const Point delta = key == EditKey::Left    ? Point{-step, 0}
                                : key == EditKey::Right ? Point{step, 0}
                                : key == EditKey::Up    ? Point{0, -step}
                                                        : Point{0, step};
            u.edit = MoveSelection(*d, delta);
            break;
        }
        case EditKey::Control:
            if (gate == EditGate::Ignore || !d->selectedItem) return u;
            d->addToMultiSelection(d->selectedItem);
            break;
        case EditKey::Delete: {
            if (gate == EditGate::Ignore || SelectionIds(*d).empty()) return u;
            const LayoutItem* selected = d->find(d->selectedItem);
            if (selected != nullptr && selected->fullScreen) return u;
            u.edit = CloseSelection(*d);
            break;
        }
        case EditKey::C:
            return mods.ctrl ? copy() : u;
        case EditKey::V:
            return mods.ctrl ? paste() : u;
        case EditKey::Insert:
            return mods.ctrl ? copy() : mods.shift ? paste() : u;
        case EditKey::Other:
            return u;
    }
    session_.refreshHandles(*d);
    u.repaint = Repaint::All;
    u.statusText = statusText();
    return u;
}

CanvasUpdate CanvasEditor::keyRelease() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return writeOut(*d, CanvasUpdate{});
}

// ---- Menu commands ----

CanvasUpdate CanvasEditor::undo() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    const EditResult r = Undo(*d);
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
    if (r != EditResult::BadRequest) arrangeMemory.spacing = spacing;
    return afterCommand(*d, r);
}

CanvasUpdate CanvasEditor::closeSelection() {
    DisplayLayout* d = display();
    if (d == nullptr || progressOpen()) return CanvasUpdate{};
    return afterCommand(*d, CloseSelection(*d));
}

CanvasUpdate CanvasEditor::afterCommand(DisplayLayout& d, EditResult result) {
    CanvasUpdate u;
    u.edit = result;
    session_.refreshHandles(d);
    if (result != EditResult::Applied) return u;
    u.repaint = Repaint::All;
    u = writeOut(d, std::move(u));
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
        for (int k = 0; k < d.itemCount(); ++k)
            if (d.item(k).kind == ItemKind::Window) d.item(k).sizeLimitExempt = true;
    }
}

// ---- Script gestures ----

CanvasUpdate CanvasEditor::click(ItemId id, KeyModifiers mods) {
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
    if (handle == DragHandle::None) handle = DragHandle::Body;
    const CanvasUpdate begun =
        beginGesture(*d, *gate, hitOn(*d, *item), centreOf(item->canvasRect), mods, handle);
    if (begun.edit == EditResult::BadRequest) return begun;
    session_.dragBy(*d, moduleDelta);
    return finishGesture(*d, mods);
}

std::string CanvasEditor::statusText() const {
    const DisplayLayout* d = displays_.count() > 0 ? &displays_.at(displays_.currentIndex()) : nullptr;
    if (d == nullptr) return std::string(kNoneSelectText);
    const LayoutItem* selected = d->find(d->selectedItem);
    const std::optional<Rect> tentative =
        selected != nullptr ? session_.savedRect(selected->id) : std::nullopt;
    return StatusText(*d, selected,
                      tentative             ? *tentative
                      : selected != nullptr ? selected->moduleRect
                                            : d->resolutionRect,
                      context_.statusSources);
}

// ---- Copy and paste ----

CanvasUpdate CanvasEditor::copy() {
    DisplayLayout* d = display();
    CanvasUpdate u;
    if (d == nullptr || progressOpen()) return u;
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
    const bool counted = targets > 1 && op != nullptr;
    if (counted) op->progressSetSteps(targets);
    const PasteResult r = Paste(*d, source, [&](int number, int count) {
        if (counted) op->progressText(FormatText(kPasteProgressFormat, number, count));
    });
    if (counted) op->progressHide();
    CanvasUpdate u = afterCommand(*d, r.edit);
    if (op == nullptr) return u;
    if (r.edit != EditResult::Applied)
        op->message(kPasteFalseText, "", MessageIcon::None);
    else if (targets > 1 && (!u.written || u.written->ok()))
        op->message(kPasteDoneText, kPasteDoneCaption, MessageIcon::Information);
    return u;
}

CanvasUpdate CanvasEditor::writeOut(DisplayLayout& d, CanvasUpdate update) {
    if (context_.writer != nullptr) update.written = context_.writer->WriteLayoutChanges(d, false);
    return update;
}

}  // namespace tessaly
