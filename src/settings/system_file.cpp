/*
 * Builds, repairs, checksums, stores and describes the 7712-byte unit system record. SystemFile
 * wraps one record in a byte array whose accessors read and write fields at fixed offsets. The
 * free functions work on any span of at least 7712 bytes. NewSystemFile writes the defaults
 * through the same tag writers the setters use, and NormaliseSystemFile repairs a loaded record in
 * place. StoreSystemFileChecksum belongs after every other change, since the sum covers everything
 * from offset 8. DescribeSystemFile reads only through the accessors, so their index guards apply
 * to it too.
 */
#include "settings/system_file.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "common/file_io.h"

namespace tessaly {

using namespace system_file;

namespace {

// Default texts of video format tags 0 to 12, indexed by tag number; tags 13 and 14 lie elsewhere
// in the file and get their texts separately in NewSystemFile.
constexpr std::array<const char*, kVideoFormatTagsInTable> kVideoFormatTexts{
    "No Video", "SDI60",    "SDI50",    "NTSC",    "PAL",     "1080i@60", "1080i@50",
    "1080p@30", "1080p@25", "720P@60",  "720P@50", "720P@30", "720P@25"};
// Default texts of the WSS tags by index; entry 0 also replaces the old wording in
// NormaliseSystemFile.
constexpr std::array<const char*, kWssTagCount> kWssTexts{"No WSS/AFD Info", "WSS 16:9", "WSS 4:3"};
constexpr std::array<const char*, kAudioAlarmTagCount> kAudioAlarmTexts{"Loss of Audio", "Audio High", "Audio Low",
                                                                        "Audio Out of Phase", "Audio Mono"};
// Default text per aspect ratio code, indexed by the code itself, so repeated texts such as
// "Reserved" are separate entries at separate codes.
constexpr std::array<const char*, kAspectRatioTagCount> kAspectRatioTexts{
    "Undefined", "Reserved", "16:9,Top", "14:9,Top", ">16:9",     "Reserved",  "Reserved", "Reserved",
    "4:3",       "4:3",      "16:9",     "14:9",     "Reserved",  "4:3-14:9",  "16:9-14:9", "16:9-4:3",
    "Undefined", "Reserved", "16:9",     "14:9",     ">16:9",     "Reserved",  "Reserved", "Reserved",
    "16:9",      "4:3",      "16:9",     "14:9",     "Reserved",  "4:3-14:9",  "16:9-14:9", "16:9-4:3"};
// Written into the GPI code bytes, one per GPI, both by NewSystemFile and by every
// NormaliseSystemFile, so loaded values there never survive normalisation.
constexpr std::array<std::uint8_t, kGpiCount> kGpiCodeValues{0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED};

// Texts of older records that NormaliseSystemFile recognises and replaces; each is compared with
// the field text as fixedText returns it.
constexpr std::string_view kOldNoVideoText = "Lost Of Video";
constexpr std::string_view kOldNoWssText = "No WSS Info";

// Writes all four fields of a numbered entry; the two bytes after the number are zeroed on every
// write, so whatever the record held there is overwritten.
void writeNumberedTag(Bytes file, std::size_t entry, const TagEntry& tag) {
    setLe16(file, entry + kNumberedTagNumber, tag.number);
    setLe16(file, entry + kNumberedTagNumber + 2, 0);
    setLe32(file, entry + kNumberedTagTextColour, tag.textColour);
    setLe32(file, entry + kNumberedTagBackground, tag.background);
    setFixedText(file, entry + kNumberedTagText, kNumberedTagTextSize, tag.text);
}

// Plain entries have no number field; the text room comes from plainTagTextRoom because it can
// differ from entry to entry.
void writePlainTag(Bytes file, std::size_t entry, const TagEntry& tag) {
    setLe32(file, entry + kPlainTagTextColour, tag.textColour);
    setLe32(file, entry + kPlainTagBackground, tag.background);
    setFixedText(file, entry + kPlainTagText, plainTagTextRoom(entry), tag.text);
}

// Writes the default tally colours and copies the whole default GPI-to-tally assignment table over
// the assignment bytes.
void setDefaultTally(Bytes file) {
    for (int t = 0; t < kTallyColourCount; ++t) {
        setLe32(file, tallyColour(t), kDefaultTallyColours[static_cast<std::size_t>(t)]);
    }
    std::copy(kDefaultGpiTallyAssignment.begin(), kDefaultGpiTallyAssignment.end(),
              file.begin() + static_cast<std::ptrdiff_t>(kGpiTallyAssignment));
}

// Writes the three framing words with fixed values; the checksum word is left alone.
void setFrame(Bytes file) {
    setLe16(file, kTotalLength, static_cast<std::uint16_t>(kSize));
    setLe16(file, kLengthComplement, kLengthComplementValue);
    setLe16(file, kHeaderSize, kHeaderSizeValue);
}

// NewSystemFile, NormaliseSystemFile and the local save and load call this first, so a span
// shorter than kSize throws std::invalid_argument before any byte is touched.
void requireRecord(ConstBytes file) {
    if (file.size() < kSize) throw std::invalid_argument("system file shorter than 7712 bytes");
}

}  // namespace

// ---- SystemFile -----------------------------------------------------------------------------

SystemFile::SystemFile() { NewSystemFile(bytes); }

// The constructor has already written the defaults, so the fill is what makes every byte past a
// short `data` zero rather than a default; a longer `data` is cut at kSize. Example: 100 bytes of
// data give those 100 bytes followed by 7612 zeros.
SystemFile SystemFile::fromBytes(ConstBytes data) {
    SystemFile f;
    f.bytes.fill(0);
    std::copy_n(data.begin(), std::min(data.size(), kSize), f.bytes.begin());
    return f;
}

// Range guards shared by the accessors: each returns its argument unchanged or throws
// std::out_of_range, so every indexed accessor is checked before it computes an offset.
int SystemFile::gpiIndex(int gpi) {
    if (gpi < 0 || gpi >= kGpiCount) throw std::out_of_range("GPI number");
    return gpi;
}

int SystemFile::tallyIndex(int tally) {
    if (tally < 0 || tally >= kTallyColourCount) throw std::out_of_range("tally number");
    return tally;
}

int SystemFile::videoTagIndex(int tag) {
    if (tag < 0 || tag >= kVideoFormatTagCount) throw std::out_of_range("video format tag");
    return tag;
}

SystemFile::CounterPreset SystemFile::gpiCounterPreset(int preset) const {
    // Presets are packed three bytes each as hours, minutes, seconds, so preset 2 starts 6 bytes
    // past kGpiCounterPresets. The index goes through the GPI guard, so there are as many valid
    // presets as GPIs.
    const std::size_t off = kGpiCounterPresets + 3 * static_cast<std::size_t>(gpiIndex(preset));
    return {bytes[off], bytes[off + 1], bytes[off + 2]};
}

void SystemFile::setGpiCounterPreset(int preset, const CounterPreset& p) {
    const std::size_t off = kGpiCounterPresets + 3 * static_cast<std::size_t>(gpiIndex(preset));
    bytes[off] = p.hours;
    bytes[off + 1] = p.minutes;
    bytes[off + 2] = p.seconds;
}

std::string SystemFile::gpiLoadFileName(int gpi) const {
    // The qualified name picks the offset helper in system_file rather than this member.
    return fixedText(span(), system_file::gpiLoadFileName(gpiIndex(gpi)), kGpiLoadFileNameSize);
}

void SystemFile::setGpiLoadFileName(int gpi, std::string_view name) {
    setFixedText(span(), system_file::gpiLoadFileName(gpiIndex(gpi)), kGpiLoadFileNameSize, name);
}

std::string SystemFile::gpiAsciiCommand(int gpi) const {
    return fixedText(span(), system_file::gpiAsciiCommand(gpiIndex(gpi)), kGpiAsciiCommandSize);
}

void SystemFile::setGpiAsciiCommand(int gpi, std::string_view text) {
    setFixedText(span(), system_file::gpiAsciiCommand(gpiIndex(gpi)), kGpiAsciiCommandSize, text);
}

// Reads back what writeNumberedTag writes; the two bytes after the number are not part of the
// returned value.
TagEntry SystemFile::numberedTag(std::size_t entry) const {
    return {le16(span(), entry + kNumberedTagNumber), le32(span(), entry + kNumberedTagTextColour),
            le32(span(), entry + kNumberedTagBackground),
            fixedText(span(), entry + kNumberedTagText, kNumberedTagTextSize)};
}

void SystemFile::setNumberedTag(std::size_t entry, const TagEntry& tag) { writeNumberedTag(span(), entry, tag); }

// The number always reads as 0 for a plain entry, so any number passed to setPlainTag is not kept.
TagEntry SystemFile::plainTag(std::size_t entry) const {
    return {0, le32(span(), entry + kPlainTagTextColour), le32(span(), entry + kPlainTagBackground),
            fixedText(span(), entry + kPlainTagText, plainTagTextRoom(entry))};
}

void SystemFile::setPlainTag(std::size_t entry, const TagEntry& tag) { writePlainTag(span(), entry, tag); }

// The public tag readers check their index here, before the offset helper is called.
TagEntry SystemFile::wssTag(int tag) const {
    if (tag < 0 || tag >= kWssTagCount) throw std::out_of_range("WSS tag");
    return plainTag(system_file::wssTag(tag));
}

TagEntry SystemFile::audioAlarmTag(int tag) const {
    if (tag < 0 || tag >= kAudioAlarmTagCount) throw std::out_of_range("audio alarm tag");
    return plainTag(system_file::audioAlarmTag(tag));
}

TagEntry SystemFile::aspectRatioTag(int code) const {
    if (code < 0 || code >= kAspectRatioTagCount) throw std::out_of_range("aspect ratio code");
    return plainTag(system_file::aspectRatioTag(code));
}

// ---- Record operations ----------------------------------------------------------------------

void NewSystemFile(Bytes file) {
    // Only the first kSize bytes are zeroed; a longer span keeps the bytes past the record.
    requireRecord(file);
    std::fill_n(file.begin(), kSize, Byte{0});
    setFrame(file);
    setFixedText(file, kFileName, kFileNameSize, kSystemFileName);

    // Octets are copied in order, most significant first, unlike the little-endian words elsewhere
    // in the record.
    const auto setIp = [&](std::size_t off, Ipv4 a) {
        std::copy(a.octets.begin(), a.octets.end(), file.begin() + static_cast<std::ptrdiff_t>(off));
    };
    setIp(kUnitAddress, {192, 168, 1, 21});
    setIp(kGateway, {0, 0, 0, 0});
    setIp(kSubnetMask, {255, 255, 255, 0});
    setIp(kTimeServerAddress, {0, 0, 0, 0});
    setLe32(file, kControlBoardBaudRate, 9600);
    file[kGpiTallyMask] = 0xFF;

    // Tag 0 is the only table entry drawn on red; tags 1 to 12 share kVideoFormatBackground.
    for (int t = 0; t < kVideoFormatTagsInTable; ++t) {
        writeNumberedTag(file, videoFormatTag(t),
                         {static_cast<std::uint16_t>(t), kWhite, t == 0 ? kRed : kVideoFormatBackground,
                          kVideoFormatTexts[static_cast<std::size_t>(t)]});
    }
    // Tags 13 and 14 were added behind the table; they take the colours of the other formats.
    writeNumberedTag(file, kVideoFormatTag13, {13, kWhite, kVideoFormatBackground, "1080i@24sF"});
    writeNumberedTag(file, kVideoFormatTag14, {14, kWhite, kVideoFormatBackground, "720P@24"});
    // The four alarm entries carry number 0 and white on red, like video format tag 0.
    writeNumberedTag(file, kVideoFrozenTag, {0, kWhite, kRed, "Video Frozen"});
    writeNumberedTag(file, kVideoBlackTag, {0, kWhite, kRed, "Video Black"});
    writeNumberedTag(file, kTemperatureHighTag, {0, kWhite, kRed, "TP Hi"});
    writeNumberedTag(file, kTemperatureLowTag, {0, kWhite, kRed, "TP Lo"});
    for (int t = 0; t < kWssTagCount; ++t) {
        writePlainTag(file, wssTag(t), {0, kWhite, kWssBackground, kWssTexts[static_cast<std::size_t>(t)]});
    }
    for (int t = 0; t < kAudioAlarmTagCount; ++t) {
        writePlainTag(file, audioAlarmTag(t),
                      {0, kWhite, kAudioAlarmBackground, kAudioAlarmTexts[static_cast<std::size_t>(t)]});
    }
    for (int c = 0; c < kAspectRatioTagCount; ++c) {
        writePlainTag(file, aspectRatioTag(c),
                      {0, kWhite, kAspectRatioBackground, kAspectRatioTexts[static_cast<std::size_t>(c)]});
    }

    // After the tag texts: the last audio alarm entry and the last aspect ratio entry end in them.
    setLe16(file, kWord036C, 80);
    setLe16(file, kTimeServerPort, 123);
    setLe16(file, kWord0370, 128);
    std::copy(kGpiCodeValues.begin(), kGpiCodeValues.end(), file.begin() + static_cast<std::ptrdiff_t>(kGpiCodes));
    // The same helper runs in NormaliseSystemFile, so a repaired tally block matches a new
    // record's.
    setDefaultTally(file);
    setFixedText(file, kAlarmName, kAlarmNameSize, "_A_L_A_R_M_");
    setLe32(file, kFlagWord, kFlagWordDefault);
}

void NormaliseSystemFile(Bytes file) {
    requireRecord(file);
    // Example: colours 1 and 2 both zero rewrite all four colours and the assignment, even when
    // colours 3 and 4 were set; a record with only colour 1 at zero is left as it is.
    if (le32(file, tallyColour(0)) == 0 && le32(file, tallyColour(1)) == 0) setDefaultTally(file);
    // Framing and GPI codes are rewritten unconditionally, whatever the loaded record held.
    setFrame(file);
    std::copy(kGpiCodeValues.begin(), kGpiCodeValues.end(), file.begin() + static_cast<std::ptrdiff_t>(kGpiCodes));

    const std::size_t noVideo = videoFormatTag(0);
    // Only the old text triggers this repair, and the colours are reset only along with it, so
    // colours chosen for the current "No Video" text stay.
    if (fixedText(file, noVideo + kNumberedTagText, kNumberedTagTextSize) == kOldNoVideoText) {
        setLe32(file, noVideo + kNumberedTagTextColour, kWhite);
        setLe32(file, noVideo + kNumberedTagBackground, kRed);
        setFixedText(file, noVideo + kNumberedTagText, kNumberedTagTextSize, "No Video");
    }
    const std::size_t noWss = wssTag(0) + kPlainTagText;
    // Only the text changes here; the WSS colours stay as loaded.
    if (fixedText(file, noWss, kPlainTagTextSize) == kOldNoWssText) {
        setFixedText(file, noWss, kPlainTagTextSize, kWssTexts[0]);
    }
    // A zero flag word gets the default; any nonzero value is kept.
    if (le32(file, kFlagWord) == 0) setLe32(file, kFlagWord, kFlagWordDefault);
}

std::uint32_t SystemFileChecksum(ConstBytes file, std::size_t length) {
    // The loop runs to `length`, but bytes at or past `end` read as zero, so a `length` beyond the
    // span never reads past it. Example: length 10 sums one word built from bytes 8 and 9 with two
    // zero high bytes; length 7712 sums 1926 words.
    const std::size_t end = std::min(length, file.size());
    std::uint32_t sum = 0;
    for (std::size_t off = kChecksumStart; off < length; off += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // A byte beyond the file or the span counts as zero, as the writers keep it.
            const std::uint32_t b = off + i < end ? file[off + i] : 0;
            word |= b << (8 * i);
        }
        // Unsigned addition wraps modulo 2^32, and that plain sum is the stored form; no
        // complement is taken.
        sum += word;
    }
    return sum;
}

