#pragma once
// The module search dialog's logic ("Initialization"): which modules the program works with,
// online or offline. It keeps the module address list (Program::addresses), finds modules by
// discovery or typed addresses, connects every listed module on a worker thread and reads its
// inventory, and, on OK, retrieves the modules' latest layouts into the local mirror, builds
// the module table and saves the address list. No widget here: the view (D_1SearchModules)
// shows what the observer reports and forwards the operator's clicks to the methods below.
//
// Threads:
// - every public method is called on the view's thread;
// - the connect sequence runs on a worker thread owned by the ModuleSearch (joined by
//   waitForSequence() and by the destructor), discovery on the workers of Discovery;
// - the observer is called from those workers as well as from the view's thread: the view must
//   cross to its own thread (queued calls) before it touches a widget;
// - the Operator (questions, message boxes, the progress window) is only used on the view's
//   thread, inside the methods that need it (mode switch, change address, OK, Quit);
// - while the sequence or discovery runs, the methods that would change the address list
//   refuse (return false) and change nothing; the controls state says so to the view too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/bytes.h"
#include "common/ports.h"
#include "link/discovery.h"
#include "link/inventory.h"
#include "link/ping.h"
#include "shell/layout_retrieval.h"
#include "shell/module_table.h"
#include "shell/program.h"

