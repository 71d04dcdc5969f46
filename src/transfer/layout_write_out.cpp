/*
 * Sends a display's layout edits to its modules and saves and loads its layout records.
 * PlanModuleWrite compares each module's image with its last-written copy and lists the changed
 * item groups. BuildItemList packs that list, and sendPlan sends the switches, the list and the
 * meter table. WriteLayoutChanges runs this for each module and copies the image to the
 * last-written copy only when the module took everything. WriteLayoutFull, SaveLayoutRecord,
 * LoadLayoutRecord and ToggleWindowFullScreen build on those steps and share each module's image,
 * its last-written copy, and the display's fullScreenItem and keptLayoutRecord.
 */
#include "transfer/layout_write_out.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "common/file_io.h"
#include "common/text_format.h"
#include "layout/item_geometry.h"
#include "layout/layout_model.h"
#include "link/file_transfer.h"
#include "link/inventory_blocks.h"
#include "link/module_name.h"

namespace tessaly {

namespace li = layout_image;
namespace fs = std::filesystem;

namespace {

// Item numbers of the groups the item list carries.
namespace item {
constexpr std::uint16_t kGeneral = 0;
constexpr std::uint16_t kShortLabel = 1;   // + label 0..7
constexpr std::uint16_t kLongLabel = 9;    // + label 0..7
constexpr std::uint16_t kWindowAttributes = 17;  // + slot
constexpr std::uint16_t kWindowGeometry = 21;    // + slot
// Slot 2, lamp 3 gives item 25 + 8 + 3 = 36.
constexpr std::uint16_t kTallyLamp = 25;         // + 4 × slot + lamp
constexpr std::uint16_t kDigitalClock = 41;
constexpr std::uint16_t kAnalogClock = 42;
constexpr std::array<std::uint16_t, li::kStatusTagCount> kStatusTag{62, 67, 72, 79, 88};  // + slot
constexpr std::uint16_t kWindowGroupA = 92;  // + slot
constexpr std::uint16_t kStackingOrder = 100;
constexpr std::uint16_t kTemperature = 103;
constexpr std::uint16_t kMeterStyle = 104;  // + bar 0..63
constexpr std::uint16_t kWindowGroupB = 172;  // + slot
}  // namespace item

// The general group travels whole (bytes 4 to 255) but only its logo record, full-screen return
// record and settings block decide whether it goes.
constexpr std::size_t kGeneralGroup = 4;
// 4 + 252 = 256, so the group ends at byte 255.
constexpr std::uint16_t kGeneralGroupSize = 252;
constexpr std::size_t kLogoRecord = 8;
constexpr std::size_t kLogoRecordSize = 44;
// 140 + 116 = 256, so this range runs through byte 255 and contains kFullScreenReturnGeometry at
// 156.
constexpr std::size_t kFullScreenReturn = 140;  // through the settings block to byte 255
constexpr std::size_t kFullScreenReturnThroughSettings = 116;
// The window's own rectangle while it fills the display (left, top, width, height, u16).
constexpr std::size_t kFullScreenReturnGeometry = 156;
constexpr std::size_t kDigitalClockRecordSize = 56;

constexpr std::size_t kMeterTableSize = li::kMeterCount * li::kMeterEntrySize;  // 1280
// The full-screen state byte holds a slot number below kWindowSlots while that slot fills the
// display. It holds 254 when no window fills it, and 255 when another module's window fills it.
constexpr std::uint8_t kFullScreenStateNone = 254;
constexpr std::uint8_t kFullScreenStateElsewhere = 255;
constexpr Byte kLayoutDevice = 5;
// The memory map areas that hold Unicode label bitmaps: the live area, and one per preset slot
// from 84 on.
constexpr Byte kLiveUnicodeArea = 83;
constexpr Byte kFirstPresetUnicodeArea = 84;
constexpr std::uint32_t kLampFlashBit = 0x800;

// Equal bytes mean the module already holds that range, so it need not be sent again.
bool differs(const ModuleRecord& m, std::size_t offset, std::size_t length) {
    return std::memcmp(m.image.bytes.data() + offset, m.lastWrittenImage.bytes.data() + offset, length) != 0;
}

// The label records of an image, short labels first: record offset and size.
template <typename F>
void forEachLabelRecord(F&& f) {
    for (int j = 0; j < li::kShortLabelCount; ++j) f(li::shortLabel(j));
    for (int j = 0; j < li::kLongLabelCount; ++j) f(li::longLabel(j));
}

// The module whose window fills the display, if any: the display's full-screen window, or the
// front item when it carries the full-screen flag.
const ModuleRecord* FullScreenOwner(const DisplayLayout& display) {
    // The stored full-screen id is honoured only if its item still carries the flag. Otherwise the
    // front item, item 0, is checked.
    if (const LayoutItem* w = display.find(display.fullScreenItem); w != nullptr && w->fullScreen) return w->module;
    if (display.itemCount() > 0 && display.item(0).fullScreen) return display.item(0).module;
    return nullptr;
}

bool isLastModule(const DisplayLayout& display, const ModuleRecord& m) {
    // Modules are compared by address; a display with no modules has no last module.
    return !display.modules().empty() && display.modules().back() == &m;
}

}  // namespace

// ---- The item list ------------------------------------------------------------------------------

ModuleWritePlan PlanModuleWrite(const ModuleRecord& m, const ModuleRecord* fullScreenOwner, bool force) {
    ModuleWritePlan plan;
    // While another module's window fills the display, this module gets an empty plan and nothing
    // is sent to it.
    if (fullScreenOwner != nullptr && fullScreenOwner != &m) {
        plan.skipped = true;
        return plan;
    }
    auto add = [&plan](std::uint16_t number, std::size_t offset, std::size_t length) {
        plan.items.push_back(ItemListEntry{number, offset, static_cast<std::uint16_t>(length)});
    };
    auto addIfChanged = [&](std::uint16_t number, std::size_t offset, std::size_t length, bool forced) {
        if (forced || differs(m, offset, length)) add(number, offset, length);
    };

    // The stacking order leads every list, changed or not.
    add(item::kStackingOrder, li::kStackingOrder, li::kWindowSlots);

    // Only changes to the logo record or to bytes 140 to 255 send the general group. A change
    // elsewhere in bytes 4 to 139 is not enough to send it.
    if (differs(m, kLogoRecord, kLogoRecordSize) || differs(m, kFullScreenReturn, kFullScreenReturnThroughSettings))
        add(item::kGeneral, kGeneralGroup, kGeneralGroupSize);
    addIfChanged(item::kAnalogClock, li::kAnalogClockRecord, li::kAnalogClockRecordSize, false);
    // The switches are not part of the item list; sendPlan writes them to the device separately.
    plan.writeSwitches = differs(m, li::kModuleSwitches, li::kModuleSwitchesSize);
    addIfChanged(item::kDigitalClock, li::kDigitalClockRecord, kDigitalClockRecordSize, false);
    addIfChanged(item::kTemperature, li::kTemperatureRecord, li::kTemperatureRecordSize, false);

    for (int w = 0; w < m.usedWindowSlots(); ++w) {
        const std::size_t base = li::windowBlock(w);
        const auto slot = static_cast<std::uint16_t>(w);
        // A change to any one of geometry, attributes or group A sends all three items for that
        // slot. It also sets windowChanged, which forces the meter table to be rewritten.
        if (force || differs(m, base + li::kWindowGeometry, 8) || differs(m, base, li::kWindowAttributesSize) ||
            differs(m, base + li::kWindowGroupA, li::kWindowGroupASize)) {
            add(item::kWindowGroupA + slot, base + li::kWindowGroupA, li::kWindowGroupASize);
            add(item::kWindowGeometry + slot, base + li::kWindowGeometry, 8);
            add(item::kWindowAttributes + slot, base, li::kWindowAttributesSize);
            plan.windowChanged = true;
        }
        // force applies to lamps, labels, meter styles and the three window items. Clocks,
        // temperature, status tags and window group B still go only when they changed.
        for (int j = 0; j < li::kTallyLampCount; ++j)
            addIfChanged(static_cast<std::uint16_t>(item::kTallyLamp + 4 * w + j), li::tallyLamp(w, j),
                         li::kTallyLampRecordSize, force);
        for (int t = 0; t < li::kStatusTagCount; ++t)
            addIfChanged(static_cast<std::uint16_t>(item::kStatusTag[static_cast<std::size_t>(t)] + slot),
                         li::statusTag(w, t), li::kStatusTagRecordSize, false);
        addIfChanged(item::kWindowGroupB + slot, base + li::kWindowGroupB, li::kWindowGroupBSize, false);
    }

    // While a window fills the display only its own module draws labels.
    if (fullScreenOwner == nullptr || fullScreenOwner == &m) {
        // Short label j is item 1 + j and long label j is item 9 + j.
        for (int j = 0; j < li::kShortLabelCount; ++j) {
            addIfChanged(static_cast<std::uint16_t>(item::kShortLabel + j), li::shortLabel(j),
                         li::kShortLabelRecordSize, force);
            addIfChanged(static_cast<std::uint16_t>(item::kLongLabel + j), li::longLabel(j), li::kLongLabelRecordSize,
                         force);
        }
    }
    for (int j = 0; j < li::kMeterCount; ++j)
        addIfChanged(static_cast<std::uint16_t>(item::kMeterStyle + j), li::meterStyle(j), li::kMeterStyleRecordSize,
                     force);

    // For example, moving a single window rewrites the whole 1280-byte meter table even though the
    // table bytes themselves did not change.
    plan.rewriteMeterTable = force || plan.windowChanged || differs(m, li::kMeterTable, kMeterTableSize);
    return plan;
}

std::vector<Byte> BuildItemList(const ModuleWritePlan& plan, ConstBytes image) {
    // The list holds a 2-byte count, then for each entry a 4-byte head (item number, length)
    // followed by its bytes. Entries of 4 and 8 bytes give 2 + 8 + 12 = 22.
    std::size_t size = 2;
    for (const ItemListEntry& e : plan.items) size += 4 + e.length;
    std::vector<Byte> out(size);
    setLe16(out, 0, static_cast<std::uint16_t>(plan.items.size()));
    std::size_t at = 2;
    for (const ItemListEntry& e : plan.items) {
        setLe16(out, at, e.item);
        setLe16(out, at + 2, e.length);
        // Each entry's offset plus length must lie inside the image.
        const ConstBytes group = image.subspan(e.offset, e.length);
        std::copy(group.begin(), group.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 4));
        at += 4 + e.length;
    }
    return out;
}

