#include "sim/latest_layout.h"

#include <string>

#include "sim/module_model.h"

namespace tessaly::sim {

namespace {
// Record header.
constexpr std::size_t kRecordLength = 0;
constexpr std::size_t kFormatMark = 2;
constexpr std::uint16_t kFormatMarkValue = 0xE17B;
constexpr std::size_t kChecksum = 4;
constexpr std::size_t kName = 8;
constexpr std::size_t kModuleBlockLength = 88;
constexpr std::size_t kWindowBlockLength = 90;
constexpr std::size_t kImage = 92;
// Layout image, from the start of the image.
constexpr std::size_t kHeaderBlockLength = 5816;
constexpr std::size_t kWindowBlockSize = 476;
constexpr std::size_t kFullScreenState = 1;
constexpr Byte kNoFullScreen = 254;
constexpr std::size_t kLastOfDisplay = 2;
constexpr std::size_t kShortLabels = 256;
constexpr std::size_t kShortLabelSize = 56;
constexpr std::size_t kRecordGeometry = 16;
constexpr std::size_t kRecordText = 36;
constexpr std::size_t kStacking = 1344;
constexpr std::size_t kOutputWidth = 1352;
constexpr std::size_t kOutputHeight = 1354;
constexpr std::size_t kWindowGeometry = 44;
constexpr std::uint32_t kShown = 0x80000000u;
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 1080;

void putGeometry(Bytes b, std::size_t at, std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h) {
    setLe16(b, at, x);
    setLe16(b, at + 2, y);
    setLe16(b, at + 4, w);
    setLe16(b, at + 6, h);
}
}  // namespace

std::vector<Byte> latestLayoutRecord(int unitIndex, bool lastOfDisplay) {
    std::vector<Byte> record(kLayoutRecordLength, 0);
    Bytes r(record);
    setLe16(r, kRecordLength, static_cast<std::uint16_t>(kLayoutRecordLength));
    setLe16(r, kFormatMark, kFormatMarkValue);
    const std::string name = kLatestLayoutName;
    for (std::size_t i = 0; i < name.size(); ++i) r[kName + i] = static_cast<Byte>(name[i]);
    setLe16(r, kModuleBlockLength, static_cast<std::uint16_t>(kHeaderBlockLength));
    setLe16(r, kWindowBlockLength, static_cast<std::uint16_t>(kWindowBlockSize));

    Bytes image = r.subspan(kImage);
    image[kFullScreenState] = kNoFullScreen;
    image[kLastOfDisplay] = lastOfDisplay ? 1 : 0;
    setLe16(image, kOutputWidth, kWidth);
    setLe16(image, kOutputHeight, kHeight);
    for (int w = 0; w < 4; ++w) {
        const auto x = static_cast<std::uint16_t>((w % 2) * kWidth / 2);
        const auto y = static_cast<std::uint16_t>((w / 2) * kHeight / 2);
        image[kStacking + static_cast<std::size_t>(w)] = static_cast<Byte>(w);
        putGeometry(image, kHeaderBlockLength + kWindowBlockSize * static_cast<std::size_t>(w) + kWindowGeometry, x, y,
                    kWidth / 2, kHeight / 2);
        // The window's short label, centred under its picture.
        const std::size_t label = kShortLabels + kShortLabelSize * static_cast<std::size_t>(w);
        setLe32(image, label, kShown);
        putGeometry(image, label + kRecordGeometry, static_cast<std::uint16_t>(x + 330),
                    static_cast<std::uint16_t>(y + 470), 300, 50);
        const std::string text = "UNIT " + std::to_string(unitIndex + 1) + " IN " + std::to_string(w + 1);
        for (std::size_t i = 0; i < text.size(); ++i) image[label + kRecordText + i] = static_cast<Byte>(text[i]);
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
