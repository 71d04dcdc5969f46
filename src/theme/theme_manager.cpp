/*
 * Turns a unit's theme data into the manager's numbered text lines, and turns a chosen line back
 * into a kind and an item. ThemeManagerLines(ModuleThemeData) formats the lines. The EodFileSource
 * overload first fills an empty ModuleThemeData kind by kind from EOD file bytes. The folder and
 * factory variants only supply those bytes, from disk or assembled in memory.
 * ThemeManagerLinesOfUnits puts each unit's lines behind a heading and tags them with the unit's
 * index, and ParseThemeManagerLine reads kind and item back from the text, so line formats and
 * EodInfo's manager names must stay in step.
 */
#include "theme/theme_manager.h"

#include <charconv>
#include <span>

#include "common/ports.h"
#include "common/text_format.h"
#include "theme/eod_file.h"
#include "theme/vtf_font.h"

namespace tessaly {

namespace {

// An EOD file on disk is never larger than the largest kind's limit; anything far beyond is damaged.
constexpr std::uintmax_t kEodFileReadLimit = 16u * 1024 * 1024;

const char* presence(bool present) {
    return present ? "OK" : "None";
}

}  // namespace

std::vector<ThemeManagerLine> ThemeManagerLines(const ModuleThemeData& theme) {
    std::vector<ThemeManagerLine> lines;
    // `what` names the skin ("Border", "Label") inside the one checked line format.
    const auto skinLines = [&](EodKind kind, std::span<const ThemePicture> pictures, const char* what) {
        // A skin counts as present when any one of its pictures is present. The number of skins is
        // the picture count divided by the pictures per skin: 48 border pictures / 8 lists skins 1
        // to 6. A partial trailing skin is not listed.
        const int perSkin = EodInfo(kind).picturesPerFile;
        for (int skin = 1; skin <= static_cast<int>(pictures.size()) / perSkin; ++skin) {
            bool present = false;
            for (int p = 0; p < perSkin; ++p)
                present = present || pictures[static_cast<std::size_t>((skin - 1) * perSkin + p)].present;
            lines.push_back({kind, skin, FormatText("%d: %s SKIN - %s", skin, what, presence(present))});
        }
    };
    skinLines(EodKind::BorderSkin, theme.borderSkins, "Border");
    skinLines(EodKind::LabelSkin, theme.labelSkins, "Label");
    for (int font = 1; font <= static_cast<int>(theme.fonts.size()); ++font) {
        const ThemeFont& f = theme.fonts[static_cast<std::size_t>(font - 1)];
        lines.push_back({EodKind::Font, font,
                         FormatText("%d: FONT (%d Chars)- %s", font, f.characters, presence(f.present))});
    }
    for (int clock = 1; clock <= static_cast<int>(theme.analogClocks.size()); ++clock)
        lines.push_back({EodKind::AnalogClock, clock, FormatText("%d: Analog Clock Skin", clock)});
    // The logo line reports no presence and is added even when the theme holds nothing.
    lines.push_back({EodKind::Logo, 1, "1:    Logo    "});
    return lines;
}

std::vector<ThemeManagerLine> ThemeManagerLines(const EodFileSource& eodFile) {
    ModuleThemeData theme;
    for (EodKind kind : {EodKind::BorderSkin, EodKind::LabelSkin, EodKind::Font, EodKind::AnalogClock, EodKind::Logo})
        RefreshModuleThemeData(theme, kind, eodFile(kind));
    return ThemeManagerLines(theme);
}

std::vector<ThemeManagerLine> ThemeManagerLinesOfUnits(std::span<const ThemeManagerUnit> units) {
    // Units with a null theme are listed from this one default-constructed ModuleThemeData, which
    // is shared across calls.
    static const ModuleThemeData kNothing{};
    std::vector<ThemeManagerLine> lines;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const ThemeManagerUnit& unit = units[i];
        ThemeManagerLine head;
        // The unit is shown from 1, and its connection as slot plus 1, as ConnectionNumber does.
        head.text = FormatText(kThemeManagerUnitFormat, static_cast<int>(i) + 1, unit.key.slot() + 1,
                               unit.key.unit());
        head.unit = static_cast<int>(i);
        head.heading = true;
        lines.push_back(head);
        // Each element line is copied and tagged with the unit's 0-based index, matching its
        // heading's index.
        for (ThemeManagerLine line : ThemeManagerLines(unit.theme != nullptr ? *unit.theme : kNothing)) {
            line.unit = static_cast<int>(i);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

std::vector<ThemeManagerLine> ThemeManagerLinesOfFolder(const std::filesystem::path& unitFolder) {
    return ThemeManagerLines([&](EodKind kind) {
        // A file that cannot be read gives an empty optional, which RefreshModuleThemeData then
        // receives for that kind.
        return ReadWholeFile(unitFolder / EodInfo(kind).moduleFile, kEodFileReadLimit);
    });
}

std::vector<ThemeManagerLine> ThemeManagerLinesOfDefaults(const std::filesystem::path& defaultFolder) {
    return ThemeManagerLines([&](EodKind kind) -> std::optional<std::vector<Byte>> {
        // A fresh silent operator for each kind swallows the assembly's messages.
        SilentOperator quiet;
        return AssembleEodFile(kind, defaultFolder, quiet);
    });
}

// For example, "  3: FONT (96 Chars)- OK" skips the spaces, reads 3, finds "FONT" anywhere in the
// text and accepts 3 because fonts allow 4 / 1 = 4 items. "7: Border SKIN - OK" fails because 48 /
// 8 = 6. A heading fails because it starts with "Module", not a number. The outputs are written
// only on success.
bool ParseThemeManagerLine(std::string_view text, EodKind& kind, int& item) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    int number = 0;
    const char* first = text.data() + start;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), number);
    if (ec != std::errc{} || end == first || number < 1) return false;
    EodKind found{};
    if (!EodKindFromManagerText(text, found)) return false;
    const EodKindInfo& info = EodInfo(found);
    if (number > info.itemCount / info.picturesPerFile) return false;
    kind = found;
    item = number;
    return true;
}

// Splits at '|' until the first empty part, then pairs the parts. "Skin OSD Database
// (*.OSD)|*.OSD||" gives one pair, and the filter stays as written because the description already
// ends with "(*.OSD)". "Fonts|*.vtf" would give "Fonts (*.vtf)". An unpaired last part is dropped.
std::vector<std::string> FileDialogNameFilters(std::string_view filter) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Start can equal the size after a trailing '|'. That yields an empty part, which ends the
    // loop.
    while (start <= filter.size()) {
        const std::size_t bar = filter.find('|', start);
        const std::string_view part = filter.substr(start, bar == std::string_view::npos ? filter.npos : bar - start);
        if (part.empty()) break;  // the closing "||"
        parts.emplace_back(part);
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& description = parts[i];
        const std::string& pattern = parts[i + 1];
        const std::string named = "(" + pattern + ")";
        const bool namesPattern = description.size() >= named.size() &&
                                  description.compare(description.size() - named.size(), named.size(), named) == 0;
        filters.push_back(namesPattern ? description : description + " " + named);
    }
    return filters;
}

}  // namespace tessaly
