/*
 * Fills a unit's ModuleThemeData from its EOD files. Each kind's file is read whole from the unit
 * folder and split into items by ParseEodFile. Each picture item then becomes a ThemePicture (its
 * header size plus a decoded RGB copy), and each font item becomes a ThemeFont with a character
 * count. LoadModuleThemeData runs the refresh for the five kinds kept here. The refresh by folder
 * reads the file and hands its bytes to the refresh by bytes, which callers can also use directly.
 */
#include "theme/module_theme.h"

#include <algorithm>
#include <span>

#include "theme/eod_file.h"
#include "theme/picture.h"
#include "theme/vtf_font.h"

namespace tessaly {

namespace {

// An EOD file on disk is never larger than the largest kind's limit; anything far beyond is damaged.
constexpr std::uintmax_t kEodFileReadLimit = 16u * 1024 * 1024;

ThemePicture pictureOf(const std::optional<std::vector<Byte>>& item) {
    ThemePicture picture;
    if (!item) return picture;
    picture.present = true;
    // The size comes from the header even when the pixels behind it do not decode.
    const PictureRecordView view = ParsePictureRecord(*item);
    // A Short record still yields its width and height, because ParsePictureRecord sets them
    // before it reads the data, so the size is kept. Only Malformed, where the header's first byte
    // is not 0, leaves the size at 0 x 0.
    if (view.status != ReadStatus::Malformed) {
        picture.width = view.width;
        picture.height = view.height;
    }
    RgbPicture decoded = DecodePictureRecordRgb(*item);
    if (decoded.status == ReadStatus::Ok) picture.rgb = std::move(decoded.rgb);
    return picture;
}

// The kind's items, every one absent when the file is missing or damaged.
EodItems itemsOf(EodKind kind, const std::optional<std::vector<Byte>>& eodFile) {
    // A missing file is treated like a damaged one (Short). Its items are cleared and then padded
    // to the kind's item count with absent entries.
    ParsedEod parsed = eodFile ? ParseEodFile(kind, *eodFile) : ParsedEod{ReadStatus::Short, {}};
    if (parsed.status != ReadStatus::Ok) parsed.items.clear();
    // Resizing gives the kind's item count whatever the file held, so a short list gains absent
    // items and a long one is trimmed.
    parsed.items.resize(static_cast<std::size_t>(EodInfo(kind).itemCount));
    return parsed.items;
}

void fillPictures(std::span<ThemePicture> pictures, const EodItems& items) {
    // Array slots beyond the item list are reset to an absent picture, so a refresh leaves no
    // stale picture behind in these arrays.
    for (std::size_t i = 0; i < pictures.size(); ++i) pictures[i] = i < items.size() ? pictureOf(items[i]) : ThemePicture{};
}

}  // namespace

void RefreshModuleThemeData(ModuleThemeData& data, EodKind kind, const std::optional<std::vector<Byte>>& eodFile) {
    switch (kind) {
        case EodKind::BorderSkin:
            fillPictures(data.borderSkins, itemsOf(kind, eodFile));
            break;
        case EodKind::LabelSkin:
            fillPictures(data.labelSkins, itemsOf(kind, eodFile));
            break;
        case EodKind::Font: {
            const EodItems items = itemsOf(kind, eodFile);
            for (std::size_t f = 0; f < data.fonts.size(); ++f) {
                const auto& item = items[f];
                data.fonts[f] = ThemeFont{item.has_value(), item ? ParseVtfFont(*item).characters : 0};
            }
            break;
        }
        case EodKind::AnalogClock:
            fillPictures(data.analogClocks, itemsOf(kind, eodFile));
            break;
        case EodKind::Logo:
            data.logo = pictureOf(itemsOf(kind, eodFile).front());
            break;
        case EodKind::Tally:
        case EodKind::AudioMeter:
            break;
    }
}

void RefreshModuleThemeData(ModuleThemeData& data, EodKind kind, const std::filesystem::path& unitFolder) {
    RefreshModuleThemeData(data, kind, ReadWholeFile(unitFolder / EodInfo(kind).moduleFile, kEodFileReadLimit));
}

ModuleThemeData LoadModuleThemeData(const std::filesystem::path& unitFolder) {
    ModuleThemeData data;
    for (EodKind kind : {EodKind::BorderSkin, EodKind::LabelSkin, EodKind::Font, EodKind::AnalogClock, EodKind::Logo})
        RefreshModuleThemeData(data, kind, unitFolder);
    return data;
}

}  // namespace tessaly
