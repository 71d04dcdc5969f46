/*
 * Builds the layout model in two stages. FormDisplays walks the module table once and groups it
 * into displays, starting a new display after each module whose image marks it as the last of its
 * display. BuildDisplayItems then creates the items from the images through a budgeted factory,
 * appends them front to back and derives their geometry. The modules' item pointer arrays point at
 * items that live in their display. FormDisplays empties those arrays, so BuildDisplayItems must
 * run for a display before its modules' item pointers are used again.
 */
#include "layout/layout_model.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "layout/item_geometry.h"

namespace tessaly {

using namespace layout_image;

// ---- Displays ----

void UpdateOfflineFlag(DisplayLayout& display, const SlotConnected& isSlotConnected, bool offlineMode) {
    const ModuleRecord* main = display.mainModule();
    // An empty predicate, or a display without a main module, counts as not connected.
    const bool connected = main != nullptr && isSlotConnected && isSlotConnected(main->slot());
    // Offline mode hides the flag: a disconnected main module with offlineMode true gives offline
    // false.
    display.offline = !connected && !offlineMode;
}

namespace {

void takeResolution(DisplayLayout& display, const ModuleRecord& main) {
    // The canvas starts equal to the resolution because the scale is 1.0; SetScale shrinks it
    // later.
    display.resolutionRect = Rect{0, 0, main.image.outputWidth(), main.image.outputHeight()};
    display.scale = 1.0f;
    display.canvasRect = display.resolutionRect;
}

}  // namespace

FormDisplaysResult FormDisplays(ModuleTable& modules, DisplayTable& displays, const SlotConnected& isSlotConnected,
                                bool offlineMode) {
    FormDisplaysResult result;
    // Unattached modules are reset too, so no module keeps pointers to items of the displays
    // cleared below.
    for (int k = 0; k < modules.count(); ++k) {
        ModuleRecord& m = modules.at(k);
        m.clearItemSlots();
        m.firstOfDisplay = false;
        m.chainPosition = ModuleRecord::kNoChainPosition;
        m.previousInChain = nullptr;
    }
    displays.clear();

    DisplayLayout* open = nullptr;  // the display opened last; null when it found no room
    for (int k = 0; k < modules.count(); ++k) {
        ModuleRecord& m = modules.at(k);
        // The flag of the previous module decides, even when that module was unattached. For
        // example, flags 0,1,0,0 put modules 0 and 1 in display 0 and modules 2 and 3 in display
        // 1.
        if (k == 0 || modules.at(k - 1).image.lastOfDisplay() == 1) {
            auto display = std::make_unique<DisplayLayout>(displays.count());
            DisplayLayout* raw = display.get();
            // The raw pointer is taken before the move. When the table refuses the display, open
            // stays null, and every module up to the next chain start is recorded as unattached.
            open = displays.add(std::move(display)) ? raw : nullptr;
            if (open != nullptr) takeResolution(*open, m);
        }
        if (open == nullptr || !open->addModule(m)) {
            // An unattached module keeps the kNoChainPosition, false and null values set in the
            // first loop.
            result.unattachedModules.push_back(k);
            continue;
        }
        // The module was just appended, so its index is the count minus one, and that index is 0
        // for the display's first module.
        const int position = open->moduleCount() - 1;
        m.chainPosition = static_cast<std::uint8_t>(position);
        m.firstOfDisplay = position == 0;
        m.previousInChain = position == 0 ? nullptr : open->modules()[static_cast<std::size_t>(position - 1)];
    }

    // This runs after every module is placed, so each display's main module is final.
    for (int d = 0; d < displays.count(); ++d) UpdateOfflineFlag(displays.at(d), isSlotConnected, offlineMode);
    result.displayCount = displays.count();
    return result;
}

// ---- Geometry ----

namespace {

void recompute(DisplayLayout& display, const ModuleRecord* only) {
    for (int i = 0; i < display.itemCount(); ++i) {
        LayoutItem& item = display.item(i);
        // A null `only` selects every item. Items with no module have no image geometry and are
        // skipped.
        if (item.module == nullptr || (only != nullptr && item.module != only)) continue;
        // The module rectangle must be read before the refit, which derives the canvas rectangle
        // from it.
        item.moduleRect = ReadModuleRect(item);
        RefitCanvasRect(display, item);
    }
}

std::int32_t toCanvas(std::int32_t module, float scale) {
    // The cast truncates toward zero: 1366 × 0.3 = 409.8 gives 409.
    return static_cast<std::int32_t>(static_cast<float>(module) * scale);
}

}  // namespace

void RecomputeObjectGeometry(DisplayLayout& display, const ModuleRecord& module) { recompute(display, &module); }

void RecomputeObjectGeometry(DisplayLayout& display) { recompute(display, nullptr); }

bool SetScale(DisplayLayout& display, float scale) {
    // The negated comparison also rejects NaN, and isfinite rejects infinity. Zero and negative
    // scales return false before any field changes.
    if (!std::isfinite(scale) || !(scale > 0.0f)) return false;
    scale = std::min(scale, 1.0f);
    display.scale = scale;
    const Rect& res = display.resolutionRect;
    // The canvas is set before the loop, because each refit clamps into this new canvas.
    display.canvasRect = Rect{0, 0, toCanvas(res.width(), scale), toCanvas(res.height(), scale)};
    for (int i = 0; i < display.itemCount(); ++i) {
        LayoutItem& item = display.item(i);
        item.previewExtent.reset();  // measured with the font of the old scale
        RefitCanvasRect(display, item);
    }
    return true;
}

// ---- Items ----

void NumberWindows(DisplayLayout& display) {
    display.windowStatusTags.clear();
    int next = 0;
    // Windows are numbered across modules in chain order. Modules with 2 and 3 windows give
    // numbers 0–1 and 2–4 and a window count of 5.
    for (ModuleRecord* m : display.modules()) {
        for (LayoutItem* window : m->windowItems) {
            // Window slots are filled from 0 without gaps, so the first null slot ends the module.
            if (window == nullptr) break;
            window->windowNumber = static_cast<std::uint8_t>(next++);
            // Pushed in numbering order, so a window's number is its index in this table.
            display.windowStatusTags.push_back(window->tagItems);
        }
    }
    display.windowCount = next;
}

namespace {

using Bucket = std::vector<std::unique_ptr<LayoutItem>>;

// Creates items within the display's item budget; objects beyond it are counted, not created.
class ItemFactory {
public:
    explicit ItemFactory(int budget) : budget_(budget) {}

