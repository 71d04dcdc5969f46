#pragma once
// The layout of a unit's application memory (device 0): a 1040-byte header with 256 index
// entries, then one fixed area per kind of theme element. Offsets are relative to the unit's
// application memory base (the u32 at byte 8 of its 500-byte machine information record).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/bytes.h"

namespace tessaly {

inline constexpr int kThemeEntryCount = 256;

// Index entries of the memory map: the first entry of each area.
namespace themeentry {
inline constexpr int kBorderSkins = 0;  // 0 to 47: 6 skins x 8 pictures
inline constexpr int kLabelSkins = 48;  // 48 to 65: 6 skins x 3 pictures
inline constexpr int kFonts = 66;       // 66 to 69
inline constexpr int kTally = 70;       // 70 to 77: green set 1-4, red set 1-4
inline constexpr int kStartLogo = 78;
inline constexpr int kAnalogClocks = 79;  // 79 to 81
inline constexpr int kGlyphTable = 82;    // glyph table and status-tag names
inline constexpr int kLiveLabels = 83;    // live Unicode label area
inline constexpr int kPresetLabels = 84;  // 84 to 110: Unicode label areas of preset slots 0 to 26
inline constexpr int kLastPresetLabels = 110;
inline constexpr int kLabelMemoryEnd = 111;
inline constexpr int kAudioMeters = 112;  // 112 to 117
inline constexpr int kEndMarker = 200;
}  // namespace themeentry

inline constexpr std::uint32_t kAppHeaderSize = 1040;
inline constexpr std::uint32_t kBorderSkinArea = 0x00000410;
inline constexpr std::uint32_t kLabelSkinArea = 0x00019410;
inline constexpr std::uint32_t kFontArea = 0x00025C10;
inline constexpr std::uint32_t kTallyArea = 0x00125C10;
inline constexpr std::uint32_t kStartLogoArea = 0x00157C10;
inline constexpr std::uint32_t kAnalogClockArea = 0x0017D410;
inline constexpr std::uint32_t kGlyphTableArea = 0x001FA410;
inline constexpr std::uint32_t kLiveLabelArea = 0x0025E410;
inline constexpr std::uint32_t kUnicodeLabelAreaSize = 0x1C050;  // 114768
inline constexpr std::uint32_t kLabelMemoryTailSize = 0x2800;    // from entry 111 up to entry 112
inline constexpr std::uint32_t kThemeMemorySize = 0x00600000;    // 6 MiB, also the end marker
// The PC font record inside the glyph table area.
inline constexpr std::uint32_t kPcFontRecordOffset = 0x62400;
// The application's working copy of a theme image (the picture work buffer).
inline constexpr std::uint32_t kThemeWorkingCopySize = 0x708000;
// Where a converted logo goes: behind the 6 MiB of theme elements.
inline constexpr std::uint32_t kLogoDownloadOffset = 0x600000;

// Sizes of the areas, in bytes.
inline constexpr std::uint32_t kBorderSkinAreaSize = 102400;
inline constexpr std::uint32_t kLabelSkinAreaSize = 51200;
inline constexpr std::uint32_t kFontAreaSize = 1048576;
inline constexpr std::uint32_t kTallyAreaSize = 204800;
inline constexpr std::uint32_t kStartLogoAreaSize = 153600;
inline constexpr std::uint32_t kAnalogClockAreaSize = 512000;
inline constexpr std::uint32_t kGlyphTableAreaSize = 409600;

// The table of 256 offsets that start-up fills and every theme operation reads; entries not
// named above are 0.
class ThemeMemoryMap {
  public:
    ThemeMemoryMap();
    std::uint32_t entry(int index) const { return entries_.at(static_cast<std::size_t>(index)); }
    const std::array<std::uint32_t, kThemeEntryCount>& entries() const { return entries_; }
    // Start of the Unicode label area of preset slot s (0 to 26); nothing beyond slot 26 exists.
    static bool hasPresetLabelArea(int slot) {
        return slot >= 0 && slot <= themeentry::kLastPresetLabels - themeentry::kPresetLabels;
    }

