/*
 * Runs the module search dialog's logic on Program::addresses. It connects each listed entry on a
 * worker jthread and reads its inventory, runs Discovery to fill an emptied list, and edits, saves
 * or drops the list on the view's thread. Every change is made under mutex_, then the tree lines,
 * controls state or status are rebuilt, and notify() copies them out and reports them to the
 * observer with the lock released. open() comes first. busyLocked() keeps the connect sequence,
 * discovery and the list edits apart. stopFlag_ names the entry being connected, so cancel() knows
 * which slot to close.
 */
#include "shell/module_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>

#include "common/byte_reader.h"
#include "common/ipv4.h"
#include "common/text_format.h"
#include "link/file_transfer.h"
#include "link/layout_record.h"
#include "settings/system_file_transfer.h"
#include "shell/load_module_data.h"

namespace tessaly {

namespace fs = std::filesystem;

// --- Free functions -----------------------------------------------------------------------------

int CancellableConnect(Link& link, int slot, std::string_view address, std::stop_token cancel) {
    // A stop that was already requested skips the connect, and returns the same 0 a failed connect
    // gives, so the entry shows as not connected.
    if (cancel.stop_requested()) return 0;
    return link.Connect_Module(slot, address, std::move(cancel));
}

// --- ModuleSearch -------------------------------------------------------------------------------

ModuleSearch::ModuleSearch(Program& program, Operator& op, ModuleSearchObserver* observer,
                           ModuleSearchEnvironment environment)
    : program_(program), op_(op), observer_(observer), env_(std::move(environment)) {
    // Without an injected ping, an EchoService is built once from the link's timing and port and
    // logs to the link's debug log. ping() relies on echo_ existing exactly when env_.ping is
    // empty.
    if (!env_.ping) {
        echo_ = std::make_unique<EchoService>(
            EchoOptions::forLink(program_.link.timing(), program_.link.connections().port()),
            &program_.link.debugLog());
    }
    if (!env_.connect) {
        Link& link = program_.link;
        // The default connect captures the link by reference, so the Program must outlive every
        // call of env_.connect.
        env_.connect = [&link](int slot, std::string_view address, std::stop_token cancel) {
            return CancellableConnect(link, slot, address, std::move(cancel));
        };
    }
}

ModuleSearch::~ModuleSearch() {
    // runSequence uses this object, so the worker is told to stop and is joined before any member
    // is destroyed. cancel() acts only while searchRunning_ is set, and the join covers a worker
    // that is still finishing. Discovery is stopped last.
    cancel();
    waitForSequence();
    if (discovery_) discovery_->stop();
}

bool ModuleSearch::ping(std::string_view address) {
    return env_.ping ? env_.ping(address) : echo_->Ping(address);
}

// The mirror's subfolder follows the mode at the time of the call, so a mode switch between calls
// changes where inventories are read and stored.
MirrorLocation ModuleSearch::searchMirror() const {
    return {program_.workingFolder,
            std::string(program_.settings.offlineMode() ? kOfflineFolder : kOnlineFolder)};
}

// Both Locked helpers here expect the caller to hold mutex_.
bool ModuleSearch::busyLocked() const { return searchRunning_ || discoveryRunning_; }

void ModuleSearch::recomputeTotalLocked() { totalUnits_ = program_.addresses.totalUnits(); }

// Rebuilds the tree from the list alone, with one depth-1 line per entry and its position counted
// from 1. An entry with keys shows the module name taken from its stored inventory and first key.
// One without keys, for example entry 0, becomes "1: <address> - Not Connected". Inventory lines
// added by connectEntry are replaced.
void ModuleSearch::refreshTreeLocked() {
    tree_.clear();
    for (int i = 0; i < program_.addresses.count(); ++i) {
        const ModuleAddressEntry& entry = program_.addresses[i];
        const std::string address = entry.address();
        if (entry.keyCount() > 0) {
            const ModuleInventory record = InventoryFromEntry(entry.bytes());
            const std::string name = Module_Name(record, entry.key(0), true);
            tree_.push_back({1, FormatText(kEntryLineFormat, i + 1, address.c_str(), name.c_str()), i});
        } else {
            tree_.push_back({1, FormatText(kEntryNotConnectedFormat, i + 1, address.c_str()), i});
        }
    }
}

// Each control is derived from the mode, from busy and from the unit total. Offline is selectable
// only while idle and, when online, only while no entry has units. Connect stays enabled during
// discovery, where it reads STOP, but not during the sequence. OK needs units, idleness and no
// reboot since an address change.
void ModuleSearch::updateControlsLocked() {
    const GuiSettings& s = program_.settings;
    const bool offline = s.offlineMode();
    const bool busy = busyLocked();
    SearchControls c;
    c.offlineMode = offline;
    c.onlineEnabled = !busy;
    c.offlineEnabled = !busy && (offline || totalUnits_ == 0);
    c.connectIsStop = discoveryRunning_;
    c.connectEnabled = !offline && (discoveryRunning_ || !searchRunning_);
    c.cancelEnabled = searchRunning_;
    c.insertModuleEnabled = offline && !busy;
    c.autoDiscoveryChecked = s.autoDiscovery();
    c.autoDiscoveryEnabled = !offline && !busy;
    const auto bits = s.retrieveOptions();
    // The three retrieve bits map one to one onto the check boxes.
    c.retrieveOn = (bits & GuiSettings::kRetrieveConfig) != 0;
    c.retrieveOsd = (bits & GuiSettings::kRetrieveTheme) != 0;
    c.retrievePreset = (bits & GuiSettings::kRetrievePresets) != 0;
    c.optionsEnabled = !busy;
    c.okEnabled = !busy && !okBlocked_ && totalUnits_ > 0;
    c.listEditable = !busy;
    controls_ = c;
}

void ModuleSearch::setStatus(std::string text) {
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(text);
    }
    notify(true, false, false);
}

