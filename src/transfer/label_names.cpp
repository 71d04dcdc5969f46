/*
 * Collects the label shown under each window of every display into a flat entry list that the
 * operator can edit, export and import, and writes changed texts back. An ASCII label is written
 * into the module's layout image bytes. A Unicode label is rendered to a bitmap, written to the
 * module's live memory over the link, and then cached in the module record. ApplyLabelList
 * compares the entries with a fresh collection, so only changed labels are written. It then asks
 * the writer to store each changed display. WindowLabelListSession holds the entries throughout;
 * import assigns lines by position, so entry order must match the exported file.
 */
#include "transfer/label_names.h"

#include <algorithm>

#include "common/code_pages.h"
#include "common/file_io.h"
#include "common/paths.h"
#include "common/text_format.h"
#include "layout/layout_image.h"
#include "layout/module_record.h"
#include "theme/logo.h"
#include "theme/unicode_labels.h"
#include "transfer/unicode_label_writes.h"

namespace tessaly {

namespace li = layout_image;

namespace {

// Character limits of short and long label names. LabelNameLimit halves them for Unicode labels,
// giving 9 and 16 by integer division.
constexpr int kShortLabelLimit = 18;
constexpr int kLongLabelLimit = 33;
// Separator lines start with "//", which is how ImportLabelList recognises and skips them.
constexpr const char* kSeparatorFormat = "///////////  Display %d  //////////////////////////////";

// Adds one line as UTF-16LE ending in CR LF; the byte order mark is written once by
// ExportLabelList.
void AppendLine(std::vector<Byte>& out, std::string_view utf8) {
    const std::vector<Byte> line = Utf16LeBytes(Utf8ToUtf16(utf8));
    out.insert(out.end(), line.begin(), line.end());
    const std::vector<Byte> end = Utf16LeBytes(u"\r\n");
    out.insert(out.end(), end.begin(), end.end());
}

}  // namespace

// Entries follow display, module chain and window order; ImportLabelList depends on that order.
// Null window items and windows with neither label are skipped, and window numbers count from 1.
std::vector<WindowLabelEntry> CollectWindowLabels(const DisplayTable& displays) {
    std::vector<WindowLabelEntry> entries;
    for (int d = 0; d < displays.count(); ++d) {
        const DisplayLayout& display = displays.at(d);
        for (const ModuleRecord* m : display.modules()) {
            for (const LayoutItem* window : m->windowItems) {
                if (window == nullptr) continue;
                // The name under the picture: the long label when it is shown, else the short one.
                const LayoutItem* chosen = window->longLabel != nullptr && window->longLabel->shown ? window->longLabel
                                           : window->shortLabel != nullptr                          ? window->shortLabel
                                                                                                    : window->longLabel;
                // Null only when the window has neither label; without a short label a hidden long
                // label is still used.
                if (chosen == nullptr) continue;
                const LayoutItem& label = *chosen;
                WindowLabelEntry e;
                e.display = d;
                e.windowNumber = window->windowNumber + 1;
                e.label = label.id;
                e.longLabel = label.kind == ItemKind::LongLabel;
                // The record's Unicode flag decides both the length limit and the write path used
                // later.
                e.unicode = m->image.labelUnicode(label.recordOffset);
                e.text = LabelTextOf(label);
                entries.push_back(std::move(e));
            }
        }
    }
    return entries;
}

std::string LabelTreeLine(const WindowLabelEntry& entry) {
    return FormatText(kLabelTreeWindowFormat, entry.windowNumber, entry.text.c_str());
}

// The byte order mark comes first, then each display's separator line and the texts of its
// entries. A display without entries still gets its separator. Window numbers are not written, so
// only the order ties lines to labels.
std::vector<Byte> ExportLabelList(const std::vector<WindowLabelEntry>& entries, int displayCount) {
    std::vector<Byte> out{0xFF, 0xFE};
    for (int d = 0; d < displayCount; ++d) {
        AppendLine(out, FormatText(kSeparatorFormat, d + 1));
        for (const WindowLabelEntry& e : entries)
            if (e.display == d) AppendLine(out, e.text);
    }
    return out;
}

// Lines are assigned in order to the entries, skipping separators. Extra lines are ignored; with
// fewer lines, the remaining entries keep their text. An empty line in the middle sets an empty
// text. Without a byte order mark, nothing changes.
LabelListImport ImportLabelList(ConstBytes file, std::vector<WindowLabelEntry>& entries) {
    // A file of fewer than two bytes has no byte order mark either.
    if (file.size() < 2 || file[0] != 0xFF || file[1] != 0xFE) return LabelListImport::NotUnicode;
    // subspan(2) skips the byte order mark.
    const std::u16string text = FromUtf16LeBytes(file.subspan(2));
    std::size_t next = 0;
    std::size_t start = 0;
    while (start <= text.size() && next < entries.size()) {
        std::size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string::npos;
        if (last) end = text.size();
        std::u16string_view line(text.data() + start, end - start);
        // Removing the CR lets files with CR LF and with LF-only line ends read alike.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        // A line counts as a separator by its first two characters alone.
        const bool separator = line.size() >= 2 && line[0] == u'/' && line[1] == u'/';
        // The file's last line break ends the last line; nothing follows it.
        if (!separator && !(last && line.empty())) entries[next++].text = Utf16ToUtf8(line);
        if (last) break;
        start = end + 1;
    }
    return LabelListImport::Read;
}

// Example: a long Unicode label gets 33 / 2 = 16.
int LabelNameLimit(bool longLabel, bool unicode) {
    const int limit = longLabel ? kLongLabelLimit : kShortLabelLimit;
    return unicode ? limit / 2 : limit;
}

namespace {

// The length the limit counts: UTF-16 units for a Unicode label, characters (one byte each in
// the record) for an ASCII label.
std::size_t NameLength(std::string_view utf8, bool unicode) {
    // For Unicode labels the limit counts UTF-16 units. For ASCII labels each surrogate pair
    // counts once, by subtracting its low half. For example, "a😀" is 3 units with 1 low half, so
    // its length is 2.
    const std::u16string units = Utf8ToUtf16(utf8);
    if (unicode) return units.size();
    const auto lowHalves = std::count_if(units.begin(), units.end(), [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; });
    return units.size() - static_cast<std::size_t>(lowHalves);
}

}  // namespace

bool LabelNameTooLong(std::string_view utf8, bool longLabel, bool unicode) {
    return NameLength(utf8, unicode) > static_cast<std::size_t>(LabelNameLimit(longLabel, unicode));
}

// A name within the limit comes back unchanged.
std::string TruncateLabelName(std::string_view utf8, bool longLabel, bool unicode) {
    const std::size_t limit = static_cast<std::size_t>(LabelNameLimit(longLabel, unicode));
    const std::u16string units = Utf8ToUtf16(utf8);
    if (unicode) return Utf16ToUtf8(TruncateUtf16(units, limit));
    // ASCII: characters, each one byte in the record.
    std::size_t count = 0;
    std::size_t i = 0;
    // A high surrogate with a unit after it steps over the pair, so a character counts once and a
    // pair is never split. With limit 2, "a😀b" keeps "a😀".
    for (; i < units.size() && count < limit; ++i, ++count)
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size()) ++i;
    return Utf16ToUtf8(std::u16string_view(units).substr(0, i));
}