void ClearUnusedMeterWidths(ModuleLayoutImage& image) {
    for (int bar = 0; bar < li::kMeterCount; ++bar) {
        const std::size_t entry = li::meterEntry(bar);
        // This edits the current image, so the cleared widths also reach the last-written copy
        // once the write succeeds.
        if (image.bytes[entry + li::kMeterInUse] == 0) image.bytes[entry + li::kMeterWidth] = 0;
    }
}

// The latest record is the only one kept out of the local mirror.
bool RecordGoesToMirror(std::string_view oemName) { return oemName != kLatestRecordName; }

bool RecordGoesToModule(std::string_view oemName) {
    // The last-layout and before-full-screen records stay local and are never written to a module.
    return oemName != kLastLayoutRecordName && oemName != kBeforeFullScreenRecordName;
}

std::string ModuleNameFor(const ModuleAddressList& addresses, const ModuleRecord& module) {
    const int slot = module.slot();
    if (slot >= 0 && slot < addresses.count())
        return Module_Name(InventoryFromEntry(addresses[slot].bytes()), module.key, false);
    return FormatText("SM_%02d_%d", slot + 1, module.key.unit());
}

// ---- The write-out --------------------------------------------------------------------------------

LayoutWriteOut::LayoutWriteOut(WriteOutContext context) : ctx_(std::move(context)) {}

