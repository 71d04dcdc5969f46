#pragma once
// The window label names of every display in one list ("Set all window labels..."), their
// exchange with a Unicode text file, and the limits of the label name dialog.
//
// The list holds one entry per window of each display, in module chain order and window order:
// the window's label, the name under the picture (its long label when that is shown, else its
// short label). The text file
// "All_DisplayWindowLabels.txt" is UTF-16 little endian with the byte order mark FF FE: for
// each display a separator line "///////////  Display N  //////////////////////////////" and
// then one line per window of the display, each line ended by CR LF. Reading it, lines that
// begin with two slashes are passed over and every other line gives the next window its text,
// whatever display it names: an extra line shifts the labels that follow.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/ports.h"
#include "layout/display_layout.h"
#include "layout/layout_writer.h"
#include "link/link.h"

namespace tessaly {

inline constexpr std::string_view kLabelListFileName = "All_DisplayWindowLabels.txt";
inline constexpr std::string_view kLabelListSaveFalseText = "Save false !";
inline constexpr std::string_view kLabelListOpenFalseText = "Open false !";
inline constexpr std::string_view kLabelListNotUnicodeText = "Can't read ,not Unicode txt file!";
inline constexpr const char* kLabelTruncateFormat = "Label will be truncated to %d characters., Continue ?";
inline constexpr std::string_view kLabelTruncateCaption = "Warnning !";
inline constexpr const char* kLabelTreeDisplayFormat = "Display: %d";
inline constexpr const char* kLabelTreeWindowFormat = "Window %2d: %s";
inline constexpr const char* kLabelApplyFormat = "Set Display: %d ,Window: %d - UMD Label Name: %s";
inline constexpr std::string_view kWriteUnicodeLabelText = "Write Unicode Label to Module";

struct WindowLabelEntry {
    int display = 0;         // display index, from 0
    int windowNumber = 0;    // the window's number in its display, from 1
    ItemId label;            // the window's label item
    bool unicode = false;    // its bitmap comes from the module's Unicode label memory
    bool longLabel = true;
    std::string text;        // UTF-8, as the operator edits it
};

// Every window's label of every display, in list order. ASCII texts are read from the label
// records (label byte rule); a Unicode label shows the text it was last given in this run, if any.
std::vector<WindowLabelEntry> CollectWindowLabels(const DisplayTable& displays);

// The tree's lines: "Display: %d" for a display, "Window %2d: %s" for a window.
std::string LabelTreeLine(const WindowLabelEntry& entry);

// The text file of the list (byte order mark, separators, CR LF).
std::vector<Byte> ExportLabelList(const std::vector<WindowLabelEntry>& entries, int displayCount);

enum class LabelListImport { Read, NotUnicode };
// Reads a label text file into the entries' texts, in order; a file whose first two bytes are
// not FF FE is refused and changes nothing. Lines beyond the last entry are ignored.
LabelListImport ImportLabelList(ConstBytes file, std::vector<WindowLabelEntry>& entries);

// The name dialog's limit for a label: 18 characters for a short label, 33 for a long one,
// half of that for a Unicode label (UTF-16 units).
int LabelNameLimit(bool longLabel, bool unicode);
// Whether the text is longer than the limit (the dialog then asks kLabelTruncateFormat), and the
// text cut to it (never inside a character, never splitting a surrogate pair).
bool LabelNameTooLong(std::string_view utf8, bool longLabel, bool unicode);
std::string TruncateLabelName(std::string_view utf8, bool longLabel, bool unicode);

// An ASCII label's text field as it is stored: the label byte rule, capped to the limit so that
// the NUL always fits the 20- or 36-byte field.
std::vector<Byte> AsciiLabelField(std::string_view utf8, bool longLabel);

// What "Apply" needs: the link for the Unicode label writes, the text engine for rendering, the
// write-out for the changed label records, and the operator for progress and messages.
struct LabelApplyContext {
    Link& link;
    TextRenderer& renderer;
    LayoutWriter& writer;
    Operator& op;
};

struct LabelApplyReport {
    int changed = 0;                   // labels whose text changed
    int refused = 0;                   // Unicode labels too large for their slot
    std::vector<int> unicodeFailed;    // displays with a Unicode label the module did not take
    std::vector<int> notWritten;       // displays whose write-out did not reach every module
    bool ok() const { return refused == 0 && unicodeFailed.empty() && notWritten.empty(); }
};

// The name dialog's OK for a label: an empty text is one blank; a text over the label's limit
// asks kLabelTruncateFormat (Yes cuts it, No gives nothing: the dialog stays open).
std::optional<std::string> AcceptLabelName(std::string_view typed, bool longLabel, bool unicode, Operator& op);

// The text a label shows today (ASCII from its record, Unicode as last given in this run).
std::string LabelTextOf(const LayoutItem& label);

enum class LabelTextResult { Stored, TooLarge, NotWritten, NotALabel };
// Gives one label a text: an ASCII label stores it by the label byte rule, capped to its field
// (the write-out sends it later); a Unicode label renders it with the label's font and writes
// the record into its module's live label area at once (too large: kUnicodeLabelTooLargeText).
LabelTextResult SetLabelText(DisplayLayout& display, ItemId label, std::string_view utf8, LabelApplyContext& context);

// "Apply": every entry whose text differs from its label's is given to the label: an ASCII
// label stores it by the label byte rule (capped to its field); a Unicode label is rendered
// with its font and written into the live label area of its module (an oversize result is
// refused with kUnicodeLabelTooLargeText). Then each display with a change is written out.
LabelApplyReport ApplyLabelList(DisplayTable& displays, const std::vector<WindowLabelEntry>& entries,
                                LabelApplyContext& context);

// What the operator reads after "Apply": "Done." when every label reached its modules, else
// which displays did not take them.
std::string LabelApplyResultText(const LabelApplyReport& report);

// "Set all window labels...": the list the dialog shows and everything its buttons do; the
// dialog only shows the entries and collects the operator's choices.
class WindowLabelListSession {
  public:
    WindowLabelListSession(DisplayTable& displays, LabelApplyContext context);

    const std::vector<WindowLabelEntry>& entries() const { return entries_; }
    int displayCount() const { return displays_.count(); }

    // "OK" on a window: the text becomes the entry's, cut to the label's limit when the operator
    // agrees to the truncation question (kLabelTruncateFormat, kLabelTruncateCaption, Yes/No);
    // false (nothing changed) when he does not.
    bool setText(std::size_t index, std::string_view utf8);
    // "Export...": the list into `file` (written whole or not at all): "Done." or "Save false !".
    std::string_view exportTo(const std::filesystem::path& file) const;
    // "Import...": the list from `file`; empty when it was read, else the operator's text
    // ("Open false !", "Can't read ,not Unicode txt file!").
    std::string_view importFrom(const std::filesystem::path& file);
    // "Apply": ApplyLabelList; then the entries are read again from the labels.
    LabelApplyReport apply();

  private:
    DisplayTable& displays_;
    LabelApplyContext context_;
    std::vector<WindowLabelEntry> entries_;
};

}  // namespace tessaly
