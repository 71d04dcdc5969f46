#pragma once
// The module system file "_G_L_O_B_A_L_.sys": 7712 bytes that each unit keeps for the settings
// that do not belong to a layout (its address, status tag texts and colours, tally colours, GPI
// and control board settings, time server, output style).
//
// Little-endian throughout, except the four IPv4 addresses, which are stored most significant
// byte first. Colour words are 32-bit: lowest byte red, then green, then blue, top byte 0x80 in
// the defaults. Every byte that no constant below names is carried unchanged by every operation
// of the program: it is the unit's business.

#include <array>
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ipv4.h"
#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/paths.h"
#include "common/ports.h"
#include "common/record_sizes.h"
#include "common/system_file_offsets.h"

namespace tessaly {



// Colours and text of a status tag.
struct TagEntry {
    std::uint16_t number = 0;  // numbered entries only
    std::uint32_t textColour = 0;
    std::uint32_t background = 0;
    std::string text;  // ASCII (a Unicode tag name shows its code byte first)
    friend bool operator==(const TagEntry&, const TagEntry&) = default;
};

using Ipv4 = Ipv4Address;  // the program's one address type; stored most significant byte first

// One unit's system file as the program keeps it. Accessors read and write the named fields;
// every other byte stays as it is.
class SystemFile {
public:
    std::array<Byte, system_file::kSize> bytes{};

    // A record filled with the defaults (NewSystemFile).
    SystemFile();
    // The first min(size, 7712) bytes of `data` over a zero record (no defaults, no normalisation).
    static SystemFile fromBytes(ConstBytes data);

    Bytes span() { return bytes; }
    ConstBytes span() const { return bytes; }

    std::uint16_t totalLength() const { return le16(span(), system_file::kTotalLength); }
    std::uint16_t lengthComplement() const { return le16(span(), system_file::kLengthComplement); }
    std::uint32_t checksum() const { return le32(span(), system_file::kChecksum); }
    std::string fileName() const { return fixedText(span(), system_file::kFileName, system_file::kFileNameSize); }
    std::uint16_t headerSize() const { return le16(span(), system_file::kHeaderSize); }

    Ipv4 unitAddress() const { return address(system_file::kUnitAddress); }
    void setUnitAddress(const Ipv4& a) { setAddress(system_file::kUnitAddress, a); }
    Ipv4 gateway() const { return address(system_file::kGateway); }
    void setGateway(const Ipv4& a) { setAddress(system_file::kGateway, a); }
    Ipv4 subnetMask() const { return address(system_file::kSubnetMask); }
    void setSubnetMask(const Ipv4& a) { setAddress(system_file::kSubnetMask, a); }
    Ipv4 timeServerAddress() const { return address(system_file::kTimeServerAddress); }
    void setTimeServerAddress(const Ipv4& a) { setAddress(system_file::kTimeServerAddress, a); }
    std::uint16_t timeServerPort() const { return le16(span(), system_file::kTimeServerPort); }
    void setTimeServerPort(std::uint16_t port) { setLe16(span(), system_file::kTimeServerPort, port); }

    std::uint8_t controlBoardChoiceA() const { return bytes[system_file::kControlBoardChoiceA]; }
    void setControlBoardChoiceA(std::uint8_t v) { bytes[system_file::kControlBoardChoiceA] = v; }
    std::uint8_t controlBoardChoiceB() const { return bytes[system_file::kControlBoardChoiceB]; }
    void setControlBoardChoiceB(std::uint8_t v) { bytes[system_file::kControlBoardChoiceB] = v; }
    std::uint32_t controlBoardBaudRate() const { return le32(span(), system_file::kControlBoardBaudRate); }
    void setControlBoardBaudRate(std::uint32_t v) { setLe32(span(), system_file::kControlBoardBaudRate, v); }
    std::uint8_t controlBoardMarker() const { return bytes[system_file::kControlBoardMarker]; }
    void setControlBoardMarker(std::uint8_t v) { bytes[system_file::kControlBoardMarker] = v; }
    std::uint8_t controlBoardSetting() const { return bytes[system_file::kControlBoardSetting]; }
    void setControlBoardSetting(std::uint8_t v) { bytes[system_file::kControlBoardSetting] = v; }