// The truncated bytes are zero-padded up to the fixed field size of the record.
std::vector<Byte> AsciiLabelField(std::string_view utf8, bool longLabel) {
    std::vector<Byte> bytes = LabelBytesFromUtf8(TruncateLabelName(utf8, longLabel, false));
    const std::size_t field = longLabel ? li::kLongLabelTextSize : li::kShortLabelTextSize;
    bytes.resize(field, 0);  // the limit leaves room for the NUL
    return bytes;
}

// Returns NotALabel when the id is not found, the item has no module, or it is not a short or long
// label.
LabelTextResult SetLabelText(DisplayLayout& display, ItemId labelId, std::string_view utf8, LabelApplyContext& context) {
    LayoutItem* label = display.find(labelId);
    if (label == nullptr || label->module == nullptr ||
        (label->kind != ItemKind::ShortLabel && label->kind != ItemKind::LongLabel))
        return LabelTextResult::NotALabel;
    ModuleRecord& module = *label->module;
    const bool longLabel = label->kind == ItemKind::LongLabel;
    if (!module.image.labelUnicode(label->recordOffset)) {
        const std::vector<Byte> field = AsciiLabelField(utf8, longLabel);
        // The ASCII path changes only the in-memory image; storing it to the module is left to the
        // layout writer.
        std::copy(field.begin(), field.end(), module.image.bytes.begin() + static_cast<std::ptrdiff_t>(label->labelTextOffset));
        return LabelTextResult::Stored;
    }
    const int slot = UnicodeLabelSlotOf(label->recordOffset);
    const std::optional<std::vector<Byte>> record =
        RenderTextBitmap(context.renderer, label->font, TruncateLabelName(utf8, longLabel, true));
    // A missing slot, a failed render and an oversized bitmap all give the same warning and
    // TooLarge.
    if (slot < 0 || !record || !FitsUnicodeLabelSlot(*record)) {
        context.op.message(kUnicodeLabelTooLargeText, "", MessageIcon::Warning);
        return LabelTextResult::TooLarge;
    }
    context.op.progressText(kWriteUnicodeLabelText);
    const std::optional<std::uint32_t> base = ReadAppMemoryBase(module.key, context.link);
    // A base that cannot be read or is 0 gives NotWritten, before any write is tried.
    if (!base || *base == 0 ||
        !WriteUnicodeLabel(context.link, module.key, *base, LiveLabelAreaOffset(), slot, *record, &context.op))
        return LabelTextResult::NotWritten;
    // The cache is updated only after the module accepted the write, so LabelTextOf shows what the
    // module holds.
    module.unicodeLabelRecords[static_cast<std::size_t>(slot)] = *record;
    module.unicodeLabelTexts[static_cast<std::size_t>(slot)] = std::string(utf8);
    return LabelTextResult::Stored;
}