void ModuleSearch::notify(bool status, bool tree, bool controls) {
    // notify() copies under the lock and calls the observer outside it. An observer that calls a
    // locking getter from inside a callback therefore does not block on mutex_. The tree is copied
    // only when it is reported.
    if (!observer_) return;
    std::string statusCopy;
    std::vector<SearchTreeLine> treeCopy;
    SearchControls controlsCopy;
    int selected = -1;
    {
        std::lock_guard lock(mutex_);
        statusCopy = status_;
        if (tree) treeCopy = tree_;
        controlsCopy = controls_;
        selected = selected_;
    }
    if (status) observer_->statusChanged(statusCopy);
    if (tree) observer_->treeChanged(treeCopy, selected);
    if (controls) observer_->controlsChanged(controlsCopy);
}

void ModuleSearch::closeSearchSlots() {
    // Closes slots 0 to kSearchSlotsClosed - 1 whether or not they are open.
    for (int slot = 0; slot < kSearchSlotsClosed; ++slot) program_.link.closeSlot(slot);
}

void ModuleSearch::trackOfflineFoldersLocked() {
    // Tracking starts at the first insert or remove and then persists until the folders are
    // arranged. For example, with 3 entries the origins become {0,1,2}. Removing entry 1 gives
    // {0,2}, and an insert then appends -1, giving {0,2,-1}.
    if (offlineFoldersTracked_) return;
    offlineFoldersTracked_ = true;
    offlineFolderOrigins_.clear();
    offlineSlotsBefore_ = program_.addresses.count();
    for (int i = 0; i < offlineSlotsBefore_; ++i) offlineFolderOrigins_.push_back(i);
}

void ModuleSearch::arrangeOfflineFoldersLocked() {
    if (!offlineFoldersTracked_) return;
    const fs::path root = program_.workingFolder / kMirrorFolder / kOfflineFolder;
    // A failure to arrange the folders is only logged; ok() and quit() go on to save the list.
    if (!ArrangeUnitFolders(root, offlineFolderOrigins_, offlineSlotsBefore_))
        program_.link.logf("Offline mirror: some unit folders could not be moved after the list changed");
    // Tracking ends either way, so the next edit starts a new mapping from the list as it stands.
    offlineFoldersTracked_ = false;
}

void ModuleSearch::loadOfflineList() {
    // The file is read before the lock is taken. The selection and folder tracking are reset
    // because they referred to the replaced list.
    ModuleSystemListRead read =
        ReadModuleSystemListFile(program_.workingFolder / kModuleSystemListFileName, op_);
    std::lock_guard lock(mutex_);
    program_.addresses = std::move(read.list);
    offlineFoldersTracked_ = false;
    selected_ = -1;
    recomputeTotalLocked();
    refreshTreeLocked();
    updateControlsLocked();
}

