/*
 * Implements the editor commands that act on a display's objects: grouping, stand-alone meter
 * bars, window size and ratio, default places for a window's lamps, labels, tags and meters, the n
 * × n grid, picture-by-picture, swap, the background toggle, tally lamp skins and copying window
 * places to another display. Most geometry commands gather new rectangles and visibility in a
 * StatePlan, which normalizes each rectangle as it is planned. Group members that the plan does
 * not already hold then follow their moved anchor, and the whole plan is committed through one
 * SetItemStates call. A refused place therefore returns before anything on the display changes.
 * The group, stand-alone, send-to-back and lamp-handle commands instead edit display.groups and
 * the items' own fields directly. Each command returns an ObjectResult that pairs an EditResult
 * with an ObjectRefusal, which RefusalText turns into a message.
 */
#include "layout/object_commands.h"

#include <algorithm>
#include <utility>

#include "layout/item_geometry.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "layout/normalize_item.h"
#include "theme/eod_file.h"
#include "theme/picture.h"

namespace tessaly {

namespace li = layout_image;

namespace {

// Default places, module pixels.
constexpr std::int32_t kInset = 8;  // from the window's edges
constexpr std::int32_t kGap = 4;    // between objects of one row
constexpr std::int32_t kMeterInset = 16;  // a meter bar's distance from the window's top and bottom
constexpr Size kDefaultLamp{24, 24};
constexpr Size kDefaultShortLabel{300, 40};
constexpr Size kDefaultLongLabel{400, 40};
constexpr Size kDefaultTag{128, 24};
// Used for a meter bar whose current rectangle has no positive width.
constexpr std::int32_t kDefaultMeterWidth = 12;
constexpr std::int32_t kGridStep = 8;  // grid columns are whole multiples of it
// WindowBorderThickness reports a border only when both of these bits are set in the window
// attributes' flag word.
constexpr std::uint32_t kColourBorderBits = 0x1800;
// An offset into the window attribute bytes, read as the border thickness.
constexpr std::size_t kBorderSize = 36;  // window attribute byte
// Cap on the thickness read from the attributes, so no more than this is taken from each side of a
// cell.
constexpr std::int32_t kBorderSizeMax = 20;

// Rule refusals use the default BadRequest. A failed normalization passes NotEditable with
// ObjectRefusal::None instead, so the caller reports an edit failure rather than a rule message.
ObjectResult refused(ObjectRefusal why, EditResult edit = EditResult::BadRequest) {
    return ObjectResult{edit, why};
}

ObjectResult done(EditResult edit) {
    return ObjectResult{edit, ObjectRefusal::None};
}

// Accepts null, so the result of a find can be passed straight in.
bool isWindow(const LayoutItem* item) {
    return item != nullptr && item->kind == ItemKind::Window;
}

bool isLabel(const LayoutItem& item) {
    return item.kind == ItemKind::ShortLabel || item.kind == ItemKind::LongLabel;
}

// Only Indicator items that carry the isLamp flag count; any other indicator is refused as
// NotALamp.
bool isLamp(const LayoutItem* item) {
    return item != nullptr && item->kind == ItemKind::Indicator && item->isLamp;
}

// True only when the item's group pointer is set and that group names this very item as its
// anchor.
bool anchors(const LayoutItem& item) {
    return item.group != nullptr && item.group->anchor == &item;
}

// Null when nothing is selected or when the selected id no longer resolves to an item.
LayoutItem* selected(DisplayLayout& display) {
    return display.find(display.selectedItem);
}

// The selected window, or the window of the selected label.
LayoutItem* selectedWindow(DisplayLayout& display, bool labelsToo) {
    LayoutItem* item = selected(display);
    if (isWindow(item)) return item;
    // labelsToo lets the default-place commands act on a selected label through its parent window.
    // The size, ratio and background commands pass false, so for them a label is refused.
    if (labelsToo && item != nullptr && isLabel(*item) && isWindow(item->parentWindow)) return item->parentWindow;
    return nullptr;
}

// The windows of the display in module order and input order.
template <typename Display>
std::vector<LayoutItem*> windowsOf(Display& display) {
    // Template so that both a const source display and a mutable target display can be walked.
    // Modules come in their own order, and slots within a module up to usedWindowSlots; empty
    // slots are skipped.
    std::vector<LayoutItem*> windows;
    for (ModuleRecord* m : display.modules())
        for (int w = 0; w < m->usedWindowSlots(); ++w)
            if (LayoutItem* item = m->windowItems[static_cast<std::size_t>(w)]) windows.push_back(item);
    return windows;
}

// The new states of one command's items, gathered before anything changes and committed as
// one request (SetItemStates). Every rectangle is normalized when it is planned, in the mode
// the command asks for, against the item's current rectangle.
class StatePlan {
  public:
    // Keeps a reference to the display for finds and normalization, so the plan must not outlive
    // it. commit takes the mutable display separately.
    explicit StatePlan(const DisplayLayout& display) : display_(display) {}