// An empty offline callback counts as online.
bool LayoutWriteOut::sendsToModules() const { return !(ctx_.offline && ctx_.offline()); }

std::string LayoutWriteOut::moduleName(const ModuleRecord& module) const {
    return ModuleNameFor(ctx_.addresses, module);
}

bool LayoutWriteOut::sendPlan(ModuleRecord& m, const ModuleWritePlan& plan) {
    Link& link = ctx_.link;
    bool ok = true;
    if (plan.writeSwitches) {
        const int r = link.ReadWrite_Device(true, kSelectUnit, m.key, 0, kLayoutDevice, li::kModuleSwitches,
                                            static_cast<int>(li::kModuleSwitchesSize), m.image.moduleSwitches());
        // Device write results 1 and 2 both count as accepted.
        ok = ok && (r == 1 || r == 2);
    }
    // The send is made before "&& ok" is evaluated, so the item list still goes after a failed
    // switch write.
    if (plan.sendsItemList()) ok = link.Send_LayoutItemList(m.key, BuildItemList(plan, m.image.span())).accepted() && ok;
    if (plan.rewriteMeterTable) {
        // Unused widths are cleared before the table is sent, so the module never receives a width
        // for a bar that is not in use.
        ClearUnusedMeterWidths(m.image);
        const int r = link.ReadWrite_Device(true, kSelectUnit, m.key, 0, kLayoutDevice, li::kMeterTable,
                                            static_cast<int>(kMeterTableSize),
                                            m.image.span().subspan(li::kMeterTable, kMeterTableSize));
        ok = ok && (r == 1 || r == 2);
        // The apply-setting frame follows the meter table write, so the module applies the newly
        // written table.
        ok = link.Send_ApplySetting(m.key, kSelectUnit).accepted() && ok;
    }
    return ok;
}