  private:
    std::array<std::uint32_t, kThemeEntryCount> entries_{};
};

// The fixed map (the same for every unit).
const ThemeMemoryMap& StandardThemeMemoryMap();

// The application memory header (1040 bytes at the base): u32 signature, 12 bytes, then 256
// u32 index entries, little-endian.
namespace appheader {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kEntries = 16;
inline constexpr std::uint32_t kSignatureValue = 0x20090912;
// The word behind the signature (one of the 12 bytes the map leaves to the program): while the
// signature is 0 it tells a unit that has never been offered theme elements from one whose
// download began and never completed ("EODL" in memory). Cleared when the header is signed.
inline constexpr std::size_t kDownloadBegun = 4;
inline constexpr std::uint32_t kDownloadBegunValue = 0x4C444F45;
// Signature and entries 0 to 81: written after a theme download.
inline constexpr std::size_t kElementPartLength = 344;
// Entries 82 to 254: the label memory offsets.
inline constexpr std::size_t kLabelOffsets = 0x158;
inline constexpr std::size_t kLabelOffsetsLength = 692;
// Entries 112 to 117: the audio meter skins.
inline constexpr std::size_t kAudioMeterEntries = 0x1D0;
inline constexpr std::size_t kAudioMeterEntriesLength = 24;
constexpr std::size_t entryOffset(int index) {
    return kEntries + 4 * static_cast<std::size_t>(index);
}
}  // namespace appheader

struct AppMemoryHeader {
    std::array<Byte, kAppHeaderSize> bytes{};

    std::uint32_t signature() const { return le32(bytes, appheader::kSignature); }
    void setSignature(std::uint32_t v) { setLe32(bytes, appheader::kSignature, v); }
    bool downloadBegun() const { return le32(bytes, appheader::kDownloadBegun) == appheader::kDownloadBegunValue; }
    void setDownloadBegun(bool begun) {
        setLe32(bytes, appheader::kDownloadBegun, begun ? appheader::kDownloadBegunValue : 0);
    }
    std::uint32_t entry(int index) const { return le32(bytes, appheader::entryOffset(index)); }
    void setEntry(int index, std::uint32_t v) { setLe32(bytes, appheader::entryOffset(index), v); }
};

// The kinds of theme element, each kept per unit in one "EOD" file of its folder. The first
// five are the kinds of the theme elements manager, numbered as it numbers them.
enum class EodKind {
    BorderSkin = 0,
    LabelSkin = 1,
    Font = 2,
    AnalogClock = 3,
    Logo = 4,
    Tally = 5,
    AudioMeter = 6
};
inline constexpr int kEodKindCount = 7;
// The order in which a unit's EOD files are built and downloaded.
inline constexpr std::array<EodKind, kEodKindCount> kEodDownloadOrder = {
    EodKind::BorderSkin, EodKind::LabelSkin,   EodKind::Font,      EodKind::Tally,
    EodKind::Logo,       EodKind::AnalogClock, EodKind::AudioMeter};

// How a kind's items come from its source files.
enum class EodSource {
    Skin,     // a ".osd" file: picturesPerFile times (u32 length, picture record)
    Whole,    // a ".vtf" file: the whole file is one item
    Picture,  // an ".omp" file: u32 length (file size minus 4), then the picture record
};

struct EodKindInfo {
    EodKind kind;
    std::string_view managerName;  // "" for the kinds the manager does not offer
    std::string_view offeredFile;  // default file name of the manager's file dialog
    std::string_view fileFilter;   // filter of that dialog
    std::string_view moduleFile;   // the EOD file in the unit's folder
    int firstEntry = 0;            // index entry of the first item
    int itemCount = 0;
    std::uint32_t sizeLimit = 0;  // largest EOD file the manager writes
    std::uint32_t areaSize = 0;   // room of the kind's area in application memory
    EodSource source = EodSource::Whole;
    int picturesPerFile = 1;  // items per source file
};

const EodKindInfo& EodInfo(EodKind kind);
// The kind whose manager name the text names ("%d: Border SKIN - OK" names the border skins);
// the longest match wins so that "Analog Clock" is not read as something shorter.
bool EodKindFromManagerText(std::string_view text, EodKind& kind);

}  // namespace tessaly
