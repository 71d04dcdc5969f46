/*
 * Checks the fixed-size system record: the byte-exact defaults of a new SystemFile, how tag text
 * is clipped to its room, the repairs NormaliseSystemFile applies, the checksum over 32-bit words
 * from offset 8, the name-value description, and saving and loading a copy on local disk. The
 * number defaults and tag defaults sit in two tables. These drive both the per-field checks and
 * the test that every other byte of a new record is zero, so a new default has to go into those
 * tables as well.
 */
#include "settings/system_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "support/temp_dir.h"

namespace tessaly {
namespace {

using namespace system_file;

// ---- Defaults of a new record ---------------------------------------------------------------

struct NumberField {
    const char* name;
    std::size_t offset;
    int width;  // bytes; 4-byte addresses are compared as written, most significant first
    std::uint32_t value;
};

// Reads a field as an unsigned little-endian number of 1, 2 or 4 bytes; any width other than 1 or
// 2 is read as 4. The address default shows the order: the file bytes C0 A8 01 15 read back as
// 0x1501A8C0.
std::uint32_t readField(const SystemFile& f, const NumberField& field) {
    switch (field.width) {
        case 1: return f.bytes[field.offset];
        case 2: return le16(f.span(), field.offset);
        default: return le32(f.span(), field.offset);
    }
}

const std::vector<NumberField> kNumberDefaults{
    {"total length", kTotalLength, 2, 7712},
    {"length complement", kLengthComplement, 2, 0xE1DF},
    {"checksum", kChecksum, 4, 0},
    {"header size", kHeaderSize, 2, 78},
    {"unit address 192.168.1.21", kUnitAddress, 4, 0x1501A8C0},  // C0 A8 01 15 in file order
    {"gateway", kGateway, 4, 0},
    {"subnet mask 255.255.255.0", kSubnetMask, 4, 0x00FFFFFF},
    {"time server address", kTimeServerAddress, 4, 0},
    {"control board choice 0x68", kControlBoardChoiceA, 1, 0},
    {"control board choice 0x6B", kControlBoardChoiceB, 1, 0},
    {"baud rate", kControlBoardBaudRate, 4, 9600},
    {"GPI tally mask", kGpiTallyMask, 1, 0xFF},
    {"control board marker", kControlBoardMarker, 1, 0},
    {"GPI function mask", kGpiFunctionMask, 1, 0},
    {"control board setting", kControlBoardSetting, 1, 0},
    {"word 0x36C", kWord036C, 2, 80},
    {"time server port", kTimeServerPort, 2, 123},
    {"word 0x370", kWord0370, 2, 128},
    {"tally colour 1 red", tallyColour(0), 4, 0x800000FF},
    {"tally colour 2 green", tallyColour(1), 4, 0x8000FF00},
    {"tally colour 3 yellow", tallyColour(2), 4, 0x8000FFFF},
    {"tally colour 4 blue", tallyColour(3), 4, 0x80FF0000},
    {"flag word", kFlagWord, 4, 0xC0000000},
    {"output style", kOutputStyle, 1, 0},
};

// entry is the tag's offset. numbered chooses numberedTag over plainTag, and only numbered entries
// carry a tag number.
struct TagDefault {
    std::size_t entry;
    bool numbered;
    TagEntry tag;
};

// Builds the expected default of every tag entry. The video format tags carry their own index as
// their number, and only the first of them shares the 0x800000FF background of the frozen, black
// and temperature tags. The WSS, audio and aspect ratio tags are plain, with one background per
// group.
std::vector<TagDefault> tagDefaults() {
    std::vector<TagDefault> t;
    const char* formats[] = {"No Video", "SDI60",   "SDI50",   "NTSC",    "PAL",        "1080i@60", "1080i@50", "1080p@30",
                             "1080p@25", "720P@60", "720P@50", "720P@30", "720P@25",    "1080i@24sF", "720P@24"};
    for (int n = 0; n < kVideoFormatTagCount; ++n) {
        t.push_back({videoFormatTag(n), true,
                     {static_cast<std::uint16_t>(n), 0x80FFFFFF, n == 0 ? 0x800000FFu : 0x80800000u, formats[n]}});
    }
    t.push_back({kVideoFrozenTag, true, {0, 0x80FFFFFF, 0x800000FF, "Video Frozen"}});
    t.push_back({kVideoBlackTag, true, {0, 0x80FFFFFF, 0x800000FF, "Video Black"}});
    t.push_back({kTemperatureHighTag, true, {0, 0x80FFFFFF, 0x800000FF, "TP Hi"}});
    t.push_back({kTemperatureLowTag, true, {0, 0x80FFFFFF, 0x800000FF, "TP Lo"}});
    const char* wss[] = {"No WSS/AFD Info", "WSS 16:9", "WSS 4:3"};
    for (int n = 0; n < 3; ++n) t.push_back({wssTag(n), false, {0, 0x80FFFFFF, 0x80800000, wss[n]}});
    const char* audio[] = {"Loss of Audio", "Audio High", "Audio Low", "Audio Out of Phase", "Audio Mono"};
    for (int n = 0; n < 5; ++n) t.push_back({audioAlarmTag(n), false, {0, 0x80FFFFFF, 0x800000C8, audio[n]}});
    // Thirty-two aspect ratio texts, indexed 0 to 31 to match aspectRatioTag(n).
    const char* aspect[] = {"Undefined", "Reserved", "16:9,Top", "14:9,Top", ">16:9",    "Reserved",  "Reserved", "Reserved",
                            "4:3",       "4:3",      "16:9",     "14:9",     "Reserved", "4:3-14:9",  "16:9-14:9", "16:9-4:3",
                            "Undefined", "Reserved", "16:9",     "14:9",     ">16:9",    "Reserved",  "Reserved", "Reserved",
                            "16:9",      "4:3",      "16:9",     "14:9",     "Reserved", "4:3-14:9",  "16:9-14:9", "16:9-4:3"};
    for (int n = 0; n < 32; ++n) t.push_back({aspectRatioTag(n), false, {0, 0x80FFFFFF, 0x80FF0000, aspect[n]}});
    return t;
}

TEST(SystemFileDefaults, NumberFieldsHoldTheirDefaults) {
    const SystemFile f;
    for (const NumberField& field : kNumberDefaults) {
        EXPECT_EQ(readField(f, field), field.value) << field.name;
    }
}

TEST(SystemFileDefaults, EveryTagHasItsNumberColoursAndText) {
    const SystemFile f;
    for (const TagDefault& d : tagDefaults()) {
        const TagEntry got = d.numbered ? f.numberedTag(d.entry) : f.plainTag(d.entry);
        EXPECT_EQ(got, d.tag) << "entry at 0x" << std::hex << d.entry << " \"" << d.tag.text << '"';
    }
}

// GPI codes run from 0xE6 to 0xED and lamps alternate 0, 1; counter presets, load file names and
// ASCII commands start empty.
TEST(SystemFileDefaults, NamesCodesAndTablesOfANewRecord) {
    const SystemFile f;
    EXPECT_EQ(f.fileName(), "_G_L_O_B_A_L_.sys");
    EXPECT_EQ(f.alarmName(), "_A_L_A_R_M_");
    EXPECT_EQ(f.unitAddress(), (Ipv4{192, 168, 1, 21}));
    EXPECT_EQ(f.subnetMask(), (Ipv4{255, 255, 255, 0}));
    for (int g = 0; g < kGpiCount; ++g) {
        EXPECT_EQ(f.gpiCode(g), 0xE6 + g);
        EXPECT_EQ(f.gpiTallyLamp(g), g % 2);
        EXPECT_EQ(f.gpiCounterPreset(g), SystemFile::CounterPreset{});
        EXPECT_EQ(f.gpiLoadFileName(g), "");
        EXPECT_EQ(f.gpiAsciiCommand(g), "");
    }
}

// Every byte outside the named defaults is zero: the named ones are cleared in a copy and the
// whole copy must then be zero.
TEST(SystemFileDefaults, EveryOtherByteIsZero) {
    SystemFile f;
    std::vector<bool> named(kSize, false);
    const auto mark = [&](std::size_t off, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) named[off + i] = true;
    };
    for (const NumberField& field : kNumberDefaults) mark(field.offset, static_cast<std::size_t>(field.width));
    for (const TagDefault& d : tagDefaults()) {
        // The marks treat a numbered entry as a 2-byte number at its start, followed by 8 colour
        // bytes and the text from offset 4, which leaves bytes 2 and 3 to be zero. A plain entry
        // starts straight with its 8 colour bytes. Only the text's characters are marked, so its
        // terminating zero must be zero too.
        if (d.numbered) {
            mark(d.entry, 2);
            mark(d.entry + 4, 8 + d.tag.text.size());
        } else {
            mark(d.entry, 8 + d.tag.text.size());
        }
    }
    mark(kFileName, std::string("_G_L_O_B_A_L_.sys").size());
    // 11 is the length of "_A_L_A_R_M_"; the GPI codes and the tally assignment each take 8 bytes.
    mark(kAlarmName, 11);
    mark(kGpiCodes, 8);
    mark(kGpiTallyAssignment, 8);
    for (std::size_t i = 0; i < kSize; ++i) {
        if (!named[i]) {
            EXPECT_EQ(f.bytes[i], 0) << "byte 0x" << std::hex << i;
        }
    }
}

// A 30-character text is set on the last audio alarm entry and the last aspect ratio entry. The
// three settings checked below must keep their defaults, and the audio alarm text comes back
// clipped to 19 characters.
TEST(SystemFileTags, TextOfAnEntryThatEndsInSettingsNeverReachesThem) {
    SystemFile f;
    const std::string longText(30, 'x');
    f.setPlainTag(audioAlarmTag(4), {0, 1, 2, longText});
    f.setPlainTag(aspectRatioTag(31), {0, 1, 2, longText});
    EXPECT_EQ(f.word036C(), 80);
    EXPECT_EQ(f.timeServerPort(), 123);
    EXPECT_EQ(f.flagWord(), 0xC0000000u);
    EXPECT_EQ(f.audioAlarmTag(4).text, std::string(19, 'x'));
    // An entry with its full room keeps 23 characters and its terminating zero.
    f.setPlainTag(wssTag(1), {0, 1, 2, longText});
    EXPECT_EQ(f.wssTag(1).text, std::string(23, 'x'));
    EXPECT_EQ(f.wssTag(2).text, "WSS 4:3");
}

// ---- Normalisation --------------------------------------------------------------------------

struct NormaliseCase {
    const char* name;
    std::function<void(SystemFile&)> before;
    // Each case edits a new record in before, and expect then checks it after NormaliseSystemFile;
    // name serves as the trace text.
    std::function<void(const SystemFile&)> expect;
};

const std::vector<NormaliseCase>& normaliseCases() {
    // Cases are built once and kept in a function-local static, so every caller gets the same
    // list.
    static const std::vector<NormaliseCase> cases{
        {"tally colours 1 and 2 zero: all four defaults and the alternating assignment",
         [](SystemFile& f) {
             // Tally rule as these cases show: the four default colours and the alternating lamp
             // assignment come back only when colours 1 and 2 are both zero. A zero in colour 1
             // alone, or in colours 3 and 4, is left as set.
             for (int t = 0; t < 4; ++t) f.setTallyColour(t, 0);
             for (int g = 0; g < 8; ++g) f.setGpiTallyLamp(g, 3);
         },
         [](const SystemFile& f) {
             EXPECT_EQ(f.tallyColour(0), 0x800000FFu);
             EXPECT_EQ(f.tallyColour(1), 0x8000FF00u);
             EXPECT_EQ(f.tallyColour(2), 0x8000FFFFu);
             EXPECT_EQ(f.tallyColour(3), 0x80FF0000u);
             for (int g = 0; g < 8; ++g) EXPECT_EQ(f.gpiTallyLamp(g), g % 2);
         }},
        {"only tally colours 3 and 4 zero: they stay zero, the assignment stays",
         [](SystemFile& f) {
             f.setTallyColour(0, 0x80010203);
             f.setTallyColour(1, 0x80040506);
             f.setTallyColour(2, 0);
             f.setTallyColour(3, 0);
             for (int g = 0; g < 8; ++g) f.setGpiTallyLamp(g, 2);
         },
         [](const SystemFile& f) {
             EXPECT_EQ(f.tallyColour(0), 0x80010203u);
             EXPECT_EQ(f.tallyColour(1), 0x80040506u);
             EXPECT_EQ(f.tallyColour(2), 0u);
             EXPECT_EQ(f.tallyColour(3), 0u);
             for (int g = 0; g < 8; ++g) EXPECT_EQ(f.gpiTallyLamp(g), 2);
         }},
        {"only tally colour 1 zero: nothing changes",
         [](SystemFile& f) {
             f.setTallyColour(0, 0);
             f.setGpiTallyLamp(0, 3);
         },
         [](const SystemFile& f) {
             EXPECT_EQ(f.tallyColour(0), 0u);
             EXPECT_EQ(f.gpiTallyLamp(0), 3);
         }},
        {"frame: header size, length and complement",
         [](SystemFile& f) {
             // Header size, length and complement are reset to 78, 7712 and 0xE1DF whatever they
             // held.
             setLe16(f.span(), kHeaderSize, 12);
             setLe16(f.span(), kTotalLength, 100);
             setLe16(f.span(), kLengthComplement, 0);
         },
         [](const SystemFile& f) {
             EXPECT_EQ(f.headerSize(), 78);
             EXPECT_EQ(f.totalLength(), 7712);
             EXPECT_EQ(f.lengthComplement(), 0xE1DF);
         }},
        {"GPI codes",
         [](SystemFile& f) { std::fill_n(f.bytes.begin() + kGpiCodes, 8, Byte{0}); },
         [](const SystemFile& f) {
             for (int g = 0; g < 8; ++g) EXPECT_EQ(f.gpiCode(g), 0xE6 + g);
         }},
        {"\"Lost Of Video\" becomes \"No Video\" white on red",
         [](SystemFile& f) { f.setNumberedTag(videoFormatTag(0), {0, 0x80000000, 0x80123456, "Lost Of Video"}); },
         [](const SystemFile& f) {
             // Only the exact text "Lost Of Video" is replaced, colours and all; the next case
             // shows that "Lost of Video", which differs in one letter's case, keeps both its text
             // and its colours.
             EXPECT_EQ(f.videoFormatTag(0), (TagEntry{0, 0x80FFFFFF, 0x800000FF, "No Video"}));
         }},
        {"another video format tag 0 text stays with its colours",
         [](SystemFile& f) { f.setNumberedTag(videoFormatTag(0), {0, 0x80000000, 0x80123456, "Lost of Video"}); },
         [](const SystemFile& f) {
             EXPECT_EQ(f.videoFormatTag(0), (TagEntry{0, 0x80000000, 0x80123456, "Lost of Video"}));
         }},
        {"\"No WSS Info\" becomes \"No WSS/AFD Info\", colours kept",
         [](SystemFile& f) { f.setPlainTag(wssTag(0), {0, 0x80000001, 0x80000002, "No WSS Info"}); },
         [](const SystemFile& f) {
             // Unlike the video rename, this rename keeps the stored colours.
             EXPECT_EQ(f.wssTag(0), (TagEntry{0, 0x80000001, 0x80000002, "No WSS/AFD Info"}));
         }},
        {"flag word 0 becomes 0xC0000000",
         [](SystemFile& f) { f.setFlagWord(0); },
         [](const SystemFile& f) { EXPECT_EQ(f.flagWord(), 0xC0000000u); }},
        {"flag word other than 0 stays",
         [](SystemFile& f) { f.setFlagWord(0x00000001); },
         [](const SystemFile& f) { EXPECT_EQ(f.flagWord(), 1u); }},
    };
    return cases;
}

TEST(SystemFileNormalise, EachRule) {
    for (const NormaliseCase& c : normaliseCases()) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh record, so one rule's repair can neither hide nor cause
        // another's.
        SystemFile f;
        c.before(f);
        NormaliseSystemFile(f.span());
        c.expect(f);
    }
}

