#pragma once
// Copy and paste of objects: "Copy" remembers one item as the source, "Paste" makes the
// selected items of the current display take the source's size and properties. Nothing goes
// to the system clipboard and no object is created.
//
// The source is an ItemId, program-wide: it survives a change of the current display (a paste
// may take a source from another display), and it finds nothing once the items it named were
// rebuilt (a reload, a preset load, a new start-up) — CopySource then forgets it, so a paste
// after a rebuild reports " Paste False !" instead of reading a freed item.
//
// Sizes travel in module pixels: the source's module rectangle, whatever the scale of the
// display it is on; a canvas rectangle is never read back into module pixels.
//
// A paste is one model operation: it plans every target first (rectangles, normalized as every
// edit is, and attribute bytes), then applies all of it as ONE undo step (redo puts the same
// bytes back). It does not write to the modules; the caller runs the write-out, which sees
// every byte a paste changed (tally lamp sizes included: they are the lamp records' geometry).

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "layout/display_layout.h"
#include "layout/edit_operations.h"
#include "layout/item_id.h"
#include "layout/layout_item.h"

namespace tessaly {

// Texts of the operator.
inline constexpr std::string_view kUnicodeCopyText = "Labels with Unicode cannot be copied";
inline constexpr std::string_view kUnicodeCopyCaption = "Warnning !!";
inline constexpr const char* kPasteProgressFormat = "Paste item ( %d / %d ) ....";
inline constexpr std::string_view kPasteFalseText = " Paste False !";
inline constexpr std::string_view kPasteDoneText = "Done.";
inline constexpr std::string_view kPasteDoneCaption = "QX Tessaly";

// A short or long label whose record marks it as Unicode (bit 5 of the record's first word).
// This is the one test of "is Unicode": the record's font letter is not consulted.
bool IsUnicodeLabel(const LayoutItem& item);

// Items that carry a font of their own: labels, status tags, the digital clock and the
// temperature readout.
bool CarriesOwnFont(const LayoutItem& item);

// Whether a paste of `source` acts on `target`: the same kind, or both carry their own font.
bool PasteMatches(const LayoutItem& source, const LayoutItem& target);

// The remembered source of "Copy".
class CopySource {
  public:
    void set(ItemId id) { id_ = id; }
    void clear() { id_ = ItemId{}; }
    // The id as remembered (it may name an item that is gone; see resolve).
    ItemId id() const { return id_; }
    // The item the source names, in whichever display of the table holds it. When no display
    // does (its items were rebuilt), the source is cleared and none is returned.
    const LayoutItem* resolve(const DisplayTable& displays);

  private:
    ItemId id_;
};

enum class CopyResult : std::uint8_t {
    Copied,
    UnicodeLabel,  // remembered, but it transfers nothing to labels: show kUnicodeCopyText
    NothingSelected,  // nothing changes
};

// Remembers the display's selected item as the source.
CopyResult Copy(const DisplayLayout& display, CopySource& source);

// The targets of a paste, in order: the members of the multi-selection other than the
// selected item, in selection order, then the selected item.
std::vector<ItemId> PasteTargets(const DisplayLayout& display);

struct PasteResult {
    EditResult edit = EditResult::Unchanged;  // Applied: one undo step was pushed
    int targets = 0;  // the number of targets
    int matched = 0;  // targets of a matching kind
};

// Called for each target of a matching kind with its number (from 1) and the number of targets.
using PasteProgress = std::function<void(int number, int count)>;

// Pastes `source` (none: nothing is pasted) onto the targets of `display`. Per target of a
// matching kind, in module pixels:
// - size: the target keeps its top-left corner and takes the source's width and height, then
//   the limits of its kind (a tally lamp 12 to 150 on each side, although it offers no
//   handles); not between two items with their own font when either is a Unicode label;
// - two labels, neither Unicode: the target's record takes the source's attributes (record
//   bytes 0..15 and 24..35: style bits, skin, font letter, colours), keeping its text, its
//   geometry, its shown bit and the two lowest bits of its first byte;
// - two windows: the target takes the source's window attributes (window block bytes 0..43:
//   border, skin, tally), its detection group (bytes 408..455: safe areas, black and frozen
//   detection), its aspect ratio bytes and its two safe-area colours;
// - meter bars: the target's run of eight bars is realigned to it as after a drag.
// Applied when anything changed (one step); Unchanged when nothing did or nothing matched;
// BadRequest without a source or targets.
PasteResult Paste(DisplayLayout& display, const LayoutItem* source, const PasteProgress& progress = {});

// The same paste onto the items named, in that order (ids the display does not hold are passed
// over); what "Window Paste" does to every window of every display.
PasteResult PasteOnto(DisplayLayout& display, const LayoutItem* source, const std::vector<ItemId>& targets,
                      const PasteProgress& progress = {});

// The windows of the display in window order (module chain order, then window number): the
// targets of "Window Paste".
std::vector<ItemId> WindowsInOrder(const DisplayLayout& display);

}  // namespace tessaly
