/*
 * Carries out "Copy" and "Paste" on the layout model. Copy stores only the selected item's id in a
 * CopySource; resolve later looks that id up in every display and forgets it when no display holds
 * it. A paste takes a list of targets (from PasteTargets or WindowsInOrder) and keeps the ones
 * PasteMatches accepts. For each kept target it records a new module rectangle in an EditPlan and
 * collects byte ranges copied from the source module's image. All of it is applied by one
 * SetItemRectsAndBytes call after the loop, so a paste that matches nothing changes nothing.
 */
#include "layout/copy_paste.h"

#include <algorithm>
#include <cstddef>

#include "layout/edit_plan.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly {

namespace li = layout_image;

namespace {

bool isLabel(const LayoutItem& item) {
    return item.kind == ItemKind::ShortLabel || item.kind == ItemKind::LongLabel;
}

// A label's attribute bytes as a paste transfers them: record bytes 0..15 and 24..35. Bytes
// 16..23 are the geometry (the size travels as a rectangle, the position stays) and 36 on the
// text.
constexpr std::size_t kLabelAttributesHead = 16;
// The tail runs from byte 24 up to the record's text, so with the text at 36 it is 12 bytes, and
// bytes 16..23 are never sent.
constexpr std::size_t kLabelAttributesTail = 24;
constexpr std::size_t kLabelAttributesTailSize = li::kRecordText - kLabelAttributesTail;
constexpr Byte kLabelOwnLowBits = 0x03;  // of the first byte: the target keeps them
constexpr Byte kShownBitOfTopByte = 0x80;  // bit 31 of the flag word, in its top byte

// Window attributes kept outside the window block: the aspect ratio (two bytes per input) and
// the two safe-area colours (32-bit per input).
constexpr std::size_t kAspectRatioSize = 2;
constexpr std::size_t kColourSize = 4;
// The window block's detection group: safe areas, black and frozen detection, auto ratio.
constexpr std::size_t kDetectionGroup = li::kWindowGroupA;
constexpr std::size_t kDetectionGroupSize = li::kWindowGroupASize;

std::vector<Byte> bytesAt(const ModuleLayoutImage& image, std::size_t offset, std::size_t size) {
    const auto from = image.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return std::vector<Byte>(from, from + static_cast<std::ptrdiff_t>(size));
}

void addLabelAttributes(const LayoutItem& source, const LayoutItem& target, std::vector<ImageBytesRequest>& out) {
    const ModuleLayoutImage& from = source.module->image;
    const ModuleLayoutImage& to = target.module->image;
    std::vector<Byte> head = bytesAt(from, source.recordOffset, kLabelAttributesHead);
    const std::size_t t = target.recordOffset;
    // The target keeps the two lowest bits of its first byte. For example, source 0x5E and target
    // 0x01 give (0x5E & ~0x03) | 0x01 = 0x5D.
    head[0] = static_cast<Byte>((head[0] & ~kLabelOwnLowBits) | (to.bytes[t] & kLabelOwnLowBits));
    // Byte 3 is the top byte of the flag word, so only its bit 0x80 (the shown bit) comes from the
    // target.
    head[3] = static_cast<Byte>((head[3] & ~kShownBitOfTopByte) | (to.bytes[t + 3] & kShownBitOfTopByte));
    // Two requests, head and tail, so the geometry bytes between them are left as the target has
    // them.
    out.push_back(ImageBytesRequest{target.id, t, std::move(head)});
    out.push_back(ImageBytesRequest{target.id, t + kLabelAttributesTail,
                                    bytesAt(from, source.recordOffset + kLabelAttributesTail,
                                            kLabelAttributesTailSize)});
}

void addWindowAttributes(const LayoutItem& source, const LayoutItem& target, std::vector<ImageBytesRequest>& out) {
    const ModuleLayoutImage& from = source.module->image;
    const int s = source.inputIndex;
    const int t = target.inputIndex;
    // Every request names the target item but reads from the source module's image, so window
    // attributes can move between modules.
    const auto copy = [&](std::size_t fromOffset, std::size_t toOffset, std::size_t size) {
        out.push_back(ImageBytesRequest{target.id, toOffset, bytesAt(from, fromOffset, size)});
    };
    copy(li::windowBlock(s) + li::kWindowAttributes, li::windowBlock(t) + li::kWindowAttributes,
         li::kWindowAttributesSize);
    copy(li::windowBlock(s) + kDetectionGroup, li::windowBlock(t) + kDetectionGroup, kDetectionGroupSize);
    copy(li::kWindowAspectRatios + kAspectRatioSize * static_cast<std::size_t>(s),
         li::kWindowAspectRatios + kAspectRatioSize * static_cast<std::size_t>(t), kAspectRatioSize);
    // Each safe-area colour table holds 4 bytes per input, indexed by input number like the aspect
    // ratios above.
    for (std::size_t area : {li::kSafeArea1Colours, li::kSafeArea2Colours})
        copy(area + kColourSize * static_cast<std::size_t>(s), area + kColourSize * static_cast<std::size_t>(t),
             kColourSize);
}

}  // namespace

// An item without a module is never counted as Unicode, even when it is a label.
bool IsUnicodeLabel(const LayoutItem& item) {
    return isLabel(item) && item.module != nullptr && item.module->image.labelUnicode(item.recordOffset);
}