// A record full of the unit's own bytes: normalisation touches only its rules' fields.
TEST(SystemFileNormalise, CarriesEveryOtherByte) {
    SystemFile f;
    // i * 7 + 3 wraps at 256 and gives byte 0 the value 3, byte 1 the value 10 and so on, so
    // neighbouring bytes always differ by 7 and a shifted or cleared byte shows.
    for (std::size_t i = 0; i < kSize; ++i) f.bytes[i] = static_cast<Byte>(i * 7 + 3);
    const SystemFile before = f;
    NormaliseSystemFile(f.span());
    for (std::size_t i = 0; i < kSize; ++i) {
        // The first four bytes, the header size word and the eight GPI codes are left out, since
        // the frame rules may rewrite them for this pattern.
        const bool frame = i < 4 || (i >= kHeaderSize && i < kHeaderSize + 2) || (i >= kGpiCodes && i < kGpiCodes + 8);
        if (!frame) {
            EXPECT_EQ(f.bytes[i], before.bytes[i]) << "byte 0x" << std::hex << i;
        }
    }
}

TEST(SystemFileNormalise, NewRecordIsAlreadyNormal) {
    SystemFile f;
    const SystemFile before = f;
    // A new record must come back unchanged, so normalising has nothing to do on the defaults.
    NormaliseSystemFile(f.span());
    EXPECT_EQ(f, before);
}

