/*
 * Assembles, parses and stores the element files of each theme kind: a table of one little-endian
 * 32-bit module address per item slot, then the present items, each padded to four bytes.
 * AssembleEodFile reads the kind's default source files and splits them into items according to
 * the kind's source form. A Builder refuses any item that would push the file past the kind's size
 * limit. BuildEodFiles writes the result into the unit folder for each kind that is missing or to
 * be rebuilt. ParseEodFile and EodEntries read such a file back, and SetHeaderEntries copies its
 * table into the memory header.
 */
#include "theme/eod_file.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "common/file_io.h"
#include "common/paths.h"
#include "common/text_format.h"

namespace tessaly {

namespace {

// Rounds up to a multiple of four: 5 gives 8, 8 stays 8, 0 stays 0.
std::size_t padded(std::size_t n) {
    return (n + 3) / 4 * 4;
}

void say(Operator& op, const std::string& text) {
    op.message(text, "", MessageIcon::None);
}

// The message that a missing source file of the kind gives; empty when it is skipped silently.
const char* missingFileMessage(EodKind kind) {
    // When the text is empty, AssembleEodFile skips the missing file and tries the next one;
    // otherwise it shows the text and stops, keeping the items already added.
    switch (kind) {
        case EodKind::Font:
            return "Open Font_type.vtf false !";
        case EodKind::Tally:
            return "Open Tally...omp false !";
        case EodKind::AnalogClock:
            return "AnalogClock_skin_...omp false !";
        case EodKind::AudioMeter:
            return "AudioMeter_Skin_...omp false !";
        default:
            return "";
    }
}

// Source files can be large; nothing above this is ever read whole.
constexpr std::uintmax_t kSourceFileLimit = 8 * (std::uintmax_t{kElementLengthLimit} + 4) + 4;

// Items being assembled; keeps the running size so that an item that would overflow the
// kind's area is refused before it is added.
class Builder {
  public:
    // The running size starts at the table length, because every file carries the whole table
    // whether its items are present or not; each item slot starts empty.
    explicit Builder(EodKind kind) : kind_(kind), items_(static_cast<std::size_t>(EodInfo(kind).itemCount)) {
        size_ = EodTableLength(kind);
    }
    // False (and a message) when the item would make the file larger than the kind allows.
    bool add(std::size_t index, ConstBytes data, Operator& op) {
        // Example: a 16-byte table and a 10-byte item give 16 + 12 = 28, which is compared with
        // the kind's limit before anything is stored.
        const std::size_t next = size_ + padded(data.size());
        const std::uint32_t limit = EodInfo(kind_).sizeLimit;
        if (next > limit) {
            say(op, FormatText("Error file too big ! Size %d > %d", static_cast<int>(next),
                               static_cast<int>(limit)));
            return false;
        }
        items_[index] = std::vector<Byte>(data.begin(), data.end());
        size_ = next;
        return true;
    }
    std::vector<Byte> file() const { return BuildEodFile(kind_, items_); }

