/*
 * Builds, sends, reads and applies the per-connection PC configuration files that carry display
 * overview settings between the GUI settings and the modules. BuildPcConfigFiles walks the module
 * list and uses a FileBuilder for each consecutive run of one connection: records are appended,
 * then finish writes the mode byte, the lengths and the checksum. SavePcConfig writes each image
 * and then saves the settings file. LoadPcConfig reads one file per run and passes it to
 * ApplyPcConfigFile, which walks the records and copies them back into the settings. Display
 * numbers are counted across the whole module table in both directions, so each connection's
 * records line up with the same displays.
 */
#include "settings/pc_config.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "common/text_format.h"
#include "link/file_transfer.h"

namespace tessaly {

using namespace pcconfig;

// Sums little-endian 32-bit words from kChecksumStart, which is past the checksum field, so the
// checksum can be written after everything it covers; bytes at or past `length` or the span count
// as zero (length 9 gives one word made of byte 8 alone), and the sum wraps modulo 2^32 before the
// complement.
std::uint32_t PcConfigChecksum(ConstBytes file, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t off = kChecksumStart; off < length; off += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            const std::size_t at = off + b;
            if (at < length && at < file.size()) word |= static_cast<std::uint32_t>(file[at]) << (8 * b);
        }
        sum += word;
    }
    return ~sum;
}

namespace {

// Only slots below kDynamicNameSlots have a dynamic name mode; for other slots, save writes 0 and
// load ignores the byte.
bool slotHasMode(int slot) {
    return slot >= 0 && slot < GuiSettings::kDynamicNameSlots;
}

// The buffer of one connection's file while it is being filled.
class FileBuilder {
  public:
    // Zeroing the buffer leaves the name area padded with zeros and every unused byte zero before
    // records are added.
    FileBuilder(const ConnectionKey& target, int firstDisplay) {
        file_.target = target;
        file_.firstDisplay = firstDisplay;
        buffer_.fill(0);
        setFixedText(buffer_, kFileName, kFileNameArea, kPcConfigFileName);
    }

    // Appends the record of display `display`, unless the file is full.
    void addDisplay(const GuiSettings& settings, int display) {
        // Displays are counted even when the record is dropped, so displaysLeftOut() gives how
        // many did not fit.
        ++file_.displays;
        if (file_.recordsStored >= kMaxRecords) return;
        // Records are packed back to back after the count, so record n starts at 0x4E + 29·n, for
        // example n = 2 at offset 136.
        const std::size_t at = kRecords + kDisplayRecordSize * static_cast<std::size_t>(file_.recordsStored);
        Bytes record = Bytes(buffer_).subspan(at, kDisplayRecordSize);
        const ConstBytes s = settings.bytes();
        const std::size_t d = static_cast<std::size_t>(display);
        record[kRecordType] = kDisplayRecordType;
        setLe16(record, kRecordBodyLength, kDisplayRecordBody);
        std::copy_n(s.begin() + static_cast<std::ptrdiff_t>(GuiSettings::kOverviewPositions + 4 * d), 4,
                    record.begin() + static_cast<std::ptrdiff_t>(kRecordPosition));
        record[kRecordDisplaySize] = s[GuiSettings::kDisplaySizes + d];
        record[kRecordAspect] = s[GuiSettings::kDisplayAspects + d];
        std::copy_n(
            s.begin() +
                static_cast<std::ptrdiff_t>(GuiSettings::kDisplayNames + GuiSettings::kDisplayNameBytes * d),
            GuiSettings::kDisplayNameBytes, record.begin() + static_cast<std::ptrdiff_t>(kRecordName));
        ++file_.recordsStored;
    }

    int targetSlot() const { return file_.target.slot(); }