void StoreSystemFileChecksum(Bytes file, std::size_t length) {
    // The checksum word lies before kChecksumStart, so storing it does not change the sum it
    // holds.
    setLe32(file, kChecksum, SystemFileChecksum(file, length));
}

// ---- Local mirror ----------------------------------------------------------------------------

std::filesystem::path SystemFileMirrorPath(const MirrorLocation& where, const ConnectionKey& key) {
    return ModuleFilePath(where, key, kSystemFileName);
}

bool SaveSystemFileLocally(const std::filesystem::path& file, ConstBytes record) {
    requireRecord(record);
    std::error_code ec;
    // Errors from creating the folder go to `ec` and are not checked; the result rests on
    // WriteFileAtomically alone.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Exactly kSize bytes are written, even when `record` is longer.
    return WriteFileAtomically(file, record.data(), kSize);
}

bool LoadSystemFileLocally(const std::filesystem::path& file, Bytes record, std::size_t* bytesRead) {
    requireRecord(record);
    if (bytesRead) *bytesRead = 0;
    // A longer file gives its first 7712 bytes; a read error half-way leaves the record untouched.
    const LocalFileRead read = ReadFileBytes(file, kSize);
    // For any other status the bytes read, at most kSize, are copied over the front of the record,
    // and the record's remaining bytes keep their values.
    if (read.status == LocalFileStatus::Missing || read.status == LocalFileStatus::Failed) return false;
    std::copy(read.bytes.begin(), read.bytes.end(), record.begin());
    if (bytesRead) *bytesRead = read.bytes.size();
    return true;
}

