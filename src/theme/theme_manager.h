#pragma once
// What the theme elements manager lists: one line per element it can replace, read from the
// EOD files of a unit (or, with no unit yet, from the factory files), and the way back from a
// chosen line to the kind and item that the "Write" operation replaces.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "theme/theme_memory.h"

namespace tessaly {

struct ThemeManagerLine {
    EodKind kind = EodKind::BorderSkin;
    int item = 0;  // 1-based: skin, font or clock number; 1 for the logo
    std::string text;
};

// The EOD file of a kind, or nothing when there is none.
using EodFileSource = std::function<std::optional<std::vector<Byte>>(EodKind)>;

// The manager's lines, kind by kind: "%d: Border SKIN - %s" and "%d: Label SKIN - %s" for skins 1
// to 6 ("OK" when the skin has a picture, "None" when not), "%d: FONT (%d Chars)- %s" for fonts
// 1 to 4 (the font's character count, 0 for an absent or unreadable font), "%d: Analog Clock
// Skin" for clocks 1 to 3 and "1:    Logo    ". A missing or damaged EOD file lists its items
// as absent.
std::vector<ThemeManagerLine> ThemeManagerLines(const EodFileSource& eodFile);

// The lines of a unit's folder of the local mirror (its EOD files).
std::vector<ThemeManagerLine> ThemeManagerLinesOfFolder(const std::filesystem::path& unitFolder);
// The lines of the factory files, assembled in memory as start-up would assemble them (their
// messages are not shown: the factory files are only looked at here).
std::vector<ThemeManagerLine> ThemeManagerLinesOfDefaults(const std::filesystem::path& defaultFolder);

// The kind and item a line names: its leading number and the manager name it holds. False for
// a text that names neither.
bool ParseThemeManagerLine(std::string_view text, EodKind& kind, int& item);

// The name filters of an open-file dialog from a filter text of the form
// "Description|pattern|Description|pattern||": one "Description (pattern)" per pair, the
// description as it is when it already ends with its pattern in parentheses.
std::vector<std::string> FileDialogNameFilters(std::string_view filter);

}  // namespace tessaly
