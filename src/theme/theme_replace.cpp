/*
 * Replaces one numbered element (a skin, font, clock or the logo) on a set of units.
 * ReadElementSource turns the chosen source file into 4-byte-padded items, RebuildEodFile splices
 * them into each unit's EOD file, and ReplaceThemeElement writes that file back. For units with a
 * nonzero memory base, ReplaceThemeElement also sends the file through WriteRegion. The send runs
 * in a fixed order: clear the kind's index entries, send the items, then write the entries. Each
 * unit gets exactly one ThemeUnitResult, in the order the units are given.
 */
#include "theme/theme_replace.h"

#include <string>

#include "common/paths.h"
#include "common/text_format.h"
#include "theme/picture.h"

namespace tessaly {

namespace {

// This is the most blocks an item send may take before WriteRegion returns TooManyBlocks.
constexpr int kReplaceMaxBlocks = 250;
// An EOD file on disk is never larger than the largest kind's limit; anything far beyond is damaged.
constexpr std::uintmax_t kEodFileReadLimit = 16u * 1024 * 1024;
// Leaves room for 8 items of up to kElementLengthLimit bytes, each behind its u32 length, plus 4
// bytes. 8 is the border skin's pictures per file.
constexpr std::uintmax_t kSourceReadLimit = 8 * (std::uintmax_t{kElementLengthLimit} + 4) + 4;

void say(Operator& op, const std::string& text) {
    op.message(text, "", MessageIcon::None);
}

std::vector<Byte> paddedCopy(ConstBytes data) {
    std::vector<Byte> v(data.begin(), data.end());
    // Pads with zero bytes up to a multiple of 4: 10 bytes become 12, and 12 stay 12.
    v.resize((v.size() + 3) / 4 * 4, 0);
    return v;
}

// How many items the manager numbers for a kind: skins, fonts, clocks, the one logo.
int numberedItems(const EodKindInfo& info) {
    // From the table: 48 / 8 = 6 border skins, 18 / 3 = 6 label skins, 4 fonts, 3 clocks and 1
    // logo.
    return info.itemCount / info.picturesPerFile;
}

bool managerKind(EodKind kind) {
    return !EodInfo(kind).managerName.empty();
}

}  // namespace

std::optional<std::vector<std::vector<Byte>>> ReadElementSource(EodKind kind,
                                                                const std::filesystem::path& file,
                                                                Operator& op) {
    const EodKindInfo& info = EodInfo(kind);
    const std::string name = file.filename().string();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // A whole-file source over the limit is refused from its size alone, before any reading.
    if (!ec && info.source == EodSource::Whole && size > kElementLengthLimit) {
        say(op, "Skin Data Error > 2MB");
        return std::nullopt;
    }
    // When the size cannot be taken, the file is not read, and the message below names the file.
    const auto bytes = ec ? std::nullopt : ReadWholeFile(file, kSourceReadLimit);
    if (!bytes) {
        // An oversized source reports the size error. Any other read failure names the file.
        say(op, !ec && size > kSourceReadLimit ? "Skin Data Error > 2MB" : name + " file error !");
        return std::nullopt;
    }
    std::vector<std::vector<Byte>> items;
    switch (info.source) {
        case EodSource::Whole:
            items.push_back(paddedCopy(*bytes));
            break;
        case EodSource::Picture: {
            const PictureFileView view = ParsePictureFile(*bytes);
            if (view.status == ReadStatus::Short) {
                say(op, "Skin Data Error - Read error");
                return std::nullopt;
            }
            // The size check comes before the status check, so an oversized but well-formed record
            // reports the size error.
            if (view.record.size() > kElementLengthLimit) {
                say(op, "Skin Data Error > 2MB");
                return std::nullopt;
            }
            if (view.status != ReadStatus::Ok || ParsePictureRecord(view.record).status != ReadStatus::Ok) {
                say(op, name + " file error !");
                return std::nullopt;
            }
            items.push_back(paddedCopy(view.record));
            break;
        }
        case EodSource::Skin: {
            ByteReader r(*bytes);
            // Takes up to picturesPerFile pictures and stops early when the bytes run out. A label
            // skin file with two pictures gives two items, and RebuildEodFile then clears the
            // third.
            for (int p = 0; p < info.picturesPerFile && r.remaining() > 0; ++p) {
                const auto length = r.u32();
                // A length that cannot be read, or a picture shorter than its length, ends with a
                // read error.
                if (length && *length > kElementLengthLimit) {
                    say(op, "Skin Data Error > 2MB");
                    return std::nullopt;
                }
                const auto picture = length ? r.bytes(*length) : std::nullopt;
                if (!picture) {
                    say(op, "Skin Data Error - Read error");
                    return std::nullopt;
                }
                items.push_back(paddedCopy(*picture));
            }
            // This can only happen for an empty file, since a failed first picture has already
            // returned.
            if (items.empty()) {
                say(op, name + " file error !");
                return std::nullopt;
            }
            break;
        }
    }
    return items;
}

std::optional<std::vector<Byte>> RebuildEodFile(EodKind kind, int item, ConstBytes eodFile,
                                                const std::vector<std::vector<Byte>>& newItems) {
    const EodKindInfo& info = EodInfo(kind);
    // item is 1-based. Label skin item 2 gives first = 1 × 3, so it covers the 0-based items 3 to
    // 5.
    if (item < 1 || item > numberedItems(info)) return std::nullopt;
    ParsedEod parsed = ParseEodFile(kind, eodFile);
    if (parsed.status != ReadStatus::Ok) return std::nullopt;
    const std::size_t first =
        static_cast<std::size_t>(item - 1) * static_cast<std::size_t>(info.picturesPerFile);
    for (std::size_t p = 0; p < static_cast<std::size_t>(info.picturesPerFile); ++p) {
        // New items fill the element's pictures in order. Pictures without a new item are reset,
        // so none of the old element's pictures remains.
        if (p < newItems.size()) {
            parsed.items[first + p] = newItems[p];
        } else {
            parsed.items[first + p].reset();
        }
    }
    return BuildEodFile(kind, parsed.items);
}

ReplaceResult ReplaceThemeElement(EodKind kind, int item, const std::filesystem::path& file,
                                  std::span<const ThemeUnit> units, Link& link, Operator& op,
                                  const ReplaceOptions& options) {
    ReplaceResult result;
    // Kinds without a manager name and out-of-range items return a result with started false
    // before any question is asked.
    if (!managerKind(kind)) return result;
    const EodKindInfo& info = EodInfo(kind);
    if (item < 1 || item > numberedItems(info)) return result;
    if (options.confirm && !op.question("Write OSD to All Module need long time , Continue ?", "Warnning",
                                        QuestionButtons::YesNo)) {
        return result;
    }
    // The source is read once and shared by every unit. A bad source ends the operation before any
    // file changes.
    const auto newItems = ReadElementSource(kind, file, op);
    if (!newItems) return result;
    result.started = true;

    const int n = static_cast<int>(units.size());
    const std::string moduleFile(info.moduleFile);
    const std::uint32_t areaStart = EodAreaStart(kind);
    const std::size_t table = EodTableLength(kind);
    for (int i = 1; i <= n; ++i) {
        const ThemeUnit& unit = units[static_cast<std::size_t>(i - 1)];
        const std::filesystem::path path = unit.folder / info.moduleFile;
        // A missing or unparsable EOD file marks that unit FileUnreadable, and the loop goes on
        // with the next unit.
        const auto old = ReadWholeFile(path, kEodFileReadLimit);
        const auto rebuilt = old ? RebuildEodFile(kind, item, *old, *newItems) : std::nullopt;
        if (!rebuilt) {
            say(op, moduleFile + " file error !");
            result.units.push_back(ThemeUnitResult::FileUnreadable);
            continue;
        }
        std::vector<Byte> eod = *rebuilt;
        // The limit is checked before writing, so an over-limit result (above 102400 bytes for
        // border skins) never replaces the old file.
        if (eod.size() > info.sizeLimit) {
            say(op, FormatText("Error file too big ! Size %d > %d", static_cast<int>(eod.size()),
                               static_cast<int>(info.sizeLimit)));
            result.units.push_back(ThemeUnitResult::TooBig);
            continue;
        }
        if (!WriteFileAtomically(path, eod.data(), eod.size())) {
            result.units.push_back(ThemeUnitResult::FileWriteFailed);
            continue;
        }
        // What the canvas and the manager show of the unit follows its EOD file, whether or not
        // the unit takes the element now (it is sent again with the next download).
        if (unit.theme != nullptr) RefreshModuleThemeData(*unit.theme, kind, std::optional<std::vector<Byte>>(eod));
        // With a base of 0 nothing is sent. The unit keeps only the updated file and theme data.
        if (unit.appMemoryBase == 0) {
            result.units.push_back(ThemeUnitResult::FileOnly);
            continue;
        }

        op.progressText(FormatText("Module: (%d/%d ) Write %s to module .....", i, n, moduleFile.c_str()));
        // The kind's index entries sit in the header at base + 16 + 4 × first entry. For label
        // skins that is base + 16 + 4 × 48.
        const std::uint32_t entriesAddress =
            unit.appMemoryBase + static_cast<std::uint32_t>(appheader::entryOffset(info.firstEntry));

        // While the items change, the unit's index names none of them.
        std::vector<Byte> zeros(table, 0);
        // This write allows one block and no repeats, so a table needing more blocks returns
        // TooManyBlocks and fails the unit.
        RegionWrite clear{entriesAddress, 1, 0, {}};
        bool ok = WriteRegion(link, unit.key, zeros, clear, op) == RegionWriteResult::Complete;

        if (ok) {
            // The EOD file's first `table` bytes are the index entries. The rest are the items,
            // which are sent to the kind's area start.
            std::vector<Byte> items(eod.begin() + static_cast<long>(table), eod.end());
            RegionWrite send{
                unit.appMemoryBase + areaStart, kReplaceMaxBlocks, link.timing().blockRetries,
                [&](std::size_t sent, std::size_t total) {
                    op.progressText(FormatText("Module: (%d/%d ) Write %s to module (%dk / %dk)", i, n,
                                               moduleFile.c_str(), static_cast<int>(sent / 1024),
                                               static_cast<int>(total / 1024)));
                }};
            ok = WriteRegion(link, unit.key, items, send, op) == RegionWriteResult::Complete;
        }
        // The index entries are written only over complete items, so the unit never points at
        // half-sent pictures; after a failure they stay cleared.
        if (ok) {
            std::vector<Byte> entries(eod.begin(), eod.begin() + static_cast<long>(table));
            RegionWrite index{entriesAddress, 1, 0, {}};
            ok = WriteRegion(link, unit.key, entries, index, op) == RegionWriteResult::Complete;
        }
        // A failure in any of the three writes marks the unit DownloadFailed, and the loop goes on
        // with the next unit.
        if (!ok) {
            say(op, "Write false !!");
            result.units.push_back(ThemeUnitResult::DownloadFailed);
            continue;
        }
        result.units.push_back(ThemeUnitResult::Written);
    }
    // This is shown once after all units, whatever their results, whenever the source was read.
    op.message("Done.", "QX Tessaly", MessageIcon::Information);
    return result;
}

}  // namespace tessaly
