#pragma once
// Saving the modules' working data to their flash memory, and storing each module's current
// state as its latest state afterwards.
//
// The sequence, for the modules in module table order:
// 1. every unit is told to start its flash save (command 0x14);
// 2. each unit that accepted is polled for its 50-byte progress block until it reports nothing
//    remaining, reports a total of 0, or stops progressing for flashStallPolls polls in a row
//    ("Time Out !", and the save goes on with the next module);
// 3. after a settling pause, for each display: its latest layout is stored (a hook, see
//    FlashSaveInput::storeLatestLayout), then each of its units stores its latest state
//    (command 0x15 to the unit, and for the first unit of a connection also to the controller).
// Progress texts go to the operator's progress window, failures to message boxes, worded as
// the program words them.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "common/connection_key.h"
#include "common/ports.h"
#include "link/link.h"

namespace tessaly {

namespace flash_progress {
inline constexpr int kSize = 50;            // the unit's flash-save progress block
inline constexpr std::size_t kTotal = 12;      // u32: amount to write
inline constexpr std::size_t kRemaining = 16;  // u32: amount still to write
}  // namespace flash_progress

struct FlashSaveModule {
    ConnectionKey key;
    int number = 0;  // the module's number in the texts (its place in the module table, from 1)
};

struct FlashSaveInput {
    std::vector<FlashSaveModule> modules;            // module table order
    std::vector<std::vector<ConnectionKey>> displays;  // each display's units, in module table order
    // Stores display `displayNumber` (from 1)'s current layout on its modules as their latest
    // layout, before their states are stored. Empty by default: the layout write-out supplies
    // it; without it the modules keep the latest layout they already hold.
    std::function<void(int displayNumber, std::span<const ConnectionKey> units)> storeLatestLayout;
};

struct FlashSaveReport {
    int startRefused = 0;   // units that did not accept the start of their flash save
    int timedOut = 0;       // units whose progress stalled ("Time Out !")
    int unitStoreFailed = 0;        // "QSB Command False !!"
    int controllerStoreFailed = 0;  // "KZB Command False !!"

    bool ok() const { return startRefused == 0 && timedOut == 0 && unitStoreFailed == 0 && controllerStoreFailed == 0; }
};

// Steps 1 and 2: start the flash save of every module and follow each one's progress.
// Shows "Module %d: Save OSD to Flash..." for every module, and for each unit that accepted
// "Module %d: Save OSD to Flash Process Write APPBuffer ...%d%% " per poll. A progress block
// that cannot be read counts as a poll without progress.
FlashSaveReport FlashSaveModules(Link& link, Operator& op, std::span<const FlashSaveModule> modules);

// Step 3: the settling pause, then per display "Display %d: Save LATEST Status...", the latest
// layout hook, and per unit "(%d / %d) Process Save to Flash..." (running number over all
// displays, number of modules) with command 0x15 to the unit and, for a unit numbered 0, after
// a pause, to its controller. A store that is not accepted shows "QSB Command False !!" (unit)
// or "KZB Command False !!" (controller).
FlashSaveReport StoreLatestStates(Link& link, Operator& op, const FlashSaveInput& input);

// The whole save: FlashSaveModules, then StoreLatestStates; the reports are added up.
FlashSaveReport FlashSave(Link& link, Operator& op, const FlashSaveInput& input);

}  // namespace tessaly
