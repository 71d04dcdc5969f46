#pragma once
// Building the layout model: displays from the module table, items from the modules' images,
// window numbers, geometry and scale.
//
// Start-up runs, in this order: FormDisplays (after every module's data is loaded), then per
// display BuildDisplayItems (which also numbers the windows) and, after a layout has been
// loaded into the images, NumberWindows again; at the end RecomputeObjectGeometry and
// ModuleRecord::copyImageToLastWritten for every module of every display. BuildModel runs the
// first two for a whole table. All of it runs on the user-interface thread.

#include <functional>
#include <vector>

#include "layout/display_layout.h"
#include "layout/module_record.h"

namespace tessaly {

// Whether a connection slot (ConnectionKey::slot()) is connected.
using SlotConnected = std::function<bool(int slot)>;

struct FormDisplaysResult {
    int displayCount = 0;
    // Module table indices of modules that belong to no display: further modules of a chain
    // that already holds kMaxModulesPerDisplay modules (or, with the display table full, the
    // modules of chains that found no room). They keep their images but get no items.
    std::vector<int> unattachedModules;
};

// Rebuilds `displays` from `modules`: module 0 opens display 0; module k opens a new display
// when module k−1 has the last-of-display flag (image byte 2) equal to 1, and otherwise joins
// the display opened last. A display holds at most 20 modules; a further module of its chain
// is not attached. Sets every module's firstOfDisplay, chainPosition and previousInChain
// (the module before it in its display, none for the first) and forgets its item slots; sets
// each display's number, resolution and canvas rectangles (from the main module's output
// width and height, scale 1.0) and offline flag. The current display becomes 0.
FormDisplaysResult FormDisplays(ModuleTable& modules, DisplayTable& displays, const SlotConnected& isSlotConnected,
                                bool offlineMode);

// offline = the main module's slot is not connected and the program is not in offline mode.
void UpdateOfflineFlag(DisplayLayout& display, const SlotConnected& isSlotConnected, bool offlineMode);

// Deletes the display's items and creates them again from its modules' current images:
// per module its windows (slots 0 .. window count − 1), their four tally lamps and five
// status tags, 8 short and 8 long labels, the digital and analog clocks, 64 audio meter bars,
// the logo, and for the main module the temperature readout. Every object gets an item, shown
// or hidden as its image says (object records: bit 31 of the first word; windows: not
// switched off; meter bars: entry byte 0 in use); hidden items stay in the list. The list runs
// front to back: overlay objects in chain order, then the windows, then the logos. When the
// 1300 items would be exceeded, the objects of lowest priority (logos, meters, clocks, labels,
// in that order) get no item. Geometry is computed for the display's current scale and the
// windows are numbered. The new items get new ids; the selection and the undo history of the
// old items are cleared. Returns the number of objects that got no item.
int BuildDisplayItems(DisplayLayout& display);

// Numbers the windows of the display from 0 in chain order: for each module, its window item
// slots in order up to the first empty one. Rebuilds the per-window status tag tables and the
// display's window count.
void NumberWindows(DisplayLayout& display);

// Module rectangle of each item of `module` (or of every item) from its geometry in the
// image, then canvas rectangle = module rectangle × scale, truncated, clamped into the canvas.
// The undo history stays: its steps hold module geometry, not canvas rectangles.
void RecomputeObjectGeometry(DisplayLayout& display, const ModuleRecord& module);
void RecomputeObjectGeometry(DisplayLayout& display);

// Sets the scale (above 1.0 becomes 1.0), the canvas rectangle, and every item's canvas
// rectangle from its module rectangle (× scale, truncated, clamped into the canvas). The
// module rectangles, the images and the undo history stay unchanged; measured preview extents
// are dropped until they are measured again at the new scale. False, and nothing changes, for
// a scale that is not a positive number.
bool SetScale(DisplayLayout& display, float scale);

// FormDisplays, then BuildDisplayItems for every display. Returns the forming result.
FormDisplaysResult BuildModel(ModuleTable& modules, DisplayTable& displays, const SlotConnected& isSlotConnected,
                              bool offlineMode);

}  // namespace tessaly