void ModuleSearch::open() {
    // Heartbeat handling stays suppressed until ok() restores it.
    program_.heartbeatSuppressed = true;
    program_.moduleInformation.clear();
    const bool offline = program_.settings.offlineMode();
    {
        std::lock_guard lock(mutex_);
        // The address ini is always read first; offline, loadOfflineList() below replaces it.
        program_.addresses = ReadAddressIniFile(program_.workingFolder / kAddressIniFileName);
        selected_ = -1;
        listChanged_ = false;
        okBlocked_ = false;
        offlineFoldersTracked_ = false;
        tree_.clear();
        recomputeTotalLocked();
        refreshTreeLocked();
        updateControlsLocked();
    }
    // Called outside the lock because loadOfflineList() takes mutex_ itself.
    if (offline) loadOfflineList();
    notify(true, true, true);
    if (offline) return;
    if (!program_.settings.autoDiscovery()) {
        startConnectSequence();
    } else {
        {
            std::lock_guard lock(mutex_);
            // Auto Discovery starts from an empty list, so discovery's finds are the only lines
            // shown.
            program_.addresses.clear();
            tree_.clear();
            recomputeTotalLocked();
        }
        startDiscovery();
    }
}

// --- The connect sequence -----------------------------------------------------------------------

bool ModuleSearch::startConnectSequence() {
    {
        std::lock_guard lock(mutex_);
        // The check and the setting of searchRunning_ happen in one locked step, so two callers
        // cannot both start a sequence.
        if (busyLocked() || program_.settings.offlineMode()) return false;
        searchRunning_ = true;
        okBlocked_ = false;
        tree_.clear();
        // A zero total keeps OK disabled until runSequence recomputes it from the read
        // inventories.
        totalUnits_ = 0;
        updateControlsLocked();
    }
    notify(false, true, true);
    // The previous worker has already cleared searchRunning_, but it may still be reporting. It is
    // joined before the jthread is replaced.
    if (worker_.joinable()) worker_.join();  // the previous sequence has ended
    // Resetting the flag matters: a kSearchStopRequest left over from an earlier cancel would end
    // the new loop before its first entry.
    stopFlag_.store(0);
    worker_ = std::jthread([this](std::stop_token stop) { runSequence(std::move(stop)); });
    return true;
}

void ModuleSearch::runSequence(std::stop_token stop) {
    // Each entry is connected from a closed slot, because entry i uses slot i.
    closeSearchSlots();
    int count = 0;
    {
        std::lock_guard lock(mutex_);
        // The count is read once. The list edits that could change it are refused while
        // searchRunning_ is set.
        count = program_.addresses.count();
    }
    for (int i = 0; i < count; ++i) {
        // Suppose the flag holds 2 and cancel() stores kSearchStopRequest between this load and
        // the exchange. The exchange then fails with expected 2, and the loop ends without
        // advancing.
        int expected = stopFlag_.load();
        // The flag names the entry being connected; a stop request is never overwritten.
        if (expected == kSearchStopRequest || !stopFlag_.compare_exchange_strong(expected, i)) break;
        // The jthread's own stop request, from cancel() or from the destructor's cancel, also ends
        // the loop.
        if (stop.stop_requested()) break;
        connectEntry(i, stop);
    }
    {
        std::lock_guard lock(mutex_);
        searchRunning_ = false;
        // The total comes from the inventories copied into the list, so OK can become enabled only
        // here.
        recomputeTotalLocked();
        updateControlsLocked();
        status_ = std::string(kSearchDoneText);
    }
    notify(true, false, true);
    // sequenceFinished follows the report that carries "Done.", so the view sees the final status
    // first.
    if (observer_) observer_->sequenceFinished();
}

