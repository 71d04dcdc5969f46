#pragma once
// The layout write-out: how every edit of a display reaches the modules that draw it.
//
// Each module record keeps two images: the current one (the editing model writes its geometry
// and every property straight into it) and the last-written one (what the module is known to
// hold). WriteLayoutChanges compares the two group by group, sends the groups that differ and
// then brings the last-written copy up to date — for the modules that took their changes only,
// so that a change a module refused or never received is sent again with the next edit.
// WriteLayoutFull rewrites a whole display and stores it as the modules' latest layout;
// SaveLayoutRecord stores a display under a record name (module, local mirror or both, by
// name); LoadLayoutRecord rebuilds a display from the local records of a name and tells the
// modules to show them; ToggleWindowFullScreen enlarges a window to the whole display and back.
//
// Everything here runs on the user-interface thread and blocks it while it runs, reporting in
// the progress window; the operations must not be entered again while one runs (the item list
// buffer and the link's exchange buffer are shared).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "common/bytes.h"
#include "common/paths.h"
#include "common/ports.h"
#include "layout/display_layout.h"
#include "layout/layout_writer.h"
#include "layout/module_record.h"
#include "link/link.h"
#include "link/module_address_list.h"
#include "transfer/layout_records.h"
#include "transfer/record_name.h"

namespace tessaly {

// ---- The item list of one module ---------------------------------------------------------------

// One group the item list carries: its item number and where its bytes lie in the image.
struct ItemListEntry {
    std::uint16_t item = 0;
    std::size_t offset = 0;  // image offset of the group's bytes
    std::uint16_t length = 0;
    friend bool operator==(const ItemListEntry&, const ItemListEntry&) = default;
};

// What WriteLayoutChanges sends to one module, decided from its two images alone.
struct ModuleWritePlan {
    // Another module's window fills the display: this module is passed over.
    bool skipped = false;
    // The 8 bytes of module-wide switches differ: written at once (device 5, offset 1336).
    bool writeSwitches = false;
    // Item 100 (the stacking order) first, then the groups in the order they are sent.
    std::vector<ItemListEntry> items;
    // A window core triple is among the items: the meter table is rewritten.
    bool windowChanged = false;
    // The audio meter bar table (device 5, offset 1420, 1280 bytes) is rewritten, then 0x19.
    bool rewriteMeterTable = false;

    // More than item 100 alone: the list goes out with command 0x0A.
    bool sendsItemList() const { return items.size() > 1; }
};

// Plans one module's write. `fullScreenOwner` is the module whose window the display shows full
// screen (none when no window is full screen): any other module is skipped, and the label
// records go only with the owner.
ModuleWritePlan PlanModuleWrite(const ModuleRecord& module, const ModuleRecord* fullScreenOwner, bool force);

// The item list as it travels: an unsigned 16-bit item count, then per item its number, its
// length and its bytes from `image`; all numbers little-endian.
std::vector<Byte> BuildItemList(const ModuleWritePlan& plan, ConstBytes image);

// In every meter table entry whose first byte (in use) is 0, byte 13 becomes 0: what the meter
// table write sends for bars that are off.
void ClearUnusedMeterWidths(ModuleLayoutImage& image);

// ---- Names and where records go ---------------------------------------------------------------

inline constexpr std::string_view kLatestRecordName = "_L_A_T_E_S_T_";
inline constexpr std::string_view kLastLayoutRecordName = "LAST_LAYOUT.pt";
inline constexpr std::string_view kBeforeFullScreenRecordName = "B_E_F_O_R_E_F_U_L_L.tmp";

// "_L_A_T_E_S_T_" lives on the module only; "LAST_LAYOUT.pt" and "B_E_F_O_R_E_F_U_L_L.tmp" in
// the local mirror only; any other name (a preset) in both.
bool RecordGoesToMirror(std::string_view oemName);
bool RecordGoesToModule(std::string_view oemName);

// ---- Texts --------------------------------------------------------------------------------------

inline constexpr const char* kFullWriteProgressFormat = "Process: (%d / %d) %s ...";
inline constexpr const char* kSaveProgressFormat = "Process: (%d / %d) %s save %s.....";
inline constexpr const char* kSaveProgressDisplayFormat = "Display: %d - Process: (%d / %d) %s save %s.....";
inline constexpr const char* kLoadChecksumErrorText = "check sum error !";
inline constexpr const char* kLoadChecksumErrorCaption = "Error !";
// Told once per write-out when a module refused its changes or did not answer; they are sent
// again with the next edit.
inline constexpr const char* kWriteOutFailedFormat =
    "The layout changes did not reach %s. They will be sent again with the next change.";
inline constexpr const char* kWriteOutFailedCaption = "Layout write-out";
// A save that a module refused (its store may be full) or never answered.
inline constexpr const char* kSaveFailedFormat = "%s was not stored on %s.";
// A local mirror file that could not be written.
inline constexpr const char* kLocalSaveFailedFormat = "%s could not be written to the local folder of %s.";

// The module's name as the progress texts and messages show it (from its connection's
// inventory); "SM_<connection>_<unit>" when the address list has no entry for it.
std::string ModuleNameFor(const ModuleAddressList& addresses, const ModuleRecord& module);

// ---- The write-out -------------------------------------------------------------------------------

// The Unicode label bitmaps of a module (the label issue fills these in; empty = nothing done).
struct UnicodeLabelHooks {
    // The full write: the module's Unicode labels into its live label area.
    std::function<void(ModuleRecord& module)> writeLiveLabels;
    // A preset save: the module's Unicode labels into the label area of `slot`.
    std::function<void(ModuleRecord& module, std::uint8_t slot)> writePresetLabels;
    // A load: the live label area's header checked and repaired.
    std::function<void(ModuleRecord& module)> repairLiveLabels;
};

struct WriteOutContext {
    WriteOutContext(Link& link_, const ModuleAddressList& addresses_, const ModuleTable& modules_,
                    MirrorLocation mirror_, Operator& op_, const Clock& clock_)
        : link(link_), addresses(addresses_), modules(modules_), mirror(std::move(mirror_)), op(op_), clock(clock_) {}