// ---- Checksum -------------------------------------------------------------------------------

TEST(SystemFileChecksum, SumsThe1926WordsFromOffset8) {
    std::vector<Byte> file(kSize + 8, 0xEE);  // bytes behind the file must not count
    // Every word is 1, including the two before offset 8. Only (7712 - 8) / 4 = 1926 words are
    // summed, so the result is 1926: neither the first 8 bytes nor the 8 extra bytes count.
    for (std::size_t off = 0; off < kSize; off += 4) setLe32(file, off, 1);
    setLe32(file, kChecksum, 0xFFFFFFFF);  // the stored checksum itself is not summed
    EXPECT_EQ(SystemFileChecksum(file, kSize), 1926u);
}

TEST(SystemFileChecksum, WrapsAroundAndIsStoredUncomplemented) {
    SystemFile f;
    f.bytes.fill(0);
    // 0xFFFFFFFF + 3 wraps to 2, and adding 0x10000000 then gives 0x10000002: the sum is kept
    // modulo 2^32 and is stored as it is, not inverted.
    setLe32(f.span(), 8, 0xFFFFFFFF);
    setLe32(f.span(), 12, 0x00000003);
    setLe32(f.span(), kSize - 4, 0x10000000);  // the last of the 1926 words
    EXPECT_EQ(SystemFileChecksum(f.span(), kSize), 0x10000002u);
    StoreSystemFileChecksum(f.span(), kSize);
    EXPECT_EQ(f.checksum(), 0x10000002u);
}