    // The mode byte follows the last record; with no records the length is 0x4F, and with 67 it is
    // 2022, as the static_assert below requires. After this call file_ has been moved out, so the
    // builder must not be used again.
    PcConfigFile finish(const GuiSettings& settings) {
        const std::size_t modeAt =
            kRecords + kDisplayRecordSize * static_cast<std::size_t>(file_.recordsStored);
        const std::size_t length = modeAt + 1;
        buffer_[modeAt] = slotHasMode(targetSlot()) ? settings.dynamicNameMode(targetSlot()) : Byte{0};
        // The record count lies inside the checksummed range, so it must be set before the
        // checksum is computed.
        setLe16(buffer_, kRecordCount, static_cast<std::uint16_t>(file_.recordsStored));
        setLe16(buffer_, kTotalLength, static_cast<std::uint16_t>(length));
        setLe16(buffer_, kLengthComplement, static_cast<std::uint16_t>(~length));
        setLe32(buffer_, kChecksum, PcConfigChecksum(buffer_, length));
        file_.image.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
        return std::move(file_);
    }

  private:
    // The buffer holds the largest possible file; finish copies only the first `length` bytes into
    // the image.
    std::array<Byte, kMaxFileSize> buffer_{};
    PcConfigFile file_;
};

static_assert(kRecords + kDisplayRecordSize * kMaxRecords + 1 <= kMaxFileSize);

// Display records a settings record has room for.
int displayEntryLimit(int display) {
    // Clamps a running display count to 0..kDisplayEntries, so a connection after the last
    // settings entry gets a start that ApplyPcConfigFile then ignores.
    return std::clamp(display, 0, GuiSettings::kDisplayEntries);
}

}  // namespace

// Only first-of-display modules make records. A connection that shows up again after another
// connection starts a new file (slots A, A, B, A give files A, B, A). The walk stops once
// kDisplayEntries displays have been numbered.
std::vector<PcConfigFile> BuildPcConfigFiles(const GuiSettings& settings,
                                             std::span<const PcConfigModule> modules) {
    std::vector<PcConfigFile> files;
    std::optional<FileBuilder> builder;
    int display = 0;
    for (const PcConfigModule& m : modules) {
        if (!m.firstOfDisplay) continue;
        if (display >= GuiSettings::kDisplayEntries) break;
        if (builder && m.slot() != builder->targetSlot()) {
            files.push_back(builder->finish(settings));
            builder.reset();
        }
        // The builder's target is the first-of-display module that opens the run, and its display
        // is the run's first display number.
        if (!builder) builder.emplace(m.key, display);
        builder->addDisplay(settings, display);
        ++display;
    }
    if (builder) files.push_back(builder->finish(settings));
    return files;
}

// Starts at the record count and never reads the length or checksum fields.
PcConfigParse ApplyPcConfigFile(GuiSettings& settings, ConstBytes file, int slot, int firstDisplay,
                                int displayCount) {
    PcConfigParse parse;
    ByteReader in(file);
    in.seek(kRecordCount);
    const std::optional<std::uint16_t> count = in.u16();
    if (!count) {
        parse.status = in.status();
        return parse;
    }
    Bytes s = settings.bytes();
    for (int i = 0; i < *count; ++i) {
        const std::optional<std::uint8_t> type = in.u8();
        const std::optional<std::uint16_t> length = in.u16();
        // A record header or body that runs past the bytes given ends the walk; parse.status then
        // takes the reader's status.
        if (!type || !length) break;
        const std::optional<ConstBytes> body = in.bytes(*length);
        if (!body) break;
        ++parse.recordsRead;
        // Records of other types are counted and skipped by their stated length. A display body
        // longer than 26 bytes is also consumed whole, and its extra bytes are not used.
        if (*type != kDisplayRecordType) continue;
        if (*length < kDisplayRecordBody) {
            in.fail();
            break;
        }
        // Ignored records also move the index forward, so record j always maps to firstDisplay +
        // j.
        const int display = firstDisplay + parse.displaysApplied + parse.displaysIgnored;
        if (parse.displaysApplied + parse.displaysIgnored >= displayCount || display < 0 ||
            display >= GuiSettings::kDisplayEntries) {
            ++parse.displaysIgnored;
            continue;
        }
        // The body as the record stores it, behind the 3-byte record header.
        const std::size_t d = static_cast<std::size_t>(display);
        // Record offsets include the 3-byte header but the body starts after it, so
        // kRecordPosition 3 maps to body byte 0 and kRecordName 9 to body byte 6.
        const auto from = [&](std::size_t recordOffset) {
            return body->begin() + static_cast<std::ptrdiff_t>(recordOffset - kRecordHeaderSize);
        };
        std::copy_n(from(kRecordPosition), 4,
                    s.begin() + static_cast<std::ptrdiff_t>(GuiSettings::kOverviewPositions + 4 * d));
        s[GuiSettings::kDisplaySizes + d] = *from(kRecordDisplaySize);
        s[GuiSettings::kDisplayAspects + d] = *from(kRecordAspect);
        std::copy_n(from(kRecordName), GuiSettings::kDisplayNameBytes,
                    s.begin() + static_cast<std::ptrdiff_t>(GuiSettings::kDisplayNames +
                                                            GuiSettings::kDisplayNameBytes * d));
        ++parse.displaysApplied;
    }
    parse.status = in.status();
    // After a stopped walk the reader's position is not a record boundary, so the mode byte is not
    // read.
    if (!in.ok()) return parse;

    // A file that ends right after its last record leaves the mode unchanged.
    if (const std::optional<std::uint8_t> mode = in.u8()) {
        if (slotHasMode(slot)) {
            settings.setDynamicNameMode(slot, *mode);
            parse.modeApplied = true;
        }
    }
    return parse;
}