    Link& link;
    const ModuleAddressList& addresses;
    const ModuleTable& modules;  // the closing 0x22 goes to every module of the table
    MirrorLocation mirror;
    Operator& op;
    const Clock& clock;
    // Working offline: nothing is sent to the modules, local files are still written.
    std::function<bool()> offline = [] { return false; };
    UnicodeLabelHooks labels;
};

// What a save or a load did, module by module (chain positions in the display's module list).
struct RecordTransferReport {
    std::vector<int> refusedModules;     // the module refused the record or did not answer
    std::vector<int> localFailedModules; // the local file could not be written or read
    std::vector<int> checksumFailedModules;  // a load: the local record failed its checksum
    int loadedModules = 0;               // a load: modules whose record was applied
    bool nothingToLoad = false;          // a load: no module of the display holds the name
    bool ok() const { return refusedModules.empty() && localFailedModules.empty() && checksumFailedModules.empty(); }
};

class LayoutWriteOut : public LayoutWriter {
  public:
    explicit LayoutWriteOut(WriteOutContext context);

    // Sends the changes of every module of the display (see ModuleWritePlan), then the closing
    // commands: 0x23 to every address-list entry with the broadcast flag, one closing pause,
    // 0x22 to every module of the table. A module's last-written image is brought up to date
    // only when every exchange of its write was accepted; the operator is told once when any
    // module failed.
    LayoutWriteResult WriteLayoutChanges(DisplayLayout& display, bool force) override;

    // Rewrites the whole display: mode 2 only the end-window flags, the designated module's 0x0F
    // and the broadcast copy; any other mode also prepares every module's image and stores the
    // display as "_L_A_T_E_S_T_" on its modules.
    LayoutWriteResult WriteLayoutFull(DisplayLayout& display, int mode);

    // Stores the display under `name`: per module a 7812-byte record, written to the local
    // mirror and/or sent to the module as the name says. `presetSlots` holds one preset slot per
    // module of the display (chain order) or is empty. `showDisplayNumber` puts the display
    // number into the progress text.
    RecordTransferReport SaveLayoutRecord(DisplayLayout& display, const RecordName& name,
                                          std::span<const std::uint8_t> presetSlots, bool showDisplayNumber);

    // Rebuilds the display from the local records named `name` and tells its modules to show
    // them. Nothing changes when no module of the display holds such a file.
    RecordTransferReport LoadLayoutRecord(DisplayLayout& display, const RecordName& name);

    // Switches a window between its own rectangle and the whole display; `restore` re-applies a
    // full screen that a loaded layout carries (nothing is saved, nothing written but 0x19).
    void ToggleWindowFullScreen(DisplayLayout& display, ItemId window, bool restore);

  private:
    bool sendsToModules() const;
    std::string moduleName(const ModuleRecord& module) const;
    // Sends one module's plan; true when every exchange was accepted.
    bool sendPlan(ModuleRecord& module, const ModuleWritePlan& plan);
    void closeWriteOut();

    WriteOutContext ctx_;
};

}  // namespace tessaly