void LayoutWriteOut::closeWriteOut() {
    Link& link = ctx_.link;
    // Every flagged connection gets its 0x23, then one pause serves them all, then every module
    // its 0x22: each connection still sees the same frames in the same order.
    bool anyFlagged = false;
    for (int i = 0; i < ctx_.addresses.count(); ++i) {
        const ModuleAddressEntry& entry = ctx_.addresses[i];
        // Only broadcast entries that have at least one key get a close-all frame, sent on their
        // first key.
        if (!entry.broadcast() || entry.keyCount() == 0) continue;
        (void)link.Send_CloseWriteOutAll(entry.key(0));
        anyFlagged = true;
    }
    // The pause is made once, and only when some close-all frame was sent.
    if (anyFlagged) std::this_thread::sleep_for(link.timing().closeWriteOutPause);
    for (int i = 0; i < ctx_.modules.count(); ++i) (void)link.Send_CloseWriteOut(ctx_.modules.at(i).key);
}

LayoutWriteResult LayoutWriteOut::WriteLayoutChanges(DisplayLayout& display, bool force) {
    LayoutWriteResult result;
    // When offline, nothing is planned and no image or last-written copy changes.
    if (!sendsToModules()) {
        result.status = LayoutWriteResult::Status::Skipped;
        return result;
    }
    const ModuleRecord* owner = FullScreenOwner(display);
    std::vector<std::string> failedNames;
    for (int i = 0; i < display.moduleCount(); ++i) {
        ModuleRecord& m = *display.modules()[static_cast<std::size_t>(i)];
        const ModuleWritePlan plan = PlanModuleWrite(m, owner, force);
        if (plan.skipped) continue;
        // Copying the image to the last-written copy makes the next plan for this module empty
        // until something is edited again.
        if (sendPlan(m, plan)) {
            m.copyImageToLastWritten();
            m.writeOutFailed = false;
            continue;
        }
        // What the module did not take stays different from its last-written copy and goes
        // again with the next write-out.
        result.status = LayoutWriteResult::Status::Failed;
        result.failedModules.push_back(i);
        // A module is named only on the first failure in a row. writeOutFailed stays set until a
        // write to it succeeds.
        if (!m.writeOutFailed) failedNames.push_back(moduleName(m));
        m.writeOutFailed = true;
    }
    // The close frames go out even after failures, to every module in the table and not only this
    // display's.
    closeWriteOut();
    if (!failedNames.empty()) {
        std::string names;
        for (const std::string& n : failedNames) names += (names.empty() ? "" : ", ") + n;
        const std::string text = FormatText(kWriteOutFailedFormat, names.c_str());
        ctx_.link.logf("%s", text.c_str());
        ctx_.op.message(text, kWriteOutFailedCaption, MessageIcon::Warning);
    }
    return result;
}

