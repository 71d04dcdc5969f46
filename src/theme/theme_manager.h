#pragma once
// What the theme elements manager lists: per unit a heading and one line per element it can
// replace, from the theme data the program keeps of the unit (or, with no unit yet, from the
// factory files), and the way back from a chosen line to the kind and item that the "Write"
// operation replaces.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "theme/module_theme.h"
#include "theme/theme_memory.h"

namespace tessaly {

struct ThemeManagerLine {
    EodKind kind = EodKind::BorderSkin;
    int item = 0;  // 1-based: skin, font or clock number; 1 for the logo
    std::string text;
    // The unit the line describes (index into the units listed), -1 for the factory files.
    int unit = -1;
    // A unit's heading: names no element (kind and item mean nothing).
    bool heading = false;
};

// The heading of a unit's lines: the unit's number in the list (from 1), its connection number
// and its unit number.
inline constexpr const char* kThemeManagerUnitFormat = "Module %d  ( NET:%d - %d)";

// The EOD file of a kind, or nothing when there is none.
using EodFileSource = std::function<std::optional<std::vector<Byte>>(EodKind)>;

// The manager's lines of one unit, kind by kind: "%d: Border SKIN - %s" and "%d: Label SKIN - %s"
// for skins 1 to 6 ("OK" when the skin has a picture, "None" when not), "%d: FONT (%d Chars)- %s"
// for fonts 1 to 4 (the font's character count, 0 for an absent or unreadable font), "%d: Analog
// Clock Skin" for clocks 1 to 3 and "1:    Logo    ".
std::vector<ThemeManagerLine> ThemeManagerLines(const ModuleThemeData& theme);
// The same for a set of EOD files; a missing or damaged file lists its items as absent.
std::vector<ThemeManagerLine> ThemeManagerLines(const EodFileSource& eodFile);

// One unit of the manager's list.
struct ThemeManagerUnit {
    ConnectionKey key;
    const ModuleThemeData* theme = nullptr;  // null: listed with every element absent
};
// Every unit's lines, each unit's behind its heading ("Module %d  ( NET:%d - %d)"), in order.
std::vector<ThemeManagerLine> ThemeManagerLinesOfUnits(std::span<const ThemeManagerUnit> units);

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