bool CarriesOwnFont(const LayoutItem& item) {
    switch (item.kind) {
        case ItemKind::ShortLabel:
        case ItemKind::LongLabel:
        case ItemKind::DigitalClock:
        case ItemKind::Temperature:
            return true;
        case ItemKind::Indicator:
            // An indicator carries its own font only when it is a status tag; a tally lamp does
            // not.
            return !item.isLamp;
        case ItemKind::Window:
        case ItemKind::AudioMeter:
        case ItemKind::AnalogClock:
        case ItemKind::Logo:
            return false;
    }
    // Reached only by a value outside the listed kinds.
    return false;
}

bool PasteMatches(const LayoutItem& source, const LayoutItem& target) {
    return source.kind == target.kind || (CarriesOwnFont(source) && CarriesOwnFont(target));
}

const LayoutItem* CopySource::resolve(const DisplayTable& displays) {
    // An empty id returns none without scanning the displays.
    if (!id_) return nullptr;
    for (int i = 0; i < displays.count(); ++i)
        if (const LayoutItem* item = displays.at(i).find(id_)) return item;
    // Clearing here means that later calls take the empty-id return at once.
    clear();
    return nullptr;
}

CopyResult Copy(const DisplayLayout& display, CopySource& source) {
    const LayoutItem* selected = display.find(display.selectedItem);
    if (selected == nullptr) return CopyResult::NothingSelected;
    source.set(selected->id);
    // A Unicode label is still remembered; the result only tells the caller to warn.
    return IsUnicodeLabel(*selected) ? CopyResult::UnicodeLabel : CopyResult::Copied;
}

std::vector<ItemId> PasteTargets(const DisplayLayout& display) {
    std::vector<ItemId> targets;
    for (ItemId id : display.multiSelection())
        if (id != display.selectedItem) targets.push_back(id);
    // Appended only when the display holds it, so an empty selection adds nothing.
    if (display.find(display.selectedItem) != nullptr) targets.push_back(display.selectedItem);
    return targets;
}

PasteResult Paste(DisplayLayout& display, const LayoutItem* source, const PasteProgress& progress) {
    return PasteOnto(display, source, PasteTargets(display), progress);
}

std::vector<ItemId> WindowsInOrder(const DisplayLayout& display) {
    std::vector<const LayoutItem*> windows;
    for (int i = 0; i < display.itemCount(); ++i)
        if (display.item(i).kind == ItemKind::Window && display.item(i).module != nullptr)
            windows.push_back(&display.item(i));
    const auto chain = display.modules();
    const auto position = [&](const LayoutItem* w) {
        // A window whose module is not in the chain gets chain.size() and sorts after all others.
        return static_cast<int>(std::find(chain.begin(), chain.end(), w->module) - chain.begin());
    };
    // stable_sort keeps stacking order among windows that share a module and a window number.
    std::stable_sort(windows.begin(), windows.end(), [&](const LayoutItem* a, const LayoutItem* b) {
        const int pa = position(a);
        const int pb = position(b);
        return pa != pb ? pa < pb : a->windowNumber < b->windowNumber;
    });
    std::vector<ItemId> ids;
    for (const LayoutItem* w : windows) ids.push_back(w->id);
    return ids;
}

PasteResult PasteOnto(DisplayLayout& display, const LayoutItem* source, const std::vector<ItemId>& targets,
                      const PasteProgress& progress) {
    PasteResult result;
    // Counts every id passed, including ones skipped below, so progress can report "( 3 / 5 )"
    // with some numbers never shown.
    result.targets = static_cast<int>(targets.size());
    if (source == nullptr || targets.empty()) {
        result.edit = EditResult::BadRequest;
        return result;
    }
    const Rect size = source->moduleRect;  // module pixels, whatever the source display's scale
    EditPlan plan(display);
    std::vector<ImageBytesRequest> bytes;
    for (int n = 0; n < result.targets; ++n) {
        const LayoutItem* target = display.find(targets[static_cast<std::size_t>(n)]);
        // Missing items, items without a module and kinds that do not match are passed over
        // silently; they do not count toward matched.
        if (target == nullptr || target->module == nullptr || !PasteMatches(*source, *target)) continue;
        ++result.matched;
        // The number reported is the target's place in the whole list (n + 1), not its place among
        // matched targets.
        if (progress) progress(n + 1, result.targets);
        const bool fonts = CarriesOwnFont(*source) && CarriesOwnFont(*target);
        const bool unicode = IsUnicodeLabel(*source) || IsUnicodeLabel(*target);
        if (!(fonts && unicode)) {
            const Rect& at = target->moduleRect;
            // The target keeps its top-left corner. For example, a 100x50 source onto a target at
            // (200,300) gives Rect{200,300,300,350}.
            plan.set(*target, Rect{at.left, at.top, at.left + size.width(), at.top + size.height()});
        }
        // `unicode` covers both sides, so one Unicode label on either side stops the attribute
        // transfer.
        if (isLabel(*source) && isLabel(*target) && !unicode) addLabelAttributes(*source, *target, bytes);
        if (source->kind == ItemKind::Window && target->kind == ItemKind::Window)
            addWindowAttributes(*source, *target, bytes);
    }
    // With no match, result.edit stays at its default, Unchanged.
    if (result.matched == 0) return result;
    // The meter realignment runs once after the loop, on the plan built so far, so it sees every
    // resized bar.
    if (source->kind == ItemKind::AudioMeter) RealignMeterBars(display, plan);
    if (plan.empty() && bytes.empty()) return result;
    // Rectangles and bytes go in one call, which is what makes the paste a single undo step.
    result.edit = SetItemRectsAndBytes(display, plan.requests(), bytes);
    return result;
}

}  // namespace tessaly
