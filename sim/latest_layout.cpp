#include "sim/latest_layout.h"

#include <string>

#include "sim/layout_offsets.h"
#include "sim/module_model.h"

namespace tessaly::sim {

namespace {

using namespace layout;

// Record header.
constexpr std::size_t kRecordLength = 0;
constexpr std::size_t kFormatMark = 2;
constexpr std::uint16_t kFormatMarkValue = 0xE17B;
constexpr std::size_t kChecksum = 4;
constexpr std::size_t kName = 8;
constexpr std::size_t kModuleBlockLength = 88;
constexpr std::size_t kWindowBlockLength = 90;
constexpr std::size_t kImage = 92;
constexpr int kMetersPerWindow = 16;

constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 1080;
// The windows of one half: four across, 16:9.
constexpr std::uint16_t kWindowWidth = 448;
constexpr std::uint16_t kWindowHeight = 252;
constexpr std::uint16_t kWindowLeft = 16;
constexpr std::uint16_t kWindowStep = 476;
constexpr std::uint16_t kWindowTop = 24;
// Colours as the records hold them: red in the low byte; a label background's top byte is its
// opacity (128 = opaque).
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kLabelBlue = 0x80800000;
constexpr std::uint32_t kAmber = 0x8000C0FF;
constexpr std::uint32_t kYellow = 0x0000FFFF;
constexpr std::uint32_t kCyan = 0x00FFFF00;

void putGeometry(Bytes b, std::size_t at, std::uint16_t x, std::uint16_t y, std::uint16_t w,
                 std::uint16_t h) {
    setLe16(b, at, x);
    setLe16(b, at + 2, y);
    setLe16(b, at + 4, w);
    setLe16(b, at + 6, h);
}

void putText(Bytes b, std::size_t at, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<Byte>(text[i]);
}

// A shown object record at `record` with its geometry.
void showObject(Bytes image, std::size_t record, std::uint16_t x, std::uint16_t y, std::uint16_t w,
                std::uint16_t h) {
    setLe32(image, record, le32(image, record) | kShown);
    putGeometry(image, record + kRecordGeometry, x, y, w, h);
}
}  // namespace

std::vector<Byte> latestLayoutRecord(int unitIndex, bool lastOfDisplay) {
    std::vector<Byte> record(kLayoutRecordLength, 0);
    Bytes r(record);
    setLe16(r, kRecordLength, static_cast<std::uint16_t>(kLayoutRecordLength));
    setLe16(r, kFormatMark, kFormatMarkValue);
    putText(r, kName, kLatestLayoutName);
    setLe16(r, kModuleBlockLength, static_cast<std::uint16_t>(kHeaderBlockLength));
    setLe16(r, kWindowBlockLength, static_cast<std::uint16_t>(kWindowBlockSize));

    Bytes image = r.subspan(kImage);
    image[kFullScreenState] = kNoFullScreen;
    image[kLastOfDisplay] = lastOfDisplay ? 1 : 0;
    setLe16(image, kOutputWidth, kWidth);
    setLe16(image, kOutputHeight, kHeight);
    const bool upper = !lastOfDisplay;
    const auto half = static_cast<std::uint16_t>(upper ? 0 : kHeight / 2);
    for (int w = 0; w < 4; ++w) {
        const auto x = static_cast<std::uint16_t>(kWindowLeft + kWindowStep * w);
        const auto y = static_cast<std::uint16_t>(half + kWindowTop);
        const std::size_t block = kHeaderBlockLength + kWindowBlockSize * static_cast<std::size_t>(w);
        image[kStacking + static_cast<std::size_t>(w)] = static_cast<Byte>(w);
        putGeometry(image, block + kWindowGeometry, x, y, kWindowWidth, kWindowHeight);

        // Its short label under the picture: white on blue, the first built-in font.
        const std::size_t label = kShortLabels + kShortLabelSize * static_cast<std::size_t>(w);
        showObject(image, label, static_cast<std::uint16_t>(x + 74),
                   static_cast<std::uint16_t>(y + kWindowHeight + 8), 300, 40);
        image[label + kRecordFontLetter] = 'B';
        setLe32(image, label + kLabelTextColour, kWhite);
        setLe32(image, label + kLabelBackground, kLabelBlue);
        putText(image, label + kRecordText,
                "UNIT " + std::to_string(unitIndex + 1) + " IN " + std::to_string(w + 1));

        // A tally lamp in the picture's top-left corner, two meter bars along its right edge.
        showObject(image, block + kTallyLamps, static_cast<std::uint16_t>(x + 8),
                   static_cast<std::uint16_t>(y + 8), 24, 24);
        for (int bar = 0; bar < 2; ++bar) {
            const std::size_t entry =
                kMeterTable + kMeterEntrySize * static_cast<std::size_t>(kMetersPerWindow * w + bar);
            image[entry] = 1;
            setLe16(image, entry + kMeterX, static_cast<std::uint16_t>(x + kWindowWidth - 36 + 16 * bar));
            setLe16(image, entry + kMeterY, static_cast<std::uint16_t>(y + 16));
            image[entry + kMeterGroup] = static_cast<Byte>(2 * w);
            image[entry + kMeterWidth] = 12;
            setLe16(image, entry + kMeterHeight, static_cast<std::uint16_t>(kWindowHeight - 32));
        }
        if (!upper) continue;
        if (w == 0) {
            setLe32(image, block, kColourBorderOn);
            image[block + kBorderSize] = 6;
            setLe32(image, block + kBorderColour, kAmber);
        } else if (w == 1) {
            setLe32(image, block + kDetectionFlags, kSafeArea1On | kSafeArea2On);
            for (std::size_t k = 0; k < 4; ++k) {
                setLe16(image, block + kSafeArea1Insets + 2 * k, 50);
                setLe16(image, block + kSafeArea2Insets + 2 * k, 100);
            }
            setLe32(image, kSafeArea1Colours + 4 * static_cast<std::size_t>(w), kYellow);
            setLe32(image, kSafeArea2Colours + 4 * static_cast<std::size_t>(w), kCyan);
        } else if (w == 2) {
            setLe32(image, block, kBorderSkinOn);
            image[block + kBorderSkinNumber] = 8;  // the second skin
            setLe16(image, block + kBorderSkinCopy, 1);
        }
    }

    if (upper) {
        // The temperature readout (shown by the display's main unit) and an analog clock.
        showObject(image, kTemperature, 40, 340, 260, 40);
        image[kTemperature + kRecordFontLetter] = 'B';
        showObject(image, kAnalogClock, 1700, 330, 180, 180);
    } else {
        // A digital clock with its name, the date, the weekday and the seconds; the logo.
        showObject(image, kDigitalClock, 40, 880, 600, 48);
        image[kDigitalClock + kRecordFontLetter] = 'C';
        image[kDigitalClock + kClockFormat] = 0x02 | 0x04 | 0x08 | 0x10;
        putText(image, kDigitalClock + kRecordText, "STUDIO " + std::to_string(unitIndex + 1));
        showObject(image, kLogo, 1640, 870, 240, 120);
    }

    // The module keeps the complement of the 32-bit sum of the words behind the checksum.
    std::uint32_t sum = 0;
    for (std::size_t i = kName; i < kLayoutRecordLength; i += 4) sum += le32(r, i);
    setLe32(r, kChecksum, ~sum);
    return record;
}

void giveLatestLayouts(ModuleModel& model) {
    std::vector<int> units;
    for (int position = 0; position <= kMaxUnitPosition; ++position) {
        if (model.hasBoard(position)) units.push_back(position);
    }
    // The program lists a module's units from the highest position down, so the unit at the
    // lowest position is the last of the chain and carries the flag.
    for (std::size_t i = 0; i < units.size(); ++i) {
        model.board(units[i]).files.put(kLatestLayoutName, latestLayoutRecord(static_cast<int>(i), i == 0));
        // What the unit shows after its start: the layout it stored last.
        model.loadStoredLayout(units[i], kLatestLayoutName);
    }
}

}  // namespace tessaly::sim