PcConfigReport SavePcConfig(Link& link, Operator& op, const GuiSettings& settings,
                            const std::filesystem::path& settingsFile,
                            std::span<const PcConfigModule> modules) {
    PcConfigReport report;
    for (const PcConfigFile& f : BuildPcConfigFiles(settings, modules)) {
        PcConfigConnectionResult r;
        r.slot = f.target.slot();
        r.displays = f.displays;
        r.leftOut = f.displaysLeftOut();
        // Each connection's write result is kept in the report; a failed write does not stop the
        // other connections or the settings save.
        r.stored = Write_File_Image(link, kSelectController, f.target, f.image);
        report.connections.push_back(r);
        if (r.leftOut > 0) {
            // Numbers are 1-based: with firstDisplay 5 and 67 records stored, the first display
            // not stored is shown as 73.
            op.message(FormatText(kPcConfigOverflowFormat, r.slot + 1, f.displays,
                                  f.firstDisplay + f.recordsStored + 1),
                       "QX Tessaly", MessageIcon::Warning);
        }
    }
    // The settings file is written after all connections, whatever their write results.
    report.settingsSaved = settings.save(settingsFile);
    return report;
}

PcConfigReport LoadPcConfig(Link& link, GuiSettings& settings, std::span<const PcConfigModule> modules) {
    PcConfigReport report;
    std::array<Byte, kReadMaximum> buffer{};
    int displaysBefore = 0;  // first-of-display modules before the current run of a connection
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const PcConfigModule& m = modules[i];
        // Only the first module of each consecutive run reads a file; a slot that comes back after
        // another slot is read again as a new run.
        if (i > 0 && m.slot() == modules[i - 1].slot()) continue;

        // The run of modules on this connection, and the displays that start in it.
        int displays = 0;
        std::size_t end = i;
        for (; end < modules.size() && modules[end].slot() == m.slot(); ++end) {
            if (modules[end].firstOfDisplay) ++displays;
        }

        PcConfigConnectionResult r;
        r.slot = m.slot();
        r.displays = displays;
        buffer.fill(0);
        r.bytesRead = Read_File(link, kSelectController, m.key, kPcConfigFileName, buffer.size(), buffer);
        // When nothing is read, r.parse keeps its defaults and the settings stay as they were.
        if (r.bytesRead > 0) {
            const ConstBytes got = ConstBytes(buffer).first(static_cast<std::size_t>(r.bytesRead));
            r.parse = ApplyPcConfigFile(settings, got, m.slot(), displayEntryLimit(displaysBefore), displays);
        }
        report.connections.push_back(r);
        // The count moves forward even when the read failed, so later connections keep their
        // display numbers.
        displaysBefore += displays;
    }
    return report;
}

PcConfigReport SyncPcConfig(Link& link, Operator& op, GuiSettings& settings,
                            const std::filesystem::path& settingsFile,
                            std::span<const PcConfigModule> modules, int direction) {
    // Save builds and writes; load only reads, so it does not need the operator or the settings
    // path.
    if (direction == 0) return SavePcConfig(link, op, settings, settingsFile, modules);
    if (direction == 1) return LoadPcConfig(link, settings, modules);
    return {};
}

}  // namespace tessaly