LayoutWriteResult LayoutWriteOut::WriteLayoutFull(DisplayLayout& display, int mode) {
    LayoutWriteResult result;
    const auto& modules = display.modules();
    // Only the display's very last window (slot 3 of its last module) may keep the end-window
    // flag; the flag lives in the last module's image.
    for (ModuleRecord* m : modules)
        if (!isLastModule(display, *m) || m->usedWindowSlots() != li::kWindowSlots) m->image.bytes[li::kEndWindowFlag] = 0;

    // The end-window flag is cleaned in the images even when offline.
    if (!sendsToModules()) {
        result.status = LayoutWriteResult::Status::Skipped;
        return result;
    }
    if (display.designatedModule != nullptr) (void)ctx_.link.Send_LayoutStep(display.designatedModule->key);

    // Mode 2 skips preparing the images and saving the latest record. ToggleWindowFullScreen uses
    // this mode only to resend the module-block cleanup and the kept record.
    if (mode != 2) {
        const LayoutItem* fullScreen = display.find(display.fullScreenItem);
        const int count = display.moduleCount();
        for (int i = 0; i < count; ++i) {
            ModuleRecord& m = *modules[static_cast<std::size_t>(i)];
            ctx_.op.progressText(FormatText(kFullWriteProgressFormat, i + 1, count, moduleName(m).c_str()));
            // When no window fills the display, every module's full-screen state is set to 254.
            if (fullScreen == nullptr || !fullScreen->fullScreen) m.image.setFullScreenState(kFullScreenStateNone);
            bool anyUnicode = false;
            forEachLabelRecord([&](std::size_t record) {
                // Each Unicode label's font letter is pointed at live area 83, and the optional
                // hook then writes the live bitmaps.
                if (!m.image.labelUnicode(record)) return;
                m.image.bytes[record + li::kRecordFontLetter] = kLiveUnicodeArea;
                anyUnicode = true;
            });
            if (anyUnicode && ctx_.labels.writeLiveLabels) ctx_.labels.writeLiveLabels(m);
            // The flash bit is cleared on every lamp of every slot, used or not.
            for (int w = 0; w < li::kWindowSlots; ++w)
                for (int j = 0; j < li::kTallyLampCount; ++j) {
                    const std::size_t lamp = li::tallyLamp(w, j);
                    m.image.setRecordFlags(lamp, m.image.recordFlags(lamp) & ~kLampFlashBit);
                }
        }
        const RecordNameCheck latest = CheckRecordName(kLatestRecordName);
        // The latest record goes to the modules only, never to the mirror. Modules that refuse it
        // make the whole result Failed.
        const RecordTransferReport saved = SaveLayoutRecord(display, *latest.name, {}, false);
        if (!saved.refusedModules.empty()) {
            result.status = LayoutWriteResult::Status::Failed;
            result.failedModules = saved.refusedModules;
        }
    }

    // A controller that stores layouts for all its units gets the display's record and shows it.
    if (!modules.empty() && !display.keptLayoutRecord.empty()) {
        const ModuleRecord& first = *modules.front();
        const int slot = first.slot();
        // The kept record is sent only when the first module's address entry is broadcast.
        // SaveLayoutRecord sets that record from the display's last module.
        if (slot >= 0 && slot < ctx_.addresses.count() && ctx_.addresses[slot].broadcast()) {
            (void)Write_File_Image(ctx_.link, Target::Controller, first.key, display.keptLayoutRecord);
            (void)ctx_.link.Send_Apply(first.key, Target::Controller, false);
        }
    }
    return result;
}

