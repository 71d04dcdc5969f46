#pragma once
// Where the layout image (7720 bytes: a 5816-byte header block, then four 476-byte window
// blocks) keeps what the virtual module draws, as the module itself reads it: offsets from the
// start of the image, within an object record, within a window block and within an audio meter
// bar entry. All multi-byte fields little-endian.

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"

namespace tessaly::sim::layout {

// The image, from its start.
inline constexpr std::size_t kHeaderBlockLength = 5816;
inline constexpr std::size_t kWindowBlockSize = 476;
inline constexpr int kWindowSlots = 4;
inline constexpr std::size_t kFullScreenState = 1;
inline constexpr Byte kNoFullScreen = 254;
inline constexpr std::size_t kLastOfDisplay = 2;
inline constexpr std::size_t kLogo = 8;
inline constexpr std::size_t kShortLabels = 256;
inline constexpr std::size_t kShortLabelSize = 56;
inline constexpr std::size_t kLongLabels = 704;
inline constexpr std::size_t kLongLabelSize = 72;
inline constexpr int kLabelsPerKind = 8;
inline constexpr std::size_t kDigitalClock = 1280;
inline constexpr std::size_t kStacking = 1344;
inline constexpr std::size_t kOutputWidth = 1352;
inline constexpr std::size_t kOutputHeight = 1354;
inline constexpr std::size_t kTemperature = 1380;
inline constexpr std::size_t kMeterTable = 1420;
inline constexpr std::size_t kMeterEntrySize = 20;
inline constexpr int kMeterCount = 64;
inline constexpr std::size_t kAnalogClock = 2712;
inline constexpr std::size_t kSafeArea1Colours = 5584;
inline constexpr std::size_t kSafeArea2Colours = 5764;

// Object records (logo, labels, clocks, temperature, lamps, tags).
inline constexpr std::size_t kRecordFontLetter = 5;
inline constexpr std::size_t kClockFormat = 6;
inline constexpr std::size_t kRecordGeometry = 16;
inline constexpr std::size_t kLabelTextColour = 28;
inline constexpr std::size_t kLabelBackground = 32;
inline constexpr std::size_t kRecordText = 36;
inline constexpr std::uint32_t kShown = 0x80000000u;

// Window blocks.
inline constexpr std::size_t kBorderSkinNumber = 5;
inline constexpr std::size_t kBorderSkinCopy = 24;
inline constexpr std::size_t kBorderSize = 36;
inline constexpr std::size_t kBorderColour = 40;
inline constexpr std::uint32_t kBorderSkinOn = 0x100;
inline constexpr std::uint32_t kColourBorderOn = 0x1800;
inline constexpr std::size_t kWindowGeometry = 44;
inline constexpr std::uint16_t kSwitchedOff = 0x1000;  // in the x value
inline constexpr std::size_t kTallyLamps = 52;
inline constexpr std::size_t kTallyLampSize = 44;
inline constexpr int kTallyLampCount = 4;
inline constexpr std::size_t kStatusTags = 228;
inline constexpr std::size_t kStatusTagSize = 36;
inline constexpr int kStatusTagCount = 5;
inline constexpr std::size_t kDetectionFlags = 416;
inline constexpr std::uint32_t kSafeArea1On = 1u << 29;
inline constexpr std::uint32_t kSafeArea2On = 1u << 27;
inline constexpr std::size_t kSafeArea1Insets = 424;
inline constexpr std::size_t kSafeArea2Insets = 436;

// Audio meter bar entries.
inline constexpr std::size_t kMeterInUse = 0;
inline constexpr std::size_t kMeterX = 8;
inline constexpr std::size_t kMeterY = 10;
inline constexpr std::size_t kMeterGroup = 12;
inline constexpr std::size_t kMeterWidth = 13;
inline constexpr std::size_t kMeterHeight = 14;

}  // namespace tessaly::sim::layout