namespace tessaly {

// --- Texts, captions and file names, as the operator and the mirror know them ---------------
inline constexpr std::string_view kSearchDialogCaption = "Initialization";
inline constexpr const char* kTryConnectFormat = "Try Connect to %s";     // with the entry text
inline constexpr const char* kConnectEntryFormat = "%d: IP: %s (2009)";   // position from 1, address
inline constexpr std::string_view kSearchDoneText = "Done.";
inline constexpr std::string_view kConnectButtonText = "Connect";
inline constexpr std::string_view kStopButtonText = "STOP";
// Tree lines of the entries (position from 1, address, module name of the first key).
inline constexpr const char* kEntryLineFormat = "%d: %s - %s";
inline constexpr const char* kEntryNotConnectedFormat = "%d: %s - Not Connected";
// The address the "Add IP Address..." dialog starts with: only a text in a field, never contacted.
inline constexpr std::string_view kAddAddressDialogDefault = "192.168.1.151";

inline constexpr std::string_view kOfflineModeQuestion = "Warning! Changing to Offline Mode";
inline constexpr std::string_view kOfflineModeCaption = "Change Configuration Mode";
inline constexpr std::string_view kCopyToOfflineQuestion = "Copy online configure files to offline ?";
inline constexpr std::string_view kCopyToOfflineCaption = "Online >> Offline";
inline constexpr std::string_view kCopyToOnlineQuestion = "Copy offline configure files to online ?";
inline constexpr std::string_view kCopyToOnlineCaption = "Online << Offline";

inline constexpr std::string_view kConfirmIpChangeQuestion = "Confirm IP Change.";
inline constexpr std::string_view kConfirmIpChangeCaption = "Warnning!";

inline constexpr std::string_view kRetrieveOsdQuestion = "Warnning process retrieve OSD very long time , Continue?";
inline constexpr std::string_view kRetrieveOsdCaption = "Warnning";
inline constexpr std::string_view kSaveAddressQuestion = " Save IP Address to \n\n  \"QX_MvIP_ADDRESS.ini\"  ?";
inline constexpr std::string_view kSaveAddressCaption = "SAVE";


// The stop flag: the index of the entry being connected while the sequence runs; this value
// asks the sequence (or discovery) to stop.
inline constexpr int kSearchStopRequest = 0xFF;
// The slots the search closes when it starts a sequence, switches to offline or quits.
inline constexpr int kSearchSlotsClosed = 20;

// --- What the view shows --------------------------------------------------------------------

// One line of the tree below the root "PC" (kTreeRoot): depth 1 under the root, depth 2 under
// the module line before it. `entry` is the address-list index a depth-1 line stands for
// (selecting it selects that entry), -1 for lines that stand for none.
struct SearchTreeLine {
    int depth = 1;
    std::string text;
    int entry = -1;
    friend bool operator==(const SearchTreeLine&, const SearchTreeLine&) = default;
};

// The state of the dialog's controls.
struct SearchControls {
    bool offlineMode = false;          // radio "Offline" selected (else "Online")
    bool onlineEnabled = true;         // radio "Online"
    bool offlineEnabled = true;        // radio "Offline": only while no entry has units
    bool connectEnabled = false;       // button 1004
    bool connectIsStop = false;        // button 1004 reads "STOP" (discovery runs), else "Connect"
    bool cancelEnabled = false;        // only while the connect sequence runs
    bool insertModuleEnabled = false;  // only offline
    bool autoDiscoveryChecked = false;
    bool autoDiscoveryEnabled = false;  // only online, and not while searching
    bool retrieveOn = false;            // "ON" (retrieve option bit 0)
    bool retrieveOsd = false;           // "OSD" (bit 1; its check box stays disabled)
    bool retrievePreset = false;        // "Preset" (bit 2)
    bool optionsEnabled = true;         // the option check boxes, not while searching
    bool okEnabled = false;             // only when the total units is above 0
    bool listEditable = true;           // the tree's context menu (add / change / remove)
    friend bool operator==(const SearchControls&, const SearchControls&) = default;
};

// Implemented by the view. Called from the search's workers and from the view's thread (see
// the threading note at the top): cross to the view's thread before touching a widget. Each
// call carries the whole new state, so a view may drop all but the last of a kind.
class ModuleSearchObserver {
public:
    virtual ~ModuleSearchObserver() = default;
    // The status line (control 1036).
    virtual void statusChanged(const std::string& text) = 0;
    // The tree below "PC", and the entry to select (-1: none).
    virtual void treeChanged(const std::vector<SearchTreeLine>& lines, int selectedEntry) = 0;
    virtual void controlsChanged(const SearchControls& controls) = 0;
    // The connect sequence or discovery ended ("Done." is in the status line).
    virtual void sequenceFinished() = 0;
};

// --- The environment, injectable so that tests and demos stay on loopback -------------------

// Connects connection slot `slot` to `address` on the link's module port; 1 when up, else 0.
// A connect in progress must end soon after `cancel` is requested.
using SearchConnectFunction = std::function<int(int slot, std::string_view address, std::stop_token cancel)>;

struct ModuleSearchEnvironment {
    // The reachability check before each connect; empty: EchoService on the link's bound and
    // module port, opened when the search is built.
    PingFunction ping;
    // Empty: CancellableConnect on the program's link.
    SearchConnectFunction connect;
    // What Auto Discovery sweeps and where its requests and replies go. The product gives the
    // PC's interface networks (LocalNetworksFromInterfaces); tests and demos give loopback.
    // `timing` is taken from the program's link.
    DiscoveryOptions discovery;
};

// The connect of the product: Link::Connect_Module with `cancel` as its stop token, one TCP
// handshake with the module port that a cancel breaks off at once (a module address that
// swallows connection requests would otherwise hold the sequence for the whole connect bound).
// 1 when the slot is up.
int CancellableConnect(Link& link, int slot, std::string_view address, std::stop_token cancel);

// --- Results --------------------------------------------------------------------------------

// What the view does after OK or Quit.
enum class SearchClose {
    Stay,         // back to the dialog (the operator declined the OSD question, or OK was not allowed)
    CloseOk,      // the module table is built: close with OK, start-up goes on
    CloseCancel,  // close with Cancel: the program ends without error
    EndProgram,   // a fatal failure was shown to the operator: the program ends
};

// What "Inset Module..." (offline) appends, as the D_Add_Module dialog collects it.
struct OfflineModuleSpec {
    std::string address;      // dotted IPv4 text
    int units = 1;            // 1 to 8
    Byte variantRule3 = 0;    // model flags of the chosen model (naming rules 3, 5, 7)
    Byte variantRule5 = 0;
    Byte letterCode = 0;
    std::uint16_t capabilityWord = 0;
    std::string modelText;    // the module name field, may be empty
};

// --- The dialog's logic -----------------------------------------------------------------------

class ModuleSearch {
public:
    // `observer` may be null (the command-line tool, some tests). Nothing happens before open().
    ModuleSearch(Program& program, Operator& op, ModuleSearchObserver* observer,
                 ModuleSearchEnvironment environment = {});
    // Stops discovery, cancels a running sequence and joins the worker.
    ~ModuleSearch();
    ModuleSearch(const ModuleSearch&) = delete;
    ModuleSearch& operator=(const ModuleSearch&) = delete;

    // Opening: heartbeat handling suppressed, information area cleared, the list from
    // "QX_MvIP_ADDRESS.ini" (offline: from "IP_Module_System.set"), the controls from the
    // settings; online without Auto Discovery the connect sequence starts at once, with Auto
    // Discovery the list is emptied and discovery starts (button "STOP").
    void open();

    // Button 1004: "STOP" stops discovery and, when it found modules, starts the connect
    // sequence; "Connect" starts the connect sequence. False when nothing was started.
    bool pressConnectButton();
    // Starts the connect sequence on the worker; false when it or discovery already runs.
    bool startConnectSequence();
    // "Cancel" while the sequence runs: the stop flag becomes kSearchStopRequest and the slot of
    // the entry being connected is closed, which ends a connect or exchange in progress; the
    // sequence stops after that entry. No effect when nothing runs.
    void cancel();
    // Blocks until the worker (if any) has ended. For the command-line tool and tests.
    void waitForSequence();