    // A refused normalization returns false before entry is called, so a failed call leaves the
    // plan as it was. The stored rectangle is the normalized one, not the one asked for.
    bool place(const LayoutItem& item, const Rect& r, NormalizeMode mode = NormalizeMode::Set) {
        const std::optional<Rect> n =
            NormalizedRect(display_, item, mode, r.left, r.top, r.width(), r.height());
        if (!n) return false;
        // A repeated place of the same item overwrites its earlier planned rectangle; the
        // request's other state fields keep the values copied by entry.
        entry(item).state.moduleRect = *n;
        return true;
    }
    // Items without image geometry are refused, and the plan is left unchanged.
    bool show(const LayoutItem& item, bool shown) {
        if (!HasImageGeometry(item)) return false;
        entry(item).state.shown = shown;
        return true;
    }
    // Returns the planned rectangle when there is one, otherwise the current one. ToggleBackground
    // uses this to compute default places from the full-screen rectangle before anything is
    // committed.
    Rect rectOf(const LayoutItem& item) const {
        for (const ItemStateRequest& q : requests_)
            if (q.id == item.id) return q.state.moduleRect;
        return item.moduleRect;
    }
    bool has(ItemId id) const {
        return std::any_of(requests_.begin(), requests_.end(), [&](const ItemStateRequest& q) { return q.id == id; });
    }

    // Group members the plan does not hold yet move with their anchor's top-left corner.
    void followAnchors() {
        // Works on a copy because entry() may push_back onto requests_ inside the loop, which
        // would invalidate iteration over the live vector.
        const std::vector<ItemStateRequest> planned = requests_;
        for (const ItemStateRequest& q : planned) {
            const LayoutItem* anchor = display_.find(q.id);
            if (anchor == nullptr || !anchors(*anchor)) continue;
            // The offset is the planned top-left minus the current top-left. An anchor moving from
            // (100,50) to (140,20) gives d = (40,-30), and each free member is moved by that much
            // in Move mode.
            const Point d{q.state.moduleRect.left - anchor->moduleRect.left,
                          q.state.moduleRect.top - anchor->moduleRect.top};
            // A change of size alone keeps the top-left, so the members stay where they are.
            if (d == Point{}) continue;
            anchor->group->forEachMember([&](const LayoutItem& member) {
                // Explicitly planned members keep their own places. A member already moved for an
                // earlier anchor in this pass is not moved a second time.
                if (member.id == anchor->id || has(member.id)) return;
                // When a member's move is refused, the member keeps its current place and the
                // command still goes on.
                if (const std::optional<Rect> r = NormalizedRect(display_, member, NormalizeMode::Move, d.x, d.y))
                    entry(member).state.moduleRect = *r;
            });
        }
    }

    // Hides the window with what Close hides with it.
    void close(const LayoutItem& window) {
        // The result of show is ignored here, so items without geometry are skipped and close
        // itself never fails.
        const auto hide = [&](const LayoutItem* item) {
            if (item != nullptr) show(*item, false);
        };
        hide(&window);
        hide(window.shortLabel);
        hide(window.longLabel);
        for (const LayoutItem* lamp : window.lampItems) hide(lamp);
        for (const LayoutItem* tag : window.tagItems) hide(tag);
        // Meter bars and the group label are hidden only when the window anchors a group, and bars
        // marked standAlone stay visible.
        if (anchors(window)) {
            for (const LayoutItem* bar : window.group->meterBars)
                if (bar != nullptr && !bar->standAlone) hide(bar);
            hide(window.group->label);
        }
    }

    bool empty() const { return requests_.empty(); }

    // An empty plan reports Unchanged without calling SetItemStates. recordStep is passed through;
    // ResetAllWindowObjects and ToggleBackground pass false.
    EditResult commit(DisplayLayout& display, bool recordStep = true) const {
        if (requests_.empty()) return EditResult::Unchanged;
        return SetItemStates(display, requests_, recordStep);
    }

  private:
    // Keeps at most one request per item id. The first use seeds the request with StateOf(item),
    // so fields that are not planned keep their current values.
    ItemStateRequest& entry(const LayoutItem& item) {
        for (ItemStateRequest& q : requests_)
            if (q.id == item.id) return q;
        requests_.push_back(ItemStateRequest{item.id, StateOf(item)});
        return requests_.back();
    }

