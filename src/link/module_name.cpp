/*
 * Builds a unit's display name by applying a fixed sequence of rules to its connection's inventory
 * record and key, each later match replacing or extending the text. It also sets the two option
 * flags that the suffix rules stand for.
 */
#include "link/module_name.h"

#include "common/text_format.h"

namespace tessaly {

namespace {

// One character as UTF-8 (the letter of naming rule 7 may lie above ASCII).
std::string utf8(std::uint32_t codePoint) {
    std::string s;
    // Example: 0x41 gives the single byte 'A', and 0xC4 gives the two bytes 0xC3 0x84.
    if (codePoint < 0x80) {
        s.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        s.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        s.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    return s;
}

}  // namespace

// --- Names ------------------------------------------------------------------------------------

std::string Module_Name(const ModuleInventory& record, const ConnectionKey& key, bool noUnitSuffix) {
    const int units = key.bytes[ConnectionKey::kUnitCount];
    // Example: a key with a unit count of 4 gives n = 16 and "RA-16".
    const int n = 4 * units;  // four inputs per unit
    const std::uint16_t cap = record.capabilityWord;
    std::string text = FormatText("RA-%d", n);
    if ((cap & capability::kModelRC) != 0) text = FormatText("RC-%d", n);
    if (record.variantRule3 == 1) text = FormatText("RD-%d", n);
    if ((cap & capability::kModelRB) != 0) text = FormatText("RB-%d", n);
    if (record.variantRule5 != 0) {
        text = FormatText("RE-%d", n);
        if (units == 2) text = "QX-TW2U";
        if (units == 4) text = "QX-TW4U";
    }
    const int m = record.type40Units;
    // Example: 3 units, 1 of them of type 0x40, gives "RF-4+8".
    if (m > 0 && m != units) text = FormatText("RF-%d+%d", 4 * m, 4 * (units - m));
    // Example: a letter code of 1 becomes 'A' (1 + 64), giving " RA-64 ( A ) ".
    if (record.letterCode > 0) text = " RA-64 ( " + utf8(record.letterCode + 64u) + " ) ";

    const std::string model = record.modelText();
    constexpr std::string_view kQuorra = "Quorra ";
    // A model text holding the marker replaces every name chosen above. substr accepts the marker
    // at the very end and then yields fewer characters.
    if (const auto at = model.find(kQuorra); at != std::string::npos) {
        // The two characters after it, as far as the text has them.
        text = model.substr(at + kQuorra.size(), 2) + FormatText("-%d", n);
    }
    if (model.find("SDI-OUT") != std::string::npos || (cap & capability::kSdiOutput) != 0)
        text += "(SDI-OUT)";
    if ((cap & capability::kExtraBoard88) != 0) text += "(Pelo-Fanner)";
    // Example: unit 2 of a 2-unit connection with capability word 0 is named "RA-8 - 2".
    if (units >= 2 && !noUnitSuffix) text += FormatText(" - %d", key.unit());
    return text;
}

std::string Module_Name(std::span<const ModuleInventory> records, const ConnectionKey& key,
                        bool noUnitSuffix) {
    const int slot = key.slot();
    // A negative slot, or one past the records, falls back to an empty record.
    if (slot >= 0 && static_cast<std::size_t>(slot) < records.size())
        return Module_Name(records[static_cast<std::size_t>(slot)], key, noUnitSuffix);
    return Module_Name(ModuleInventory{}, key, noUnitSuffix);
}

void ApplyModelOptions(ModuleInventory& record) {
    // These only set the flags and never clear them, so a flag set earlier stays set.
    if (record.modelText().find("SDI-OUT") != std::string::npos ||
        (record.capabilityWord & capability::kSdiOutput) != 0)
        record.sdiOutput = true;
    if ((record.capabilityWord & capability::kExtraBoard88) != 0) record.extraBoard88 = true;
}

}  // namespace tessaly