    // Auto Discovery check box: stores the option and saves "QX_GUI.set"; ticked: empties the
    // list and starts discovery; cleared: refreshes the tree. False when refused (searching).
    bool setAutoDiscovery(bool on);
    // Stops discovery (if running) and takes its finds into the list; shows "Done.".
    void stopDiscovery();

    // The retrieve option check boxes ("OSD" included for completeness: its box is disabled).
    void setRetrieveOptions(bool on, bool osd, bool preset);

    // Tree selection: the entry a line stands for (-1: none).
    void select(int entry);
    int selectedEntry() const;

    // "Add IP Address..." (online): appends the dotted address. False for a text that is not a
    // dotted IPv4 address, a full list, or while searching.
    bool addAddress(std::string_view address);
    // "Inset Module..." (offline): appends an entry with the address, units, keys and model flags.
    bool insertModule(const OfflineModuleSpec& moduleSpec);
    // "Change IP Address..." on the selected entry. Reads the controller's system file, then
    // asks `edit` (the address dialog, given the entry's current address) for the new address;
    // nothing from it: no change. When the whole file was read, asks "Confirm IP Change."; on
    // Yes stores the new address in the file, writes it to the controller, stores the latest
    // state (0x15), reboots the module and disables OK. The entry takes the new address unless
    // the write was refused. False when nothing was changed.
    bool changeSelectedAddress(const std::function<std::optional<std::string>(const std::string&)>& edit);
    // "Remove IP" on the selected entry. The entries after it move up and take the slots of
    // their new places (online they are connected again through them). Offline, their mirror
    // folders follow them when the list is saved (OK, or Quit with the list saved): until then
    // no file moves, so a list that is not saved still matches its folders.
    bool removeSelected();

    // The mode radio buttons, with their questions and the mirror copy. Returns the mode the
    // dialog is in afterwards (true: offline): answering No to the offline question stays online.
    bool setOfflineMode(bool offline);

    // OK and Quit (see SearchClose).
    SearchClose ok();
    SearchClose quit();

    // --- State, safe to read from any thread ---
    std::vector<SearchTreeLine> treeLines() const;
    std::string statusText() const;
    SearchControls controls() const;
    bool listChanged() const;
    bool searchRunning() const;
    bool discoveryRunning() const;
    int totalUnits() const;
    int stopFlag() const { return stopFlag_.load(); }
    // A copy of the address list (the worker writes it while the sequence runs).
    ModuleAddressList addresses() const;

private:
    void runSequence(std::stop_token stop);
    void connectEntry(int index, std::stop_token stop);
    void startDiscovery();
    void loadOfflineList();
    void appendEntryLocked(const ModuleAddressEntry& entry);
    void refreshTreeLocked();
    void recomputeTotalLocked();
    void updateControlsLocked();
    void setStatus(std::string text);
    // Snapshots the state under the lock and reports it to the observer without it.
    void notify(bool status, bool tree, bool controls);
    void closeSearchSlots();
    bool busyLocked() const;
    MirrorLocation searchMirror() const;
    bool ping(std::string_view address);
    // Offline: moves the mirror folders after the entries they belong to (see
    // offlineFolderOrigins_). Called where the list is saved.
    void arrangeOfflineFoldersLocked();
    // Starts following the offline folders (see offlineFolderOrigins_) before the first edit.
    void trackOfflineFoldersLocked();

    Program& program_;
    Operator& op_;
    ModuleSearchObserver* observer_;
    ModuleSearchEnvironment env_;
    std::unique_ptr<EchoService> echo_;  // when no ping function was given

    mutable std::mutex mutex_;  // guards everything below and program_.addresses
    std::vector<SearchTreeLine> tree_;
    std::string status_;
    SearchControls controls_;
    int selected_ = -1;
    bool listChanged_ = false;
    bool searchRunning_ = false;
    int totalUnits_ = 0;
    std::unique_ptr<Discovery> discovery_;

    bool discoveryRunning_ = false;
    bool okBlocked_ = false;  // a module was rebooted after an address change
    // Offline, once an entry was inserted or removed: for entry i, the slot whose folders in the
    // offline mirror hold its files as the list was read (-1: inserted since), and the entries
    // the list had then.
    bool offlineFoldersTracked_ = false;
    std::vector<int> offlineFolderOrigins_;
    int offlineSlotsBefore_ = 0;

    // The entry being connected (0..49) while the sequence runs; kSearchStopRequest to stop.
    std::atomic<int> stopFlag_{0};
    // The connect sequence. Started, cancelled and joined on the view's thread only; its stop
    // token also breaks off a connect in progress.
    std::jthread worker_;
};

}  // namespace tessaly
