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
//    (command 0x15 to the unit, and after the first unit of a connection also to the controller).
// Progress texts go to the operator's progress window, failures to message boxes, worded as
// the program words them.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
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
    // Called when display `displayNumber` (from 1)'s units have stored their latest states (the
    // program then keeps the display's layout as its last layout). May be empty.
    std::function<void(int displayNumber, std::span<const ConnectionKey> units)> displayStored;
};

// A module whose flash save did not start: its number in the texts and what it answered (0: no
// answer or no connection, else the module's status byte).
struct FlashSaveRefusal {
    int number = 0;
    int result = 0;
    friend bool operator==(const FlashSaveRefusal&, const FlashSaveRefusal&) = default;
};

struct FlashSaveReport {
    int startRefused = 0;   // units that did not accept the start of their flash save
    int timedOut = 0;       // units whose progress stalled ("Time Out !")
    int unitStoreFailed = 0;        // "QSB Command False !!"
    int controllerStoreFailed = 0;  // "KZB Command False !!"
    // Which modules those were (module numbers as in the texts), in module table order.
    std::vector<FlashSaveRefusal> refusedModules;
    std::vector<int> timedOutModules;

    bool ok() const { return startRefused == 0 && timedOut == 0 && unitStoreFailed == 0 && controllerStoreFailed == 0; }
};

// What the operator reads when a flash save ends: "Done." when every module saved; otherwise
// "Done." followed by one line per module that did not, in module order:
// "Module %d: Save to Flash refused (status 0x%02X)", "Module %d: Save to Flash no answer" or
// "Module %d: Save to Flash Time Out !".
std::string FlashSaveDoneText(const FlashSaveReport& report);

// Steps 1 and 2: start the flash save of every module and follow each one's progress.
// For each unit that accepted, "Module %d: Save OSD to Flash..." and then
// "Module %d: Save OSD to Flash Process Write APPBuffer ...%d%% " per poll; a unit that did not
// accept is passed over without a text (the report names it). A progress block that cannot be
// read counts as a poll without progress.
FlashSaveReport FlashSaveModules(Link& link, Operator& op, std::span<const FlashSaveModule> modules);

// Step 3: the settling pause, then per display "Display %d: Save LATEST Status...", the latest
// layout hook, and per unit "(%d / %d) Process Save to Flash..." (running number over all
// displays, number of modules) with command 0x15 to the unit and, after the first unit of its
// connection (the key's first-of-connection mark, byte 8), after a pause, to the connection's
// controller. Keys made without that mark (by hand, as the command-line tool makes them) have
// the controller store after the first of their connection's units that the save reaches. A
// store that is not accepted shows "QSB Command False !!" (unit) or "KZB Command False !!"
// (controller). After a display's units the displayStored hook runs.
FlashSaveReport StoreLatestStates(Link& link, Operator& op, const FlashSaveInput& input);

// The whole save: FlashSaveModules, then StoreLatestStates; the reports are added up.
FlashSaveReport FlashSave(Link& link, Operator& op, const FlashSaveInput& input);

}  // namespace tessaly