RecordTransferReport LayoutWriteOut::SaveLayoutRecord(DisplayLayout& display, const RecordName& name,
                                                      std::span<const std::uint8_t> presetSlots,
                                                      bool showDisplayNumber) {
    RecordTransferReport report;
    const std::string& oem = name.oem();
    const bool toMirror = RecordGoesToMirror(oem);
    const bool toModule = RecordGoesToModule(oem) && sendsToModules();
    // Every name other than latest and last-layout counts as a preset here, including
    // before-full-screen.
    const bool isPreset = oem != kLatestRecordName && oem != kLastLayoutRecordName;
    const auto& modules = display.modules();
    const int count = display.moduleCount();
    for (int i = 0; i < count; ++i) {
        ModuleRecord& m = *modules[static_cast<std::size_t>(i)];
        const std::string mname = moduleName(m);
        ctx_.op.progressText(showDisplayNumber ? FormatText(kSaveProgressDisplayFormat, display.number + 1, i + 1,
                                                            count, mname.c_str(), name.text().c_str())
                                               : FormatText(kSaveProgressFormat, i + 1, count, mname.c_str(),
                                                            name.text().c_str()));
        // The flag is normalised to 0 or 1 and survives only on the last module, before the record
        // is built from the image.
        const bool keepsEndFlag = isLastModule(display, m) && m.image.bytes[li::kEndWindowFlag] != 0;
        m.image.bytes[li::kEndWindowFlag] = keepsEndFlag ? 1 : 0;

        LayoutRecord record = BuildLayoutRecord(m.image.bytes, m.usedWindowSlots(), name, ctx_.clock);
        // Preset slots are matched to modules by index. Slot 3 points the Unicode labels at area
        // 84 + 3 = 87; a module without an entry keeps the font letters its image holds.
        if (isPreset && static_cast<std::size_t>(i) < presetSlots.size()) {
            const std::uint8_t slot = presetSlots[static_cast<std::size_t>(i)];
            bool anyUnicode = false;
            forEachLabelRecord([&](std::size_t labelRecord) {
                if (!m.image.labelUnicode(labelRecord)) return;
                record[layout_record::kHeaderSize + labelRecord + li::kRecordFontLetter] =
                    static_cast<Byte>(kFirstPresetUnicodeArea + slot);
                anyUnicode = true;
            });
            if (anyUnicode) {
                if (ctx_.labels.writePresetLabels) ctx_.labels.writePresetLabels(m, slot);
                // The record is sealed again because the font letters changed after
                // BuildLayoutRecord had already sealed it.
                SealLayoutRecord(record);
            }
        }

        if (toMirror) {
            const fs::path file = ModuleFilePath(ctx_.mirror, m.key, name.text());
            std::error_code ec;
            // An error creating the directory is not reported here; a resulting failure surfaces
            // at the file write.
            fs::create_directories(file.parent_path(), ec);
            // A failed local file is reported for this module, and saving the remaining modules
            // continues.
            if (!WriteFileAtomically(file, record.data(), record.size())) {
                report.localFailedModules.push_back(i);
                ctx_.op.message(FormatText(kLocalSaveFailedFormat, name.text().c_str(), mname.c_str()), "",
                                MessageIcon::Error);
            }
        }
        bool stored = false;
        if (toModule) {
            stored = Write_File_Image(ctx_.link, kSelectUnit, m.key, record).accepted();
            if (!stored) report.refusedModules.push_back(i);
        }
        // The kept record is replaced on every save, whatever its name and whether or not any
        // module took it.
        if (isLastModule(display, m)) display.keptLayoutRecord.assign(record.begin(), record.end());
        // Only a record the module took makes its last-written image the current one; a local
        // file tells nothing of what the module holds.
        if (stored) m.copyImageToLastWritten();
    }
    // With showDisplayNumber set, the progress stays shown.
    if (!showDisplayNumber) ctx_.op.progressShowStop(false);
    return report;
}

