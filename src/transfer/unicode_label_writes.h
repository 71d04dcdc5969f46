#pragma once
// The Unicode label writes of the write-out: a full write puts every Unicode label of a module
// into its live label area, a preset save into the area of the preset's slot, and a load checks
// the live area's header. Each writes the area header before the first label of a module.

#include <string_view>

#include "common/ports.h"
#include "layout/module_record.h"
#include "link/link.h"
#include "transfer/layout_write_out.h"

namespace tessaly {

inline constexpr std::string_view kPresetSlotWithoutLabelAreaText =
    "This preset slot has no label area: its Unicode labels were not saved.";
inline constexpr std::string_view kUnicodeLabelsNotWrittenText = "Unicode labels not written to module ";

// The image record of label slot i (0 to 15) of a module: short labels, then long labels.
std::size_t UnicodeLabelImageRecord(int slot);
// The other way: the slot of a label record; -1 for a record that is no label's.
int UnicodeLabelSlotOf(std::size_t record);

// What one module's label writes did.
struct UnicodeLabelWriteReport {
    int written = 0;
    int failed = 0;
    bool noBase = false;  // the unit's application memory could not be found: nothing was sent
};

// Writes every Unicode label of the module that has a rendered record into the area at `area`
// (an offset from the unit's application memory base), the area header first.
UnicodeLabelWriteReport WriteModuleUnicodeLabels(Link& link, ModuleRecord& module, std::uint32_t area, Operator& op);

// The write-out's hooks, writing over `link` and telling `op` of labels that did not arrive.
UnicodeLabelHooks MakeUnicodeLabelHooks(Link& link, Operator& op);

}  // namespace tessaly
