#pragma once
// When the canvas may edit: the gates every mouse and keyboard edit passes first.
//
// - No display, or a progress window of the program open: the event is ignored.
// - A button press on an offline display shows kOfflineText titled kOfflineCaption
//   (exclamation icon) and does nothing else.
// - While the "Lock all objects" switch is on, items can still be selected, but nothing is
//   dragged and the cursor stays the arrow.

#include <cstdint>
#include <string_view>

#include "layout/display_layout.h"

namespace tessaly {

inline constexpr std::string_view kOfflineText = " Disable ! ";
inline constexpr std::string_view kOfflineCaption = "Warning Offline";
inline constexpr std::string_view kLockAllObjectsText = "Lock all objects";
inline constexpr std::string_view kWindowSizeLimitWarning =
    " Warning!  Disable window size limit ,video Broken possibility!";

// The main frame's switches that the editing obeys.
struct EditSwitches {
    bool snapToGrid = false;               // "Snap to grid"
    bool lockAllObjects = false;           // "Lock all objects"
    bool windowSizeLimitDisabled = false;  // "Disable window size limit", for the rest of the run
};

enum class EditGate : std::uint8_t {
    Ignore,          // no display, or a progress window is open
    OfflineWarning,  // show kOfflineText / kOfflineCaption and do nothing else
    SelectOnly,      // locked: select, but do not drag
    Edit,
};

// The gate of a button press.
EditGate PressGate(const DisplayLayout* display, bool progressWindowOpen, const EditSwitches& switches);

// The gate of a key that edits (arrows with a selection, Delete, Ctrl): ignored without a
// display, with a progress window open and on an offline display (which has nothing selected
// to act on); arrows do not move locked objects.
EditGate KeyGate(const DisplayLayout* display, bool progressWindowOpen, const EditSwitches& switches);

}  // namespace tessaly