void ModuleSearch::connectEntry(int index, std::stop_token stop) {
    std::string address;
    {
        std::lock_guard lock(mutex_);
        // The address is copied under the lock; the connect and the reads below run without it.
        address = program_.addresses[index].address();
    }
    const std::string entryText = FormatText(kConnectEntryFormat, index + 1, address.c_str());
    setStatus(FormatText(kTryConnectFormat, entryText.c_str()));

    ModuleInventory record;
    record.address = address;
    bool up = false;
    // The entry's index doubles as its connection slot. An unreachable address is never connected.
    if (!stop.stop_requested() && ping(address)) up = env_.connect(index, address, stop) == 1;
    if (up && stopFlag_.load() == kSearchStopRequest) {
        // Cancel came while the connect finished: the operator wants this entry left alone.
        program_.link.closeSlot(index);
        up = false;
    }

    // Both paths fill record. A live read asks the module itself. Otherwise the inventory stored
    // in the mirror is shown under a not-connected line.
    const MirrorLocation mirror = searchMirror();
    std::vector<TreeLine> lines;
    bool broadcast = false;
    if (up) {
        const InventoryPlace place{mirror, &program_.moduleInformation};
        const InventoryReport report = ReadModuleInventory(program_.link, index, record, place);
        lines = InventoryTreeLines(report);
        // Only a successful read can set the program-wide broadcast flag, and nothing here clears
        // it.
        broadcast = report.outcome == InventoryOutcome::Read && report.broadcast;
    } else {
        lines.push_back({1, NotConnectedLine(address)});
        const InventoryReport report = ReadOfflineInventory(index, record, mirror);
        for (const TreeLine& l : InventoryTreeLines(report)) lines.push_back(l);
    }
    {
        std::lock_guard lock(mutex_);
        // Copying the record into the entry's bytes is what gives the entry its keys, which
        // refreshTreeLocked later reads.
        if (index < program_.addresses.count()) CopyInventoryToEntry(record, program_.addresses[index].bytes());
        if (broadcast) program_.broadcastStorage = true;
        // Only depth-1 lines point back at the entry, so selecting a deeper inventory line selects
        // nothing.
        for (const TreeLine& l : lines) tree_.push_back({l.depth, l.text, l.depth == 1 ? index : -1});
        recomputeTotalLocked();
    }
    notify(false, true, false);
}

void ModuleSearch::cancel() {
    bool running = false;
    {
        std::lock_guard lock(mutex_);
        // Without a running sequence there is no slot or worker to stop.
        running = searchRunning_;
    }
    if (!running) return;
    // The exchange returns the entry being connected, so the slot closed is the one in use. The
    // stop value is stored before request_stop, so connectEntry's later flag check sees it.
    const int current = stopFlag_.exchange(kSearchStopRequest);
    worker_.request_stop();  // breaks off a connect in progress
    // Closing the slot ends an exchange of the entry in progress.
    if (current >= 0 && current < kConnectionSlots) program_.link.closeSlot(current);
}

void ModuleSearch::waitForSequence() {
    // This does not request a stop itself, so it blocks until the sequence ends on its own.
    if (worker_.joinable()) worker_.join();
}

// --- Discovery ------------------------------------------------------------------------------------

void ModuleSearch::startDiscovery() {
    // A previous Discovery is stopped before it is replaced.
    if (discovery_) discovery_->stop();
    // Options are copied from the environment each time, and only timing is overridden.
    DiscoveryOptions options = env_.discovery;
    options.timing = program_.link.timing();
    auto discovery = std::make_unique<Discovery>(options);
    // Handlers run on discovery's workers. A found module becomes a depth-1 line with entry -1, so
    // it cannot be selected until stopDiscovery() lists it.
    discovery->setFoundHandler([this](const DiscoveredModule& found) {
        {
            std::lock_guard lock(mutex_);
            tree_.push_back({1, found.line, -1});
        }
        notify(false, true, false);
    });
    discovery->setStatusHandler([this](const std::string& text) { setStatus(text); });
    std::vector<std::string> listed;
    {
        std::lock_guard lock(mutex_);
        listed = program_.addresses.addresses();
    }
    // Started outside the lock because the handlers take mutex_. When start fails, discovery_ is
    // still kept but discoveryRunning_ stays false.
    const bool started = discovery->start(listed);
    {
        std::lock_guard lock(mutex_);
        discovery_ = std::move(discovery);
        discoveryRunning_ = started;
        updateControlsLocked();
    }
    notify(false, true, true);
}

void ModuleSearch::stopDiscovery() {
    // Also reached from quit() when nothing runs; without a Discovery there is nothing to take.
    if (!discovery_) return;
    discovery_->stop();  // joins its workers: no handler runs after this
    const std::vector<DiscoveredModule> found = discovery_->found();
    {
        std::lock_guard lock(mutex_);
        for (const DiscoveredModule& m : found) {
            // A find is appended only when indexOf yields no entry for its address and
            // appendAddress accepts it. Duplicates and finds beyond a full list are dropped.
            if (!program_.addresses.indexOf(m.address) && program_.addresses.appendAddress(m.address))
                listChanged_ = true;
        }
        discoveryRunning_ = false;
        status_ = std::string(kSearchDoneText);
        recomputeTotalLocked();
        // Rebuilding from the list replaces the discovery lines with entry lines.
        refreshTreeLocked();
        updateControlsLocked();
    }
    // Reset outside the lock, after stop() has ended its handlers.
    discovery_.reset();
    notify(true, true, true);
    if (observer_) observer_->sequenceFinished();
}

