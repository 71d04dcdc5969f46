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

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/paths.h"
#include "common/ports.h"
#include "link/file_transfer.h"
#include "link/link.h"
#include "common/record_sizes.h"

namespace tessaly {

inline constexpr const char* kSystemFileName = "_G_L_O_B_A_L_.sys";

namespace system_file {

inline constexpr std::size_t kSize = kSystemFileSize;  // 7712 = 0x1E20

// ---- Frame ----
inline constexpr std::size_t kTotalLength = 0x0000;       // u16, 7712
inline constexpr std::size_t kLengthComplement = 0x0002;  // u16, one's complement of the length: 0xE1DF
inline constexpr std::size_t kChecksum = 0x0004;          // u32, see SystemFileChecksum
inline constexpr std::size_t kFileName = 0x0008;          // ASCII, NUL-terminated
inline constexpr std::size_t kFileNameSize = 0x0054 - kFileName;  // room up to the header size word
inline constexpr std::size_t kHeaderSize = 0x0054;        // u16, 78
inline constexpr std::uint16_t kHeaderSizeValue = 78;
inline constexpr std::uint16_t kLengthComplementValue = static_cast<std::uint16_t>(~kSize);  // 0xE1DF
inline constexpr std::size_t kChecksumStart = 8;           // the checksum sums the words from here on

// ---- Network (4 bytes each, most significant byte first) ----
inline constexpr std::size_t kUnitAddress = 0x0058;
inline constexpr std::size_t kGateway = 0x005C;
inline constexpr std::size_t kSubnetMask = 0x0060;
inline constexpr std::size_t kTimeServerAddress = 0x0064;  // NTP server
inline constexpr std::size_t kTimeServerPort = 0x036E;     // u16, UDP port, 123

// ---- Control board and GPI ----
inline constexpr std::size_t kControlBoardChoiceA = 0x0068;  // u8, list choice
inline constexpr std::size_t kControlBoardChoiceB = 0x006B;  // u8, list choice
inline constexpr std::size_t kControlBoardBaudRate = 0x006C;  // u32, serial baud rate, 9600
inline constexpr std::size_t kGpiTallyMask = 0x0088;      // u8, bit b set: GPI bit b is a tally input; 0xFF
inline constexpr std::size_t kControlBoardMarker = 0x0089;  // u8, 0xFF after every control board write
inline constexpr std::size_t kGpiFunctionMask = 0x008A;   // u8, bit b set: GPI bit b drives its counter
inline constexpr std::size_t kControlBoardSetting = 0x008B;  // u8, list choice
inline constexpr std::size_t kGpiCounterPresets = 0x0374;  // 8 x (hours, minutes, seconds)
inline constexpr std::size_t kGpiCounterPresetsSize = 24;
inline constexpr std::size_t kGpiCodes = 0x038C;           // 8 x u8, 0xE6 .. 0xED, forced on load
inline constexpr std::size_t kGpiTallyAssignment = 0x0394;  // 8 x u8, lamp 0..3 per GPI
inline constexpr std::size_t kTallyColours = 0x039C;       // 4 x u32 colour word
inline constexpr int kGpiCount = 8;
inline constexpr int kTallyColourCount = 4;
inline constexpr std::size_t kGpiLoadFileNames = 0x0444;   // 8 x 68, "GPI to load file", OEM, NUL-terminated
inline constexpr std::size_t kGpiLoadFileNameSize = 68;
inline constexpr std::size_t kGpiAsciiCommands = 0x0EE4;   // 8 x 84, "GPI Trigger ASCII Command"
inline constexpr std::size_t kGpiAsciiCommandSize = 84;

// ---- Settings whose meaning is the unit's; the program only sets or carries them ----
inline constexpr std::size_t kWord036C = 0x036C;  // u16, 80
inline constexpr std::size_t kWord0370 = 0x0370;  // u16, 128
inline constexpr std::size_t kFlagWord = 0x1D30;  // u32, 0xC0000000 (also set on load when 0)
inline constexpr std::uint32_t kFlagWordDefault = 0xC0000000u;

// ---- Status tags ----
// Tag entry with number (32 bytes): u16 number, 2 zero bytes, u32 text colour, u32 background,
// char text[20]. A text whose first byte is 1..31 is a Unicode tag name: that byte is the
// name's glyph table code and zero-terminated UTF-16 text follows from text byte 2.
inline constexpr std::size_t kTagEntrySize = 32;
inline constexpr std::size_t kNumberedTagNumber = 0;
inline constexpr std::size_t kNumberedTagTextColour = 4;
inline constexpr std::size_t kNumberedTagBackground = 8;
inline constexpr std::size_t kNumberedTagText = 12;
inline constexpr std::size_t kNumberedTagTextSize = 20;
// Tag entry without number (32 bytes): u32 text colour, u32 background, char text[24].
inline constexpr std::size_t kPlainTagTextColour = 0;
inline constexpr std::size_t kPlainTagBackground = 4;
inline constexpr std::size_t kPlainTagText = 8;
inline constexpr std::size_t kPlainTagTextSize = 24;

inline constexpr std::size_t kVideoFormatTags = 0x008C;  // tags 0..12, numbered
inline constexpr int kVideoFormatTagsInTable = 13;
inline constexpr std::size_t kVideoFormatTag13 = 0x0E5C;  // numbered
inline constexpr std::size_t kVideoFormatTag14 = 0x0E7C;  // numbered
inline constexpr int kVideoFormatTagCount = 15;
inline constexpr std::size_t kVideoFrozenTag = 0x022C;    // numbered
inline constexpr std::size_t kVideoBlackTag = 0x024C;     // numbered
inline constexpr std::size_t kWssTags = 0x0270;           // 3, plain
inline constexpr int kWssTagCount = 3;
inline constexpr std::size_t kAudioAlarmTags = 0x02D0;    // 5, plain
inline constexpr int kAudioAlarmTagCount = 5;
inline constexpr std::size_t kTemperatureHighTag = 0x03B4;  // "TP Hi", numbered
inline constexpr std::size_t kTemperatureLowTag = 0x03D4;   // "TP Lo", numbered
inline constexpr std::size_t kAspectRatioTags = 0x1934;   // 32, plain; codes 0..15 4:3, 16..31 16:9
inline constexpr int kAspectRatioTagCount = 32;

inline constexpr std::size_t kAlarmName = 0x0EA0;  // ASCII, "_A_L_A_R_M_"
inline constexpr std::size_t kAlarmNameSize = 12;

// ---- Output (bit 7: connector style, 1 "HDMI", 0 "auto (VGA/DVI/HDMI)") ----
inline constexpr std::size_t kOutputStyle = 0x1E1D;

// ---- Default colours ----
inline constexpr std::uint32_t kWhite = 0x80FFFFFFu;
inline constexpr std::uint32_t kRed = 0x800000FFu;
inline constexpr std::uint32_t kVideoFormatBackground = 0x80800000u;
inline constexpr std::uint32_t kWssBackground = 0x80800000u;
inline constexpr std::uint32_t kAudioAlarmBackground = 0x800000C8u;
inline constexpr std::uint32_t kAspectRatioBackground = 0x80FF0000u;
inline constexpr std::array<std::uint32_t, kTallyColourCount> kDefaultTallyColours{
    0x800000FFu, 0x8000FF00u, 0x8000FFFFu, 0x80FF0000u};  // red, green, yellow, blue
inline constexpr std::array<std::uint8_t, kGpiCount> kDefaultGpiTallyAssignment{0, 1, 0, 1, 0, 1, 0, 1};

// Entry offsets of the repeating tables.
constexpr std::size_t videoFormatTag(int tag) {
    return tag == 13   ? kVideoFormatTag13
           : tag == 14 ? kVideoFormatTag14
                       : kVideoFormatTags + kTagEntrySize * static_cast<std::size_t>(tag);
}
constexpr std::size_t wssTag(int tag) { return kWssTags + kTagEntrySize * static_cast<std::size_t>(tag); }
constexpr std::size_t audioAlarmTag(int tag) { return kAudioAlarmTags + kTagEntrySize * static_cast<std::size_t>(tag); }
constexpr std::size_t aspectRatioTag(int code) {
    return kAspectRatioTags + kTagEntrySize * static_cast<std::size_t>(code);
}
constexpr std::size_t tallyColour(int tally) { return kTallyColours + 4 * static_cast<std::size_t>(tally); }
constexpr std::size_t gpiLoadFileName(int gpi) {
    return kGpiLoadFileNames + kGpiLoadFileNameSize * static_cast<std::size_t>(gpi);
}
constexpr std::size_t gpiAsciiCommand(int gpi) {
    return kGpiAsciiCommands + kGpiAsciiCommandSize * static_cast<std::size_t>(gpi);
}

// The text room of a plain tag entry. Two entries share their last text bytes with other fields:
// the last audio alarm tag with the words at 0x036C and 0x036E (time server port), the last
// aspect ratio tag with the flag word at 0x1D30. Their texts keep to the 20 bytes before them,
// so that writing a tag text never changes a setting.
constexpr std::size_t plainTagTextRoom(std::size_t entry) {
    return entry == audioAlarmTag(kAudioAlarmTagCount - 1) || entry == aspectRatioTag(kAspectRatioTagCount - 1)
               ? 20
               : kPlainTagTextSize;
}

static_assert(kVideoFormatTags + kVideoFormatTagsInTable * kTagEntrySize == kVideoFrozenTag);
static_assert(kAudioAlarmTags + (kAudioAlarmTagCount - 1) * kTagEntrySize + kPlainTagText + 20 == kWord036C);
static_assert(kAspectRatioTags + (kAspectRatioTagCount - 1) * kTagEntrySize + kPlainTagText + 20 == kFlagWord);
static_assert(kGpiCounterPresets + kGpiCounterPresetsSize == kGpiCodes);
static_assert(kGpiCodes + kGpiCount == kGpiTallyAssignment);
static_assert(kGpiTallyAssignment + kGpiCount == kTallyColours);
static_assert(kLengthComplementValue == 0xE1DF);

}  // namespace system_file

// Colours and text of a status tag.
struct TagEntry {
    std::uint16_t number = 0;  // numbered entries only
    std::uint32_t textColour = 0;
    std::uint32_t background = 0;
    std::string text;  // ASCII (a Unicode tag name shows its code byte first)
    friend bool operator==(const TagEntry&, const TagEntry&) = default;
};

using Ipv4 = std::array<std::uint8_t, 4>;  // most significant byte first, as written "a.b.c.d"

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
    Ipv4 address(std::size_t off) const { return {bytes[off], bytes[off + 1], bytes[off + 2], bytes[off + 3]}; }
    void setAddress(std::size_t off, const Ipv4& a) {
        for (std::size_t i = 0; i < 4; ++i) bytes[off + i] = a[i];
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

// ---- The unit's file on the module --------------------------------------------------------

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

// Reads the unit's (or, with selector kSelectController, the controller's) "_G_L_O_B_A_L_.sys"
// into `buffer`, which is cleared first and whose size is the most that is read. Returns the
// bytes received, 0 when nothing came. `status` (optional) tells whether they were the whole file.
int ReadSystemFile(Link& link, const ConnectionKey& key, Bytes buffer, int selector = kSelectUnit,
                   FileReadStatus* status = nullptr);

// A read is whole when the link received the entire announced file and the file's own length
// word agrees with the bytes received.
bool SystemFileReadComplete(ConstBytes buffer, int received, const FileReadStatus& status);

// The start-up read: ReadSystemFile, repeated up to `retries` more times while the read is not
// whole and the unit's connection is up, each repeat announced with "Retry  Retrieve
// _G_L_O_B_A_L_.sys ....  " in the progress window. Returns the bytes of the last read; `whole`
// (optional) tells whether it was whole. The caller words the final failure
// (kLoadSystemFileFailedText).
int ReadSystemFileWithRetries(Link& link, Operator& op, const ConnectionKey& key, Bytes buffer, int retries = 3,
                              bool* whole = nullptr);

// Stores `file` (its length is the span's size) on the module with the file write command: to the
// whole connection (device byte 0xF1, the controller) when toAllUnits is true, else to the unit of
// the key. The caller has filled the checksum. Returns 1 when the module accepted the file, 0
// when it could not be sent or no reply came, else the module's status byte.
int WriteSystemFile(Link& link, const ConnectionKey& key, ConstBytes file, bool toAllUnits);

// One field of a settings dialog: bytes [offset, offset + size) of the system file.
struct SystemFileField {
    std::size_t offset = 0;
    std::size_t size = 0;
};

// What a settings dialog stores on a unit with PatchSystemFile.
struct SystemFilePatch {
    SystemFilePatch() = default;
    explicit SystemFilePatch(std::vector<SystemFileField> dialogFields) : fields(std::move(dialogFields)) {}

    // The dialog's own fields, copied from its edited copy into the unit's file.
    std::vector<SystemFileField> fields;
    // Optional: further changes to the unit's file after the fields were copied (a marker byte,
    // a value the dialog computes). It sees the unit's whole file as read, with its length; list
    // the bytes it changes among the fields too, so that a file too short for them is refused.
    std::function<void(Bytes unitFile)> adjust;
    // The dialog's own message when the unit's file cannot be read (nothing is then written).
    std::string readFailureText{kWriteToModuleFailedText};
    // The message when the module does not accept the write.
    std::string writeFailureText{kWriteSystemFileFailedText};
    std::string caption;  // of both messages; empty: no caption text
    // Room for the unit's file; a file that does not fit is not patched.
    std::size_t readRoom = kSystemFileReadRoomLarge;
    // kSelectController patches the controller's file and writes it to the whole connection.
    int selector = kSelectUnit;
};

enum class PatchResult { Written, ReadFailed, WriteFailed };

// The read-patch-write every settings dialog uses to store its part of a unit's system file,
// leaving every other byte as the unit has it:
//  1. when `moduleRecord` is given, the edited copy is copied into it (the program's copy holds
//     the new settings whatever the unit answers);
//  2. the unit's current file is read;
//  3. a read that brought nothing, brought less than the whole file, or brought a file too short
//     to hold the dialog's fields is reported with readFailureText, and nothing is written:
//     writing back a partial file would cut the unit's file short;
//  4. the dialog's fields are copied from `edited` (7712 bytes) into the unit's file at the same
//     offsets, then `adjust` runs;
//  5. the checksum is stored over the file's length;
//  6. the file is written back with that length; a refusal or no answer is reported with
//     writeFailureText.
// A dialog that applies its settings to several units calls this once per unit, in module
// table order. Fields outside the 7712 bytes are a programming error (std::invalid_argument).
PatchResult PatchSystemFile(Link& link, Operator& op, const ConnectionKey& key, ConstBytes edited,
                            const SystemFilePatch& patch, Bytes moduleRecord = {});

}  // namespace tessaly