// Entries whose display is out of range are skipped. Labels missing from the fresh collection are
// still tried, and SetLabelText decides whether they are labels.
LabelApplyReport ApplyLabelList(DisplayTable& displays, const std::vector<WindowLabelEntry>& entries,
                                LabelApplyContext& context) {
    LabelApplyReport report;
    const std::vector<WindowLabelEntry> current = CollectWindowLabels(displays);
    std::vector<bool> displayChanged(static_cast<std::size_t>(displays.count()), false);
    for (const WindowLabelEntry& wanted : entries) {
        if (wanted.display < 0 || wanted.display >= displays.count()) continue;
        context.op.progressText(FormatText(kLabelApplyFormat, wanted.display + 1, wanted.windowNumber, wanted.text.c_str()));
        const auto was = std::find_if(current.begin(), current.end(),
                                      [&](const WindowLabelEntry& e) { return e.label == wanted.label; });
        // Unchanged texts are skipped, so neither a link write nor a layout write happens for
        // them.
        if (was != current.end() && was->text == wanted.text) continue;
        switch (SetLabelText(displays.at(wanted.display), wanted.label, wanted.text, context)) {
            case LabelTextResult::Stored:
                ++report.changed;
                displayChanged[static_cast<std::size_t>(wanted.display)] = true;
                break;
            case LabelTextResult::TooLarge: ++report.refused; break;
            case LabelTextResult::NotWritten: report.unicodeFailed.push_back(wanted.display); break;
            // An id that is no longer a label is passed over silently.
            case LabelTextResult::NotALabel: break;
        }
    }
    // Each changed display is written once, after all of its labels were set.
    for (int d = 0; d < displays.count(); ++d)
        if (displayChanged[static_cast<std::size_t>(d)] && !context.writer.WriteLayoutChanges(displays.at(d), false).ok())
            report.notWritten.push_back(d);
    return report;
}