    std::uint8_t gpiTallyMask() const { return bytes[system_file::kGpiTallyMask]; }
    void setGpiTallyMask(std::uint8_t v) { bytes[system_file::kGpiTallyMask] = v; }
    std::uint8_t gpiFunctionMask() const { return bytes[system_file::kGpiFunctionMask]; }
    void setGpiFunctionMask(std::uint8_t v) { bytes[system_file::kGpiFunctionMask] = v; }
    struct CounterPreset {
        std::uint8_t hours = 0;
        std::uint8_t minutes = 0;
        std::uint8_t seconds = 0;
        friend bool operator==(const CounterPreset&, const CounterPreset&) = default;
    };
    CounterPreset gpiCounterPreset(int preset) const;  // preset 0..7
    void setGpiCounterPreset(int preset, const CounterPreset& p);
    std::uint8_t gpiCode(int gpi) const { return bytes[system_file::kGpiCodes + gpiIndex(gpi)]; }
    std::uint8_t gpiTallyLamp(int gpi) const { return bytes[system_file::kGpiTallyAssignment + gpiIndex(gpi)]; }
    void setGpiTallyLamp(int gpi, std::uint8_t lamp) { bytes[system_file::kGpiTallyAssignment + gpiIndex(gpi)] = lamp; }
    std::uint32_t tallyColour(int tally) const { return le32(span(), system_file::tallyColour(tallyIndex(tally))); }
    void setTallyColour(int tally, std::uint32_t c) { setLe32(span(), system_file::tallyColour(tallyIndex(tally)), c); }
    // "GPI to load file" and "GPI Trigger ASCII Command" of control board GPI 0..7.
    std::string gpiLoadFileName(int gpi) const;
    void setGpiLoadFileName(int gpi, std::string_view name);
    std::string gpiAsciiCommand(int gpi) const;
    void setGpiAsciiCommand(int gpi, std::string_view text);

    std::uint16_t word036C() const { return le16(span(), system_file::kWord036C); }
    std::uint16_t word0370() const { return le16(span(), system_file::kWord0370); }
    std::uint32_t flagWord() const { return le32(span(), system_file::kFlagWord); }
    void setFlagWord(std::uint32_t v) { setLe32(span(), system_file::kFlagWord, v); }
    std::string alarmName() const { return fixedText(span(), system_file::kAlarmName, system_file::kAlarmNameSize); }
    std::uint8_t outputStyle() const { return bytes[system_file::kOutputStyle]; }
    void setOutputStyle(std::uint8_t v) { bytes[system_file::kOutputStyle] = v; }

    // Numbered tag entries (video format 0..14, "Video Frozen", "Video Black", "TP Hi", "TP Lo")
    // at their file offset.
    TagEntry numberedTag(std::size_t entry) const;
    void setNumberedTag(std::size_t entry, const TagEntry& tag);
    // Plain tag entries (WSS, audio alarm, aspect ratio code) at their file offset; the text keeps
    // to the entry's room (system_file::plainTagTextRoom).
    TagEntry plainTag(std::size_t entry) const;
    void setPlainTag(std::size_t entry, const TagEntry& tag);

    TagEntry videoFormatTag(int tag) const { return numberedTag(system_file::videoFormatTag(videoTagIndex(tag))); }
    TagEntry wssTag(int tag) const;
    TagEntry audioAlarmTag(int tag) const;
    TagEntry aspectRatioTag(int code) const;

