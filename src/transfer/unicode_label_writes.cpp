/*
 * Writes a module's Unicode label bitmaps into one label area of its application memory and wraps
 * that in the hooks the layout write-out calls. WriteModuleUnicodeLabels walks every label slot,
 * reads the memory base once, writes the area header before the first label and counts labels
 * written and failed. MakeUnicodeLabelHooks points it at the live area or a preset's area, warns
 * on failures, and adds a header repair for loads.
 */
#include "transfer/unicode_label_writes.h"

#include <string>

#include "layout/layout_image.h"
#include "theme/logo.h"
#include "theme/unicode_labels.h"

namespace tessaly {

// Slots below kShortLabelCount are short labels; the rest are long labels counted from zero, so
// slot kShortLabelCount maps to longLabel(0).
std::size_t UnicodeLabelImageRecord(int slot) {
    return slot < layout_image::kShortLabelCount ? layout_image::shortLabel(slot)
                                                 : layout_image::longLabel(slot - layout_image::kShortLabelCount);
}

// Inverse of UnicodeLabelImageRecord by linear search; -1 when no slot maps to the record.
int UnicodeLabelSlotOf(std::size_t record) {
    for (int slot = 0; slot < ModuleRecord::kUnicodeLabelSlots; ++slot)
        if (UnicodeLabelImageRecord(slot) == record) return slot;
    return -1;
}

UnicodeLabelWriteReport WriteModuleUnicodeLabels(Link& link, ModuleRecord& module, std::uint32_t area, Operator& op) {
    UnicodeLabelWriteReport report;
    bool headerWritten = false;
    std::optional<std::uint32_t> base;
    for (int slot = 0; slot < ModuleRecord::kUnicodeLabelSlots; ++slot) {
        const std::vector<Byte>& record = module.unicodeLabelRecords[static_cast<std::size_t>(slot)];
        if (record.empty() || !module.image.labelUnicode(UnicodeLabelImageRecord(slot))) continue;
        // The base is read only for the first slot that has something to write, so a module
        // without Unicode labels gets no read; a missing or zero base ends the module with nothing
        // written.
        if (!base) {
            base = ReadAppMemoryBase(module.key, link);
            if (!base || *base == 0) {
                report.noBase = true;
                return report;
            }
        }
        // A failed header write is retried at the next slot; until it succeeds, each slot counts
        // as failed.
        if (!headerWritten) headerWritten = WriteUnicodeLabelAreaHeader(link, module.key, *base, area);
        if (headerWritten && WriteUnicodeLabel(link, module.key, *base, area, slot, record, &op))
            ++report.written;
        else
            ++report.failed;
    }
    return report;
}

UnicodeLabelHooks MakeUnicodeLabelHooks(Link& link, Operator& op) {
    UnicodeLabelHooks hooks;
    // The warning names the module by its 1-based slot.
    const auto tellFailures = [&op](const ModuleRecord& module, const UnicodeLabelWriteReport& r) {
        if (r.failed > 0 || r.noBase)
            op.message(std::string(kUnicodeLabelsNotWrittenText) + std::to_string(module.slot() + 1), "",
                       MessageIcon::Warning);
    };
    hooks.writeLiveLabels = [&link, &op, tellFailures](ModuleRecord& module) {
        tellFailures(module, WriteModuleUnicodeLabels(link, module, LiveLabelAreaOffset(), op));
    };
    hooks.writePresetLabels = [&link, &op, tellFailures](ModuleRecord& module, std::uint8_t slot) {
        // Slots above 26 would land on the label memory's tail and the audio meter skins.
        const std::optional<std::uint32_t> area = PresetLabelAreaOffset(slot);
        if (!area) {
            op.message(kPresetSlotWithoutLabelAreaText, "", MessageIcon::Warning);
            return;
        }
        tellFailures(module, WriteModuleUnicodeLabels(link, module, *area, op));
    };
    hooks.repairLiveLabels = [&link](ModuleRecord& module) {
        const std::optional<std::uint32_t> base = ReadAppMemoryBase(module.key, link);
        // Without a usable base the repair is silently skipped.
        if (!base || *base == 0) return;
        const auto header = ReadUnicodeLabelAreaHeader(link, module.key, *base, LiveLabelAreaOffset());
        // Only a header that arrived and is wrong is rewritten: a unit that did not answer is
        // left alone.
        if (header && !UnicodeLabelAreaValid(*header))
            (void)WriteUnicodeLabelAreaHeader(link, module.key, *base, LiveLabelAreaOffset());
    };
    return hooks;
}

}  // namespace tessaly