// Display numbers from both failure lists are merged, sorted, deduplicated and shown from 1. For
// example, unicodeFailed {2} and notWritten {0, 2} give "…display 1, 3.".
std::string LabelApplyResultText(const LabelApplyReport& report) {
    if (report.ok()) return "Done.";
    std::vector<int> displays = report.unicodeFailed;
    displays.insert(displays.end(), report.notWritten.begin(), report.notWritten.end());
    std::sort(displays.begin(), displays.end());
    displays.erase(std::unique(displays.begin(), displays.end()), displays.end());
    if (displays.empty()) return "Done.";  // only refusals, each told as it happened
    std::string text = "Labels did not reach every module of display ";
    for (std::size_t i = 0; i < displays.size(); ++i) text += (i == 0 ? "" : ", ") + std::to_string(displays[i] + 1);
    return text + ".";
}

// The entries are collected once here; the context is held by value.
WindowLabelListSession::WindowLabelListSession(DisplayTable& displays, LabelApplyContext context)
    : displays_(displays), context_(context), entries_(CollectWindowLabels(displays)) {}

// Returns the name to store, or nothing when the operator declines truncation.
std::optional<std::string> AcceptLabelName(std::string_view typed, bool longLabel, bool unicode, Operator& op) {
    // An empty name is one blank, as the label stores it.
    std::string text = typed.empty() ? std::string(" ") : std::string(typed);
    // A name within the limit is returned untouched, without any question.
    if (!LabelNameTooLong(text, longLabel, unicode)) return text;
    const int limit = LabelNameLimit(longLabel, unicode);
    if (!op.question(FormatText(kLabelTruncateFormat, limit), kLabelTruncateCaption, QuestionButtons::YesNo))
        return std::nullopt;
    return TruncateLabelName(text, longLabel, unicode);
}

// Unicode texts come from the cache by slot, and a missing slot gives an empty text. ASCII texts
// are decoded from the field in the image bytes.
std::string LabelTextOf(const LayoutItem& label) {
    if (label.module == nullptr) return {};
    const ModuleRecord& m = *label.module;
    if (m.image.labelUnicode(label.recordOffset)) {
        const int slot = UnicodeLabelSlotOf(label.recordOffset);
        return slot >= 0 ? m.unicodeLabelTexts[static_cast<std::size_t>(slot)] : std::string();
    }
    const std::size_t size = label.kind == ItemKind::LongLabel ? li::kLongLabelTextSize : li::kShortLabelTextSize;
    return LabelBytesToUtf8(ConstBytes(m.image.bytes).subspan(label.labelTextOffset, size));
}

// Each entry's own long and Unicode flags set its limit; a refused name leaves the old text in
// place.
bool WindowLabelListSession::setText(std::size_t index, std::string_view utf8) {
    if (index >= entries_.size()) return false;
    WindowLabelEntry& e = entries_[index];
    std::optional<std::string> text = AcceptLabelName(utf8, e.longLabel, e.unicode, context_.op);
    if (!text) return false;
    e.text = std::move(*text);
    return true;
}

// The file is written whole through WriteFileAtomically; the returned text is meant for the
// operator.
std::string_view WindowLabelListSession::exportTo(const std::filesystem::path& file) const {
    const std::vector<Byte> bytes = ExportLabelList(entries_, displays_.count());
    return WriteFileAtomically(file, bytes.data(), bytes.size()) ? std::string_view("Done.") : kLabelListSaveFalseText;
}

// An empty view means the entries were read; otherwise it is the text to show.
std::string_view WindowLabelListSession::importFrom(const std::filesystem::path& file) {
    // A label list is a few kilobytes; a file far larger is not one.
    constexpr std::size_t kLargestListFile = 4u << 20;
    const LocalFileRead read = ReadFileBytes(file, kLargestListFile);
    if (!read.ok()) return kLabelListOpenFalseText;
    if (ImportLabelList(read.bytes, entries_) == LabelListImport::NotUnicode) return kLabelListNotUnicodeText;
    return {};
}

LabelApplyReport WindowLabelListSession::apply() {
    const LabelApplyReport report = ApplyLabelList(displays_, entries_, context_);
    // What did not reach a module stays in the list as the operator typed it.
    if (report.ok()) entries_ = CollectWindowLabels(displays_);
    return report;
}

}  // namespace tessaly
