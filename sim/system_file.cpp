/*
 * Builds the byte image of a fresh unit's system file and computes the checksum that guards it.
 * defaultSystemFile starts from a zero-filled buffer and writes the frame fields and network
 * settings. It then writes each tag entry through the numberedTag and plainTag helpers at offsets
 * from the sysfile table. It finishes with the checksum over everything from offset 8, so that
 * step has to stay last, and bytes that no step writes stay zero.
 */
#include "sim/system_file.h"

#include <algorithm>
#include <string_view>

namespace tessaly::sim {

namespace {

using namespace sysfile;

// Colour words: lowest byte red, then green, then blue; top byte 0x80.
constexpr std::uint32_t kWhite = 0x80FFFFFF;
constexpr std::uint32_t kRed = 0x800000FF;
constexpr std::uint32_t kDarkBlue = 0x80800000;
constexpr std::uint32_t kAudioAlarmBackground = 0x800000C8;
constexpr std::uint32_t kAspectBackground = 0x80FF0000;
constexpr std::array<std::uint32_t, 4> kTallyColourDefaults = {0x800000FF, 0x8000FF00, 0x8000FFFF,
                                                               0x80FF0000};
constexpr std::uint32_t kFlagWordDefault = 0xC0000000;
constexpr std::uint16_t kHeaderSizeValue = 78;
constexpr std::uint32_t kBaudRateDefault = 9600;
constexpr Byte kGpiModeDefault = 0xFF;
constexpr std::uint16_t kSetting36CDefault = 80;
constexpr std::uint16_t kTimeServerPortDefault = 123;
constexpr std::uint16_t kSetting370Default = 128;
constexpr Byte kFirstGpiCode = 0xE6;

constexpr std::array<std::string_view, 13> kVideoFormats = {
    "No Video", "SDI60",    "SDI50",   "NTSC",    "PAL",     "1080i@60", "1080i@50",
    "1080p@30", "1080p@25", "720P@60", "720P@50", "720P@30", "720P@25"};
constexpr std::array<std::string_view, 3> kWssTexts = {"No WSS/AFD Info", "WSS 16:9", "WSS 4:3"};
constexpr std::array<std::string_view, 5> kAudioAlarmTexts = {"Loss of Audio", "Audio High", "Audio Low",
                                                              "Audio Out of Phase", "Audio Mono"};
constexpr std::array<std::string_view, 32> kAspectTexts = {
    "Undefined", "Reserved", "16:9,Top", "14:9,Top", ">16:9",    "Reserved", "Reserved",  "Reserved",
    "4:3",       "4:3",      "16:9",     "14:9",     "Reserved", "4:3-14:9", "16:9-14:9", "16:9-4:3",
    "Undefined", "Reserved", "16:9",     "14:9",     ">16:9",    "Reserved", "Reserved",  "Reserved",
    "16:9",      "4:3",      "16:9",     "14:9",     "Reserved", "4:3-14:9", "16:9-14:9", "16:9-4:3"};

// Fills one 32-byte numbered tag: the number at 0, the text colour at 4, the background at 8 and a
// 20-byte label at 12. Taking a 32-byte subspan first keeps every write inside that one entry.
void numberedTag(Bytes file, std::size_t at, std::uint16_t number, std::uint32_t text,
                 std::uint32_t background, std::string_view label) {
    Bytes tag = file.subspan(at, kTagSize);
    setLe16(tag, kNumberedTagNumber, number);
    setLe32(tag, kNumberedTagText, text);
    setLe32(tag, kNumberedTagBackground, background);
    setFixedText(tag, kNumberedTagLabel, kNumberedTagLabelSize, label);
}

// Same as numberedTag for an unnumbered tag, where the two colours move to 0 and 4 and the label
// widens to 24 bytes at 8.
void plainTag(Bytes file, std::size_t at, std::uint32_t text, std::uint32_t background,
              std::string_view label) {
    Bytes tag = file.subspan(at, kTagSize);
    setLe32(tag, kPlainTagText, text);
    setLe32(tag, kPlainTagBackground, background);
    setFixedText(tag, kPlainTagLabel, kPlainTagLabelSize, label);
}

// Copies the four bytes in the order given, so callers pass the most significant byte first, e.g.
// {255, 255, 255, 0} for the subnet mask.
void address(Bytes file, std::size_t at, const std::array<Byte, 4>& a) {
    std::copy(a.begin(), a.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::uint32_t systemFileChecksum(ConstBytes file) {
    std::uint32_t sum = 0;
    // Starts at kName, so the length, complement and checksum fields at offsets 0..7 lie outside
    // the sum, and writing the checksum cannot change it. Example: a 10-byte file with 0x01 0x02
    // at offsets 8 and 9 has one short last word, 0x0201, and that is the whole sum.
    for (std::size_t at = kName; at < file.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i)
            word |= std::uint32_t{file[at + i]} << (8 * i);
        sum += word;
    }
    return sum;
}

std::vector<Byte> defaultSystemFile(const std::array<Byte, 4>& unitAddress) {
    std::vector<Byte> bytes(kSystemFileLength, 0);
    Bytes file(bytes);
    setLe16(file, kLength, static_cast<std::uint16_t>(kSystemFileLength));
    // 7712 is 0x1E20, so the stored complement is 0xE1DF.
    setLe16(file, kLengthComplement, static_cast<std::uint16_t>(~kSystemFileLength & 0xFFFF));
    // The field size is the name's 18 characters plus one, 19 bytes; the rest of the name area
    // stays zero.
    setFixedText(file, kName, std::string_view(kSystemFileName).size() + 1, kSystemFileName);
    setLe16(file, kHeaderSize, kHeaderSizeValue);

    address(file, kUnitAddress, unitAddress);
    address(file, kGateway, {0, 0, 0, 0});
    address(file, kSubnetMask, {255, 255, 255, 0});
    address(file, kTimeServer, {0, 0, 0, 0});
    setLe32(file, kBaudRate, kBaudRateDefault);
    setLe8(file, kGpiMode, kGpiModeDefault);

    // Tag n sits at kVideoFormatTags + 32·n (e.g. n = 12 at 0x20C) and carries n as its number.
    // Only "No Video" (n = 0) gets the red background.
    for (std::size_t n = 0; n < kVideoFormats.size(); ++n)
        numberedTag(file, kVideoFormatTags + n * kTagSize, static_cast<std::uint16_t>(n), kWhite,
                    n == 0 ? kRed : kDarkBlue, kVideoFormats[n]);
    // Formats 13 and 14 sit apart from the 13-entry block, at their own offsets, but their numbers
    // continue the sequence.
    numberedTag(file, kVideoFormatTag13, 13, kWhite, kDarkBlue, "1080i@24sF");
    numberedTag(file, kVideoFormatTag14, 14, kWhite, kDarkBlue, "720P@24");
    // The alarm tags use the numbered layout with number 0.
    numberedTag(file, kVideoFrozenTag, 0, kWhite, kRed, "Video Frozen");
    numberedTag(file, kVideoBlackTag, 0, kWhite, kRed, "Video Black");
    numberedTag(file, kTempHighTag, 0, kWhite, kRed, "TP Hi");
    numberedTag(file, kTempLowTag, 0, kWhite, kRed, "TP Lo");
    for (std::size_t n = 0; n < kWssTexts.size(); ++n)
        plainTag(file, kWssTags + n * kTagSize, kWhite, kDarkBlue, kWssTexts[n]);
    for (std::size_t n = 0; n < kAudioAlarmTexts.size(); ++n)
        plainTag(file, kAudioAlarmTags + n * kTagSize, kWhite, kAudioAlarmBackground, kAudioAlarmTexts[n]);
    for (std::size_t n = 0; n < kAspectTexts.size(); ++n)
        plainTag(file, kAspectTags + n * kTagSize, kWhite, kAspectBackground, kAspectTexts[n]);

    setLe16(file, kSetting36C, kSetting36CDefault);
    setLe16(file, kTimeServerPort, kTimeServerPortDefault);
    setLe16(file, kSetting370, kSetting370Default);
    // The GPI codes count up from 0xE6 and the tally bytes alternate 0, 1; e.g. i = 3 gives code
    // 0xE9 and tally 1.
    for (std::size_t i = 0; i < 8; ++i) {
        setLe8(file, kGpiCodes + i, static_cast<Byte>(kFirstGpiCode + i));
        setLe8(file, kGpiTally + i, static_cast<Byte>(i % 2));
    }
    for (std::size_t i = 0; i < kTallyColourDefaults.size(); ++i)
        setLe32(file, kTallyColours + 4 * i, kTallyColourDefaults[i]);
    setFixedText(file, kAlarmName, 12, "_A_L_A_R_M_");
    // Inside the last aspect tag's text field, behind its short text: written after the tags.
    setLe32(file, kFlagWord, kFlagWordDefault);

    // This must follow every other write, because any byte changed later at offset 8 or beyond
    // would no longer match the stored sum.
    setLe32(file, kChecksum, systemFileChecksum(file));
    return bytes;
}

}  // namespace tessaly::sim
