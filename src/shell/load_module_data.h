#pragma once
// Loading one unit's data: start-up runs LoadModuleData for every unit of the module table, and
// the theme elements manager runs it again (with a download request) after the operator has
// changed theme elements.
//
// For one unit it brings the unit's "_G_L_O_B_A_L_.sys" into the module record (and writes back
// to the unit only the few fields the program owns), reads the unit information block and the
// application memory header, makes sure the unit's local folder holds the seven theme element
// images (built from the factory files of "eModuleSave/default" when missing), downloads them to
// the unit's application memory when the unit lacks them or when asked, keeps the unit's label
// memory and audio meter offsets up to date, and loads the images the canvas draws with into the
// module record.
//
// Runs on the thread that issues module commands (the user-interface thread). Every text goes to
// the operator: step texts to the progress window, failures to message boxes without caption.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/ports.h"
#include "layout/module_record.h"
#include "shell/program.h"
#include "theme/glyph_table.h"
#include "theme/theme_download.h"
#include "theme/theme_memory.h"

namespace tessaly {

// ---- Texts the operator sees -----------------------------------------------------------------
inline constexpr std::string_view kReadAppInformationFailedText = "Read APP Information False !!";
// Before every 5120-byte block of a download: load index + 1, module count, connection number,
// unit number, image k, number of images, bytes sent so far, the image's data size.
inline constexpr const char* kDownloadOsdFormat =
    "Download OSD To Module (%d/%d)  ( NET:%d - %d)   (%d/%d) ... %d / %d";
inline constexpr std::string_view kWriteAppHeaderRetryText = "Write APPBuffer Hander false Retry !";
inline constexpr std::string_view kWriteLabelOffsetsText = "Write Unicode Label Memory Offset...";
inline constexpr std::string_view kWriteLabelOffsetsRetryText = "Write Offset Command false Retry !";
inline constexpr std::string_view kWriteAudioMeterTableRetryText =
    "Write Audio Meter Skin APPBuffer Hander false Retry !";
// A download after which the unit still lacks some of its seven images: connection number,
// unit number, images the unit took, images in all. The unit stays unsigned and is offered the
// download again at the next start.
inline constexpr const char* kDownloadIncompleteFormat = "NET:%d QSB:%d  Download OSD false !! (%d/%d)";
// The theme elements manager's pass over the modules, per module (from 1).
inline constexpr const char* kInitModuleSystemFormat = "Init Module System (%d)";

// ---- What is read from the unit ---------------------------------------------------------------
// The unit information block: bytes of the unit's memory device 0 at this address. Two check
// words (the second the complement of the first) and, at byte 18, a 16-bit word that is kept only
// when the check words agree. All 20 bytes are read, so that the word at 18 arrives whole.
inline constexpr std::uint32_t kUnitInformationAddress = 0x08F40000;
inline constexpr std::size_t kUnitInformationLength = 20;
// The PC font record (50 bytes) in the glyph table area: "PC_FONT:", a 0 byte, then the face name.
inline constexpr std::string_view kPcFontMarker = pcfont::kMarker;
inline constexpr std::size_t kPcFontRecordLength = pcfont::kRecordLength;
inline constexpr std::size_t kPcFontNameOffset = pcfont::kNameOffset;

struct LoadModuleDataOptions {
    // The header writes after a download and of the audio meter table are repeated while the unit
    // does not report the write complete; after this many tries in all the load gives up on that
    // write and shows the step's retry text once more as a message box.
    int headerWriteTries = 20;
    // The label memory offsets write is repeated this many more times while the unit does not
    // answer at all.
    int labelOffsetRetries = 5;
};

// What the load did, for callers and tests; what the operator must know is shown as it happens.
struct LoadModuleDataReport {
    bool systemFileKept = false;    // the record's system file was loaded before and kept as it is
    int systemFileBytes = 0;        // bytes of the unit's "_G_L_O_B_A_L_.sys" received
    bool systemFileWhole = false;   // the file arrived whole (its length word equals what came)
    bool systemFileWrittenBack = false;  // the write-back of the program's fields was sent
    std::uint32_t appMemoryBase = 0;     // 0: no application memory (or none could be read)
    bool headerRead = false;             // the application memory header arrived whole
    std::vector<EodKind> imagesBuilt;    // local images built from the factory files
    bool downloaded = false;             // the theme element download ran
    bool lastLayoutRemoved = false;      // the unit was fresh: its local "LAST_LAYOUT.pt" went
    int imagesDownloaded = 0;            // images whose every block the unit took
    bool headerWritten = false;          // the signature and entries 0..81 reached the unit
    bool labelOffsetsWritten = false;    // the label memory offsets were (re)written
    bool audioMeterTableWritten = false;  // the audio meter entries were (re)written
    bool headerWriteGaveUp = false;      // a header write hit its bound
};

// A module record as the program makes one for a unit (module search, "Insert Module", the
// command-line load): the unit's key, the system file's defaults (a unit whose own file never
// arrives still has a whole file to show, write back and save) and a window per video input.
std::unique_ptr<ModuleRecord> NewModuleRecord(const ConnectionKey& key);

// Loads one unit's data into `module` (see the file comment for the order of the steps).
//
// themeDownloadRequest > 0 forces the theme element download and sends each block only once (no
// block retries); secondDownloadRequest == 1 forces the download too. Start-up passes 0, its
// special-mode flag, 0. With defaultMode the local mirror's system file is not taken (unless the
// retrieve option is exactly 1) and the unit's file is not copied in; the tally assignment and
// colours then get their defaults.
//
// The unit's file wins over the mirror when the retrieve option is exactly 1 and the program is
// online. The system file is taken in by the first load of a record only: a later load (the
// theme elements manager's) keeps the record's file and writes nothing of it to the unit. What the program writes back to the unit from the record is limited to the header size
// word, the GPI codes, tally assignment and colours, video format tag 0, WSS tag 0's text and the
// flag word, and only when the unit's file arrived whole; a file that never arrives whole (three
// more reads while the unit is reached) is reported with "Load _G_L_O_B_A_L_.sys false !!" and
// not taken into the record at all.
//
// The download runs when the unit's header could be read and the unit lacks its theme elements
// (signature 0 or older, a font entry 66..68 at 0) or one was asked for. A unit that has never
// been offered theme elements (signature 0, no download begun) first loses its local
// "LAST_LAYOUT.pt" and is marked; a marked unit keeps it. The header's signature and entries
// 0..81 are written only when the unit took all seven images; otherwise the operator is told
// ("NET:%d QSB:%d  Download OSD false !! (%d/%d)") and the unit is offered the download again at
// the next start. The audio meter entries 112..117 the unit is given are always those of its
// local image (or, when that cannot be read, of the factory files), never 0 from the map. The
// record's theme data (skin pictures, font character counts, clock and logo pictures) is read
// from the unit's images; the canvas draws with it.
LoadModuleDataReport LoadModuleData(Program& program, Operator& op, ModuleRecord& module,
                                    std::int8_t themeDownloadRequest, bool defaultMode,
                                    int secondDownloadRequest, const LoadModuleDataOptions& options = {});

// The theme elements manager's OK: for every module i (from 1) "Init Module System (%d)", command
// 0xFC with 1, LoadModuleData with the second download request 1 (the records' system files,
// loaded at start-up, stay as they are), command 0xFC with 0; then the flash save of the theme
// elements (FlashSaveModules) and "Done." under "QX Tessaly".
void ApplyThemeElementsToModules(Program& program, Operator& op, const LoadModuleDataOptions& options = {});

}  // namespace tessaly
