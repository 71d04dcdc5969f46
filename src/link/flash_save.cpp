#include "link/flash_save.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <optional>
#include <string>
#include <thread>

#include "common/text_format.h"

namespace tessaly {

namespace {

// (total - remaining) * 100 / total, truncated; 0 for a total of 0 or a remaining count above
// the total (a module's block is outside input, so neither may divide by zero or wrap).
int percentDone(std::uint32_t total, std::uint32_t remaining) {
    if (total == 0 || remaining > total) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(total - remaining) * 100) / total);
}

// Polls one unit's progress until it is done or stalls; true when it stalled.
bool followProgress(Link& link, Operator& op, const FlashSaveModule& module) {
    const LinkTiming& t = link.timing();
    std::array<Byte, flash_progress::kSize> block{};
    std::uint32_t total = 0;
    std::uint32_t remaining = 0;
    std::optional<std::uint32_t> previous;
    int stalled = 0;
    bool read = false;
    do {
        block.fill(0);
        read = link.ReadWrite_MachineIO_A(kSelectUnit, module.key, flash_progress::kSize, block);
        if (read) {
            total = le32(block, flash_progress::kTotal);
            remaining = le32(block, flash_progress::kRemaining);
        }
        op.progressText(FormatText("Module %d: Save OSD to Flash Process Write APPBuffer ...%d%% ",
                                   module.number, percentDone(total, remaining)));
        std::this_thread::sleep_for(t.flashPollPause);
        // A poll that brought no block is no progress either.
        if (!read || (previous && *previous == remaining)) {
            ++stalled;
        } else {
            stalled = 0;
        }
        previous = remaining;
        // A block that could not be read says nothing about the end; only a stall ends that.
    } while ((!read || (remaining > 0 && total > 0)) && stalled < t.flashStallPolls);
    return stalled >= t.flashStallPolls;
}

}  // namespace

std::string FlashSaveDoneText(const FlashSaveReport& report) {
    std::string text = "Done.";
    // One line per module, in module table order.
    std::vector<std::pair<int, std::string>> lines;
    for (const FlashSaveRefusal& r : report.refusedModules) {
        lines.emplace_back(r.number, r.result == 0
                                         ? FormatText("Module %d: Save to Flash no answer", r.number)
                                         : FormatText("Module %d: Save to Flash refused (status 0x%02X)",
                                                      r.number, r.result & 0xFF));
    }
    for (const int number : report.timedOutModules)
        lines.emplace_back(number, FormatText("Module %d: Save to Flash Time Out !", number));
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& line : lines) text += "\n" + line.second;
    return text;
}

FlashSaveReport FlashSaveModules(Link& link, Operator& op, std::span<const FlashSaveModule> modules) {
    FlashSaveReport report;
    std::vector<bool> started;
    started.reserve(modules.size());
    for (const FlashSaveModule& m : modules) {
        const LinkResult result = link.Send_StartFlashSave(m.key);
        started.push_back(result.accepted());
        if (!result.accepted()) {
            ++report.startRefused;
            report.refusedModules.push_back({m.number, result.code()});
        }
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        // A module that did not start its save has nothing to follow.
        if (!started[i]) continue;
        op.progressText(FormatText("Module %d: Save OSD to Flash...", modules[i].number));
        if (followProgress(link, op, modules[i])) {
            ++report.timedOut;
            report.timedOutModules.push_back(modules[i].number);
            op.message("Time Out !", "", MessageIcon::Warning);
        }
    }
    return report;
}

FlashSaveReport StoreLatestStates(Link& link, Operator& op, const FlashSaveInput& input) {
    const LinkTiming& t = link.timing();
    FlashSaveReport report;
    std::this_thread::sleep_for(t.flashSettlePause);
    const int moduleCount = static_cast<int>(input.modules.size());
    // The connections whose controller follows the unit that carries the first-of-connection
    // mark; the others follow the first of their units that comes.
    std::set<int> marked;
    for (const std::vector<ConnectionKey>& units : input.displays)
        for (const ConnectionKey& key : units)
            if (key.firstOfConnection()) marked.insert(key.slot());
    std::set<int> controllerStored;
    int running = 0;
    for (std::size_t d = 0; d < input.displays.size(); ++d) {
        const int displayNumber = static_cast<int>(d) + 1;
        const std::vector<ConnectionKey>& units = input.displays[d];
        op.progressText(FormatText("Display %d: Save LATEST Status...", displayNumber));
        if (input.storeLatestLayout) input.storeLatestLayout(displayNumber, units);
        for (const ConnectionKey& key : units) {
            op.progressText(FormatText("(%d / %d) Process Save to Flash...", ++running, moduleCount));
            if (!link.Send_StoreLatestState(key, kSelectUnit).accepted()) {
                ++report.unitStoreFailed;
                op.message("QSB Command False !!", "", MessageIcon::Warning);
            }
            const bool controllerTurn = !marked.contains(key.slot()) || key.firstOfConnection();
            if (controllerTurn && controllerStored.insert(key.slot()).second) {
                std::this_thread::sleep_for(t.controllerStorePause);
                if (!link.Send_StoreLatestState(key, kSelectController).accepted()) {
                    ++report.controllerStoreFailed;
                    op.message("KZB Command False !!", "", MessageIcon::Warning);
                }
            }
        }
        if (input.displayStored) input.displayStored(displayNumber, units);
    }
    return report;
}

FlashSaveReport FlashSave(Link& link, Operator& op, const FlashSaveInput& input) {
    FlashSaveReport report = FlashSaveModules(link, op, input.modules);
    const FlashSaveReport stores = StoreLatestStates(link, op, input);
    report.unitStoreFailed += stores.unitStoreFailed;
    report.controllerStoreFailed += stores.controllerStoreFailed;
    return report;
}

}  // namespace tessaly
