#pragma once
// The program-wide state: one object, passed by reference. A test builds as many as it needs.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/paths.h"
#include "layout/display_layout.h"
#include "layout/module_record.h"
#include "link/inventory.h"
#include "link/link.h"
#include "link/liveness.h"
#include "link/module_address_list.h"
#include "settings/gui_settings.h"
#include "transfer/layout_write_out.h"

namespace tessaly {

inline constexpr std::size_t kPictureWorkBufferSize = 7'372'800;

struct MonitorMetrics {
    int largestWidth = 0;
    int largestHeight = 0;
    int count = 0;
};

// Where start-up looks for the debug viewer: the local machine's port 4480 unless told otherwise.
struct DebugViewerAddress {
    std::string address{kDebugViewerAddress};
    std::uint16_t port = kDebugViewerPort;
    // False: start-up does not look for a viewer at all (tessaly --debug-viewer off).
    bool enabled = true;
};

struct Program {
    explicit Program(LinkOptions linkOptions = {}) : link(linkOptions) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The working folder, read once at start-up; every path of the program is built from it.
    std::filesystem::path workingFolder;
    // The sub-folder of "eModuleSave" where module files are mirrored: "a_online" after start-up,
    // "offline" when the operator works offline.
    std::string modeFolder;

    GuiSettings settings;

    // The connection table, the exchange buffer and the debug log channel.
    Link link;
    DebugViewerAddress debugViewer;

    // The module address list: entry i is connected through connection slot i. Filled by the
    // module search and used by the whole run.
    ModuleAddressList addresses;
    // Every connection's controller information block, kept for the run.
    ModuleInformationArea moduleInformation;
    // The progress window's online marks and echo miss counts.
    LivenessState liveness;
    // The progress window ignores the link's heartbeat while this is set (the module search
    // dialog is open): no liveness check runs during the search.
    bool heartbeatSuppressed = false;
    // Some module's controller stores layouts on behalf of all its units.
    bool broadcastStorage = false;

    // Up to 200 units in module search order, and the displays they form (each display owns
    // its undo history).
    ModuleTable modules;
    DisplayTable displays;

    // The layout write-out of the running program (the frame or the command-line tool makes it,
    // with its operator, before start-up); null: edits stay in the images and start-up loads
    // no last layouts.
    LayoutWriteOut* writeOut = nullptr;
    // Saves display `displayIndex` (from 0)'s layout as "LAST_LAYOUT.pt" in the mirror folders of
    // its modules. The close sequence calls it for every display before the system files are
    // saved, and "Save configurations to flash" after each display's units stored their states.
    // InstallLayoutWriteOut provides it; while it is empty no last layout is saved.
    std::function<void(int displayIndex)> saveLastLayout;
    // Stores display `displayIndex`'s layout on its modules as "_L_A_T_E_S_T_" ("Save
    // configurations to flash", before its units store their states).
    std::function<void(int displayIndex)> storeLatestLayout;

    bool defaultMode = false;    // special mode chosen at this start-up only
    bool frameClosing = false;   // the close sequence has begun
    MonitorMetrics monitors;
    std::chrono::system_clock::time_point startTime{};

    // Kept for the whole run once start-up has allocated it (theme element manager, preset restore).
    std::vector<std::uint8_t> pictureWorkBuffer;

    MirrorLocation mirror() const { return {workingFolder, modeFolder}; }
    std::filesystem::path settingsFile() const { return workingFolder / kGuiSettingsFileName; }
};

}  // namespace tessaly
