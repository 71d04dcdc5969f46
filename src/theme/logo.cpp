/*
 * Turns an operator's picture into a logo picture record and downloads a record into a unit's
 * application memory. ConvertAndDownloadLogo runs ConvertLogo, which checks the size, measures the
 * compressed length step by step with progress and then builds the record. The record is saved to
 * the unit's folder and then handed to DownloadLogo. DownloadPictureFileAsLogo takes an existing
 * picture file instead and checks its stated length and dimensions first. DownloadLogo reads the
 * memory base from the unit's machine info and writes the record at a fixed offset from it, block
 * by block.
 */
#include "theme/logo.h"

#include <array>
#include <cstdio>
#include <string>

#include "common/paths.h"
#include "common/text_format.h"
#include "theme/theme_download.h"
#include "theme/theme_memory.h"

namespace tessaly {

namespace {

// Shown without caption or icon.
void say(Operator& op, const std::string& text) {
    op.message(text, "", MessageIcon::None);
}

// Truncates: 3,500,000 bytes gives 3417.
int kib(std::size_t bytes) {
    return static_cast<int>(bytes / 1024);
}

}  // namespace

bool LogoSizeAccepted(int width, int height, int displayWidth, int displayHeight) {
    // Only a picture that reaches both limits is refused here; one that reaches a single limit is
    // judged by the display size alone.
    if (width >= kLogoWidthLimit && height >= kLogoHeightLimit) return false;
    return width <= displayWidth && height <= displayHeight;
}

std::optional<std::vector<Byte>> ConvertLogo(const PixelImage& image, int displayWidth, int displayHeight,
                                             Operator& op) {
    if (!LogoSizeAccepted(image.width, image.height, displayWidth, displayHeight)) {
        say(op, FormatText("Image Width=%d Height=%d, Error Format ! \n", image.width, image.height));
        return std::nullopt;
    }
    const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // These cases return nothing without a message.
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != count) return std::nullopt;
    const std::vector<Byte> units = PixelUnits(image);

    PictureMeasure measure;
    std::size_t position = 0;
    std::optional<std::size_t> compressed;
    const std::size_t rowLength = static_cast<std::size_t>(image.width);
    // The loop runs until MeasurePictureStep returns the compressed length, with progress at each
    // row's start and at the end; the measurement only decides the refusal, and the record is
    // built anew from the units afterwards.
    while (!compressed) {
        if (position % rowLength == 0 || position == count) {
            op.progressText(
                FormatText("ZIP Process ...%d / %d", static_cast<int>(position), static_cast<int>(count)));
        }
        compressed = MeasurePictureStep(units, position, count, measure);
    }
    const std::size_t length = PictureRecordLength(*compressed);
    if (length > kPictureRecordLimit) {
        say(op, FormatText("%d k more then 3072k can't process it !!", kib(length)));
        return std::nullopt;
    }
    return BuildPictureRecord(image.width, image.height, units);
}

std::optional<std::uint32_t> ReadAppMemoryBase(const ConnectionKey& key, Link& link) {
    std::array<Byte, kMachineInfoLength> info{};
    // A failed read gives nothing; otherwise the base is the u32 at kMachineInfoAppBase of the
    // machine info block.
    if (!link.ReadWrite_MachineIO_A(kSelectUnit, key, kMachineInfoLength, info)) return std::nullopt;
    return le32(info, kMachineInfoAppBase);
}

LogoResult DownloadLogo(ConstBytes record, const ConnectionKey& key, Link& link, Operator& op) {
    // A record no longer than the minimum is refused before the link is used.
    if (record.size() <= kPictureMinimumLength) {
        say(op, "Load False !!");
        return LogoResult::Refused;
    }
    const std::optional<std::uint32_t> base = ReadAppMemoryBase(key, link);
    // A base of 0 counts as no base, with no message.
    if (!base || *base == 0) return LogoResult::NoBase;

    std::vector<Byte> data(record.begin(), record.end());
    RegionWrite how;
    how.address = *base + kLogoDownloadOffset;
    how.beforeBlock = [&](std::size_t sent, std::size_t total) {
        op.progressText(FormatText("Download LOGO  ... %dk / %dk", kib(sent), kib(total)));
    };
    const RegionWriteResult r = WriteRegion(link, key, data, how, op);
    // The progress display is stopped whether or not the write completed.
    op.progressShowStop(false);
    // Only a complete write counts as downloaded.
    return r == RegionWriteResult::Complete ? LogoResult::Downloaded : LogoResult::DownloadFailed;
}

LogoResult ConvertAndDownloadLogo(const PixelImage& image, const LogoTarget& target, Link& link,
                                  Operator& op) {
    const auto record = ConvertLogo(image, target.displayWidth, target.displayHeight, op);
    if (!record) return LogoResult::Refused;
    // A refusal leaves no file behind: the length rule of the download is judged first.
    if (record->size() <= kPictureMinimumLength) {
        say(op, "Load False !!");
        return LogoResult::Refused;
    }
    // The file is written before the download, so it remains even when the download fails; a
    // failed write stops before the link is used.
    if (!WriteFileAtomically(target.folder / kLogoFileName, record->data(), record->size())) {
        return LogoResult::FileWriteFailed;
    }
    return DownloadLogo(*record, target.key, link, op);
}

LogoResult DownloadPictureFileAsLogo(ConstBytes ompFile, const LogoTarget& target, Link& link, Operator& op) {
    // A first u32 above the limit is parsed to learn whether it is a length prefix; the file is
    // refused, with the needed KiB, when it is one or when the parse fails.
    if (ompFile.size() >= 4 && le32(ompFile, 0) > kPictureRecordLimit) {
        const PictureFileView probe = ParsePictureFile(ompFile);
        // A bare record's first four bytes are no length; only a true length is judged here.
        if (probe.lengthPrefixed || probe.status != ReadStatus::Ok) {
            say(op, FormatText("Need memory %d k Can't Process it !!",
                               static_cast<int>(le32(ompFile, 0) / 1024)));
            return LogoResult::Refused;
        }
    }
    const PictureFileView view = ParsePictureFile(ompFile);
    if (view.status != ReadStatus::Ok) {
        // The file holds less than its length promises: nothing worth sending.
        say(op, "Load False !!");
        return LogoResult::Refused;
    }
    // Dimensions are checked only when the record holds a full header; a shorter one goes on to
    // DownloadLogo's length rule.
    if (view.record.size() >= picturerecord::kHeaderSize) {
        const int width = le16(view.record, picturerecord::kWidth);
        const int height = le16(view.record, picturerecord::kHeight);
        if (width > target.displayWidth || height > target.displayHeight) {
            say(op, "Error !,Picture size bigger than resoultion !");
            return LogoResult::Refused;
        }
    }
    return DownloadLogo(view.record, target.key, link, op);
}

}  // namespace tessaly
