#pragma once
// The output resolutions the program offers, the video timing of each, and the operation that
// sets a unit's output format in its layout image and connection key.
//
// A unit's output format lives in three places: connection key byte 9 (resolution code) and
// byte 10 (frame rate in whole Hz, 59 for 59.94); layout image byte 0 (resolution code) and
// image bytes 1348..1379 (the 32-byte output timing record, whose SW × SH is the display size in
// module pixels). The layout image is handled here as plain bytes so that the settings layer
// does not depend on the layout model; the offsets below are those of the layout image.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/connection_key.h"

namespace tessaly {

// ---- The 32-byte output timing record: thirteen u16 fields, then three u16 zero ----
namespace output_timing {
inline constexpr std::size_t kSize = 32;
inline constexpr std::size_t kHT = 0;  // total pixels per line
inline constexpr std::size_t kVT = 2;  // total lines
inline constexpr std::size_t kSW = 4;  // active width (module pixels)
inline constexpr std::size_t kSH = 6;  // active height
inline constexpr std::size_t kHBlank = 8;
inline constexpr std::size_t kHFrontPorch = 10;
inline constexpr std::size_t kHSyncLen = 12;
inline constexpr std::size_t kHSyncPolar = 14;
inline constexpr std::size_t kVBlank = 16;
inline constexpr std::size_t kVFrontPorch = 18;
inline constexpr std::size_t kVSyncLen = 20;
inline constexpr std::size_t kVSyncPolar = 22;
inline constexpr std::size_t kFrameRate100 = 24;  // frame rate × 100
inline constexpr int kFieldCount = 13;
// Field names in record order, as the hidden timing editor lists them.
inline constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "HT",         "VT",     "SW",          "SH",       "HBlank",     "HFrontPorch", "HSyncLen",
    "HSyncPolar", "VBlank", "VFrontPorch", "VSyncLen", "VSyncPolar", "FrameRate100"};
}  // namespace output_timing

using OutputTiming = std::array<Byte, output_timing::kSize>;

// ---- Where the output format sits in a unit's layout image and key ----
inline constexpr std::size_t kImageResolutionCode = 0;   // layout image byte 0
inline constexpr std::size_t kImageOutputTiming = 1348;  // layout image bytes 1348..1379
inline constexpr std::size_t kImageMinimumSize = kImageOutputTiming + output_timing::kSize;
inline constexpr int kKeyResolutionCode = 9;  // connection key byte 9
inline constexpr int kKeyFrameRate = 10;      // connection key byte 10, whole Hz (59 = 59.94)

// New module records use this format.
inline constexpr int kDefaultResolutionCode = 2;  // " 1024 x 768"
inline constexpr int kDefaultRefreshHz = 60;

// The active rectangle of an entry; an empty one means "no entry".
struct ResolutionRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const ResolutionRect&, const ResolutionRect&) = default;
};

// One entry of the list: its index is also its resolution code.
struct ResolutionEntry {
    std::string_view name;
    int code = 0;
    ResolutionRect rect;
    std::array<std::uint16_t, output_timing::kFieldCount> timing{};
};

// The list ends at the first entry with an empty rectangle; this is how many it holds.
inline constexpr int kResolutionCount = 19;
// Room searched for entries, as the list's users expect.
inline constexpr int kResolutionRoom = 100;

// The list, in order (code 0 " 800 x 480" … code 18 " 1080 x 1920 ").
const std::array<ResolutionEntry, kResolutionCount>& ResolutionTable();

enum class ResolutionLookup : int {
    ByIndex = 0,        // the entry at the given index
    ByCode = 1,         // the entry whose code is the given one
    ByIndexNumber = 2,  // the entry whose index equals the given number
};

struct ResolutionFound {
    std::string name;  // narrow text, as the list spells it (leading space included)
    int code = -1;
    ResolutionRect rect;  // empty when no entry matched
    OutputTiming timing{};
    bool found() const { return !rect.empty(); }
};

// Looks an entry up. With refresh 50 the 50 Hz variants replace the records of codes 10 and 17;
// with refresh not 0, FrameRate100 of the copied record becomes refresh × 100. Nothing matched
// (an index or code outside the list): rect empty, code -1, timing zero.
ResolutionFound GetResolution(ResolutionLookup mode, int codeOrIndex, int refresh);

// A timing record's fields.
std::uint16_t TimingField(ConstBytes timing, std::size_t field);
// The display size a timing record gives: SW × SH module pixels.
struct OutputSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const OutputSize&, const OutputSize&) = default;
};
OutputSize OutputSizeOfTiming(ConstBytes timing);

// Sets a unit's output format: image byte 0 = code; image bytes 1348..1379 = the code's timing
// record (the 50 Hz variant for refresh 50), FrameRate100 = refresh × 100 when refresh is not 0
// and 5994 when it is 59; key byte 9 = code, key byte 10 = FrameRate100 / 100. False, and
// nothing changes, for a code outside the list or an image shorter than the timing record's end.
bool SetOutputFormat(Bytes layoutImage, ConnectionKey& key, int code, int refreshHz);

}  // namespace tessaly
