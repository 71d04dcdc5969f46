/*
 * Builds the fixed table of area offsets shared by every unit, and keeps the per-kind facts that
 * download, manager and replace code look up through EodInfo. The map is constructed on the first
 * call of StandardThemeMemoryMap and is only read afterwards. kInfos is indexed by the EodKind
 * value, so its rows must stay in the enum's order, and EodKindFromManagerText searches the same
 * rows by manager name.
 */
#include "theme/theme_memory.h"

#include <stdexcept>

namespace tessaly {

ThemeMemoryMap::ThemeMemoryMap() {
    using namespace themeentry;
    entries_[kBorderSkins] = kBorderSkinArea;
    entries_[kLabelSkins] = kLabelSkinArea;
    entries_[kFonts] = kFontArea;
    entries_[kTally] = kTallyArea;
    entries_[kStartLogo] = kStartLogoArea;
    entries_[kAnalogClocks] = kAnalogClockArea;
    entries_[kGlyphTable] = kGlyphTableArea;
    // Entries 83 to 111 are consecutive Unicode label areas: live labels at 83 and preset slots 0
    // to 26 at 84 to 110. Entry 111 lands at kLiveLabelArea + 28 × 0x1C050.
    for (int e = kLiveLabels; e <= kLabelMemoryEnd; ++e) {
        entries_[static_cast<std::size_t>(e)] =
            kLiveLabelArea + static_cast<std::uint32_t>(e - kLiveLabels) * kUnicodeLabelAreaSize;
    }
    // The audio meter skins start one label tail after entry 111. Entries not set here stay 0.
    entries_[kAudioMeters] = entries_[kLabelMemoryEnd] + kLabelMemoryTailSize;
    entries_[kEndMarker] = kThemeMemorySize;
}

const ThemeMemoryMap& StandardThemeMemoryMap() {
    static const ThemeMemoryMap map;
    return map;
}

namespace {

// This is the value the map gives entry 112 (111 - 83 = 28 label areas plus the tail), written as
// a constant so the audio meter row can size its limit and area from it.
constexpr std::uint32_t kAudioMeterArea = kLiveLabelArea + 28 * kUnicodeLabelAreaSize + kLabelMemoryTailSize;

// The rows follow EodKind order. The last field gives the items per source file, so border skins
// number 48 / 8 = 6 and label skins 18 / 3 = 6.
const std::array<EodKindInfo, kEodKindCount> kInfos = {{
    {EodKind::BorderSkin, "Border SKIN", "border_skin.OSD", "Skin OSD Database (*.OSD)|*.OSD||",
     "EOD_BorderSkin.dat", themeentry::kBorderSkins, 48, 102400, kBorderSkinAreaSize, EodSource::Skin, 8},
    {EodKind::LabelSkin, "Label SKIN", "label_skin.OSD", "Skin OSD Database (*.OSD)|*.OSD||",
     "EOD_LabelSkin.dat", themeentry::kLabelSkins, 18, 51200, kLabelSkinAreaSize, EodSource::Skin, 3},
    {EodKind::Font, "FONT", "font.vtf", "OSD Font Database (*.vtf)|*.vtf||", "EOD_VerdaTypeFont.dat",
     themeentry::kFonts, 4, 1048576, kFontAreaSize, EodSource::Whole, 1},
    {EodKind::AnalogClock, "Analog Clock", "AnalogClock_skin.omp", "Analog Clock Skin  (*.omp)|*.omp||",
     "EOD_AnalogClockSKIN.dat", themeentry::kAnalogClocks, 3, 512000, kAnalogClockAreaSize,
     EodSource::Picture, 1},
    {EodKind::Logo, "Logo", "start_logo.omp", "Logo  (*.omp)|*.omp||", "EOD_StartRunLogo.dat",
     themeentry::kStartLogo, 1, 153600, kStartLogoAreaSize, EodSource::Picture, 1},
    {EodKind::Tally, "", "", "", "EOD_TallySkin.dat", themeentry::kTally, 8, 204800, kTallyAreaSize,
     EodSource::Picture, 1},
    // The audio meter skins have no limit of their own: their area runs up to the end marker.
    {EodKind::AudioMeter, "", "", "", "EOD_AudioMeter_SkinB.dat", themeentry::kAudioMeters, 6,
     kThemeMemorySize - kAudioMeterArea, kThemeMemorySize - kAudioMeterArea, EodSource::Picture, 1},
}};

}  // namespace

const EodKindInfo& EodInfo(EodKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    // A value cast from outside the enum throws here instead of reading past the table.
    if (i >= kInfos.size()) throw std::out_of_range("EodInfo: unknown kind");
    return kInfos[i];
}

bool EodKindFromManagerText(std::string_view text, EodKind& kind) {
    // Keeps the longest name found anywhere in the text. Empty names never match, and a tie keeps
    // the earlier row. When nothing matches, kind is left unchanged and the result is false.
    std::size_t best = 0;
    for (const EodKindInfo& info : kInfos) {
        if (info.managerName.empty() || info.managerName.size() <= best) continue;
        if (text.find(info.managerName) != std::string_view::npos) {
            best = info.managerName.size();
            kind = info.kind;
        }
    }
    return best > 0;
}

}  // namespace tessaly