bool ModuleSearch::pressConnectButton() {
    bool discovering = false;
    {
        std::lock_guard lock(mutex_);
        discovering = discoveryRunning_;
    }
    // Pressing STOP ends discovery first. An empty list afterwards starts nothing and returns
    // false.
    if (discovering) {
        stopDiscovery();
        std::lock_guard lock(mutex_);
        if (program_.addresses.empty()) return false;
    }
    return startConnectSequence();
}

bool ModuleSearch::setAutoDiscovery(bool on) {
    {
        std::lock_guard lock(mutex_);
        // Refused while searching or offline, before anything is stored.
        if (busyLocked() || program_.settings.offlineMode()) return false;
        // The option is written straight into the settings bytes and saved to the settings file
        // below, outside the lock.
        program_.settings.bytes()[GuiSettings::kAutoDiscovery] = on ? 1 : 0;
        // Turning discovery on empties the list and the selection. Turning it off only rebuilds
        // the tree from the list as it stands.
        if (on) {
            program_.addresses.clear();
            selected_ = -1;
            tree_.clear();
            recomputeTotalLocked();
        } else {
            refreshTreeLocked();
        }
        updateControlsLocked();
    }
    program_.settings.save(program_.settingsFile());
    notify(false, true, true);
    if (on) startDiscovery();
    return true;
}

// --- Options, selection and the list -----------------------------------------------------------

void ModuleSearch::setRetrieveOptions(bool on, bool osd, bool preset) {
    {
        std::lock_guard lock(mutex_);
        // Only the three retrieve bits are cleared and set again, so the other bits of the options
        // byte are kept. For example, with Config and Theme set, (false, false, true) leaves
        // Presets alone of the three.
        std::uint8_t bits = program_.settings.retrieveOptions();
        bits = static_cast<std::uint8_t>(bits & ~(GuiSettings::kRetrieveConfig | GuiSettings::kRetrieveTheme |
                                                  GuiSettings::kRetrievePresets));
        if (on) bits |= GuiSettings::kRetrieveConfig;
        if (osd) bits |= GuiSettings::kRetrieveTheme;
        if (preset) bits |= GuiSettings::kRetrievePresets;
        program_.settings.setRetrieveOptions(bits);
        updateControlsLocked();
    }
    notify(false, false, true);
}

void ModuleSearch::select(int entry) {
    std::lock_guard lock(mutex_);
    // An index outside the list clears the selection instead of keeping a stale one.
    selected_ = entry >= 0 && entry < program_.addresses.count() ? entry : -1;
}

int ModuleSearch::selectedEntry() const {
    std::lock_guard lock(mutex_);
    return selected_;
}

void ModuleSearch::appendEntryLocked(const ModuleAddressEntry& entry) {
    program_.addresses.append(entry);
    // listChanged_ is what makes quit() offer to save.
    listChanged_ = true;
    recomputeTotalLocked();
    refreshTreeLocked();
    updateControlsLocked();
}

bool ModuleSearch::addAddress(std::string_view address) {
    // Parsed before the lock; the entry stores the parsed address's text, not the typed string.
    const auto parsed = ParseIpv4Address(address);
    {
        std::lock_guard lock(mutex_);
        if (!parsed || busyLocked() || program_.addresses.full()) return false;
        appendEntryLocked(ModuleAddressEntry::forAddress(parsed->text()));
    }
    notify(false, true, true);
    return true;
}

