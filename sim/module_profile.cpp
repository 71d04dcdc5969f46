/*
 * Builds a module's boards from a profile: the controller's information block, each unit's status
 * area and version block, unit 0's identity block, and the controller's system file. applyProfile
 * drives it: profilePositions picks the unit positions, and informationBlock builds the
 * controller's status area plus queued copies that carry the pending mark. putVersionDate and
 * putVersionNumber write fields into a caller's block after checking that the field fits. The
 * model must already hold a board at every position the profile names, since model.board throws
 * for one it lacks.
 */
#include "sim/module_profile.h"

#include <algorithm>
#include <stdexcept>

#include "sim/module_model.h"
#include "sim/system_file.h"

namespace tessaly::sim {

namespace {

constexpr std::size_t kVersionFieldSpan = 8;  // a date field uses bytes o .. o+7

void requireField(ConstBytes block, std::size_t offset, std::size_t span) {
    // Checking offset against the size first keeps size - offset from wrapping; for example, size
    // 10, offset 4 and span 8 leave 6 bytes, fewer than 8, so it throws.
    if (offset > block.size() || block.size() - offset < span)
        throw std::invalid_argument("version field at " + std::to_string(offset) + " lies outside the block");
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void putVersionDate(Bytes block, std::size_t offset, std::string_view yymmdd) {
    requireField(block, offset, kVersionFieldSpan);
    if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), isDigit))
        throw std::invalid_argument("a version date is six digits YYMMDD, not \"" + std::string(yymmdd) +
                                    "\"");
    // Most significant first: o+3, o+2, o+1, o, o+7, o+6.
    constexpr std::array<std::size_t, 6> kOrder{3, 2, 1, 0, 7, 6};
    // With "240615", byte o+3 gets '2', o+2 gets '4', o+1 gets '0', o gets '6', o+7 gets '1' and
    // o+6 gets '5'; bytes o+4 and o+5 keep their values.
    for (std::size_t i = 0; i < kOrder.size(); ++i) block[offset + kOrder[i]] = static_cast<Byte>(yymmdd[i]);
}

void putVersionNumber(Bytes block, std::size_t offset, std::uint32_t value) {
    requireField(block, offset, 4);
    setLe32(block, offset, value);
}

std::vector<int> profilePositions(const ModuleProfile& profile, int unitCount) {
    std::vector<int> positions;
    // With no unit list, the units sit at 0 .. unitCount-1, as the count constructor places them.
    if (profile.units.empty()) {
        for (int u = 0; u < unitCount; ++u) positions.push_back(u);
    } else {
        for (const UnitProfile& unit : profile.units) positions.push_back(unit.position);
    }
    return positions;
}

std::vector<Byte> informationBlock(const ModuleProfile& profile, const std::vector<int>& positions,
                                   bool countPending) {
    std::vector<Byte> block(infoblock::kSize, 0);
    setLe32(block, infoblock::kFirmware, profile.controllerFirmware);
    // A reported count replaces the real number of positions, and the pending mark is ORed onto
    // whichever count is used.
    Byte count = profile.reportedUnitCount.value_or(static_cast<Byte>(positions.size()));
    if (countPending) count = static_cast<Byte>(count | infoblock::kCountPending);
    block[infoblock::kUnitCount] = count;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const int p = positions[i];
        // Positions outside the table are skipped, and the type-40 mark comes from the unit at the
        // same index as its position.
        if (p < 0 || p >= infoblock::kPositionCount) continue;
        const bool type40 = i < profile.units.size() && profile.units[i].type40;
        block[infoblock::kPositions + static_cast<std::size_t>(p)] =
            static_cast<Byte>(infoblock::kUnitPresent | (type40 ? infoblock::kType40Mark : 0));
    }
    return block;
}

void applyProfile(ModuleModel& model, const ModuleProfile& profile, const std::array<Byte, 4>& unitAddress) {
    const std::vector<int> positions = profilePositions(profile, model.unitCount());

    Board& controller = model.board(kController);
    controller.statusArea = informationBlock(profile, positions, false);
    const std::vector<Byte> pending = informationBlock(profile, positions, true);
    // Each queued copy answers one command 0x00 read before the plain block in statusArea does.
    for (int i = 0; i < profile.pendingCountReads; ++i) controller.queuedStatusReads.push_back(pending);

    for (std::size_t i = 0; i < positions.size(); ++i) {
        Board& unit = model.board(positions[i]);
        const std::uint32_t firmware =
            i < profile.units.size() ? profile.units[i].firmware : kDefaultUnitFirmware;
        unit.statusArea.assign(unitstatus::kSize, 0);
        setLe32(unit.statusArea, unitstatus::kFirmware, firmware);
        if (i < profile.units.size() && !profile.units[i].versionBlock.empty())
            unit.memory.write(versionblock::kDevice, versionblock::kAddress, profile.units[i].versionBlock);
    }

    // The identity block goes only to a board at position 0, and only when a capability is given.
    if (profile.capability && model.hasBoard(0)) {
        std::array<Byte, identityblock::kSize> identity{};
        setLe32(identity, identityblock::kCheck, identityblock::kCheckValue);
        // When the words are not meant to match, the check value is stored twice instead of with
        // its complement.
        const std::uint32_t complement =
            profile.identityWordsMatch ? ~identityblock::kCheckValue : identityblock::kCheckValue;
        setLe32(identity, identityblock::kCheckComplement, complement);
        setLe16(identity, identityblock::kCapability, *profile.capability);
        model.board(0).memory.write(identityblock::kDevice, identityblock::kAddress, identity);
    }

    if (profile.systemFile) {
        std::vector<Byte> file = defaultSystemFile(unitAddress);
        setFixedText(file, controllerfile::kModelText, controllerfile::kModelTextSize,
                     profile.systemFile->modelText);
        file[controllerfile::kRouterKind] = profile.systemFile->routerKind;
        file[controllerfile::kOptionByte] = profile.systemFile->optionByte;
        // The checksum is computed after the text and bytes are set, so it reflects them.
        setLe32(file, sysfile::kChecksum, systemFileChecksum(file));
        controller.files.put(kSystemFileName, std::move(file));
    }

    model.setBoardVersion(profile.boardVersion);
}

}  // namespace tessaly::sim
