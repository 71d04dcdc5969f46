#pragma once
// Replacing one theme element (a skin, a font, an analog clock skin or the start logo) in every
// unit: the theme elements manager's "Write" operation.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/link.h"
#include "theme/eod_file.h"
#include "theme/module_theme.h"
#include "theme/theme_download.h"
#include "theme/theme_memory.h"

namespace tessaly {

// One unit the element goes to.
struct ThemeUnit {
    ConnectionKey key;
    std::uint32_t appMemoryBase = 0;  // from the unit's machine information; 0: nothing is sent
    std::filesystem::path folder;     // the unit's folder of the local mirror
    // What the program keeps of the unit's theme elements; refreshed from the rebuilt EOD file
    // (null: nothing to refresh).
    ModuleThemeData* theme = nullptr;
};

enum class ThemeUnitResult {
    Written,          // EOD file rebuilt and written, element and index entries downloaded
    FileOnly,         // EOD file rebuilt and written; the unit has no application memory base
    TooBig,           // refused: the rebuilt file exceeds the kind's limit; the unit keeps its element
    FileUnreadable,   // the unit's EOD file is missing or damaged; nothing changed
    FileWriteFailed,  // the rebuilt file could not be written; nothing sent
    DownloadFailed,   // the file was written but the unit did not take the element ("Write false !!")
};

struct ReplaceOptions {
    // Ask "Write OSD to All Module need long time , Continue ?" first.
    bool confirm = true;
};

struct ReplaceResult {
    bool started = false;                // false: declined, or the chosen file could not be used
    std::vector<ThemeUnitResult> units;  // one per unit, in order
};

// The items a chosen source file gives a kind (each padded to a multiple of 4): a skin file its
// pictures (u32 length, record, up to the kind's pictures per skin), a font file itself, an
// ".omp" file its picture record. Nothing, with the operator told why, when the file cannot be
// used.
std::optional<std::vector<std::vector<Byte>>> ReadElementSource(EodKind kind,
                                                                const std::filesystem::path& file,
                                                                Operator& op);

// Rebuilds an EOD file with new items in place of item `item` (1-based: the skin, font or clock
// number; its pictures for skins), later items moved. Nothing when the file is damaged.
std::optional<std::vector<Byte>> RebuildEodFile(EodKind kind, int item, ConstBytes eodFile,
                                                const std::vector<std::vector<Byte>>& newItems);

// The manager's write operation for kinds 0 to 4. For every unit (i of n): rebuild its EOD file;
// refuse a file above the kind's limit with "Error file too big ! Size %d > %d"; write it back;
// then, with "Module: (%d/%d ) Write %s to module .....", clear the kind's index entries in the
// unit's application memory header, send the items ("Module: (%d/%d ) Write %s to module (%dk /
// %dk)", at most 250 blocks) and write the kind's index entries; "Write false !!" when the unit
// does not take them. Every unit whose EOD file was rewritten has its theme data of the kind
// refreshed (skin picture sizes and colours, font character counts, the clock and logo
// pictures of the canvas preview). Ends with "Done.".
ReplaceResult ReplaceThemeElement(EodKind kind, int item, const std::filesystem::path& file,
                                  std::span<const ThemeUnit> units, Link& link, Operator& op,
                                  const ReplaceOptions& options = {});

}  // namespace tessaly