  private:
    EodKind kind_;
    EodItems items_;
    std::size_t size_ = 0;
};

}  // namespace

// The module address of the kind's first item slot; table entries are this base plus the item's
// offset behind the table.
std::uint32_t EodAreaStart(EodKind kind) {
    return StandardThemeMemoryMap().entry(EodInfo(kind).firstEntry);
}

std::size_t EodTableLength(EodKind kind) {
    return 4 * static_cast<std::size_t>(EodInfo(kind).itemCount);
}

// Works in two passes. The first sums the padded sizes so the file is allocated once and
// zero-filled, which leaves absent items with entry 0 and zero padding. Example: two 5-byte items
// give an 8-byte table, entries start and start + 8, and a length of 24. Slots past itemCount are
// ignored.
std::vector<Byte> BuildEodFile(EodKind kind, const EodItems& items) {
    const EodKindInfo& info = EodInfo(kind);
    const std::size_t table = EodTableLength(kind);
    std::size_t total = table;
    for (int k = 0; k < info.itemCount && static_cast<std::size_t>(k) < items.size(); ++k) {
        if (items[static_cast<std::size_t>(k)]) total += padded(items[static_cast<std::size_t>(k)]->size());
    }
    std::vector<Byte> file(total, 0);
    std::size_t pos = table;
    const std::uint32_t start = EodAreaStart(kind);
    for (int k = 0; k < info.itemCount && static_cast<std::size_t>(k) < items.size(); ++k) {
        const auto& item = items[static_cast<std::size_t>(k)];
        if (!item) continue;
        setLe32(file, 4 * static_cast<std::size_t>(k), start + static_cast<std::uint32_t>(pos - table));
        std::copy(item->begin(), item->end(), file.begin() + static_cast<long>(pos));
        pos += padded(item->size());
    }
    return file;
}

ParsedEod ParseEodFile(EodKind kind, ConstBytes file) {
    const EodKindInfo& info = EodInfo(kind);
    const std::size_t table = EodTableLength(kind);
    const std::uint32_t start = EodAreaStart(kind);
    ParsedEod out;
    ByteReader r(file);
    std::vector<std::uint32_t> entries;
    // A file shorter than the whole table fails with the reader's status, before any entry is
    // checked.
    for (int k = 0; k < info.itemCount; ++k) {
        const auto e = r.u32();
        if (!e) {
            out.status = r.status();
            return out;
        }
        entries.push_back(*e);
    }
    // File offsets of the present items, in index order; each must lie at or behind the one
    // before it and inside the file.
    std::vector<std::size_t> offsets(entries.size(), 0);
    std::size_t previous = table;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Entry 0 marks an absent item.
        if (entries[k] == 0) continue;
        // An address below the area start, or not on a 4-byte step from it, cannot come from
        // BuildEodFile and is Malformed.
        if (entries[k] < start || (entries[k] - start) % 4 != 0) {
            out.status = ReadStatus::Malformed;
            return out;
        }
        // The sum is taken in 64 bits so a large address cannot wrap; address start + 8 maps to
        // offset table + 8.
        const std::uint64_t offset = std::uint64_t{table} + (entries[k] - start);
        // Offsets may not decrease, so each item ends where the next present one begins; two equal
        // offsets give an empty earlier item.
        if (offset < previous) {
            out.status = ReadStatus::Malformed;
            return out;
        }
        // An offset equal to the file size is accepted and yields an empty item.
        if (offset > file.size()) {
            out.status = ReadStatus::Short;
            return out;
        }
        offsets[k] = static_cast<std::size_t>(offset);
        previous = offsets[k];
    }
    out.items.resize(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k] == 0) continue;
        // An item's bytes run to the next present item's offset, or to the file end for the last
        // one, so they include the padding BuildEodFile added.
        std::size_t end = file.size();
        for (std::size_t j = k + 1; j < entries.size(); ++j) {
            if (entries[j] != 0) {
                end = offsets[j];
                break;
            }
        }
        out.items[k] = std::vector<Byte>(file.begin() + static_cast<long>(offsets[k]),
                                         file.begin() + static_cast<long>(end));
    }
    return out;
}

// Unlike ParseEodFile, a short file is no error here: entries not wholly present stay 0.
std::vector<std::uint32_t> EodEntries(EodKind kind, ConstBytes file) {
    std::vector<std::uint32_t> entries(static_cast<std::size_t>(EodInfo(kind).itemCount), 0);
    ByteReader r(file);
    for (auto& e : entries) {
        const auto v = r.u32();
        if (!v) break;
        e = *v;
    }
    return entries;
}

std::filesystem::path DefaultElementFolder(const std::filesystem::path& workingFolder) {
    return workingFolder / kMirrorFolder / kDefaultFolder;
}

std::vector<std::string> DefaultElementFiles(EodKind kind) {
    std::vector<std::string> names;
    // Each series is "<stem>_<n>.<extension>", n counting from 1.
    const auto series = [&](const char* stem, const char* extension, int count) {
        // For example, the border skin series is border_skin_1.osd through border_skin_6.osd.
        for (int i = 1; i <= count; ++i) names.push_back(FormatText("%s_%d.%s", stem, i, extension));
    };
    switch (kind) {
        case EodKind::BorderSkin:
            series("border_skin", "osd", 6);
            break;
        case EodKind::LabelSkin:
            series("label_skin", "osd", 6);
            break;
        case EodKind::Font:
            series("Font_type", "vtf", 4);
            break;
        // The TallyG series comes first, so its files take the lower file indices and hence the
        // lower item slots.
        case EodKind::Tally:
            series("TallyG", "omp", 4);
            series("TallyR", "omp", 4);
            break;
        case EodKind::Logo:
            names.push_back("start_logo.omp");
            break;
        case EodKind::AnalogClock:
            series("AnalogClock_skin", "omp", 3);
            break;
        case EodKind::AudioMeter:
            series("AudioMeter_Skin", "omp", 6);
            break;
    }
    return names;
}

