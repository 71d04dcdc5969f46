#include "shell/load_module_data.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "common/paths.h"
#include "common/text_format.h"
#include "link/flash_save.h"
#include "link/inventory.h"
#include "settings/system_file_transfer.h"
#include "shell/module_search.h"
#include "shell/startup.h"
#include "theme/eod_file.h"
#include "theme/logo.h"
#include "theme/module_theme.h"

namespace tessaly {

namespace {

void say(Operator& op, std::string_view text) {
    op.message(text, "", MessageIcon::None);
}

// The fields of the system file that the program owns and writes back to a unit whose file
// differs from the program's record: everything else of the unit's file stays as the unit has it.
struct OwnedField {
    std::size_t offset;
    std::size_t size;
};
constexpr OwnedField kWriteBackFields[] = {
    {system_file::kHeaderSize, 2},
    // GPI codes, GPI tally assignment and the four tally colours: 0x38C .. 0x3AB.
    {system_file::kGpiCodes, 32},
    {system_file::videoFormatTag(0), system_file::kTagEntrySize},
    {system_file::kFlagWord, 4},
    {system_file::wssTag(0) + system_file::kPlainTagText, 20},
};
static_assert(system_file::kGpiCodes + 32 == system_file::kTallyColours + 4 * system_file::kTallyColourCount);

// The unit's file, with its retries while it arrives incomplete.
struct UnitSystemFile {
    std::vector<Byte> bytes;
    int received = 0;
    bool whole = false;
};

UnitSystemFile readUnitSystemFile(Program& program, Operator& op, const ConnectionKey& key, bool online) {
    UnitSystemFile file;
    file.bytes.assign(kSystemFileReadRoomLarge, 0);
    const bool canRetry = online && program.link.connections().connected(key.slot());
    file.received = ReadSystemFileWithRetries(program.link, op, key, file.bytes, canRetry ? 3 : 0, &file.whole);
    if (file.received < 0) file.received = 0;
    // A unit that is reached but never gives its whole file is reported; a unit out of reach
    // (offline, connection down) has nothing to report.
    if (canRetry && !file.whole) say(op, kLoadSystemFileFailedText);
    return file;
}

// The unit information block; its capability word is only kept when the two check words
// are complements of each other.
static_assert(ModuleRecord::kUnitInformationSize >= kUnitInformationLength);
void readUnitInformation(Link& link, ModuleRecord& module) {
    auto& block = module.unitInformation;
    block.fill(0);
    const int got = link.ReadWrite_Device(false, kSelectUnit, module.key, 0, kAppMemoryDevice,
                                          kUnitInformationAddress, static_cast<int>(kUnitInformationLength), block);
    if (got != static_cast<int>(kUnitInformationLength)) {
        // Nothing half-read is kept.
        block.fill(0);
        return;
    }
    if (le32(block, identityblock::kCheckComplement) != ~le32(block, identityblock::kCheck)) {
        setLe16(block, identityblock::kCapability, 0);
    }
}

// The record's system file from the mirror and/or the unit's own file.
void fillSystemFile(Program& program, ModuleRecord& module, const UnitSystemFile& unit, bool defaultMode,
                    bool online) {
    Bytes record = module.systemFile;
    const bool retrieveConfigOnly = program.settings.retrieveOptions() == GuiSettings::kRetrieveConfig;
    // An incomplete file is never taken in: the record keeps what it had (mirror or defaults).
    const bool unitFileUsable = unit.received > 0 && unit.whole;
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(unit.received), system_file::kSize);
    const auto copyUnitFile = [&] { std::copy_n(unit.bytes.begin(), take, record.begin()); };