    friend bool operator==(const SystemFile&, const SystemFile&) = default;

private:
    Ipv4 address(std::size_t off) const { return Ipv4{{bytes[off], bytes[off + 1], bytes[off + 2], bytes[off + 3]}}; }
    void setAddress(std::size_t off, const Ipv4& a) {
        for (std::size_t i = 0; i < 4; ++i) bytes[off + i] = a.octets[i];
    }
    static int gpiIndex(int gpi);
    static int tallyIndex(int tally);
    static int videoTagIndex(int tag);
};

// ---- The record operations every caller shares; `file` is at least 7712 bytes ----

// Fills the 7712 bytes with the defaults of a new record; every other byte becomes zero.
void NewSystemFile(Bytes file);

// The normalisation applied to every loaded record:
//  1. tally colours 1 and 2 both 0: the four default colours and the 0,1,0,1,... assignment
//     (tally colours 3 and 4 alone at 0 stay 0);
//  2. header size 78, length 7712, its complement 0xE1DF;
//  3. the GPI codes 0xE6 .. 0xED;
//  4. video format tag 0 "Lost Of Video": "No Video", white on red;
//  5. WSS tag 0 "No WSS Info": "No WSS/AFD Info";
//  6. flag word 0: 0xC0000000.
void NormaliseSystemFile(Bytes file);

// The checksum stored at offset 4: the 32-bit wrap-around sum of the little-endian words at
// offsets 8, 12, 16 ... below `length` (1926 words for 7712 bytes); a last word cut by the
// length counts its missing bytes as zero, and bytes past the span are never read.
//
// One form for every writer: the plain sum, never its one's complement. The plain sum is what
// the load write-back and every settings dialog store, and what a unit's fresh file carries; a
// few router settings writers and one canvas command were once worded with the complement. No
// reader checks the word, so nothing forces either form, but a unit should never hold its file
// in two forms depending on which dialog wrote it last: the router and canvas writers store this
// same sum too. Every writer goes through StoreSystemFileChecksum.
std::uint32_t SystemFileChecksum(ConstBytes file, std::size_t length);

// Stores SystemFileChecksum(file, length) at offset 4.
void StoreSystemFileChecksum(Bytes file, std::size_t length);

// ---- Local mirror: "_G_L_O_B_A_L_.sys" in the unit's folder ----

std::filesystem::path SystemFileMirrorPath(const MirrorLocation& where, const ConnectionKey& key);
// Writes the record's 7712 bytes to `file` atomically, creating its folder. False on failure
// (the old file, if any, is then untouched).
bool SaveSystemFileLocally(const std::filesystem::path& file, ConstBytes record);
// Lays the file's first bytes, at most 7712, over `record`: a short file fills only what it has,
// the rest of the record keeps its bytes. False, with the record untouched, when the file cannot
// be opened. `bytesRead` (optional) receives the number of bytes taken.
bool LoadSystemFileLocally(const std::filesystem::path& file, Bytes record, std::size_t* bytesRead = nullptr);

// ---- A record as lines of text: "name", "value" per named field, in file order ----
std::vector<std::pair<std::string, std::string>> DescribeSystemFile(const SystemFile& file);

// ---- Texts and read rooms of the unit's file on the module ----

// Messages of the system file operations, worded as the operator knows them.
inline constexpr std::string_view kReadSystemFileFailedText = "Read _G_L_O_B_A_L_.sys false !";
inline constexpr std::string_view kWriteToModuleFailedText = " Write to module false !";
inline constexpr std::string_view kWriteSystemFileFailedText = "Write _G_L_O_B_A_L_.sys false !!";
inline constexpr std::string_view kRetryRetrieveSystemFileText = "Retry  Retrieve  _G_L_O_B_A_L_.sys ....  ";
inline constexpr std::string_view kLoadSystemFileFailedText = "Load _G_L_O_B_A_L_.sys false !!";

// Read buffer sizes the callers use: the file itself, and room for a unit whose file grew.
inline constexpr std::size_t kSystemFileReadRoom = 7712;
inline constexpr std::size_t kSystemFileReadRoomMedium = 20480;
inline constexpr std::size_t kSystemFileReadRoomLarge = 102400;

}  // namespace tessaly
