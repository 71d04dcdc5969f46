/*
 * Builds the application memory header that a unit holds after a theme download and places it in
 * the units of a simulated module model. giveAppMemory writes a base into each unit's machine
 * information record. giveThemeElements then reads that base back and writes the header and marker
 * bytes there, so it acts only on units whose status area already names a nonzero base.
 */
#include "sim/app_memory.h"

#include <algorithm>

#include "common/bytes.h"
#include "sim/frame.h"
#include "sim/module_model.h"

namespace tessaly::sim {

namespace {

// Where a unit keeps each kind of theme element from its base, and how many of each it holds.
struct ElementArea {
    // Header entry index of the first element of this kind; its count entries follow
    // consecutively.
    int firstEntry;
    int count;
    // Offset from the base of the first element; the others follow kElementSpacing apart.
    std::uint32_t start;
};
// Entries 82 to 111 are not in this table: 82 is the glyph table and 83 to 111 are the label
// areas, both filled separately. The audio meter skins take entries 112 to 117, and entries 118 to
// 199 stay zero.
constexpr ElementArea kElementAreas[] = {
    {0, 48, 0x00000410},    // border skins
    {48, 18, 0x00019410},   // label skins
    {66, 4, 0x00025C10},    // fonts
    {70, 8, 0x00125C10},    // tally lamps
    {78, 1, 0x00157C10},    // start logo
    {79, 3, 0x0017D410},    // analog clock skins
    {112, 6, 0x005714D0},   // audio meter skins
};
constexpr std::uint32_t kElementSpacing = 0x100;  // the test elements are small
constexpr int kGlyphTableEntry = 82;
constexpr std::uint32_t kGlyphTableArea = 0x001FA410;
constexpr int kFirstLabelAreaEntry = 83;
constexpr int kLabelMemoryEndEntry = 111;
constexpr std::uint32_t kFirstLabelArea = 0x0025E410;
constexpr std::uint32_t kLabelAreaSize = 0x1C050;
constexpr int kEndMarkerEntry = 200;

}  // namespace

std::vector<Byte> themeElementsHeader() {
    std::vector<Byte> header(appheader::kSize, 0);
    setLe32(header, appheader::kSignature, appheader::kThemeSignature);
    for (const ElementArea& area : kElementAreas) {
        for (int i = 0; i < area.count; ++i) {
            setLe32(header, appheader::entry(area.firstEntry + i), area.start + kElementSpacing * static_cast<std::uint32_t>(i));
        }
    }
    setLe32(header, appheader::entry(kGlyphTableEntry), kGlyphTableArea);
    // Label areas lie back to back: entry 83 is at 0x0025E410, entry 84 at 0x0025E410 + 0x1C050 =
    // 0x0027A460, and so on up to entry 111.
    for (int e = kFirstLabelAreaEntry; e <= kLabelMemoryEndEntry; ++e) {
        setLe32(header, appheader::entry(e), kFirstLabelArea + kLabelAreaSize * static_cast<std::uint32_t>(e - kFirstLabelAreaEntry));
    }
    // The end marker holds the size of the theme element memory, not the offset of an element.
    setLe32(header, appheader::entry(kEndMarkerEntry), kAppMemorySize);
    return header;
}

void giveThemeElements(ModuleModel& model) {
    const std::vector<Byte> header = themeElementsHeader();
    for (int position = 0; position <= kMaxUnitPosition; ++position) {
        if (!model.hasBoard(position)) continue;
        Board& unit = model.board(position);
        // A status area shorter than the machine information record has no base to read, so the
        // unit is skipped.
        if (unit.statusArea.size() < machineinfo::kSize) continue;
        const std::uint32_t base = le32(unit.statusArea, machineinfo::kAppMemoryBase);
        if (base == 0) continue;
        unit.memory.write(kAppMemoryDevice, base, header);
        for (const ElementArea& area : kElementAreas) {
            for (int i = 0; i < area.count; ++i) {
                // Each marker is 0xE1, the entry index, the element's index within its kind, then
                // 0xE1 again, so a read at an element's offset shows which element it is.
                const Byte marker[4] = {0xE1, static_cast<Byte>(area.firstEntry), static_cast<Byte>(i), 0xE1};
                unit.memory.write(kAppMemoryDevice, base + le32(header, appheader::entry(area.firstEntry + i)), marker);
            }
        }
    }
}

void giveAppMemory(ModuleModel& model, std::uint32_t base) {
    for (int position = 0; position <= kMaxUnitPosition; ++position) {
        if (!model.hasBoard(position)) continue;
        std::vector<Byte>& status = model.board(position).statusArea;
        // Grows the status area only. One that is already longer keeps its length and bytes, and
        // only the base word changes.
        status.resize(std::max(status.size(), machineinfo::kSize), 0);
        setLe32(status, machineinfo::kAppMemoryBase, base);
    }
}

}  // namespace tessaly::sim