    bool fromMirror = false;
    if (!defaultMode || retrieveConfigOnly) {
        fromMirror = LoadSystemFileLocally(SystemFileMirrorPath(program.mirror(), module.key), record);
    }
    if (!fromMirror && unitFileUsable) {
        if (!defaultMode) copyUnitFile();
        for (int gpi = 0; gpi < system_file::kGpiCount; ++gpi) {
            record[system_file::kGpiTallyAssignment + static_cast<std::size_t>(gpi)] =
                system_file::kDefaultGpiTallyAssignment[static_cast<std::size_t>(gpi)];
        }
        for (int t = 0; t < system_file::kTallyColourCount; ++t) {
            setLe32(record, system_file::tallyColour(t), system_file::kDefaultTallyColours[static_cast<std::size_t>(t)]);
        }
    }
    // The unit's own file wins when the operator asked to retrieve configurations only.
    if (retrieveConfigOnly && online && unitFileUsable) copyUnitFile();
}

// When the normalised record differs from the unit's whole file, the unit gets its own
// file back with only the program's fields taken from the record.
bool writeBack(Link& link, const ModuleRecord& module, const UnitSystemFile& unit) {
    if (unit.received <= 0 || !unit.whole) return false;
    const auto n = static_cast<std::size_t>(unit.received);
    const std::size_t compared = std::min(n, system_file::kSize);
    if (std::equal(module.systemFile.begin(), module.systemFile.begin() + static_cast<long>(compared),
                   unit.bytes.begin())) {
        return false;
    }
    std::vector<Byte> image(unit.bytes.begin(), unit.bytes.begin() + static_cast<long>(n));
    for (const OwnedField& field : kWriteBackFields) {
        // Only the part of a field that lies inside the unit's file (a short file stays short).
        if (field.offset >= n) continue;
        const std::size_t size = std::min(field.size, n - field.offset);
        std::copy_n(module.systemFile.begin() + static_cast<long>(field.offset), size,
                    image.begin() + static_cast<long>(field.offset));
    }
    StoreSystemFileChecksum(image, n);
    return WriteSystemFile(link, module.key, image, false).accepted();
}

// The application memory header at the base, and the unit's PC font name.
bool readAppInformation(Link& link, Operator& op, ModuleRecord& module, std::uint32_t base,
                        AppMemoryHeader& header) {
    const int got = link.ReadWrite_Device(false, kSelectUnit, module.key, 0, kAppMemoryDevice, base,
                                          static_cast<int>(kAppHeaderSize), header.bytes);
    if (got != static_cast<int>(kAppHeaderSize)) {
        say(op, kReadAppInformationFailedText);
        // What half arrived is not taken for the unit's header.
        header.bytes.fill(0);
        return false;
    }
    std::array<Byte, kPcFontRecordLength> record{};
    const std::uint32_t at = base + StandardThemeMemoryMap().entry(themeentry::kGlyphTable) + kPcFontRecordOffset;
    const int fontGot = link.ReadWrite_Device(false, kSelectUnit, module.key, 0, kAppMemoryDevice, at,
                                              static_cast<int>(record.size()), record);
    if (fontGot == static_cast<int>(record.size()) &&
        std::equal(kPcFontMarker.begin(), kPcFontMarker.end(), record.begin())) {
        // The face name field: 32 bytes, 0-terminated (the character set byte follows it).
        module.pcFontName = fixedText(record, kPcFontNameOffset, 32);
    }
    return true;
}

bool downloadWanted(const AppMemoryHeader& header, std::int8_t request, int secondRequest) {
    if (request > 0 || secondRequest == 1) return true;
    const std::uint32_t signature = header.signature();
    if (signature == 0 || signature < appheader::kSignatureValue) return true;
    for (int e = themeentry::kFonts; e <= themeentry::kFonts + 2; ++e) {
        if (header.entry(e) == 0) return true;
    }
    return false;
}

constexpr int kAudioMeterEntryCount = 6;
using AudioMeterEntries = std::array<std::uint32_t, kAudioMeterEntryCount>;

struct LocalImage {
    EodKind kind;
    std::vector<Byte> bytes;
};

// The unit's local images in download order; a missing (or unusably large) image ends the list.
std::vector<LocalImage> localImages(const std::filesystem::path& unitFolder) {
    std::vector<LocalImage> images;
    for (EodKind kind : kEodDownloadOrder) {
        auto bytes = ReadWholeFile(unitFolder / EodInfo(kind).moduleFile, EodInfo(kind).sizeLimit);
        if (!bytes) break;
        images.push_back({kind, std::move(*bytes)});
    }
    return images;
}

// Every image's elements to the unit, the header's entries taken from its table.
// Returns the number of images the unit took whole.
int downloadImages(Program& program, Operator& op, const ModuleRecord& module, std::uint32_t base,
                   std::int8_t request, AppMemoryHeader& header, std::vector<LocalImage>& images) {
    const ConnectionKey& key = module.key;
    const int count = static_cast<int>(images.size());
    op.progressSetSteps(count);
    int complete = 0;
    for (int k = 1; k <= count; ++k) {
        LocalImage& image = images[static_cast<std::size_t>(k - 1)];
        if (image.kind == EodKind::AudioMeter) {
            // Cleared so that the audio meter table is written once the elements are in place.
            header.setEntry(themeentry::kAudioMeters, 0);
            header.setEntry(themeentry::kAudioMeters + 1, 0);
        } else {
            SetHeaderEntries(header, image.kind, image.bytes);
        }
        const std::size_t table = std::min(EodTableLength(image.kind), image.bytes.size());
        const Bytes data = Bytes(image.bytes).subspan(table);
        RegionWrite how;
        how.address = base + EodAreaStart(image.kind);
        how.retries = request > 0 ? 0 : program.link.timing().blockRetries;
        how.beforeBlock = [&](std::size_t sent, std::size_t total) {
            op.progressText(FormatText(kDownloadOsdFormat, module.loadIndex + 1, program.modules.count(),
                                       ConnectionNumber(key), key.unit(), k, count, static_cast<int>(sent),
                                       static_cast<int>(total)));
        };
        if (WriteRegion(program.link, key, data, how, op) == RegionWriteResult::Complete) ++complete;
    }
    return complete;
}

// One write of header bytes [offset, offset + length) to base + offset; the link's block result
// (2: the unit took it, 0: no answer, else the unit's status).
int writeHeaderPart(Link& link, const ConnectionKey& key, std::uint32_t base, AppMemoryHeader& header,
                    std::size_t offset, std::size_t length) {
    return link.ReadWrite_Device(true, kSelectUnit, key, 0, kAppMemoryDevice, base + static_cast<std::uint32_t>(offset),
                                 static_cast<int>(length), Bytes(header.bytes).subspan(offset, length));
}

// A header write that the unit must confirm: repeated, with `retryText` before each repeat, up
// to `tries` writes in all; at the bound the text is shown once more as a message. True when
// the unit took it.
bool writeHeaderUntilTaken(Link& link, Operator& op, const ConnectionKey& key, std::uint32_t base,
                           AppMemoryHeader& header, std::size_t offset, std::size_t length,
                           std::string_view retryText, int tries) {
    for (int attempt = 0; attempt < std::max(tries, 1); ++attempt) {
        if (attempt > 0) op.progressText(retryText);
        if (writeHeaderPart(link, key, base, header, offset, length) == 2) return true;
    }
    say(op, retryText);
    return false;
}

// The label memory offsets, when the unit's header does not hold the program's map.
// True when they were written and the unit took them.
bool updateLabelOffsets(Link& link, Operator& op, const ConnectionKey& key, std::uint32_t base,
                        AppMemoryHeader& header, const LoadModuleDataOptions& options) {
    const ThemeMemoryMap& map = StandardThemeMemoryMap();
    if (header.entry(themeentry::kGlyphTable) == map.entry(themeentry::kGlyphTable) &&
        header.entry(themeentry::kLiveLabels) == map.entry(themeentry::kLiveLabels) &&
        header.entry(themeentry::kEndMarker) == kThemeMemorySize) {
        return false;
    }
    // Entries 82 to 111 (label areas) and 118 to 254 (the end marker and the unused rest) from
    // the map. The written range covers entries 82 to 254, so it carries the audio meter table
    // (112 to 117) as the header holds it: the map names only the first skin's place and would
    // put 0 over the last skin's entry.
    for (int e = themeentry::kGlyphTable; e <= themeentry::kLabelMemoryEnd; ++e) header.setEntry(e, map.entry(e));
    for (int e = themeentry::kAudioMeters + kAudioMeterEntryCount; e < kThemeEntryCount - 1; ++e)
        header.setEntry(e, map.entry(e));
    op.progressText(kWriteLabelOffsetsText);
    for (int attempt = 0; attempt <= std::max(options.labelOffsetRetries, 0); ++attempt) {
        const int result =
            writeHeaderPart(link, key, base, header, appheader::kLabelOffsets, appheader::kLabelOffsetsLength);
        if (result != 0) return result == 2;
        op.progressText(kWriteLabelOffsetsRetryText);
    }
    return false;
}

// The unit's audio meter entries are missing or not where the map puts the first skin.
bool audioMeterEntriesMissing(const AppMemoryHeader& header) {
    if (header.entry(themeentry::kAudioMeters) != StandardThemeMemoryMap().entry(themeentry::kAudioMeters)) return true;
    for (int e = themeentry::kAudioMeters; e < themeentry::kAudioMeters + kAudioMeterEntryCount; ++e) {
        if (header.entry(e) == 0) return true;
    }
    return false;
}

// The six entries an audio meter image names, when it names the first skin where the map puts it.
std::optional<AudioMeterEntries> audioMeterEntriesOf(ConstBytes image) {
    if (image.size() < appheader::kAudioMeterEntriesLength) return std::nullopt;
    const std::vector<std::uint32_t> table = EodEntries(EodKind::AudioMeter, image);
    if (table.front() != StandardThemeMemoryMap().entry(themeentry::kAudioMeters)) return std::nullopt;
    AudioMeterEntries entries{};
    std::copy_n(table.begin(), entries.size(), entries.begin());
    return entries;
}

// The audio meter entries the unit should hold: the table of its local image; when that image
// cannot be read, the table the factory files give (the image the folder would be rebuilt
// with, assembled here without the operator's messages). Nothing when neither names a skin.
std::optional<AudioMeterEntries> audioMeterEntries(const std::filesystem::path& unitFolder,
                                                   const std::filesystem::path& defaultFolder) {
    const EodKindInfo& info = EodInfo(EodKind::AudioMeter);
    if (const auto local = ReadWholeFile(unitFolder / info.moduleFile, info.sizeLimit)) {
        if (auto entries = audioMeterEntriesOf(*local)) return entries;
    }
    SilentOperator quiet;
    return audioMeterEntriesOf(AssembleEodFile(EodKind::AudioMeter, defaultFolder, quiet));
}

void setAudioMeterEntries(AppMemoryHeader& header, const AudioMeterEntries& entries) {
    for (int k = 0; k < kAudioMeterEntryCount; ++k)
        header.setEntry(themeentry::kAudioMeters + k, entries[static_cast<std::size_t>(k)]);
}

// A unit that has never been offered theme elements holds no layout the local copy could
// describe: its "LAST_LAYOUT.pt" goes. The unit is then marked (the word behind its unsigned
// signature) so that a download which never completes does not cost the operator's layout again
// at the next start: a marked unit keeps it. When the mark cannot be written the next start
// treats the unit as fresh again. True when the local layout was removed.
bool forgetLayoutOfFreshUnit(Link& link, const ConnectionKey& key, std::uint32_t base, AppMemoryHeader& header,
                             const std::filesystem::path& unitFolder) {
    if (header.downloadBegun()) return false;
    std::error_code ec;
    std::filesystem::remove(unitFolder / kLastLayoutFileName, ec);
    header.setDownloadBegun(true);
    writeHeaderPart(link, key, base, header, appheader::kDownloadBegun, 4);
    return true;
}

// The images the canvas draws with.
void loadCanvasImages(ModuleRecord& module, const std::filesystem::path& unitFolder) {
    module.theme = LoadModuleThemeData(unitFolder);
    const auto whole = [&](EodKind kind) {
        return ReadWholeFile(unitFolder / EodInfo(kind).moduleFile, EodInfo(kind).sizeLimit).value_or(std::vector<Byte>{});
    };
    module.fontImage = whole(EodKind::Font);
    module.tallyImage = whole(EodKind::Tally);
    module.analogClockImage = whole(EodKind::AnalogClock);
    const std::vector<Byte> meters = whole(EodKind::AudioMeter);
    const ParsedEod parsed = ParseEodFile(EodKind::AudioMeter, meters);
    if (parsed.status != ReadStatus::Ok) return;
    for (std::size_t i = 0; i < module.audioMeterSkins.size() && i < parsed.items.size(); ++i) {
        if (parsed.items[i]) module.audioMeterSkins[i] = *parsed.items[i];
    }
}

void clearLoadedImages(ModuleRecord& module) {
    module.fontImage.clear();
    module.tallyImage.clear();
    module.analogClockImage.clear();
    for (auto& skin : module.audioMeterSkins) skin.clear();
    module.theme = ModuleThemeData{};
}

}  // namespace

