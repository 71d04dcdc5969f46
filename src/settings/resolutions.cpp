/*
 * Holds a fixed list of output resolutions, each with a name, a code equal to its index, an active
 * rectangle and 13 timing fields. GetResolution finds an entry by index or by code and, for a 50
 * Hz request, swaps in the 50 Hz records for codes 10 and 17. It then packs the fields into a
 * 32-byte little-endian record and, when a refresh is given, overwrites the frame rate.
 * SetOutputFormat checks its inputs, calls GetResolution by code, and writes the code and the
 * record into a unit's layout image and its connection key.
 */
#include "settings/resolutions.h"

#include <algorithm>

namespace tessaly {

namespace {

using Fields = std::array<std::uint16_t, output_timing::kFieldCount>;

// HT, VT, SW, SH, HBlank, HFrontPorch, HSyncLen, HSyncPolar, VBlank, VFrontPorch, VSyncLen,
// VSyncPolar, FrameRate100.
// clang-format off
constexpr std::array<ResolutionEntry, kResolutionCount> kTable{{
    {" 800 x 480", 0, {0, 0, 800, 480}, {1040, 521, 800, 480, 240, 32, 80, 0, 32, 3, 7, 1, 7500}},
    {" 800 x 600", 1, {0, 0, 800, 600}, {1040, 645, 800, 600, 240, 32, 80, 0, 45, 3, 4, 1, 6000}},
    {" 1024 x 768", 2, {0, 0, 1024, 768}, {1328, 798, 1024, 768, 304, 48, 104, 0, 30, 3, 4, 1, 6000}},
    {" 1280 x 720 (VESA)", 3, {0, 0, 1280, 720}, {1712, 773, 1280, 720, 432, 64, 136, 0, 53, 3, 5, 1, 6000}},
    {" 1280 x 768", 4, {0, 0, 1280, 768}, {1664, 798, 1280, 768, 384, 64, 128, 0, 30, 3, 7, 1, 6000}},
    {" 1280 x 1024", 5, {0, 0, 1280, 1024}, {1744, 1100, 1280, 1024, 464, 80, 136, 0, 76, 3, 7, 1, 6000}},
    {" 1360 x 768", 6, {0, 0, 1360, 768}, {1776, 798, 1360, 768, 416, 72, 136, 0, 30, 3, 5, 1, 6000}},
    {" 1400 x 1050", 7, {4, 0, 1400, 1050}, {1944, 1127, 1400, 1050, 544, 96, 152, 0, 77, 3, 4, 1, 6000}},
    {" 1680 x 1050", 8, {0, 0, 1680, 1050}, {1840, 1080, 1680, 1050, 160, 32, 48, 0, 30, 6, 3, 1, 6000}},
    {" 1600 x 1200", 9, {0, 0, 1600, 1200}, {2160, 1245, 1600, 1200, 560, 112, 168, 0, 45, 3, 4, 1, 6000}},
    {" 1920 x 1080 (1080p)", 10, {0, 0, 1920, 1080}, {2200, 1125, 1920, 1080, 280, 88, 44, 1, 45, 4, 5, 1, 6000}},
    {" 1920 x 1200", 11, {0, 0, 1920, 1200}, {2080, 1235, 1920, 1200, 160, 32, 48, 0, 35, 6, 3, 1, 6000}},
    {" 1280 x 800", 12, {0, 0, 1280, 800}, {1680, 831, 1280, 800, 400, 72, 128, 0, 31, 3, 6, 1, 6000}},
    {" 1920 x 1080 ( JVC )", 13, {0, 0, 1920, 1080}, {2640, 1125, 1920, 1080, 720, 528, 44, 1, 45, 4, 5, 1, 5000}},
    {" 1920 x 1080 ( Sharp )", 14, {0, 0, 1920, 1080}, {2640, 1125, 1920, 1080, 720, 528, 44, 1, 45, 4, 5, 0, 5000}},
    {" 720 x 480  ( 59.94 )", 15, {0, 0, 720, 480}, {880, 499, 720, 480, 160, 48, 32, 1, 19, 3, 10, 0, 5994}},
    {" 720 x 576 ( 50 Hz )", 16, {0, 0, 720, 576}, {880, 592, 720, 576, 160, 48, 32, 1, 16, 3, 7, 0, 5000}},
    {" 1280 x 720 (CEA)", 17, {0, 0, 1280, 720}, {1650, 750, 1280, 720, 370, 110, 40, 1, 30, 5, 5, 1, 6000}},
    {" 1080 x 1920 ", 18, {0, 0, 1080, 1920}, {1240, 1975, 1080, 1920, 160, 48, 32, 1, 55, 3, 10, 1, 6000}},
}};
// clang-format on

// The records that replace codes 10 and 17 when 50 Hz is asked for.
constexpr Fields k1080p50{2640, 1125, 1920, 1080, 720, 528, 44, 1, 45, 4, 5, 1, 5000};
constexpr Fields k720p50{1980, 750, 1280, 720, 700, 440, 40, 1, 30, 5, 5, 1, 5000};

constexpr int kHalfHundredHz = 50;
constexpr int kNtscHz = 59;
constexpr std::uint16_t kNtscFrameRate100 = 5994;

// Field i goes to bytes 2i..2i+1, so the 13 fields fill bytes 0..25 and bytes 26..31 stay zero
// from the value-initialised record.
OutputTiming recordOf(const Fields& fields) {
    OutputTiming t{};
    for (std::size_t i = 0; i < fields.size(); ++i) setLe16(t, 2 * i, fields[i]);
    return t;
}

// Out-of-range indexes and entries with an empty rectangle both give nullptr, which callers treat
// as no match.
const ResolutionEntry* entryAt(int index) {
    if (index < 0 || index >= kResolutionCount) return nullptr;
    const ResolutionEntry& e = kTable[static_cast<std::size_t>(index)];
    return e.rect.empty() ? nullptr : &e;
}

}  // namespace

const std::array<ResolutionEntry, kResolutionCount>& ResolutionTable() {
    return kTable;
}

ResolutionFound GetResolution(ResolutionLookup mode, int codeOrIndex, int refresh) {
    const ResolutionEntry* entry = nullptr;
    switch (mode) {
        case ResolutionLookup::ByIndex:
        // Because an entry's index is its code, both index modes resolve the same way.
        case ResolutionLookup::ByIndexNumber:
            entry = entryAt(codeOrIndex);
            break;
        case ResolutionLookup::ByCode:
            for (const ResolutionEntry& e : kTable) {
                // The list ends at the first empty rectangle, so the scan never goes past it.
                if (e.rect.empty()) break;
                if (e.code == codeOrIndex) {
                    entry = &e;
                    break;
                }
            }
            break;
    }
    ResolutionFound found;
    if (entry == nullptr) return found;

    found.name = std::string(entry->name);
    found.code = entry->code;
    found.rect = entry->rect;
    const Fields* fields = &entry->timing;
    if (refresh == kHalfHundredHz && entry->code == 10) fields = &k1080p50;
    if (refresh == kHalfHundredHz && entry->code == 17) fields = &k720p50;
    found.timing = recordOf(*fields);
    // A non-zero refresh replaces the frame rate in every case: refresh 60 on code 15 turns 5994
    // into 6000, while refresh 0 keeps the table's 5994.
    if (refresh != 0) {
        setLe16(found.timing, output_timing::kFrameRate100, static_cast<std::uint16_t>(refresh * 100));
    }
    return found;
}

std::uint16_t TimingField(ConstBytes timing, std::size_t field) {
    // A span too short for the field gives 0; a 25-byte span read at field 24 returns 0, not a
    // partial value.
    return timing.size() >= field + 2 ? le16(timing, field) : std::uint16_t{0};
}

OutputSize OutputSizeOfTiming(ConstBytes timing) {
    return {TimingField(timing, output_timing::kSW), TimingField(timing, output_timing::kSH)};
}

bool SetOutputFormat(Bytes layoutImage, ConnectionKey& key, int code, int refreshHz) {
    // Every check and the lookup come before any write, so a false result leaves both the image
    // and the key unchanged.
    if (layoutImage.size() < kImageMinimumSize) return false;
    // Refresh values the key cannot carry (it keeps whole Hz in one byte) are not a format.
    if (refreshHz < 0 || refreshHz > 255) return false;
    ResolutionFound found = GetResolution(ResolutionLookup::ByCode, code, refreshHz);
    if (!found.found()) return false;

    // GetResolution has already set 5900 for refresh 59; this changes it to 5994, and key byte 10
    // then gets 5994 / 100 = 59.
    if (refreshHz == kNtscHz) setLe16(found.timing, output_timing::kFrameRate100, kNtscFrameRate100);
    layoutImage[kImageResolutionCode] = static_cast<Byte>(found.code);
    std::copy(found.timing.begin(), found.timing.end(),
              layoutImage.begin() + static_cast<std::ptrdiff_t>(kImageOutputTiming));
    key.bytes[kKeyResolutionCode] = static_cast<std::uint8_t>(found.code);
    key.bytes[kKeyFrameRate] =
        static_cast<std::uint8_t>(le16(found.timing, output_timing::kFrameRate100) / 100);
    return true;
}

}  // namespace tessaly
