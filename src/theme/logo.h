#pragma once
// The logo tool: an image's pixels converted to a picture record, kept as "LOGO.omp" in the
// unit's folder of the local mirror and downloaded behind the unit's 6 MiB of theme elements.
// The core receives pixels (the program's image reader decodes the file); an existing ".omp"
// file is downloaded as it is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "common/ports.h"
#include "link/link.h"
#include "theme/picture.h"

namespace tessaly {

inline constexpr std::string_view kLogoFileName = "LOGO.omp";
// A logo at least this wide and at the same time at least this high is refused.
inline constexpr int kLogoWidthLimit = 640;
inline constexpr int kLogoHeightLimit = 480;
// The machine information record and the place of the application memory base in it.
inline constexpr int kMachineInfoLength = 500;
inline constexpr std::size_t kMachineInfoAppBase = 8;

struct LogoTarget {
    ConnectionKey key;
    std::filesystem::path folder;  // the unit's folder of the local mirror
    int displayWidth = 0;          // the current display, in module pixels
    int displayHeight = 0;
};

enum class LogoResult {
    Downloaded,
    Refused,          // a refusal the operator was shown; nothing written or sent
    FileWriteFailed,  // "LOGO.omp" could not be written; nothing sent
    NoBase,           // the unit reports no application memory base (or none could be read): nothing sent
    DownloadFailed,   // the unit did not take every block
};

// The unit's application memory base: the u32 at byte 8 of its 500-byte machine information
// record. Nothing when the record did not arrive whole; 0 when the unit has no application memory.
std::optional<std::uint32_t> ReadAppMemoryBase(const ConnectionKey& key, Link& link);

// True when a logo of width x height fits the display and is not 640 x 480 or larger.
bool LogoSizeAccepted(int width, int height, int displayWidth, int displayHeight);

// Checks the size ("Image Width=%d Height=%d, Error Format ! \n"), measures the compressed length
// pixel by pixel ("ZIP Process ...%d / %d", once per row and at the end), refuses a record above
// 3 MiB ("%d k more then 3072k can't process it !!") and builds the picture record.
std::optional<std::vector<Byte>> ConvertLogo(const PixelImage& image, int displayWidth, int displayHeight,
                                             Operator& op);

// Sends a picture record to the unit at its application memory base + 0x600000: refuses a record
// of 108 bytes or less ("Load False !!"), reads the base from the machine information record,
// sends nothing when it is 0, shows "Download LOGO  ... %dk / %dk" before each block and hides
// the progress window's STOP button at the end.
LogoResult DownloadLogo(ConstBytes record, const ConnectionKey& key, Link& link, Operator& op);

// Pixels to "LOGO.omp" in the target's folder (the bare record, replacing any old one), then
// the download.
LogoResult ConvertAndDownloadLogo(const PixelImage& image, const LogoTarget& target, Link& link,
                                  Operator& op);

// An existing ".omp" file: refuses a length above 3 MiB ("Need memory %d k Can't Process it !!"),
// a file shorter than its length ("Load False !!") and a picture larger than the display
// ("Error !,Picture size bigger than resoultion !"); then downloads its record.
LogoResult DownloadPictureFileAsLogo(ConstBytes ompFile, const LogoTarget& target, Link& link, Operator& op);

}  // namespace tessaly