bool ModuleSearch::insertModule(const OfflineModuleSpec& moduleSpec) {
    const auto parsed = ParseIpv4Address(moduleSpec.address);
    // The unit count is checked against 1 to kMaxUnitsPerConnection before the lock is taken.
    if (!parsed || moduleSpec.units < 1 || moduleSpec.units > kMaxUnitsPerConnection) return false;
    {
        std::lock_guard lock(mutex_);
        if (busyLocked() || !program_.settings.offlineMode() || program_.addresses.full()) return false;
        // The new entry's index is its slot, and every key is stamped with it.
        const int slot = program_.addresses.count();
        ModuleInventory record;
        record.address = parsed->text();
        record.unitCount = moduleSpec.units;
        record.variantRule3 = moduleSpec.variantRule3;
        record.variantRule5 = moduleSpec.variantRule5;
        record.letterCode = moduleSpec.letterCode;
        record.capabilityWord = moduleSpec.capabilityWord;
        record.setModelText(moduleSpec.modelText);
        const int n = moduleSpec.units;
        for (int j = 0; j < n; ++j) {
            auto& key = record.keys[static_cast<std::size_t>(j)].bytes;
            key[ConnectionKey::kLinkType] = ConnectionKey::kLinkTcp;
            key[ConnectionKey::kSlot] = static_cast<Byte>(slot);
            key[ConnectionKey::kUnitCount] = static_cast<Byte>(n);
            // Unit numbers count down across the keys. For example, n = 3 gives keys for units 2,
            // 1 and 0, and only the first key is marked first of its connection.
            key[ConnectionKey::kUnit] = static_cast<Byte>(n - 1 - j);
            key[ConnectionKey::kFirstOfConnection] = j == 0 ? 1 : 0;
            key[ConnectionKey::kMarker] = kKeyMarker;
            key[ConnectionKey::kFirmwareWidth] = kKeyFirmwareWide;
        }
        ModuleAddressEntry entry = ModuleAddressEntry::forAddress(record.address);
        CopyInventoryToEntry(record, entry.bytes());
        // The new entry starts without files, whatever its slot's folders still hold.
        trackOfflineFoldersLocked();
        offlineFolderOrigins_.push_back(-1);
        appendEntryLocked(entry);
    }
    notify(false, true, true);
    return true;
}

bool ModuleSearch::changeSelectedAddress(
    const std::function<std::optional<std::string>(const std::string&)>& edit) {
    int index = -1;
    std::string current;
    ConnectionKey key;
    {
        std::lock_guard lock(mutex_);
        // Everything the file exchange needs is copied out under the lock, because the dialog and
        // the link calls below run without it.
        if (busyLocked() || selected_ < 0 || selected_ >= program_.addresses.count()) return false;
        index = selected_;
        const ModuleAddressEntry& entry = program_.addresses[index];
        current = entry.address();
        // An entry without keys gets a unit-0 key on its own slot, so the read and write below
        // address that slot.
        key = entry.keyCount() > 0 ? entry.key(0) : ConnectionKey::forUnit(index, 0);
    }
    Link& link = program_.link;

    // The controller's file, read whole or not at all: a partial file is never written back.
    std::vector<Byte> file(kSystemFileReadRoomLarge);
    FileReadStatus status;
    int received = 0;
    // An unconnected slot reads nothing, so whole stays false. The entry can still change address,
    // but nothing is written to the module.
    if (link.connections().connected(key.slot()))
        received = ReadSystemFile(link, key, file, kSelectController, &status);
    // The file must reach at least the four address bytes and pass SystemFileReadComplete before
    // it may be changed and written.
    const bool whole = received >= static_cast<int>(system_file::kUnitAddress + 4) &&
                       SystemFileReadComplete(file, received, status);

    // The edit callback runs with no lock held and may show a dialog. Returning nothing, or a text
    // that does not parse, leaves everything unchanged.
    const std::optional<std::string> edited = edit ? edit(current) : std::nullopt;
    if (!edited) return false;
    const std::optional<Ipv4Address> address = ParseIpv4Address(*edited);
    if (!address) return false;
    const std::string dotted = address->text();

    bool sent = false;
    if (whole && op_.question(kConfirmIpChangeQuestion, kConfirmIpChangeCaption, QuestionButtons::YesNo)) {
        // Stored most significant byte first, as the address is written.
        std::copy(address->octets.begin(), address->octets.end(),
                  file.begin() + static_cast<long>(system_file::kUnitAddress));
        // The checksum is stored over exactly the received bytes, which is the length written
        // back.
        const Bytes image = Bytes(file).first(static_cast<std::size_t>(received));
        StoreSystemFileChecksum(image, image.size());
        if (!WriteSystemFile(link, key, image, true).accepted()) {
            // On a refused write the entry keeps its old address and OK is not blocked.
            op_.message(kWriteSystemFileFailedText, "", MessageIcon::Error);
            return false;
        }
        // The reboot that follows makes the new address take effect whether or not the store
        // answered; a unit that did not store keeps its old address and is found there again.
        (void)link.Send_StoreLatestState(key, kSelectController);
        sent = true;
    }
    {
        std::lock_guard lock(mutex_);
        // The bounds check guards the write into the list.
        if (index < program_.addresses.count()) program_.addresses[index].setAddress(dotted);
        listChanged_ = true;
        refreshTreeLocked();
    }
    if (sent) {
        (void)link.Send_Reboot(key);  // no reply is part of a reboot
        std::lock_guard lock(mutex_);
        // OK stays disabled from here until open() clears okBlocked_.
        okBlocked_ = true;
    }
    {
        std::lock_guard lock(mutex_);
        updateControlsLocked();
    }
    notify(false, true, true);
    return true;
}

