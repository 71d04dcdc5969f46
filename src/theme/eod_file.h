#pragma once
// EOD files: one per kind of theme element in every unit's folder of the local mirror. A file is
// the kind's index entries (u32 application memory offsets, 4 bytes per item, 0 for an absent
// item) followed by the items in order, each padded with zeros to a multiple of 4 bytes. The
// file offset of item k is the table length plus (entry k - the kind's area start).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "common/ports.h"
#include "theme/theme_memory.h"

namespace tessaly {

// The area start of a kind: the memory map entry of its first item.
std::uint32_t EodAreaStart(EodKind kind);
std::size_t EodTableLength(EodKind kind);

// One item per index entry of the kind; nothing for an absent item.
using EodItems = std::vector<std::optional<std::vector<Byte>>>;

// Table and items, offsets counted from the area start; each item padded to a multiple of 4.
// items.size() must equal the kind's item count (missing ones count as absent, extra ignored).
std::vector<Byte> BuildEodFile(EodKind kind, const EodItems& items);

struct ParsedEod {
    ReadStatus status = ReadStatus::Ok;
    EodItems items;  // empty unless status is Ok; every item includes its padding
};
// Reads an EOD file from disk. Short: the table or an item lies past the end of the file;
// Malformed: an entry below the area start, not on a 4-byte step, or before the item ahead of it.
ParsedEod ParseEodFile(EodKind kind, ConstBytes file);

// The kind's entries as the file's table states them (zeros where the file is short).
std::vector<std::uint32_t> EodEntries(EodKind kind, ConstBytes file);

// The largest element length accepted from a source file (2 MiB).
inline constexpr std::uint32_t kElementLengthLimit = 2 * 1024 * 1024;
// A border skin file smaller than this is as good as missing and is rebuilt.
inline constexpr std::uintmax_t kBorderSkinFileMinimum = 100;

// The factory folder below a working folder: "eModuleSave/default".
std::filesystem::path DefaultElementFolder(const std::filesystem::path& workingFolder);
// The names of the factory files of a kind, in the order of its items' source files.
std::vector<std::string> DefaultElementFiles(EodKind kind);

// Builds a kind's EOD file from the factory files, with the operator's messages on the way
// (shown without caption). A missing file is skipped for the skins and the start logo and ends
// the kind for the others; an element above 2 MiB, a short read or an element that would not
// fit the kind's area ends the kind; a picture file whose u32 length is not its size minus 4 is
// skipped with "%s file error !". The file then holds what was built before.
std::vector<Byte> AssembleEodFile(EodKind kind, const std::filesystem::path& defaultFolder, Operator& op);

struct EodBuildReport {
    std::vector<EodKind> built;        // written to the unit's folder
    std::vector<EodKind> writeFailed;  // built but the file could not be written
};
enum class EodBuildMode {
    MissingOnly,  // start-up: only the files the folder lacks
    All,          // every file anew from the factory files (a unit prepared offline)
};
// Builds the EOD files of a unit's folder from the factory files, in download order. With
// MissingOnly, a file already present is left alone (the border skins are rebuilt also when
// their file is smaller than 100 bytes). Each file is replaced whole or not at all.
EodBuildReport BuildEodFiles(const std::filesystem::path& defaultFolder,
                             const std::filesystem::path& unitFolder, Operator& op,
                             EodBuildMode mode = EodBuildMode::MissingOnly);
inline EodBuildReport BuildMissingEodFiles(const std::filesystem::path& defaultFolder,
                                           const std::filesystem::path& unitFolder, Operator& op) {
    return BuildEodFiles(defaultFolder, unitFolder, op, EodBuildMode::MissingOnly);
}

// Copies a kind's EOD table into the application memory header at the kind's first entry.
void SetHeaderEntries(AppMemoryHeader& header, EodKind kind, ConstBytes eodFile);

// Reads a whole file of at most maxBytes (through ReadFileBytes); nothing when it is missing,
// cannot be read or is larger.
std::optional<std::vector<Byte>> ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes);

}  // namespace tessaly