std::unique_ptr<ModuleRecord> NewModuleRecord(const ConnectionKey& key) {
    auto module = std::make_unique<ModuleRecord>();
    module->key = key;
    // Every unit composes its four inputs; the record starts with a window per input.
    module->windowCount = ModuleRecord::kInputWindows;
    NewSystemFile(module->systemFile);
    return module;
}

LoadModuleDataReport LoadModuleData(Program& program, Operator& op, ModuleRecord& module,
                                    std::int8_t themeDownloadRequest, bool defaultMode, int secondDownloadRequest,
                                    const LoadModuleDataOptions& options) {
    LoadModuleDataReport report;
    Link& link = program.link;
    const ConnectionKey key = module.key;
    const bool online = !program.settings.offlineMode();
    const std::filesystem::path unitFolder = ModuleFilePath(program.mirror(), key);
    const std::filesystem::path defaultFolder = DefaultElementFolder(program.workingFolder);

    clearLoadedImages(module);

    // The system file is taken in once. A later load (the theme elements manager's) keeps the
    // record as the settings dialogs have left it: the mirror is written only at close, and
    // taking it again would put stale settings back into the record and onto the unit.
    if (module.systemFileLoaded) {
        report.systemFileKept = true;
    } else {
        module.unitInformation.fill(0);
        const UnitSystemFile unit = readUnitSystemFile(program, op, key, online);
        report.systemFileBytes = unit.received;
        report.systemFileWhole = unit.whole;
        if (unit.received > 0) readUnitInformation(link, module);

        fillSystemFile(program, module, unit, defaultMode, online);
        NormaliseSystemFile(module.systemFile);
        report.systemFileWrittenBack = writeBack(link, module, unit);
        module.systemFileLoaded = true;
    }

    AppMemoryHeader header;
    const std::uint32_t base = ReadAppMemoryBase(key, link).value_or(0);
    report.appMemoryBase = base;
    if (base != 0) report.headerRead = readAppInformation(link, op, module, base, header);

    std::error_code ec;
    std::filesystem::create_directories(unitFolder, ec);
    report.imagesBuilt = BuildEodFiles(defaultFolder, unitFolder, op, EodBuildMode::MissingOnly).built;

    if (report.headerRead && base != 0 && downloadWanted(header, themeDownloadRequest, secondDownloadRequest)) {
        if (header.signature() == 0)
            report.lastLayoutRemoved = forgetLayoutOfFreshUnit(link, key, base, header, unitFolder);
        std::vector<LocalImage> images = localImages(unitFolder);
        report.downloaded = true;
        report.imagesDownloaded =
            downloadImages(program, op, module, base, themeDownloadRequest, header, images);
        // The signature says the unit holds its theme elements: it is written only when the unit
        // took all seven images, so that a unit left half-written is offered the download again.
        if (report.imagesDownloaded == kEodKindCount) {
            header.setSignature(appheader::kSignatureValue);
            // The mark has done its work; any other content of those bytes is carried as it is.
            if (header.downloadBegun()) header.setDownloadBegun(false);
            report.headerWritten =
                writeHeaderUntilTaken(link, op, key, base, header, 0, appheader::kElementPartLength,
                                      kWriteAppHeaderRetryText, options.headerWriteTries);
            if (!report.headerWritten) report.headerWriteGaveUp = true;
        } else {
            say(op, FormatText(kDownloadIncompleteFormat, ConnectionNumber(key), key.unit(),
                               report.imagesDownloaded, kEodKindCount));
        }
    }

    if (base != 0) {
        // The audio meter table the unit should hold goes with the label offsets (whose write
        // covers it) and on its own, so that no path leaves the unit's entries at 0.
        const bool audioMissing = audioMeterEntriesMissing(header);
        const auto audio = audioMissing ? audioMeterEntries(unitFolder, defaultFolder) : std::nullopt;
        if (audio) setAudioMeterEntries(header, *audio);
        report.labelOffsetsWritten = updateLabelOffsets(link, op, key, base, header, options);
        if (audio) {
            report.audioMeterTableWritten = writeHeaderUntilTaken(
                link, op, key, base, header, appheader::kAudioMeterEntries, appheader::kAudioMeterEntriesLength,
                kWriteAudioMeterTableRetryText, options.headerWriteTries);
            if (!report.audioMeterTableWritten) report.headerWriteGaveUp = true;
        }
    }

    loadCanvasImages(module, unitFolder);
    return report;
}

void ApplyThemeElementsToModules(Program& program, Operator& op, const LoadModuleDataOptions& options) {
    std::vector<FlashSaveModule> flash;
    for (int i = 0; i < program.modules.count(); ++i) {
        ModuleRecord& module = program.modules.at(i);
        op.progressText(FormatText(kInitModuleSystemFormat, i + 1));
        // The bracket only asks the unit to hold its output while it is loaded; a unit that misses
        // it still takes what follows, and the load reports its own failures.
        (void)program.link.Send_ModuleSystemInit(module.key, 1);
        LoadModuleData(program, op, module, 0, program.defaultMode, 1, options);
        (void)program.link.Send_ModuleSystemInit(module.key, 0);
        flash.push_back({module.key, i + 1});
    }
    // Save theme elements to flash: the units keep what they were just sent.
    FlashSaveModules(program.link, op, flash);
    op.progressShowStop(false);
    if (!program.frameClosing) op.message("Done.", kProgramCaption, MessageIcon::Information);
}

}  // namespace tessaly