bool ModuleSearch::removeSelected() {
    std::vector<int> slotsToClose;
    {
        std::lock_guard lock(mutex_);
        if (busyLocked() || selected_ < 0 || selected_ >= program_.addresses.count()) return false;
        const int removed = selected_;
        const int oldCount = program_.addresses.count();
        // Tracking must start before the removal, so that the origins still describe the list as
        // it was.
        if (program_.settings.offlineMode()) trackOfflineFoldersLocked();
        // The entries after it move up; their keys take their new slots.
        program_.addresses.remove(removed);
        if (program_.settings.offlineMode()) {
            // Their files follow them when the list is saved.
            offlineFolderOrigins_.erase(offlineFolderOrigins_.begin() + removed);
        } else {
            // Entry i is connected through slot i: the removed entry's connection and those of
            // the entries that moved up no longer match their entries. They are closed, and the
            // moved entries show as not connected until the next Connect.
            for (int slot = removed; slot < oldCount; ++slot) slotsToClose.push_back(slot);
            for (int i = removed; i < program_.addresses.count(); ++i) {
                // For example, removing entry 1 of 4 closes slots 1 to 3 and resets the two moved
                // entries. They drop their keys and inventory, so they show no units.
                ModuleAddressEntry fresh = ModuleAddressEntry::forAddress(program_.addresses[i].address());
                program_.addresses[i] = fresh;
            }
        }
        selected_ = -1;
        listChanged_ = true;
        recomputeTotalLocked();
        refreshTreeLocked();
        updateControlsLocked();
    }
    // Slots are closed after the lock is released.
    for (const int slot : slotsToClose) program_.link.closeSlot(slot);
    notify(false, true, true);
    return true;
}

// --- Mode ------------------------------------------------------------------------------------------

bool ModuleSearch::setOfflineMode(bool offline) {
    bool current = false;
    bool busy = false;
    {
        std::lock_guard lock(mutex_);
        current = program_.settings.offlineMode();
        busy = busyLocked();
    }
    // A refused or unchanged request re-sends the controls so the radio buttons revert, and
    // returns the mode as it is.
    if (busy || offline == current) {
        notify(false, false, true);  // the radio buttons show the mode as it is
        return current;
    }
    const fs::path mirrorRoot = program_.workingFolder / kMirrorFolder;
    if (offline) {
        if (!op_.question(kOfflineModeQuestion, kOfflineModeCaption, QuestionButtons::YesNo)) {
            notify(false, false, true);  // "Online" selected again
            return false;
        }
        // Going offline closes the search slots and loads the offline list before the mirror copy
        // is offered.
        closeSearchSlots();
        program_.settings.setOfflineMode(true);
        loadOfflineList();
        notify(false, true, true);
        if (op_.question(kCopyToOfflineQuestion, kCopyToOfflineCaption, QuestionButtons::YesNo))
            CopyMirrorFolders(mirrorRoot / kOnlineFolder, mirrorRoot / kOfflineFolder);
    } else {
        // Going online offers the copy while still offline, and then switches the mode. The list
        // is not reloaded.
        if (op_.question(kCopyToOnlineQuestion, kCopyToOnlineCaption, QuestionButtons::YesNo))
            CopyMirrorFolders(mirrorRoot / kOfflineFolder, mirrorRoot / kOnlineFolder);
        program_.settings.setOfflineMode(false);
        {
            // The offline folders stay as the saved offline list has them.
            std::lock_guard lock(mutex_);
            offlineFoldersTracked_ = false;
        }
    }
    // Both switches save the settings file.
    program_.settings.save(program_.settingsFile());
    {
        std::lock_guard lock(mutex_);
        updateControlsLocked();
    }
    notify(false, false, true);
    return offline;
}

