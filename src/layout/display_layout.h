#pragma once
// DisplayLayout: one display, a chain of 1 to 20 consecutive modules of the module table shown
// as one scaled canvas, with its items; and the DisplayTable that owns the displays.
//
// A display owns its items and its undo history. The item list is ordered front to back (index 0
// is the front-most) and holds at most kMaxItemsPerDisplay items; hidden items stay in it. Each
// item gets an ItemId when it joins the list; the selection, the undo history and everything
// outside the model name items by that id. Rebuilding the items (clearItems) forgets the
// selection and clears the undo history, and the ids of the old items find nothing afterwards.
// A display is neither copied nor moved.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/record_sizes.h"
#include "layout/item_id.h"
#include "layout/layout_item.h"
#include "layout/rect.h"
#include "layout/undo_stack.h"

namespace tessaly {

class ModuleRecord;

// A group: an anchor (a window or a free label) and the items hit-tested, drawn and moved
// with it.
struct ItemGroup {
    static constexpr int kMaxMembers = 100;
    static constexpr int kMaxMeterBars = 16;

    LayoutItem* anchor = nullptr;  // null = the group is free
    std::array<LayoutItem*, 4> lamps{};
    std::vector<LayoutItem*> members;
    std::vector<LayoutItem*> meterBars;
    LayoutItem* label = nullptr;

    bool inUse() const { return anchor != nullptr; }
    // Calls f(item) for every item that goes with the anchor: its lamps, members, meter bars and
    // label (never the anchor itself).
    template <typename F>
    void forEachMember(F&& f) const {
        for (LayoutItem* lamp : lamps)
            if (lamp != nullptr) f(*lamp);
        for (LayoutItem* m : members)
            if (m != nullptr) f(*m);
        for (LayoutItem* bar : meterBars)
            if (bar != nullptr) f(*bar);
        if (label != nullptr) f(*label);
    }
    bool addMember(LayoutItem* item);  // false when kMaxMembers are held
    bool addMeterBar(LayoutItem* item);  // false when kMaxMeterBars are held
    void clear() { *this = ItemGroup{}; }
};

class DisplayLayout {
public:
    static constexpr int kMaxModules = kMaxModulesPerDisplay;
    static constexpr int kMaxItems = kMaxItemsPerDisplay;
    static constexpr int kMaxGroups = 100;
    static constexpr int kStatusTagsPerWindow = 5;

    explicit DisplayLayout(std::int32_t displayNumber) : number(displayNumber) {}
    DisplayLayout(const DisplayLayout&) = delete;
    DisplayLayout& operator=(const DisplayLayout&) = delete;

    std::int32_t number = 0;  // index in the display table
    Rect canvasRect;  // canvas pixels: (0, 0, output width × scale, output height × scale)
    Rect resolutionRect;  // module pixels: (0, 0, output width, output height)

    // Modules in chain order; modules()[0] is the main module.
    const std::vector<ModuleRecord*>& modules() const { return modules_; }
    int moduleCount() const { return static_cast<int>(modules_.size()); }
    ModuleRecord* mainModule() const { return modules_.empty() ? nullptr : modules_.front(); }
    // Appends a module to the chain; false when the display already holds kMaxModules.
    bool addModule(ModuleRecord& module);

    ItemId selectedItem;  // the single item that handles, properties and most commands act on
    ItemId fullScreenItem;

