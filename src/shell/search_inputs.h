#pragma once
// What the operator types into the address dialogs of the module search and of the debug
// viewer reconnect: a dotted IPv4 address, a port, and (offline) a module's unit count and
// model. The dialogs only collect texts and choices; these functions decide what is valid and
// what the search is given.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/ipv4.h"
#include "shell/module_search.h"

namespace tessaly {

// A TCP port, 1 to 65535, decimal; spaces around it are allowed.
std::optional<std::uint16_t> ParsePort(std::string_view text);

// The models "Inset Module..." offers, each with the model flags the naming rules read.
struct OfflineModel {
    std::string_view label;  // as the model list shows it
    Byte variantRule3 = 0;
    Byte variantRule5 = 0;
    std::uint16_t capabilityWord = 0;
};

std::span<const OfflineModel> OfflineModels();

inline constexpr int kOfflineUnitsMin = 1;
inline constexpr int kOfflineUnitsMax = 8;

// The entry "Inset Module..." appends: the address normalised, the unit count and the flags of
// model `modelIndex`. Nothing for an address that is not dotted IPv4, a unit count outside 1 to
// 8 or a model index outside the list.
std::optional<OfflineModuleSpec> MakeOfflineModuleSpec(std::string_view address, int units, int modelIndex);

}  // namespace tessaly