RecordTransferReport LayoutWriteOut::LoadLayoutRecord(DisplayLayout& display, const RecordName& name) {
    RecordTransferReport report;
    const auto& modules = display.modules();
    // Only a non-empty regular file counts. When no module has one, the display is left untouched.
    const bool anyFile = std::any_of(modules.begin(), modules.end(), [&](const ModuleRecord* m) {
        std::error_code ec;
        const fs::path file = ModuleFilePath(ctx_.mirror, m->key, name.text());
        return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0 && !ec;
    });
    if (!anyFile) {
        report.nothingToLoad = true;
        return report;
    }

    for (int i = 0; i < display.moduleCount(); ++i) {
        ModuleRecord& m = *modules[static_cast<std::size_t>(i)];
        const LocalFileRead read =
            ReadFileBytes(ModuleFilePath(ctx_.mirror, m.key, name.text()), kLargestModuleFile);
        // A missing or empty file leaves that module's image as it was and does not count as
        // loaded.
        if (!read.ok() || read.bytes.empty()) continue;
        const MergeResult merged = MergeRecord(read.bytes, m.image.bytes);
        if (!merged.image) {
            report.checksumFailedModules.push_back(i);
            ctx_.op.message(kLoadChecksumErrorText, kLoadChecksumErrorCaption, MessageIcon::Error);
            continue;
        }
        // The last-written copy is made equal to the loaded image, so the next change write-out
        // sends nothing for this module.
        m.image.bytes = *merged.image;
        bool anyUnicode = false;
        forEachLabelRecord([&](std::size_t record) { anyUnicode = anyUnicode || m.image.labelUnicode(record); });
        if (anyUnicode && ctx_.labels.repairLiveLabels) ctx_.labels.repairLiveLabels(m);
        m.copyImageToLastWritten();
        ++report.loadedModules;
    }
    // The last-layout record is loaded without becoming the display's remembered name.
    if (name.oem() != kLastLayoutRecordName) display.lastLoadedName = name.oem();
    // The display's objects are made again from the loaded images.
    BuildDisplayItems(display);

    if (sendsToModules()) {
        // One record-name frame goes to each run of modules sharing a slot. Slots 0, 0, 1 give two
        // frames.
        int previousSlot = -1;
        for (const ModuleRecord* m : modules) {
            if (m->slot() != previousSlot) (void)ctx_.link.Send_ApplyRecordName(m->key, name.oem());
            previousSlot = m->slot();
        }
    }
    for (ModuleRecord* m : modules) {
        const std::uint8_t state = m->image.fullScreenState();
        // States 254 and 255 are skipped; only a loaded slot number restores full screen.
        if (state >= li::kWindowSlots) continue;
        LayoutItem* window = m->windowItems[state];
        if (window == nullptr) continue;
        // Restoring with restore=true saves no before-full-screen record and sends no change
        // write-out.
        ToggleWindowFullScreen(display, window->id, true);
        display.selectedItem = window->id;
    }
    // This pause is taken even when offline.
    std::this_thread::sleep_for(ctx_.link.timing().layoutLoadPause);
    return report;
}

