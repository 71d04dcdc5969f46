/*
 * Validates what the address dialogs collect. ParsePort reads a port through Trim and
 * LeadingNumber. MakeOfflineModuleSpec checks an address, a unit count and a model index, then
 * copies the chosen kModels entry's flags into the spec.
 */
#include "shell/search_inputs.h"

#include <cstdio>

namespace tessaly {

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A run of 1 to maxDigits decimal digits at the start of text; its value and length.
std::optional<std::pair<unsigned, std::size_t>> LeadingNumber(std::string_view text, std::size_t maxDigits) {
    std::size_t n = 0;
    unsigned value = 0;
    while (n < text.size() && IsDigit(text[n])) {
        // Stops as soon as a digit lies past maxDigits, which also keeps value from overflowing;
        // "123456" with five digits allowed gives nothing.
        if (n == maxDigits) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    return std::pair{value, n};
}

// Rules 1 to 5 of the module naming: plain, and the four flags that change the model's name.
constexpr OfflineModel kModels[] = {
    {"RA", 0, 0, 0},
    {"RB", 0, 0, 0x0100},
    {"RC", 0, 0, 0x0080},
    {"RD", 1, 0, 0},
    {"RE", 0, 1, 0},
};

}  // namespace

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    text = Trim(text);
    const auto number = LeadingNumber(text, 5);
    // The number must fill the whole trimmed text, so "80x" or "8 0" fails; "65536" reads as five
    // digits but is out of range.
    if (!number || number->second != text.size() || number->first < 1 || number->first > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(number->first);
}

std::span<const OfflineModel> OfflineModels() {
    return kModels;
}

std::optional<OfflineModuleSpec> MakeOfflineModuleSpec(std::string_view address, int units, int modelIndex) {
    const auto parsed = ParseIpv4Address(address);
    if (!parsed || units < kOfflineUnitsMin || units > kOfflineUnitsMax) return std::nullopt;
    if (modelIndex < 0 || static_cast<std::size_t>(modelIndex) >= std::size(kModels)) return std::nullopt;
    const OfflineModel& model = kModels[modelIndex];
    OfflineModuleSpec moduleSpec;
    // The address is stored in its parsed text form, not as typed.
    moduleSpec.address = parsed->text();
    moduleSpec.units = units;
    moduleSpec.variantRule3 = model.variantRule3;
    moduleSpec.variantRule5 = model.variantRule5;
    moduleSpec.capabilityWord = model.capabilityWord;
    return moduleSpec;
}

}  // namespace tessaly
