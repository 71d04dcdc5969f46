/*
 * Decides how the canvas treats a button press or an editing key on a display. A press on an
 * offline display gets the warning, a key there is ignored, and the lock switch limits both to
 * selection.
 */
#include "layout/edit_gate.h"

namespace tessaly {

EditGate PressGate(const DisplayLayout* display, bool progressWindowOpen, const EditSwitches& switches) {
    if (display == nullptr || progressWindowOpen) return EditGate::Ignore;
    if (display->offline) return EditGate::OfflineWarning;
    return switches.lockAllObjects ? EditGate::SelectOnly : EditGate::Edit;
}

EditGate KeyGate(const DisplayLayout* display, bool progressWindowOpen, const EditSwitches& switches) {
    if (display == nullptr || progressWindowOpen || display->offline) return EditGate::Ignore;
    return switches.lockAllObjects ? EditGate::SelectOnly : EditGate::Edit;
}

}  // namespace tessaly