// --- OK and Quit -----------------------------------------------------------------------------------

SearchClose ModuleSearch::ok() {
    {
        std::lock_guard lock(mutex_);
        // The same conditions as okEnabled, checked again because the view may call ok() at any
        // time.
        if (busyLocked() || okBlocked_ || totalUnits_ <= 0) return SearchClose::Stay;
    }
    GuiSettings& settings = program_.settings;
    const std::uint8_t options = settings.retrieveOptions();
    if ((options & GuiSettings::kRetrieveTheme) != 0 &&
        !op_.question(kRetrieveOsdQuestion, kRetrieveOsdCaption, QuestionButtons::YesNo))
        return SearchClose::Stay;

    // Liveness is marked from the link's connections, for as many entries as the list holds.
    program_.liveness.markOnlineFrom(program_.link.connections(), program_.addresses.count());
    program_.heartbeatSuppressed = false;
    const bool offline = settings.offlineMode();
    program_.modeFolder = std::string(offline ? kOfflineFolder : kOnlineFolder);

    if (!offline && (options & GuiSettings::kRetrieveConfig) != 0) {
        RetrieveSettings retrieve;
        retrieve.presets = (options & GuiSettings::kRetrievePresets) != 0;
        // Layouts are retrieved only online with the Config bit set. A ControlFalse outcome ends
        // the program before anything is saved.
        if (RetrieveLatestLayouts(program_, op_, retrieve).outcome == RetrieveOutcome::ControlFalse)
            return SearchClose::EndProgram;
    }

    if (offline) {
        // The folders are arranged before the list is saved, so the saved list and the offline
        // mirror agree.
        std::lock_guard lock(mutex_);
        arrangeOfflineFoldersLocked();
    }
    BuildModuleTableFromList(program_);
    // A failed save ends the program, and in that case the settings are not saved.
    if (!SaveModuleAddressFiles(program_.workingFolder, program_.addresses, op_)) return SearchClose::EndProgram;
    settings.save(program_.settingsFile());
    return SearchClose::CloseOk;
}

SearchClose ModuleSearch::quit() {
    // Everything running is stopped before the save question: the sequence is cancelled and
    // joined, discovery is stopped, and the slots are closed.
    cancel();
    waitForSequence();
    stopDiscovery();
    closeSearchSlots();
    // Only a changed list is offered for saving. The save's result is ignored, and Quit always
    // closes with Cancel.
    if (listChanged() && op_.question(kSaveAddressQuestion, kSaveAddressCaption, QuestionButtons::OkCancel)) {
        if (program_.settings.offlineMode()) {
            std::lock_guard lock(mutex_);
            arrangeOfflineFoldersLocked();
        }
        SaveModuleAddressFiles(program_.workingFolder, program_.addresses, op_);
    }
    // The debug log is closed whether or not the list was saved.
    program_.link.debugLog().close();
    return SearchClose::CloseCancel;
}

// --- State ---------------------------------------------------------------------------------------

std::vector<SearchTreeLine> ModuleSearch::treeLines() const {
    // Each getter returns a copy taken under the lock, so it may be called from any thread.
    std::lock_guard lock(mutex_);
    return tree_;
}

std::string ModuleSearch::statusText() const {
    std::lock_guard lock(mutex_);
    return status_;
}

SearchControls ModuleSearch::controls() const {
    std::lock_guard lock(mutex_);
    return controls_;
}

bool ModuleSearch::listChanged() const {
    std::lock_guard lock(mutex_);
    return listChanged_;
}

bool ModuleSearch::searchRunning() const {
    std::lock_guard lock(mutex_);
    return searchRunning_;
}

bool ModuleSearch::discoveryRunning() const {
    std::lock_guard lock(mutex_);
    return discoveryRunning_;
}

int ModuleSearch::totalUnits() const {
    std::lock_guard lock(mutex_);
    return totalUnits_;
}

ModuleAddressList ModuleSearch::addresses() const {
    std::lock_guard lock(mutex_);
    // A whole copy of the list, because the worker writes entries while the sequence runs.
    return program_.addresses;
}

}  // namespace tessaly
