#pragma once
// The PC configuration kept on the modules: "ux_PC_Config.set", one file on each connection
// (stored through the controller, device byte 0xF1), holding the overview position, size, aspect
// and name of the displays whose first module sits on that connection, and the connection's
// dynamic name mode. Another PC that connects to the same modules finds the same arrangement.
//
// The module table is taken as a plain list (PcConfigModule), so that the settings layer does
// not depend on the layout model; the shell builds the list from its module table.
//
// File layout, little-endian, at most 2024 bytes:
//   0     u16  total length (including the trailing mode byte)
//   2     u16  one's complement of the total length
//   4     u32  one's complement of the sum of the 32-bit words from offset 8 to the end
//   8          "ux_PC_Config.set", NUL, zero up to 0x4B
//   0x4C  u16  number of display records
//   0x4E       display records of 29 bytes: u8 type (0), u16 body length (26), u32 overview
//              position, i8 size, i8 aspect, 20 bytes UTF-16 name
//   then  u8   the connection's dynamic name mode
//
// All exchanges run on the thread that issues module commands.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/link.h"
#include "link/link_result.h"
#include "settings/gui_settings.h"

namespace tessaly {

inline constexpr std::string_view kPcConfigFileName = "ux_PC_Config.set";

namespace pcconfig {
inline constexpr std::size_t kTotalLength = 0;       // u16
inline constexpr std::size_t kLengthComplement = 2;  // u16
inline constexpr std::size_t kChecksum = 4;          // u32
inline constexpr std::size_t kChecksumStart = 8;
inline constexpr std::size_t kFileName = 8;  // ASCII, NUL-terminated, zero up to kRecordCount
inline constexpr std::size_t kFileNameArea = 0x4C - kFileName;
inline constexpr std::size_t kRecordCount = 0x4C;  // u16
inline constexpr std::size_t kRecords = 0x4E;

// A display record.
inline constexpr std::size_t kRecordType = 0;         // u8, 0 = display record
inline constexpr std::size_t kRecordBodyLength = 1;   // u16, 26
inline constexpr std::size_t kRecordHeaderSize = 3;   // the step to the next record is body + 3
inline constexpr std::size_t kRecordPosition = 3;     // u32: u16 x, u16 y of the overview plane
inline constexpr std::size_t kRecordDisplaySize = 7;  // i8, diagonal inches minus 10
inline constexpr std::size_t kRecordAspect = 8;       // i8
inline constexpr std::size_t kRecordName = 9;         // 20 bytes UTF-16LE
inline constexpr Byte kDisplayRecordType = 0;
inline constexpr std::uint16_t kDisplayRecordBody = 26;
inline constexpr std::size_t kDisplayRecordSize = kRecordHeaderSize + kDisplayRecordBody;  // 29

// The file never grows past this, so at most 67 display records and the mode byte fit.
inline constexpr std::size_t kMaxFileSize = 2024;
inline constexpr int kMaxRecords = static_cast<int>((kMaxFileSize - kRecords - 1) / kDisplayRecordSize);
// What a load reads of the file at most.
inline constexpr std::size_t kReadMaximum = 2048;

static_assert(kDisplayRecordSize == 29);
static_assert(kMaxRecords == 67);
}  // namespace pcconfig

// One unit of the module table, in module table order, as the PC configuration needs it.
struct PcConfigModule {
    ConnectionKey key;            // its slot (byte 5) tells the connection
    bool firstOfDisplay = false;  // the unit is the first module of a display
    int slot() const { return key.slot(); }
};

// The one's complement of the 32-bit sum of the little-endian words from offset 8 up to
// `length` (a last word cut by the length counts its missing bytes as zero; bytes past the span
// are never read).
std::uint32_t PcConfigChecksum(ConstBytes file, std::size_t length);

// ---- Save ----

// One file image for one connection.
struct PcConfigFile {
    ConnectionKey target;     // the first module of the connection's first display
    std::vector<Byte> image;  // exactly the file's total length
    int firstDisplay = 0;     // display number of the first record
    int displays = 0;         // displays whose first module sits on this connection
    int recordsStored = 0;    // min(displays, 67)
    int displaysLeftOut() const { return displays - recordsStored; }
};

// The file images the save would send: one per run of connections in module table order, each
// holding the records of the displays whose first module lies in that run (display numbers
// counted over the whole table), the first 67 of them when there are more. No modules, or no
// first module of a display: no files.
std::vector<PcConfigFile> BuildPcConfigFiles(const GuiSettings& settings,
                                             std::span<const PcConfigModule> modules);

// ---- Load ----

struct PcConfigParse {
    ReadStatus status = ReadStatus::Ok;  // Short / Malformed: the walk stopped early
    int recordsRead = 0;                 // records walked (any type)
    int displaysApplied = 0;             // display records copied into the settings
    int displaysIgnored = 0;             // display records beyond the connection's displays
    bool modeApplied = false;            // the dynamic name mode byte was there and taken
};

// Lays one file's records over the settings: display record j (of type 0) goes to display
// firstDisplay + j while j < displayCount; other record types are skipped. The byte after the
// last record becomes the dynamic name mode of `slot`. The walk is bounded by the bytes given:
// a count or a record length that would run past them stops the walk (status Short), and the
// mode byte is then not taken, since where it stands is unknown; a display record whose body is
// shorter than a display record's stops the walk as Malformed. Records copied before a stop stay.
// No checksum or length check is made, as modules have always been read.
PcConfigParse ApplyPcConfigFile(GuiSettings& settings, ConstBytes file, int slot, int firstDisplay,
                                int displayCount);

// ---- With the modules ----

struct PcConfigConnectionResult {
    int slot = 0;
    LinkResult stored;      // save: the module's reply to the file write
    int bytesRead = 0;      // load: the bytes of the file read
    int displays = 0;       // displays whose first module sits on the connection
    int leftOut = 0;        // save: displays beyond the 67 a file holds
    PcConfigParse parse{};  // load only
};

struct PcConfigReport {
    std::vector<PcConfigConnectionResult> connections;
    bool settingsSaved = false;  // save only: "QX_GUI.set" was written
};

// The operator's notice when one connection has more displays than its file can hold
// (connection number from 1, displays on it, first display number not stored, from 1).
inline constexpr const char* kPcConfigOverflowFormat =
    "Connection %d has %d displays, but \"ux_PC_Config.set\" holds only 67 of them. "
    "The overview settings of display %d and the ones after it are kept on this PC only.";

// Save (direction 0): builds the files, sends each to the whole connection of its target
// (command 0x12, device byte 0xF1), tells the operator about any connection whose displays did
// not all fit (caption "QX Tessaly", warning icon), then writes the settings to `settingsFile`.
PcConfigReport SavePcConfig(Link& link, Operator& op, const GuiSettings& settings,
                            const std::filesystem::path& settingsFile,
                            std::span<const PcConfigModule> modules);

// Load (direction 1): for each module whose slot differs from the previous module's (the first
// counts), reads the connection's file (device byte 0xF1, at most 2048 bytes) and lays it over
// the settings. The display numbers of a connection's records start at the number of displays
// whose first module comes before that connection in the table, so a connection whose file is
// missing, or holds fewer or more records than it has displays, never shifts the arrangement of
// the other connections' displays. The first-of-display marks must be those of the table as it
// will be formed.
PcConfigReport LoadPcConfig(Link& link, GuiSettings& settings, std::span<const PcConfigModule> modules);

// direction 0 save, 1 load; any other direction does nothing.
PcConfigReport SyncPcConfig(Link& link, Operator& op, GuiSettings& settings,
                            const std::filesystem::path& settingsFile,
                            std::span<const PcConfigModule> modules, int direction);

}  // namespace tessaly
