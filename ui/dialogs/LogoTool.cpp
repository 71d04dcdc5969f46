/*
 * Picks the logo file and sends it to the main module of the current display, asking for a file
 * only when such a module exists. An ".omp" file is read raw, within a size bound, and sent as it
 * is. Any other file is loaded as an image and passed to the conversion with the display's width
 * and height in the target. A file that cannot be read or loaded is reported as "Load False !!".
 */
#include "ui/dialogs/LogoTool.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <string>

#include "common/paths.h"
#include "gfx/image_io.h"
#include "theme/eod_file.h"
#include "theme/theme_manager.h"

namespace tessaly {

namespace {

constexpr std::string_view kLogoFilter = "Module OSD (*.omp)|*.omp|Picture File (*.bmp)|*.bmp||";
// Anything larger is no picture a module could take.
constexpr std::uintmax_t kOmpReadLimit = kPictureRecordLimit + 4 + 1;

bool isOmp(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The extension is lowered first, so ".OMP" and ".Omp" also count as module pictures.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".omp";
}

}  // namespace

QStringList LogoTool::nameFilters() {
    QStringList out;
    // The filter text is split into one entry per filter, and the PNG entry follows them.
    for (const std::string& f : FileDialogNameFilters(kLogoFilter)) out << QString::fromStdString(f);
    out << QStringLiteral("PNG Picture (*.png)");
    return out;
}

LogoResult LogoTool::run(Program& program, Operator& op, const OpenFileChooser& chooser) {
    DisplayLayout* display = program.displays.count() > 0 ? program.displays.current() : nullptr;
    ModuleRecord* module = display != nullptr ? display->mainModule() : nullptr;
    // With no display, or a display without a main module, it refuses before any file dialog
    // opens.
    if (module == nullptr) return LogoResult::Refused;
    const auto file = chooser(QStringLiteral("Open"), QString(), nameFilters());
    // An empty result from the chooser means the operator cancelled.
    if (!file) return LogoResult::Refused;

    LogoTarget target;
    target.key = module->key;
    target.folder = ModuleFilePath(program.mirror(), module->key);
    target.displayWidth = display->resolutionRect.width();
    target.displayHeight = display->resolutionRect.height();

    if (isOmp(*file)) {
        // A file over kOmpReadLimit bytes, or one that cannot be read, gives no bytes.
        const auto bytes = ReadWholeFile(*file, kOmpReadLimit);
        if (!bytes) {
            op.message("Load False !!", "", MessageIcon::None);
            return LogoResult::Refused;
        }
        return DownloadPictureFileAsLogo(*bytes, target, program.link, op);
    }
    const auto image = LoadImageFile(*file);
    if (!image) {
        op.message("Load False !!", "", MessageIcon::None);
        return LogoResult::Refused;
    }
    return ConvertAndDownloadLogo(*image, target, program.link, op);
}

}  // namespace tessaly