void LayoutWriteOut::ToggleWindowFullScreen(DisplayLayout& display, ItemId windowId, bool restore) {
    LayoutItem* window = display.find(windowId);
    // Only a window item that has a module can fill the display.
    if (window == nullptr || window->kind != ItemKind::Window || window->module == nullptr) return;
    ModuleRecord& owner = *window->module;
    const int slot = window->inputIndex;
    Link& link = ctx_.link;
    const bool send = sendsToModules();

    std::uint8_t order = 1;
    // The window's slot moves to the front and the others keep their order. Slot 2 gives slots 0
    // to 3 the orders 1, 2, 0, 3.
    for (int s = 0; s < li::kWindowSlots; ++s) owner.image.setStackingOrder(s, s == slot ? 0 : order++);

    if (window->fullScreen && !restore) {
        display.fullScreenItem = ItemId{};
        window->fullScreen = false;
        owner.image.setFullScreenState(kFullScreenStateNone);
        const Geometry kept = owner.image.geometryAt(kFullScreenReturnGeometry);
        // The kept geometry is stored as a width and height. 100, 50, 640, 360 becomes the
        // rectangle 100, 50, 740, 410.
        const Rect back{kept.x, kept.y, kept.x + kept.width, kept.y + kept.height};
        if (FitsImageFields(*window, back)) ApplyItemState(display, *window, ItemState{back, window->shown});
        RecomputeObjectGeometry(display);
        for (ModuleRecord* m : display.modules()) {
            if (send) (void)link.Send_FullScreen(m->key, kFullScreenNone);
            m->image.setFullScreenState(kFullScreenStateNone);
        }
        // After the pause, mode 2 resends the module-block cleanup and the kept record, then the
        // change write-out sends the edited geometry.
        std::this_thread::sleep_for(link.timing().fullScreenPause);
        (void)WriteLayoutFull(display, 2);
        (void)WriteLayoutChanges(display, false);
        return;
    }

    if (!restore) {
        // Entering full screen saves the before-full-screen record, which stays local.
        const RecordNameCheck before = CheckRecordName(kBeforeFullScreenRecordName);
        (void)SaveLayoutRecord(display, *before.name, {}, false);
    }
    // The owner's state is set on restore as well, so its image matches what it loaded.
    owner.image.setFullScreenState(static_cast<std::uint8_t>(slot));
    if (!restore) {
        const Rect& r = window->moduleRect;
        // Offset 156 lies in bytes 140 to 255, so this change makes the following write-out send
        // the general group.
        owner.image.setGeometryAt(kFullScreenReturnGeometry,
                                  Geometry{static_cast<std::uint16_t>(r.left), static_cast<std::uint16_t>(r.top),
                                           static_cast<std::uint16_t>(r.width()),
                                           static_cast<std::uint16_t>(r.height())});
        (void)WriteLayoutChanges(display, false);
    }
    window->fullScreen = true;
    display.fullScreenItem = window->id;
    // Whole-display coordinates start at 0, 0 and come from the display's resolution.
    const Rect whole{0, 0, display.resolutionRect.width(), display.resolutionRect.height()};
    if (FitsImageFields(*window, whole)) ApplyItemState(display, *window, ItemState{whole, window->shown});
    for (ModuleRecord* m : display.modules()) {
        if (m == &owner) continue;
        if (send) (void)link.Send_FullScreen(m->key, kFullScreenElsewhere);
        // Every other module is told that another module's window fills the display.
        m->image.setFullScreenState(kFullScreenStateElsewhere);
    }
    // The owner is told its slot only when entering. On restore it is sent an apply-setting
    // instead.
    if (!restore && send) (void)link.Send_FullScreen(owner.key, static_cast<Byte>(slot));
    std::this_thread::sleep_for(link.timing().fullScreenPause);
    if (!restore)
        (void)WriteLayoutChanges(display, false);
    else if (send)
        (void)link.Send_ApplySetting(owner.key, kSelectUnit);
}

}  // namespace tessaly