    const DisplayLayout& display_;
    std::vector<ItemStateRequest> requests_;
};

// A zero or negative width or height counts as having no size yet. For example, a lamp at
// {10,10,10,34} takes kDefaultLamp, 24×24.
Size sizeOr(const LayoutItem& item, Size fallback) {
    const Rect& r = item.moduleRect;
    if (r.width() <= 0 || r.height() <= 0) return fallback;
    return Size{r.width(), r.height()};
}

// A label's size at its default place: its own (or the default), never wider than the window
// less an inset on both sides.
Size labelSize(const LayoutItem& label, Size fallback, const Rect& window) {
    Size s = sizeOr(label, fallback);
    // Example: a 200-wide window with the 300-wide default short label gives min(300, max(184,
    // kLabelMinWidth)), which is 184 unless kLabelMinWidth is larger.
    s.width = std::min(s.width, std::max(window.width() - 2 * kInset, kLabelMinWidth));
    return s;
}

// Builds a rectangle from a top-left corner and a size, so right = x + width and bottom = y +
// height.
Rect at(std::int32_t x, std::int32_t y, Size s) {
    return Rect{x, y, x + s.width, y + s.height};
}

// Plans every default place of `places` for the items they name.
bool placeAll(StatePlan& plan, const DisplayLayout& display, const std::vector<ItemRect>& places) {
    // Stops at the first id that no longer resolves or the first refused place. Entries planned
    // before that stay in the plan, but every caller then returns without committing.
    for (const ItemRect& p : places) {
        const LayoutItem* item = display.find(p.id);
        if (item == nullptr || !plan.place(*item, p.moduleRect)) return false;
    }
    return true;
}

ObjectResult returnToDefault(DisplayLayout& display, bool meters) {
    // Accepts a selected label too, acting on its parent window.
    const LayoutItem* window = selectedWindow(display, true);
    if (window == nullptr)
        return refused(selected(display) == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotAWindow);
    StatePlan plan(display);
    // The places are computed against the window's current rectangle; this path does not call
    // followAnchors.
    const std::vector<ItemRect> places = meters ? DefaultMeterPlaces(display, *window, window->moduleRect)
                                                : DefaultObjectPlaces(display, *window, window->moduleRect);
    // Returning here commits nothing, so a partly planned reset leaves the display unchanged.
    if (!placeAll(plan, display, places)) return refused(ObjectRefusal::None, EditResult::NotEditable);
    return done(plan.commit(display));
}

}  // namespace

// Returns an empty view for None, so a caller can show nothing when a command was not refused.
std::string_view RefusalText(ObjectRefusal refusal) {
    switch (refusal) {
        case ObjectRefusal::None:
            return {};
        case ObjectRefusal::NothingSelected:
            return "Nothing is selected.";
        case ObjectRefusal::NotAWindow:
            return "The command acts on a window.";
        case ObjectRefusal::NotALamp:
            return "The command acts on a tally lamp.";
        case ObjectRefusal::NoMeterBars:
            return "The selection holds no meter bar.";
        case ObjectRefusal::GroupRule:
            return "A group needs two or more members with one window, or one free label, to lead them.";
        case ObjectRefusal::GroupFull:
            return "The group cannot take so many members, or every group of the display is in use.";
        case ObjectRefusal::NotGrouped:
            return "The selected item belongs to no group.";
        case ObjectRefusal::TooManyWindows:
            return kPbpTooManyWindowsText;
        case ObjectRefusal::PbpWindowsMissing:
            return kPbpWindowsMissingText;
        case ObjectRefusal::SwapNeedsWindows:
            return "Swap needs two selected windows.";
        case ObjectRefusal::BadVariant:
            return "No such variant of the command.";
        case ObjectRefusal::NoOtherDisplay:
            return "There is no other display.";
        case ObjectRefusal::Unavailable:
            return "The command is not available here.";
    }
    // Reached only for values outside the listed enumerators.
    return {};
}

// ---- Group, UnGroup, Send to back, Stand Alone ----

namespace {

// Takes the item out of whatever group lists it.
void leaveGroup(DisplayLayout& display, LayoutItem& item) {
    // groupNumber is one-based, and 0 means no group. Numbers outside 1..kMaxGroups skip the list
    // cleanup.
    const int index = item.groupNumber - 1;
    if (index >= 0 && index < DisplayLayout::kMaxGroups) {
        ItemGroup& g = display.groups[static_cast<std::size_t>(index)];
        // Lamp slots are set to null rather than erased, so slot j keeps lining up with the
        // window's lampItems[j], as GroupSelection fills it.
        for (LayoutItem*& lamp : g.lamps)
            if (lamp == &item) lamp = nullptr;
        std::erase(g.members, &item);
        std::erase(g.meterBars, &item);
        if (g.label == &item) g.label = nullptr;
    }
    // Cleared even when the number was out of range.
    item.groupNumber = 0;
}

}  // namespace

// Works on the multi-selection only; ids that no longer resolve are dropped.
ObjectResult GroupSelection(DisplayLayout& display) {
    std::vector<LayoutItem*> items;
    for (ItemId id : display.multiSelection())
        if (LayoutItem* item = display.find(id)) items.push_back(item);
    // No resolved items gives NothingSelected, and exactly one gives GroupRule.
    if (items.size() < 2) return refused(items.empty() ? ObjectRefusal::NothingSelected : ObjectRefusal::GroupRule);

    std::vector<LayoutItem*> windows;
    std::vector<LayoutItem*> freeLabels;
    for (LayoutItem* item : items) {
        if (item->kind == ItemKind::Window) windows.push_back(item);
        // A label that already belongs to a group counts as another object.
        else if (isLabel(*item) && (item->groupNumber == 0 || anchors(*item))) freeLabels.push_back(item);
    }
    // The anchor is the single selected window or, when no window is selected, the single free
    // label. Two windows and a lamp, or two free labels, leave it null.
    LayoutItem* anchor = windows.size() == 1                      ? windows.front()
                         : windows.empty() && freeLabels.size() == 1 ? freeLabels.front()
                                                                   : nullptr;
    if (anchor == nullptr) return refused(ObjectRefusal::GroupRule);
    // Another group's anchor in the selection is refused, so two groups never merge.
    for (LayoutItem* item : items)
        if (item != anchor && anchors(*item)) return refused(ObjectRefusal::GroupRule);

    // The group: the anchor's own, or the first free one.
    int index = -1;
    // An anchor that already leads a group extends that group; otherwise the first group not in
    // use is taken.
    if (anchors(*anchor)) {
        index = anchor->groupNumber - 1;
    } else {
        for (int g = 0; g < DisplayLayout::kMaxGroups && index < 0; ++g)
            if (!display.groups[static_cast<std::size_t>(g)].inUse()) index = g;
    }
    // Reached with index -1 when every group is in use.
    if (index < 0 || index >= DisplayLayout::kMaxGroups) return refused(ObjectRefusal::GroupFull);

    // The group as it will be, built on a copy so that a full group changes nothing.
    ItemGroup group = display.groups[static_cast<std::size_t>(index)];
    group.anchor = anchor;
    // Checks every list of the copy, so items the group already holds are neither added again nor
    // counted as joining.
    const auto holds = [&](const LayoutItem* item) {
        return std::find(group.lamps.begin(), group.lamps.end(), item) != group.lamps.end() ||
               std::find(group.members.begin(), group.members.end(), item) != group.members.end() ||
               std::find(group.meterBars.begin(), group.meterBars.end(), item) != group.meterBars.end() ||
               group.label == item;
    };
    std::vector<LayoutItem*> joining;
    // A window anchor always brings all of its lamps, selected or not, each into the slot matching
    // its index in lampItems.
    if (anchor->kind == ItemKind::Window)
        for (std::size_t j = 0; j < anchor->lampItems.size(); ++j)
            if (LayoutItem* lamp = anchor->lampItems[j]; lamp != nullptr && !holds(lamp)) {
                group.lamps[j] = lamp;
                joining.push_back(lamp);
            }
    for (LayoutItem* item : items) {
        if (item == anchor || holds(item)) continue;
        bool taken = false;
        // Meter bars go to meterBars, the first label goes to the group label when that is free,
        // and everything else becomes a member. addMeterBar or addMember returning false means the
        // group is full.
        if (item->kind == ItemKind::AudioMeter) {
            taken = group.addMeterBar(item);
        } else if (isLabel(*item) && group.label == nullptr) {
            group.label = item;
            taken = true;
        } else {
            taken = group.addMember(item);
        }
        // Only the copy and the local joining list have changed at this point, so refusing here
        // leaves the display untouched.
        if (!taken) return refused(ObjectRefusal::GroupFull);
        joining.push_back(item);
    }

    // Apply: members leave their old groups, then the group takes them.
    for (LayoutItem* item : joining)
        if (item->groupNumber != index + 1) leaveGroup(display, *item);
    // Items leave other groups first, and then the copy replaces the group. Items already numbered
    // for this group skip leaveGroup, so their lists in the copy stay as built.
    display.groups[static_cast<std::size_t>(index)] = group;
    // The anchor's group pointer points into display.groups. The loop below sets only the joining
    // items' numbers, not their group pointers.
    anchor->group = &display.groups[static_cast<std::size_t>(index)];
    anchor->groupNumber = index + 1;
    for (LayoutItem* item : joining) item->groupNumber = index + 1;
    return done(EditResult::Applied);
}

// Dissolves the whole group of the selected item, whether that item is the anchor or a member.
ObjectResult UnGroupSelected(DisplayLayout& display) {
    LayoutItem* item = selected(display);
    if (item == nullptr) return refused(ObjectRefusal::NothingSelected);
    // Anything other than a window or a label is refused with the NotAWindow message.
    if (item->kind != ItemKind::Window && !isLabel(*item)) return refused(ObjectRefusal::NotAWindow);
    const int index = item->groupNumber - 1;
    if (index < 0 || index >= DisplayLayout::kMaxGroups) return refused(ObjectRefusal::NotGrouped);
    ItemGroup& group = display.groups[static_cast<std::size_t>(index)];
    if (!group.inUse()) return refused(ObjectRefusal::NotGrouped);
    // Numbers are reset on everything forEachMember visits, then on the anchor, before clear
    // empties the group.
    group.forEachMember([](LayoutItem& member) { member.groupNumber = 0; });
    group.anchor->groupNumber = 0;
    group.anchor->group = nullptr;
    group.clear();
    return done(EditResult::Applied);
}

// Acts on the display directly without a StatePlan, and returns Applied even when the item was
// already at the back.
ObjectResult SendSelectedToBack(DisplayLayout& display) {
    const LayoutItem* item = selected(display);
    if (item == nullptr) return refused(ObjectRefusal::NothingSelected);
    // The selection is cleared after the reorder.
    display.sendToBack(item->id);
    display.clearSelection();
    return done(EditResult::Applied);
}

// The single selected item is added to the multi-selection without duplicating it. Selected items
// that are not audio meters are ignored.
ObjectResult SetStandAlone(DisplayLayout& display, bool on) {
    std::vector<LayoutItem*> bars;
    std::vector<ItemId> ids(display.multiSelection());
    if (display.selectedItem && std::find(ids.begin(), ids.end(), display.selectedItem) == ids.end())
        ids.push_back(display.selectedItem);
    for (ItemId id : ids)
        if (LayoutItem* item = display.find(id); item != nullptr && item->kind == ItemKind::AudioMeter)
            bars.push_back(item);
    // Refused only when no selected item is an audio meter.
    if (bars.empty()) return refused(ObjectRefusal::NoMeterBars);
    bool changed = false;
    for (LayoutItem* bar : bars) {
        // Every bar is still set; changed only records whether any of them differed, so the result
        // is Unchanged when all already had the value.
        changed = changed || bar->standAlone != on;
        bar->standAlone = on;
    }
    return done(changed ? EditResult::Applied : EditResult::Unchanged);
}

// ---- Set Size, Ratio ----

ObjectResult SetWindowSize(DisplayLayout& display, int divisor) {
    // Only the divisors listed in kSetSizeDivisors are accepted.
    if (std::find(kSetSizeDivisors.begin(), kSetSizeDivisors.end(), divisor) == kSetSizeDivisors.end())
        return refused(ObjectRefusal::BadVariant);
    const LayoutItem* window = selectedWindow(display, false);
    if (window == nullptr)
        return refused(selected(display) == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotAWindow);
    const Rect& r = window->moduleRect;
    StatePlan plan(display);
    // Keeps the window's top-left and takes the display resolution divided by the divisor. For
    // example, 1920×1080 with divisor 2 asks for 960×540 at the same corner, which is then
    // normalized.
    if (!plan.place(*window, at(r.left, r.top,
                                Size{display.resolutionRect.width() / divisor,
                                     display.resolutionRect.height() / divisor})))
        return refused(ObjectRefusal::None, EditResult::NotEditable);
    // Group members move only if normalization shifted the window's top-left.
    plan.followAnchors();
    return done(plan.commit(display));
}

ObjectResult SetWindowRatio(DisplayLayout& display, WindowRatio ratio) {
    const LayoutItem* window = selectedWindow(display, false);
    if (window == nullptr)
        return refused(selected(display) == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotAWindow);
    const Rect& r = window->moduleRect;
    // The width is kept and the height derived from it with integer division. Width 640 gives 360
    // for 16:9 and 480 otherwise; width 650 gives 5850 / 16 = 365.
    const std::int32_t height = ratio == WindowRatio::Ratio16x9 ? r.width() * 9 / 16 : r.width() * 3 / 4;
    StatePlan plan(display);
    if (!plan.place(*window, Rect{r.left, r.top, r.right, r.top + height}))
        return refused(ObjectRefusal::None, EditResult::NotEditable);
    plan.followAnchors();
    return done(plan.commit(display));
}

// ---- Default places ----

std::vector<ItemRect> DefaultObjectPlaces(const DisplayLayout& display, const LayoutItem& window, const Rect& w) {
    std::vector<ItemRect> places;
    // Lamps run left to right along the window's top, inset by kInset, in lampItems order. With
    // the window at left 100 and top 50, two default lamps land at (108,58)-(132,82) and then at x
    // = 136.
    std::int32_t x = w.left + kInset;
    for (const LayoutItem* lamp : window.lampItems) {
        if (lamp == nullptr) continue;
        const Size s = sizeOr(*lamp, kDefaultLamp);
        places.push_back(ItemRect{lamp->id, at(x, w.top + kInset, s)});
        x += s.width + kGap;
    }
    // The line the status tags stand on.
    std::int32_t tagsBottom = w.bottom - kInset;
    // The short label is centered just below the window. If it would pass the display's bottom, it
    // moves inside the window's bottom edge and the tag line rises above it. Example: w.bottom
    // 1060 on a 1080-high display with a 40-high label gives top 1012 and tagsBottom 1008.
    if (const LayoutItem* label = window.shortLabel) {
        const Size s = labelSize(*label, kDefaultShortLabel, w);
        std::int32_t top = w.bottom + kInset;
        if (top + s.height > display.resolutionRect.height()) {
            top = w.bottom - kInset - s.height;
            tagsBottom = top - kGap;
        }
        places.push_back(ItemRect{label->id, at(w.left + (w.width() - s.width) / 2, top, s)});
    }
    if (const LayoutItem* label = window.longLabel) {
        const Size s = labelSize(*label, kDefaultLongLabel, w);
        // The long label is centered on the window's top inset line, the same line the lamps start
        // on.
        places.push_back(ItemRect{label->id, at(w.left + (w.width() - s.width) / 2, w.top + kInset, s)});
    }
    // Tags restart at the left inset and stand with their bottoms on tagsBottom.
    x = w.left + kInset;
    for (const LayoutItem* tag : window.tagItems) {
        if (tag == nullptr) continue;
        const Size s = sizeOr(*tag, kDefaultTag);
        places.push_back(ItemRect{tag->id, at(x, tagsBottom - s.height, s)});
        x += s.width + kGap;
    }
    return places;
}

// Collects only shown bars, each once: first the window's slice of the module's meter items, then
// the bars of the group this window anchors.
std::vector<ItemRect> DefaultMeterPlaces(const DisplayLayout&, const LayoutItem& window, const Rect& w) {
    std::vector<const LayoutItem*> bars;
    const auto take = [&](const LayoutItem* bar) {
        if (bar != nullptr && bar->shown && std::find(bars.begin(), bars.end(), bar) == bars.end())
            bars.push_back(bar);
    };
    constexpr int kBarsPerWindow = 16;
    if (window.module != nullptr)
        for (int k = 0; k < kBarsPerWindow; ++k) {
            // Each input owns 16 consecutive meter items, so inputIndex 2 takes items 32..47, and
            // any index at or past li::kMeterCount is skipped.
            const int bar = kBarsPerWindow * window.inputIndex + k;
            if (bar < li::kMeterCount) take(window.module->meterItems[static_cast<std::size_t>(bar)]);
        }
    if (anchors(window))
        for (const LayoutItem* bar : window.group->meterBars) take(bar);
    std::vector<ItemRect> places(bars.size());
    std::int32_t right = w.right - kInset;
    // Filled from the last bar backwards, so the last bar sits at the right inset and earlier bars
    // pack leftwards. With w.right 800 and two 12-wide bars, the last spans 780..792 and the first
    // 764..776. Every bar runs from kMeterInset below the window's top to kMeterInset above its
    // bottom.
    for (std::size_t i = bars.size(); i-- > 0;) {
        const std::int32_t width = bars[i]->moduleRect.width() > 0 ? bars[i]->moduleRect.width() : kDefaultMeterWidth;
        places[i] = ItemRect{bars[i]->id, Rect{right - width, w.top + kMeterInset, right, w.bottom - kMeterInset}};
        right -= width + kGap;
    }
    return places;
}

ObjectResult ReturnObjectsToDefault(DisplayLayout& display) {
    return returnToDefault(display, false);
}

ObjectResult ReturnMetersToDefault(DisplayLayout& display) {
    return returnToDefault(display, true);
}

// Plans every window of every module in one plan. A refusal anywhere returns before the commit, so
// no window is changed.
ObjectResult ResetAllWindowObjects(DisplayLayout& display) {
    StatePlan plan(display);
    for (const LayoutItem* window : windowsOf(display))
        if (!placeAll(plan, display, DefaultObjectPlaces(display, *window, window->moduleRect)))
            return refused(ObjectRefusal::None, EditResult::NotEditable);
    // Commits with recordStep false, unlike the single-window default commands.
    const EditResult r = plan.commit(display, false);
    // The selection is cleared only when the commit succeeded or changed nothing.
    if (r == EditResult::Applied || r == EditResult::Unchanged) display.clearSelection();
    return done(r);
}

// ---- Layout n × n, PBP, Swap ----

std::vector<std::int32_t> GridColumnWidths(std::int32_t width, int n) {
    // A nonpositive width or count gives no columns.
    if (n <= 0 || width <= 0) return {};
    // Each cell is width / n rounded down to a multiple of kGridStep. For width 1000 and n 3, 333
    // becomes 328, leaving a remainder of 16.
    const std::int32_t cell = width / n / kGridStep * kGridStep;
    const std::int32_t remainder = width - cell * n;
    std::vector<std::int32_t> widths(static_cast<std::size_t>(n), cell);
    // Extra steps go to columns 2, 3 and on while the steps given so far stay below the remainder,
    // and column 1 never gets one. For 1000 / 3 the widths become 328, 336, 336. For 1010 / 2 they
    // become 504 and 512, and the last column then gives back 6 to make 506.
    for (int column = 2; column <= n && kGridStep * (column - 2) < remainder; ++column)
        widths[static_cast<std::size_t>(column - 1)] += kGridStep;
    std::int32_t total = 0;
    for (std::int32_t w : widths) total += w;
    // The remainder is handed out in whole steps; the last column gives back what the row
    // would take beyond the display.
    if (total > width) widths.back() -= total - width;
    return widths;
}

// Zero for anything that is not a window or has no module.
std::int32_t WindowBorderThickness(const LayoutItem& window) {
    if (window.kind != ItemKind::Window || window.module == nullptr) return 0;
    const ConstBytes attributes = window.module->image.windowAttributes(window.inputIndex);
    // The flag word is read with le32 from the start of this window's attribute bytes.
    const std::uint32_t flags = le32(attributes, 0);
    // No border when the border-skin bit is set, or when either bit of kColourBorderBits is clear.
    if ((flags & li::kBorderSkinOnBit) != 0 || (flags & kColourBorderBits) != kColourBorderBits) return 0;
    // Example: an attribute byte of 35 gives 20.
    return std::min<std::int32_t>(attributes[kBorderSize], kBorderSizeMax);
}

namespace {

// The cell less the window's border thickness on every side; a locked ratio sets the height.
Rect videoArea(const LayoutItem& window, const Rect& cell) {
    // Example: cell (0,0)-(640,360) with border 4 gives (4,4)-(636,356).
    const std::int32_t b = WindowBorderThickness(window);
    Rect r{cell.left + b, cell.top + b, cell.right - b, cell.bottom - b};
    const ModuleLayoutImage::AspectRatio ratio = window.module->image.windowAspectRatio(window.inputIndex);
    // A locked ratio recomputes the bottom from the inset width; 16:9 on width 632 gives 632 * 9 /
    // 16 = 355, so the bottom becomes 359.
    if (ratio.locked()) r.bottom = r.top + r.width() * ratio.height / ratio.width;
    return r;
}

}  // namespace

// n must be one of kLayoutGridSizes.
ObjectResult LayoutGrid(DisplayLayout& display, int n) {
    if (std::find(kLayoutGridSizes.begin(), kLayoutGridSizes.end(), n) == kLayoutGridSizes.end())
        return refused(ObjectRefusal::BadVariant);
    std::vector<LayoutItem*> windows;
    // Only shown windows that are not in the background take part, in windowsOf order.
    for (LayoutItem* w : windowsOf(display))
        if (w->shown && !w->background) windows.push_back(w);
    const std::vector<std::int32_t> columns = GridColumnWidths(display.resolutionRect.width(), n);
    // The row height is truncated, so any pixels left over fall below the last row.
    const std::int32_t rowHeight = display.resolutionRect.height() / n;
    StatePlan plan(display);
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // Cells fill row by row, and windows beyond n × n are left where they are.
    for (std::size_t i = 0; i < windows.size() && i < cells; ++i) {
        const std::size_t row = i / static_cast<std::size_t>(n);
        const std::size_t column = i % static_cast<std::size_t>(n);
        std::int32_t left = 0;
        // A cell's left edge is the sum of the widths of the columns before it. For n 2 on
        // 1920×1080, window 3 gets cell (960,540)-(1920,1080).
        for (std::size_t c = 0; c < column; ++c) left += columns[c];
        const std::int32_t top = static_cast<std::int32_t>(row) * rowHeight;
        const Rect cell{left, top, left + columns[column], top + rowHeight};
        // Placed in the default Set mode, so size limits apply, unlike picture-by-picture.
        if (!plan.place(*windows[i], videoArea(*windows[i], cell)))
            return refused(ObjectRefusal::None, EditResult::NotEditable);
    }
    plan.followAnchors();
    return done(plan.commit(display));
}

ObjectResult PictureByPicture(DisplayLayout& display, PbpMode mode) {
    // Refused when the display has more than four windows.
    if (display.windowCount > 4) return refused(ObjectRefusal::TooManyWindows);
    ModuleRecord* main = display.mainModule();
    // Null when there is no main module or the slot is past the used ones.
    const auto windowAt = [&](int slot) -> LayoutItem* {
        return main != nullptr && slot < main->usedWindowSlots() ? main->windowItems[static_cast<std::size_t>(slot)]
                                                                 : nullptr;
    };
    LayoutItem* first = windowAt(0);
    // Slots 0 and 2 of the main module share the screen; slots 1 and 3 are closed below.
    LayoutItem* second = windowAt(2);
    if (first == nullptr || second == nullptr) return refused(ObjectRefusal::PbpWindowsMissing);

    const std::int32_t w = display.resolutionRect.width();
    const std::int32_t h = display.resolutionRect.height();
    // Mode A splits the display side by side, and any other mode splits it top and bottom. On
    // 1920×1080, mode A gives (0,0)-(960,1080) and (960,0)-(1920,1080).
    const Rect firstHalf = mode == PbpMode::A ? Rect{0, 0, w / 2, h} : Rect{0, 0, w, h / 2};
    const Rect secondHalf = mode == PbpMode::A ? Rect{w / 2, 0, w, h} : Rect{0, h / 2, w, h};
    StatePlan plan(display);
    for (const auto& [window, half] : {std::pair{first, firstHalf}, std::pair{second, secondHalf}}) {
        const std::int32_t b = WindowBorderThickness(*window);
        // Each half is inset by the window's border and placed without size limits, and the window
        // is also set to shown.
        if (!plan.place(*window, Rect{half.left + b, half.top + b, half.right - b, half.bottom - b},
                        NormalizeMode::NoSizeLimit) ||
            !plan.show(*window, true))
            return refused(ObjectRefusal::None, EditResult::NotEditable);
    }
    // Closing hides each of these windows together with its own labels, lamps, tags and group
    // objects.
    for (int slot : {1, 3})
        if (const LayoutItem* window = windowAt(slot)) plan.close(*window);
    plan.followAnchors();
    return done(plan.commit(display));
}

// Needs exactly two resolved items in the multi-selection, both windows.
ObjectResult SwapWindows(DisplayLayout& display) {
    std::vector<LayoutItem*> members;
    for (ItemId id : display.multiSelection())
        if (LayoutItem* item = display.find(id)) members.push_back(item);
    if (members.size() != 2 || !isWindow(members[0]) || !isWindow(members[1]))
        return refused(ObjectRefusal::SwapNeedsWindows);
    StatePlan plan(display);
    // Both rectangles are copied before planning, so the second place still sees the first
    // window's original rectangle. Each rectangle then goes through the normalization of the
    // window it is placed on.
    const Rect a = members[0]->moduleRect;
    const Rect b = members[1]->moduleRect;
    if (!plan.place(*members[0], b) || !plan.place(*members[1], a))
        return refused(ObjectRefusal::None, EditResult::NotEditable);
    plan.followAnchors();
    return done(plan.commit(display));
}

// ---- Fullscreen to background ----

BackgroundToggle ToggleBackground(DisplayLayout& display) {
    BackgroundToggle t;
    LayoutItem* window = selectedWindow(display, false);
    if (window == nullptr) {
        t.result = refused(selected(display) == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotAWindow);
        return t;
    }
    // The window id is reported even when the toggle is refused further on.
    t.window = window->id;
    StatePlan plan(display);
    // Entering covers the whole resolution without size limits. The window's objects take default
    // places computed from the planned full-screen rectangle, because moduleRect is still the old
    // one.
    if (!window->background) {
        if (!plan.place(*window, display.resolutionRect, NormalizeMode::NoSizeLimit) ||
            !placeAll(plan, display, DefaultObjectPlaces(display, *window, plan.rectOf(*window)))) {
            t.result = refused(ObjectRefusal::None, EditResult::NotEditable);
            return t;
        }
    } else {
        // A nonpositive display scale counts as 1. Otherwise the canvas size is divided by it, so
        // a scale of 0.5 doubles the size in module pixels.
        const float scale = display.scale > 0.0f ? display.scale : 1.0f;
        const Size size{static_cast<std::int32_t>(static_cast<float>(kBackgroundLeaveCanvasSize.width) / scale),
                        static_cast<std::int32_t>(static_cast<float>(kBackgroundLeaveCanvasSize.height) / scale)};
        // Limited as the ordinary window it becomes.
        LayoutItem ordinary = *window;
        // Normalizing the copy as an ordinary window limits the size it leaves with. That
        // rectangle is then placed on the real window, still marked background, without further
        // size limits.
        ordinary.background = false;
        const std::optional<Rect> r =
            NormalizedRect(display, ordinary, NormalizeMode::Set, 0, 0, size.width, size.height);
        if (!r || !plan.place(*window, *r, NormalizeMode::NoSizeLimit)) {
            t.result = refused(ObjectRefusal::None, EditResult::NotEditable);
            return t;
        }
    }
    // Committed with recordStep false. On failure, the background flag and the undo history stay
    // as they were.
    const EditResult r = plan.commit(display, false);
    if (r != EditResult::Applied && r != EditResult::Unchanged) {
        t.result = done(r);
        return t;
    }
    // The flag flips only after the geometry is committed, and a window entering the background is
    // sent to the back.
    t.entered = !window->background;
    window->background = t.entered;
    if (t.entered) display.sendToBack(window->id);
    display.clearSelection();
    // Every earlier undo step is dropped after a toggle.
    display.undo().clear();
    // Reports Applied even when the commit changed nothing, since the background flag always
    // changed.
    t.result = done(EditResult::Applied);
    return t;
}

// ---- Tally lamps ----

ObjectResult AdjustLampSize(DisplayLayout& display) {
    // Only clears noHandles on a selected lamp, reporting Unchanged when it was already clear.
    LayoutItem* lamp = selected(display);
    if (!isLamp(lamp)) return refused(lamp == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotALamp);
    if (!lamp->noHandles) return done(EditResult::Unchanged);
    lamp->noHandles = false;
    return done(EditResult::Applied);
}

// Indexed by skin number, so index 0 is the no-skin entry and 1..8 are the skins.
std::array<std::string_view, 9> TallySkinNames() {
    return {"NONE",       "Green Type 1", "Green Type 2", "Green Type 3", "Green Type 4",
            "Red Type 1", "Red Type 2",   "Red Type 3",   "Red Type 4"};
}

std::optional<Size> TallySkinSizeOf(const ModuleRecord& module, int skin) {
    // Skin 0 and skins past li::kLampSkinCount have no size, and neither does a module without a
    // tally image.
    if (skin < 1 || skin > li::kLampSkinCount || module.tallyImage.empty()) return std::nullopt;
    // The module's tally image is parsed again on every call.
    const ParsedEod eod = ParseEodFile(EodKind::Tally, module.tallyImage);
    if (eod.status != ReadStatus::Ok || static_cast<std::size_t>(skin) > eod.items.size()) return std::nullopt;
    // Skin k is entry k - 1, and an entry that is empty gives no size.
    const std::optional<std::vector<Byte>>& item = eod.items[static_cast<std::size_t>(skin - 1)];
    if (!item) return std::nullopt;
    const PictureRecordView picture = ParsePictureRecord(*item);
    // A picture that fails to parse, or has a nonpositive width or height, gives no size.
    if (picture.status != ReadStatus::Ok || picture.width <= 0 || picture.height <= 0) return std::nullopt;
    return Size{picture.width, picture.height};
}

ObjectResult SetTallySkin(DisplayLayout& display, int skin, const TallySkinSizes& sizes) {
    // Skin 0 hides the lamp, and 1..kLampSkinCount show it.
    if (skin < 0 || skin > li::kLampSkinCount) return refused(ObjectRefusal::BadVariant);
    LayoutItem* lamp = selected(display);
    if (!isLamp(lamp)) return refused(lamp == nullptr ? ObjectRefusal::NothingSelected : ObjectRefusal::NotALamp);
    if (lamp->module == nullptr) return refused(ObjectRefusal::None, EditResult::NotEditable);
    StatePlan plan(display);
    // Visibility is planned first, so a lamp without image geometry is refused before any size is
    // looked up.
    if (!plan.show(*lamp, skin != 0)) return refused(ObjectRefusal::None, EditResult::NotEditable);
    if (skin != 0) {
        // A sizes callback, when given, replaces parsing the module's tally image.
        const std::optional<Size> size = sizes ? sizes(*lamp->module, skin) : TallySkinSizeOf(*lamp->module, skin);
        const Rect& r = lamp->moduleRect;
        // Without a known size, the lamp keeps its rectangle and only its visibility changes.
        if (size && !plan.place(*lamp, at(r.left, r.top, *size)))
            return refused(ObjectRefusal::None, EditResult::NotEditable);
    }
    // The geometry is committed before the skin byte is written, so a failed commit leaves the
    // byte as it was.
    const EditResult r = plan.commit(display);
    if (r != EditResult::Applied && r != EditResult::Unchanged) return done(r);
    // The skin byte is written straight into the module image at the lamp's record offset, outside
    // the state request.
    Byte& skinByte = lamp->module->image.bytes[lamp->recordOffset + li::kLampSkin];
    const bool skinChanged = skinByte != static_cast<Byte>(skin);
    skinByte = static_cast<Byte>(skin);
    // Applied when either the commit applied or the byte changed.
    return done(r == EditResult::Applied || skinChanged ? EditResult::Applied : EditResult::Unchanged);
}

// ---- Copy window layout ----

ObjectResult CopyWindowLayout(const DisplayLayout& source, DisplayLayout& target,
                              const std::function<void(int window, int count)>& onWindow) {
    // Passing the same display as both source and target is refused.
    if (&source == &target) return refused(ObjectRefusal::NoOtherDisplay);
    // 64-bit sizes keep v * num from overflowing before the division.
    const std::int64_t sw = source.resolutionRect.width();
    const std::int64_t sh = source.resolutionRect.height();
    const std::int64_t tw = target.resolutionRect.width();
    const std::int64_t th = target.resolutionRect.height();
    // Only the source sizes are divisors, so only they are checked.
    if (sw <= 0 || sh <= 0) return refused(ObjectRefusal::None, EditResult::NotEditable);
    const std::vector<LayoutItem*> from = windowsOf(source);
    const std::vector<LayoutItem*> to = windowsOf(target);
    // Windows are paired by position in windowsOf order, and extra windows on either side are
    // ignored.
    const int count = static_cast<int>(std::min(from.size(), to.size()));
    const auto scaled = [](std::int64_t v, std::int64_t num, std::int64_t den) {
        return static_cast<std::int32_t>(v * num / den);
    };
    StatePlan plan(target);
    for (int k = 0; k < count; ++k) {
        // Reports progress 1-based, before each window is planned.
        if (onWindow) onWindow(k + 1, count);
        const Rect& r = from[static_cast<std::size_t>(k)]->moduleRect;
        // Each edge is scaled by the ratio of the target's size to the source's. From 1920×1080 to
        // 1280×720, left 960 becomes 640 and top 540 becomes 360.
        const Rect want{scaled(r.left, tw, sw), scaled(r.top, th, sh), scaled(r.right, tw, sw), scaled(r.bottom, th, sh)};
        // The first refused place returns before the commit, so the target is left unchanged.
        if (!plan.place(*to[static_cast<std::size_t>(k)], want)) return refused(ObjectRefusal::None, EditResult::NotEditable);
    }
    plan.followAnchors();
    return done(plan.commit(target));
}

}  // namespace tessaly