    // Each created item uses one unit of budget. Once the budget is spent, every further request
    // returns null and only increments the dropped count.
    LayoutItem* make(Bucket& bucket, ItemKind kind, ModuleRecord& module, std::size_t record) {
        if (budget_ <= 0) {
            ++dropped_;
            return nullptr;
        }
        --budget_;
        auto item = std::make_unique<LayoutItem>();
        item->kind = kind;
        item->module = &module;
        item->recordOffset = record;
        // The bucket owns the item until BuildDisplayItems appends it to the display.
        bucket.push_back(std::move(item));
        return bucket.back().get();
    }

    // An object record: shown from bit 31, geometry at record offset 16.
    LayoutItem* makeObject(Bucket& bucket, ItemKind kind, ModuleRecord& module, std::size_t record) {
        LayoutItem* item = make(bucket, kind, module, record);
        if (item != nullptr) {
            item->shown = module.image.recordShown(record);
            item->geometryOffset = record + kRecordGeometry;
        }
        return item;
    }

    int dropped() const { return dropped_; }

private:
    int budget_;
    int dropped_ = 0;
};

LayoutItem* windowOf(const ModuleRecord& m, int slot) {
    // A slot beyond the module's windows gives null, as does a window the budget left uncreated,
    // so objects there get no parent window.
    return slot < m.usedWindowSlots() ? m.windowItems[static_cast<std::size_t>(slot)] : nullptr;
}

}  // namespace

int BuildDisplayItems(DisplayLayout& display) {
    display.clearItems();

    const std::vector<ModuleRecord*>& modules = display.modules();
    // Each module has its own bucket, so overlays stay grouped by module even though they are
    // created pass by pass by kind.
    std::vector<Bucket> overlays(modules.size());  // per module, front of the list
    Bucket windows;
    Bucket logos;
    ItemFactory factory(DisplayLayout::kMaxItems);

    // Created in order of priority, so that a full list drops the least important objects.
    for (ModuleRecord* m : modules) {
        // Windows are created first and so are the last to be dropped.
        for (int w = 0; w < m->usedWindowSlots(); ++w) {
            LayoutItem* item = factory.make(windows, ItemKind::Window, *m, windowBlock(w));
            // After the first refusal the budget is spent, so the remaining windows would fail
            // too.
            if (item == nullptr) break;
            item->inputIndex = static_cast<std::uint8_t>(w);
            item->geometryOffset = windowGeometry(w);
            item->shown = !m->image.windowSwitchedOff(w);
            m->windowItems[static_cast<std::size_t>(w)] = item;
        }
    }

    for (std::size_t mi = 0; mi < modules.size(); ++mi) {
        ModuleRecord& m = *modules[mi];
        for (int w = 0; w < m.usedWindowSlots(); ++w) {
            LayoutItem* window = windowOf(m, w);
            // Window items are contiguous from slot 0, so the first missing one ends the module.
            if (window == nullptr) break;
            for (int j = 0; j < kTallyLampCount; ++j) {
                LayoutItem* lamp = factory.makeObject(overlays[mi], ItemKind::Indicator, m, tallyLamp(w, j));
                if (lamp == nullptr) continue;
                lamp->isLamp = true;
                lamp->noHandles = true;
                lamp->parentWindow = window;
                window->lampItems[static_cast<std::size_t>(j)] = lamp;
            }
            for (int t = 0; t < kStatusTagCount; ++t) {
                LayoutItem* tag = factory.makeObject(overlays[mi], ItemKind::Indicator, m, statusTag(w, t));
                if (tag == nullptr) continue;
                // Tag indices start at 1: tag 0 gets 1.
                tag->tagIndex = static_cast<std::uint8_t>(t + 1);
                tag->noHandles = true;
                tag->font = m.statusTagFont;
                tag->parentWindow = window;
                window->tagItems[static_cast<std::size_t>(t)] = tag;
            }
        }
    }

    for (std::size_t mi = 0; mi < modules.size(); ++mi) {
        ModuleRecord& m = *modules[mi];
        // Label i of the first four belongs to window i when the module has that window.
        for (int i = 0; i < kShortLabelCount; ++i) {
            LayoutItem* label = factory.makeObject(overlays[mi], ItemKind::ShortLabel, m, shortLabel(i));
            if (label == nullptr) continue;
            label->labelTextOffset = shortLabel(i) + kRecordText;
            m.shortLabelItems[static_cast<std::size_t>(i)] = label;
            if (LayoutItem* window = windowOf(m, i)) {
                label->parentWindow = window;
                window->shortLabel = label;
            }
        }
        for (int i = 0; i < kLongLabelCount; ++i) {
            LayoutItem* label = factory.makeObject(overlays[mi], ItemKind::LongLabel, m, longLabel(i));
            if (label == nullptr) continue;
            label->labelTextOffset = longLabel(i) + kRecordText;
            m.longLabelItems[static_cast<std::size_t>(i)] = label;
            if (LayoutItem* window = windowOf(m, i)) {
                label->parentWindow = window;
                window->longLabel = label;
            }
        }
    }

    for (std::size_t mi = 0; mi < modules.size(); ++mi) {
        ModuleRecord& m = *modules[mi];
        // Both clocks are created for every module.
        m.digitalClockItem = factory.makeObject(overlays[mi], ItemKind::DigitalClock, m, kDigitalClockRecord);
        m.analogClockItem = factory.makeObject(overlays[mi], ItemKind::AnalogClock, m, kAnalogClockRecord);
        // The temperature readout is the main module's.
        if (mi == 0) m.temperatureItem = factory.makeObject(overlays[mi], ItemKind::Temperature, m, kTemperatureRecord);
    }

    for (std::size_t mi = 0; mi < modules.size(); ++mi) {
        ModuleRecord& m = *modules[mi];
        for (int bar = 0; bar < kMeterCount; ++bar) {
            LayoutItem* meter = factory.make(overlays[mi], ItemKind::AudioMeter, m, meterEntry(bar));
            if (meter == nullptr) continue;
            meter->shown = m.image.meterEntry(bar).inUse != 0;
            meter->meterBar = static_cast<std::uint8_t>(bar);
            meter->meterStyleOffset = meterStyle(bar);
            // Sixteen bars per window: bar 16 × w .. 16 × w + 15 belong to window w.
            meter->parentWindow = windowOf(m, bar / 16);
            m.meterItems[static_cast<std::size_t>(bar)] = meter;
        }
    }

    // Logos are created last, so they are the first objects dropped when the budget runs out.
    for (ModuleRecord* m : modules) m->logoItem = factory.makeObject(logos, ItemKind::Logo, *m, kLogoRecord);

    // The append order, not the creation order, sets the list from front to back: overlays, then
    // windows, then logos.
    for (Bucket& bucket : overlays)
        for (auto& item : bucket) display.appendItem(std::move(item));
    for (auto& item : windows) display.appendItem(std::move(item));
    for (auto& item : logos) display.appendItem(std::move(item));

    // Geometry and numbering need the items already in the display.
    RecomputeObjectGeometry(display);
    NumberWindows(display);
    return factory.dropped();
}

FormDisplaysResult BuildModel(ModuleTable& modules, DisplayTable& displays, const SlotConnected& isSlotConnected,
                              bool offlineMode) {
    FormDisplaysResult result = FormDisplays(modules, displays, isSlotConnected, offlineMode);
    // Each display gets a fresh budget of its own.
    for (int d = 0; d < displays.count(); ++d) BuildDisplayItems(displays.at(d));
    return result;
}

}  // namespace tessaly
