#pragma once
// A factory folder ("eModuleSave/default") drawn with the theme core's own encoders, for tests
// and benchmarks that load units' data: two border skins of two pictures, one label skin, four
// one-glyph fonts and every picture the other kinds need (tally lamps, start logo, clock and
// meter skins). The pictures' colours tell the files apart.
//
// With the default picture size the whole folder is a few kilobytes, so that each of a unit's
// seven images goes down in one block; larger pictures give a download of many blocks.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "theme/picture.h"
#include "theme/vtf_font.h"

namespace tessaly::testing {

// Creates the parent folders and replaces the file with `bytes`.
inline void WriteBytesFile(const std::filesystem::path& path, const std::vector<Byte>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Size of every picture of the factory folder, in pixels.
struct FactoryPictureSize {
    int width = 3;
    int height = 2;
};

// A picture whose colours follow from `seed`; neighbouring pixels differ.
inline PixelImage FactoryPicture(std::uint32_t seed, FactoryPictureSize size = {}) {
    PixelImage image{size.width, size.height, {}};
    const auto count = static_cast<std::uint32_t>(size.width * size.height);
    image.pixels.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) image.pixels.push_back(0xFF000000u | (seed * 0x01030507u + i * 0x111111u));
    return image;
}

// Writes the factory files into `folder` (normally DefaultElementFolder(workingFolder)).
inline void WriteFactoryFolder(const std::filesystem::path& folder, FactoryPictureSize size = {}) {
    std::uint32_t seed = 1;
    const auto picture = [&] { return EncodePictureFile(FactoryPicture(seed++, size)).bytes; };
    // A skin file: elements of a u32 length followed by a picture record.
    const auto skin = [&](int pictures) {
        std::vector<Byte> file;
        for (int p = 0; p < pictures; ++p) {
            const std::vector<Byte> record = EncodePictureRecord(FactoryPicture(seed++, size)).bytes;
            std::vector<Byte> length(4);
            setLe32(length, 0, static_cast<std::uint32_t>(record.size()));
            file.insert(file.end(), length.begin(), length.end());
            file.insert(file.end(), record.begin(), record.end());
        }
        return file;
    };
    WriteBytesFile(folder / "border_skin_1.osd", skin(2));
    WriteBytesFile(folder / "border_skin_2.osd", skin(2));
    WriteBytesFile(folder / "label_skin_1.osd", skin(1));
    for (int f = 1; f <= 4; ++f) {
        const auto ink = static_cast<Byte>(60 * f);
        WriteBytesFile(folder / ("Font_type_" + std::to_string(f) + ".vtf"),
                       BuildVtfFont({VtfGlyph{65, 2, 2, {0, ink, ink, 0}}}));
    }
    for (int t = 1; t <= 4; ++t) WriteBytesFile(folder / ("TallyG_" + std::to_string(t) + ".omp"), picture());
    for (int t = 1; t <= 4; ++t) WriteBytesFile(folder / ("TallyR_" + std::to_string(t) + ".omp"), picture());
    WriteBytesFile(folder / "start_logo.omp", picture());
    for (int c = 1; c <= 3; ++c) {
        WriteBytesFile(folder / ("AnalogClock_skin_" + std::to_string(c) + ".omp"), picture());
    }
    for (int m = 1; m <= 6; ++m) {
        WriteBytesFile(folder / ("AudioMeter_Skin_" + std::to_string(m) + ".omp"), picture());
    }
}

}  // namespace tessaly::testing