TEST(SystemFileChecksum, ALastCutWordCountsItsMissingBytesAsZero) {
    std::vector<Byte> file(16, 0);
    setLe32(file, 8, 0x01020304);
    setLe32(file, 12, 0xAABBCCDD);
    // With length 14 the word at 8 is whole and the word at 12 keeps only its bytes DD CC, read as
    // 0x0000CCDD. With a 10-byte span only the bytes 04 03 at offset 8 remain, giving 0x0304.
    EXPECT_EQ(SystemFileChecksum(file, 14), 0x01020304u + 0x0000CCDDu);
    // A length beyond the span reads nothing past it.
    EXPECT_EQ(SystemFileChecksum(std::span<const Byte>(file).first(10), 16), 0x00000304u);
}

// ---- Description ----------------------------------------------------------------------------

TEST(SystemFileDescription, NamesEveryFieldOnceWithItsValue) {
    SystemFile f;
    // Preset 7 and command 0 are set so that the one-based names gpi_counter_preset_8 and
    // gpi_ascii_command_1 can be checked, along with their formats. The preset prints as three
    // two-digit fields joined by colons, and a control byte in the text prints as \x01.
    f.setGpiCounterPreset(7, {23, 5, 9});
    f.setGpiAsciiCommand(0, "GO\x01");
    const auto lines = DescribeSystemFile(f);
    std::map<std::string, std::string> byName;
    // emplace fails on a repeated name, which flags any field described twice.
    for (const auto& [name, value] : lines) EXPECT_TRUE(byName.emplace(name, value).second) << "twice: " << name;
    const std::vector<std::pair<std::string, std::string>> expected{
        {"total_length", "7712"},
        {"length_complement", "0xE1DF"},
        {"file_name", "\"_G_L_O_B_A_L_.sys\""},
        {"unit_address", "192.168.1.21"},
        {"subnet_mask", "255.255.255.0"},
        {"control_board_baud_rate", "9600"},
        {"gpi_tally_mask", "0xFF"},
        {"video_format_tag_0", "number 0, text colour 0x80FFFFFF, background 0x800000FF, text \"No Video\""},
        {"video_format_tag_14", "number 14, text colour 0x80FFFFFF, background 0x80800000, text \"720P@24\""},
        {"wss_tag_0", "text colour 0x80FFFFFF, background 0x80800000, text \"No WSS/AFD Info\""},
        {"aspect_ratio_tag_31", "text colour 0x80FFFFFF, background 0x80FF0000, text \"16:9-4:3\""},
        {"time_server_port", "123"},
        {"gpi_counter_preset_8", "23:05:09"},
        {"gpi_codes", "0xE6 0xE7 0xE8 0xE9 0xEA 0xEB 0xEC 0xED"},
        {"gpi_tally_assignment", "0 1 0 1 0 1 0 1"},
        {"tally_colour_4", "0x80FF0000"},
        {"gpi_ascii_command_1", "\"GO\\x01\""},
        {"alarm_name", "\"_A_L_A_R_M_\""},
        {"flag_word", "0xC0000000"},
        {"output_style", "0x00"},
    };
    // Only these sample lines are compared. Tag lines number from 0, while GPI presets, commands
    // and tally colours number from 1 (tally_colour_4 is tallyColour(3)).
    for (const auto& [name, value] : expected) EXPECT_EQ(byName[name], value) << name;
    EXPECT_EQ(lines.front().first, "total_length");
    EXPECT_EQ(lines.back().first, "output_style");
}