    // The item list, front to back.
    int itemCount() const { return static_cast<int>(items_.size()); }
    LayoutItem& item(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    const LayoutItem& item(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // Appends an item at the back of the list, gives it the next id and derives its canvas
    // rectangle from its module rectangle; null (the item is dropped) when the list is full.
    LayoutItem* appendItem(std::unique_ptr<LayoutItem> item);
    // The item of this display with that id; null for an id of another display, of items
    // deleted by a rebuild, or none.
    LayoutItem* find(ItemId id);
    const LayoutItem* find(ItemId id) const;
    // Position of the item in the list (0 = front); -1 for none.
    int indexOf(ItemId id) const;
    // Reorders the list: the item to index 0 (the items before it move back by one), or to
    // the back; every logo behind all other items (in their order). The list order is what
    // the canvas draws and hits; it is not part of the undo history. False for an unknown id.
    bool bringToFront(ItemId id);
    bool sendToBack(ItemId id);
    void sendLogosToBack();
    // Deletes every item and forgets every reference to them held by the display (selection,
    // groups, tag tables, undo history) and by the item slots of its modules.
    void clearItems();

    float scale = 1.0f;  // canvas pixels per module pixel, never above 1.0

    const std::vector<ItemId>& multiSelection() const { return multiSelection_; }
    // Adds an item to the multi-selection and marks it grouped; an item already in it stays
    // once. False (nothing changes) when the id names no item of this display or the
    // multi-selection is full.
    bool addToMultiSelection(ItemId id);
    void clearMultiSelection();
    // No selected item, an empty multi-selection.
    void clearSelection();

    // The undo and redo history of this display's edits.
    UndoStack& undo() { return undo_; }
    const UndoStack& undo() const { return undo_; }

    std::array<ItemGroup, kMaxGroups> groups;

    // Per window of the display, by window number: its five status tag items (tag index 1..5).
    std::vector<std::array<LayoutItem*, kStatusTagsPerWindow>> windowStatusTags;
    int windowCount = 0;

    // The record last saved for the display's last module (7812 bytes), which the full write
    // hands to a controller that stores layouts for all its units; empty until one is saved.
    std::vector<Byte> keptLayoutRecord;
    // The record name (OEM code page) of the layout last loaded, offered again by the preset
    // dialog.
    std::string lastLoadedName;
    // A module the display names besides its chain, which the full write tells to take the
    // layout step (0x0F); none in the displays the program forms.
    ModuleRecord* designatedModule = nullptr;

    bool hidePaletteObjects = false;
    int nextInsertIndex = 0;
    bool offline = false;  // the main module's slot is down and the program is not working offline

    // Ids are drawn from `space` from now on (the high 32 bits of every id), so that displays
    // of one table never give out the same id. A display outside a table uses space 0.
    void useItemIdSpace(std::uint32_t space);

private:
    std::vector<ModuleRecord*> modules_;
    std::vector<std::unique_ptr<LayoutItem>> items_;
    // The items of the current build in the order they joined the list: the item with id
    // firstId_ + k is byJoinOrder_[k].
    std::vector<LayoutItem*> byJoinOrder_;
    std::uint64_t firstId_ = 1;
    std::uint64_t nextId_ = 1;
    std::vector<ItemId> multiSelection_;
    UndoStack undo_;
};

class DisplayTable {
public:
    static constexpr int kCapacity = kMaxDisplays;

    // Appends a display; false (and the display is dropped) when the table is full or null.
    // Every display added gets an item id space of its own, also after clear().
    bool add(std::unique_ptr<DisplayLayout> display);
    int count() const { return static_cast<int>(displays_.size()); }
    DisplayLayout& at(int index) { return *displays_.at(static_cast<std::size_t>(index)); }
    const DisplayLayout& at(int index) const { return *displays_.at(static_cast<std::size_t>(index)); }
    DisplayLayout* last() { return displays_.empty() ? nullptr : displays_.back().get(); }
    void clear();

    // The display shown on the canvas; null when the table is empty.
    int currentIndex() const { return current_; }
    bool setCurrentIndex(int index);  // false (unchanged) when out of range
    DisplayLayout* current() { return current_ < count() ? displays_[static_cast<std::size_t>(current_)].get() : nullptr; }

private:
    std::vector<std::unique_ptr<DisplayLayout>> displays_;
    int current_ = 0;
    std::uint32_t nextIdSpace_ = 1;
};

}  // namespace tessaly