// ---- Description -----------------------------------------------------------------------------

namespace {

// Sixteen bytes hold "0x", eight digits and the terminator.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

std::string dotted(const Ipv4& a) { return a.text(); }

// Control bytes, bytes from 0x7F up, the quote and the backslash become \xHH, so every value stays
// on one line; for example, a tab becomes \x09 and a quote becomes \x22.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// The number is shown only for numbered entries, since plain entries always read it as 0.
std::string describeTag(const TagEntry& t, bool numbered) {
    std::string s;
    if (numbered) s = "number " + std::to_string(t.number) + ", ";
    return s + "text colour " + hex32(t.textColour) + ", background " + hex32(t.background) + ", text " +
           quoted(t.text);
}

}  // namespace

// Lines follow file order, which is why video format tags 13 and 14 come late, after the GPI load
// files, rather than with tags 0 to 12.
std::vector<std::pair<std::string, std::string>> DescribeSystemFile(const SystemFile& f) {
    std::vector<std::pair<std::string, std::string>> lines;
    const auto add = [&](std::string name, std::string value) { lines.emplace_back(std::move(name), std::move(value)); };
    const auto num = [](auto v) { return std::to_string(v); };
    const auto byteHex = [](std::uint8_t v) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X", v);
        return std::string(text);
    };

    add("total_length", num(f.totalLength()));
    // The complement prints as four uppercase hex digits after "0x", for example 0xE1DF.
    add("length_complement", "0x" + [&] {
        char text[8];
        std::snprintf(text, sizeof text, "%04X", f.lengthComplement());
        return std::string(text);
    }());
    add("checksum", hex32(f.checksum()));
    add("file_name", quoted(f.fileName()));
    add("header_size", num(f.headerSize()));
    add("unit_address", dotted(f.unitAddress()));
    add("gateway", dotted(f.gateway()));
    add("subnet_mask", dotted(f.subnetMask()));
    add("time_server_address", dotted(f.timeServerAddress()));
    add("control_board_choice_0x68", num(f.controlBoardChoiceA()));
    add("control_board_choice_0x6B", num(f.controlBoardChoiceB()));
    add("control_board_baud_rate", num(f.controlBoardBaudRate()));
    add("gpi_tally_mask", byteHex(f.gpiTallyMask()));
    add("control_board_marker", byteHex(f.controlBoardMarker()));
    add("gpi_function_mask", byteHex(f.gpiFunctionMask()));
    add("control_board_setting", num(f.controlBoardSetting()));
    for (int t = 0; t < kVideoFormatTagsInTable; ++t) add("video_format_tag_" + num(t), describeTag(f.videoFormatTag(t), true));
    add("video_frozen_tag", describeTag(f.numberedTag(kVideoFrozenTag), true));
    add("video_black_tag", describeTag(f.numberedTag(kVideoBlackTag), true));
    for (int t = 0; t < kWssTagCount; ++t) add("wss_tag_" + num(t), describeTag(f.wssTag(t), false));
    for (int t = 0; t < kAudioAlarmTagCount; ++t) add("audio_alarm_tag_" + num(t), describeTag(f.audioAlarmTag(t), false));
    add("word_0x36C", num(f.word036C()));
    add("time_server_port", num(f.timeServerPort()));
    add("word_0x370", num(f.word0370()));
    for (int p = 0; p < kGpiCount; ++p) {
        const SystemFile::CounterPreset c = f.gpiCounterPreset(p);
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", c.hours, c.minutes, c.seconds);
        // Names count from 1 while the accessor takes 0..7, so preset 0 is listed as
        // gpi_counter_preset_1.
        add("gpi_counter_preset_" + num(p + 1), text);
    }
    {
        std::string codes;
        std::string lamps;
        // Codes and lamps are each joined with single spaces into one value, one item per GPI.
        for (int g = 0; g < kGpiCount; ++g) {
            if (g != 0) {
                codes += ' ';
                lamps += ' ';
            }
            codes += byteHex(f.gpiCode(g));
            lamps += num(f.gpiTallyLamp(g));
        }
        add("gpi_codes", codes);
        add("gpi_tally_assignment", lamps);
    }
    // Tally colours are also named from 1.
    for (int t = 0; t < kTallyColourCount; ++t) add("tally_colour_" + num(t + 1), hex32(f.tallyColour(t)));
    add("temperature_high_tag", describeTag(f.numberedTag(kTemperatureHighTag), true));
    add("temperature_low_tag", describeTag(f.numberedTag(kTemperatureLowTag), true));
    for (int g = 0; g < kGpiCount; ++g) add("gpi_load_file_" + num(g + 1), quoted(f.gpiLoadFileName(g)));
    add("video_format_tag_13", describeTag(f.videoFormatTag(13), true));
    add("video_format_tag_14", describeTag(f.videoFormatTag(14), true));
    add("alarm_name", quoted(f.alarmName()));
    for (int g = 0; g < kGpiCount; ++g) add("gpi_ascii_command_" + num(g + 1), quoted(f.gpiAsciiCommand(g)));
    for (int c = 0; c < kAspectRatioTagCount; ++c) add("aspect_ratio_tag_" + num(c), describeTag(f.aspectRatioTag(c), false));
    add("flag_word", hex32(f.flagWord()));
    add("output_style", byteHex(f.outputStyle()));
    return lines;
}

}  // namespace tessaly