// ---- Local mirror ---------------------------------------------------------------------------

TEST(SystemFileMirror, SavesTheWholeRecordAndLoadsItBack) {
    testing::TempDir dir;
    // The test does not create the SM_01_0 folder itself, so the save must make it.
    const auto path = dir.path() / "SM_01_0" / kSystemFileName;
    SystemFile f;
    f.setUnitAddress({127, 0, 0, 2});
    ASSERT_TRUE(SaveSystemFileLocally(path, f.span()));
    EXPECT_EQ(std::filesystem::file_size(path), kSize);
    // Loading starts from a record built from no bytes, and the loaded copy must then equal f,
    // including its non-default address 127.0.0.2.
    SystemFile back = SystemFile::fromBytes({});
    std::size_t got = 0;
    ASSERT_TRUE(LoadSystemFileLocally(path, back.span(), &got));
    EXPECT_EQ(got, kSize);
    EXPECT_EQ(back, f);
}

TEST(SystemFileMirror, AShortFileFillsOnlyWhatItHas) {
    testing::TempDir dir;
    const auto path = dir.path() / kSystemFileName;
    {
        // The inner scope closes the stream, so all 100 bytes are on disk before loading.
        std::ofstream out(path, std::ios::binary);
        std::vector<char> head(100, '\x5A');
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    SystemFile f;
    const SystemFile defaults;
    std::size_t got = 0;
    ASSERT_TRUE(LoadSystemFileLocally(path, f.span(), &got));
    EXPECT_EQ(got, 100u);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(f.bytes[i], 0x5A) << i;
    // Beyond the 100 loaded bytes the record keeps its defaults; got reports only the bytes
    // actually read.
    EXPECT_TRUE(std::equal(f.bytes.begin() + 100, f.bytes.end(), defaults.bytes.begin() + 100));
}

TEST(SystemFileMirror, ALongerFileGivesOnlyItsFirst7712Bytes) {
    testing::TempDir dir;
    const auto path = dir.path() / kSystemFileName;
    {
        std::ofstream out(path, std::ios::binary);
        std::vector<char> data(kSize + 50, '\x11');
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    SystemFile f;
    std::size_t got = 0;
    ASSERT_TRUE(LoadSystemFileLocally(path, f.span(), &got));
    EXPECT_EQ(got, kSize);
    // A last byte of 0x11 shows the read filled the record to its end; the 50 extra bytes are not
    // taken.
    EXPECT_EQ(f.bytes.back(), 0x11);
}

TEST(SystemFileMirror, AMissingFileLeavesTheRecord) {
    testing::TempDir dir;
    SystemFile f;
    const SystemFile before = f;
    // The folder "nothing" does not exist, so the load fails and leaves every byte as it was.
    EXPECT_FALSE(LoadSystemFileLocally(dir.path() / "nothing" / kSystemFileName, f.span()));
    EXPECT_EQ(f, before);
}

TEST(SystemFileMirror, PathIsTheUnitsFolder) {
    const MirrorLocation where{"/w", "a_online"};
    // Slot 2 gives SM_03 and unit 1 the trailing _1, under the base folder, eModuleSave and the
    // mirror name.
    EXPECT_EQ(SystemFileMirrorPath(where, ConnectionKey::forUnit(2, 1)),
              std::filesystem::path("/w/eModuleSave/a_online/SM_03_1/_G_L_O_B_A_L_.sys"));
}

}  // namespace
}  // namespace tessaly