std::optional<std::vector<Byte>> ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) {
    // The limit is narrowed to a size_t value before it is passed to the read.
    const auto bound = static_cast<std::size_t>(
        std::min<std::uintmax_t>(maxBytes, std::numeric_limits<std::size_t>::max() - 1));
    LocalFileRead read = ReadFileBytes(path, bound);
    // Any failed read gives none; the caller then uses the file size to tell an oversized file
    // from a missing one.
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

std::vector<Byte> AssembleEodFile(EodKind kind, const std::filesystem::path& defaultFolder, Operator& op) {
    const EodKindInfo& info = EodInfo(kind);
    Builder builder(kind);
    const std::vector<std::string> files = DefaultElementFiles(kind);
    // File index f is the item slot itself for whole and picture sources, and the first of
    // picturesPerFile slots for skin files.
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::filesystem::path path = defaultFolder / files[f];
        std::error_code ec;
        const bool exists = std::filesystem::is_regular_file(path, ec);
        // When a size cannot be read, ec is set and the file then takes the missing-file path
        // below.
        const std::uintmax_t fileSize = exists ? std::filesystem::file_size(path, ec) : 0;
        // A whole-file element above 2 MiB is refused before it is read.
        if (exists && !ec && info.source == EodSource::Whole && fileSize > kElementLengthLimit) {
            say(op, "Skin Data Error > 2MB");
            break;
        }
        const auto bytes = exists && !ec ? ReadWholeFile(path, kSourceFileLimit) : std::nullopt;
        if (!bytes) {
            // A file whose read failed and whose size is above the source limit gets the size
            // message and stops assembly, instead of the missing-file message.
            if (exists && !ec && fileSize > kSourceFileLimit) {
                say(op, "Skin Data Error > 2MB");
                break;
            }
            const std::string message = missingFileMessage(kind);
            // An empty message means this kind skips a missing file and goes on to the next.
            if (message.empty()) continue;
            say(op, message);
            break;
        }
        // The whole file is the item; a refused item stops assembly, but the items already added
        // stay in the file.
        if (info.source == EodSource::Whole) {
            if (!builder.add(f, *bytes, op)) break;
            continue;
        }
        if (info.source == EodSource::Picture) {
            ByteReader r(*bytes);
            const auto length = r.u32();
            // The u32 length must equal exactly the bytes behind it; a mismatch skips only this
            // file, with a message.
            if (!length || *length != r.remaining()) {
                say(op, files[f] + " file error !");
                continue;
            }
            if (*length > kElementLengthLimit) {
                say(op, "Skin Data Error > 2MB");
                break;
            }
            // This read cannot run short, because the length was just checked against the
            // remaining bytes.
            if (!builder.add(f, *r.bytes(*length), op)) break;
            continue;
        }
        // A skin file: up to picturesPerFile times (u32 length, picture).
        ByteReader r(*bytes);
        bool stop = false;
        // The loop ends when the file runs out, so a skin file with fewer pictures leaves the rest
        // of its slot range empty; file 1 fills slots picturesPerFile to 2 × picturesPerFile − 1.
        for (int p = 0; p < info.picturesPerFile && r.remaining() > 0; ++p) {
            const auto length = r.u32();
            if (length && *length > kElementLengthLimit) {
                say(op, "Skin Data Error > 2MB");
                stop = true;
                break;
            }
            const auto picture = length ? r.bytes(*length) : std::nullopt;
            // A missing length, or a picture shorter than its length, counts as a read error and
            // stops assembly.
            if (!picture) {
                say(op, "Skin Data Error - Read error");
                stop = true;
                break;
            }
            if (!builder.add(f * static_cast<std::size_t>(info.picturesPerFile) + static_cast<std::size_t>(p),
                             *picture, op)) {
                stop = true;
                break;
            }
        }
        if (stop) break;
    }
    // Items added before any stop are still built, so a stop yields a file with fewer items, not
    // no file.
    return builder.file();
}

EodBuildReport BuildEodFiles(const std::filesystem::path& defaultFolder,
                             const std::filesystem::path& unitFolder, Operator& op, EodBuildMode mode) {
    EodBuildReport report;
    // Each kind is handled on its own, in download order, so a failed write is recorded and the
    // next kind is still built.
    for (EodKind kind : kEodDownloadOrder) {
        const std::filesystem::path target = unitFolder / EodInfo(kind).moduleFile;
        std::error_code ec;
        const bool present = std::filesystem::is_regular_file(target, ec);
        // Mode All rebuilds every kind. Otherwise a kind is rebuilt when its file is missing, or,
        // for the border skin only, when the file is smaller than kBorderSkinFileMinimum or its
        // size cannot be read.
        bool rebuild = !present || mode == EodBuildMode::All;
        if (!rebuild && kind == EodKind::BorderSkin) {
            const std::uintmax_t size = std::filesystem::file_size(target, ec);
            rebuild = ec || size < kBorderSkinFileMinimum;
        }
        if (!rebuild) continue;
        const std::vector<Byte> file = AssembleEodFile(kind, defaultFolder, op);
        // The file is written even when assembly stopped early; only a failed write goes to
        // writeFailed.
        if (WriteFileAtomically(target, file.data(), file.size())) {
            report.built.push_back(kind);
        } else {
            report.writeFailed.push_back(kind);
        }
    }
    return report;
}

void SetHeaderEntries(AppMemoryHeader& header, EodKind kind, ConstBytes eodFile) {
    const std::vector<std::uint32_t> entries = EodEntries(kind, eodFile);
    // Every slot of the kind is set, absent items and unread entries as 0, so no entry from an
    // earlier file remains.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        header.setEntry(EodInfo(kind).firstEntry + static_cast<int>(k), entries[k]);
    }
}

}  // namespace tessaly
