#pragma once
// LayoutWriter: the one door through which the editor sends its changes to the modules.
//
// The canvas calls WriteLayoutChanges at the end of every gesture (button release, unless a
// command that writes by itself asked to skip it), on every key release, and after Undo and
// Redo from the menu, so that what is on air always matches the canvas. The write-out itself
// (comparing each module's image with its last-written copy and sending the groups that
// differ) lives with the transfer layer, which implements this interface; tests record the
// calls. Runs on the user-interface thread.

#include <cstdint>
#include <vector>

#include "layout/display_layout.h"

namespace tessaly {

struct LayoutWriteResult {
    enum class Status : std::uint8_t {
        Written,  // every module of the display took its changes (or had none)
        Skipped,  // nothing was sent (offline work, no write-out available)
        Failed,   // at least one module refused or did not answer
    };
    Status status = Status::Written;
    // Chain positions (index in the display's module list) of the modules that refused or
    // did not answer.
    std::vector<int> failedModules;

    bool ok() const { return status != Status::Failed; }
};

class LayoutWriter {
  public:
    virtual ~LayoutWriter() = default;
    // Sends the changes of the display's modules; with `force` also the groups that did not
    // change (window cores, tally lamps, labels, meter styles).
    virtual LayoutWriteResult WriteLayoutChanges(DisplayLayout& display, bool force) = 0;
};

// A writer that sends nothing: editing without modules, before a write-out is wired in.
class NoLayoutWriter : public LayoutWriter {
  public:
    LayoutWriteResult WriteLayoutChanges(DisplayLayout&, bool) override {
        return LayoutWriteResult{LayoutWriteResult::Status::Skipped, {}};
    }
};

}  // namespace tessaly
