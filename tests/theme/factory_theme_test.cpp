// The factory theme files that the build draws (eModuleSave/default): every file of the factory
// table is there and decodes completely, and a unit's EOD files assemble from them without a
// single message to the operator.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "theme/eod_file.h"
#include "theme/picture.h"
#include "theme/skin_parts.h"
#include "theme/theme_manager.h"
#include "theme/vtf_font.h"

namespace tessaly {
namespace {

// The folder comes from the TESSALY_FACTORY_FOLDER macro, so these tests read the factory files
// where they lie.
const std::filesystem::path kFactory{TESSALY_FACTORY_FOLDER};

std::vector<Byte> read(const std::string& name) {
    // Reads at most 16 MiB. Any failure yields an empty vector, which the callers treat as a
    // missing file.
    auto bytes = ReadWholeFile(kFactory / name, 16u * 1024 * 1024);
    return bytes ? *bytes : std::vector<Byte>{};
}

// Distinct colours of a picture: a drawn picture has more than one.
std::size_t colours(const DecodedPicture& p) {
    return std::set<std::uint32_t>(p.pixels.begin(), p.pixels.end()).size();
}

// The pictures of a skin database, each decoded.
std::vector<DecodedPicture> skinPictures(const std::vector<Byte>& file) {
    // Walks records of a 32-bit length followed by that many bytes until the input ends. A length
    // that cannot be read, or a record cut short, returns an empty list, which then fails any
    // count check.
    std::vector<DecodedPicture> pictures;
    ByteReader r(file);
    while (r.remaining() > 0) {
        const auto length = r.u32();
        const auto record = length ? r.bytes(*length) : std::nullopt;
        if (!record) return {};
        pictures.push_back(DecodePictureRecord(*record));
    }
    return pictures;
}

TEST(FactoryTheme, EveryFileOfTheTableDecodesCompletely) {
    // Every factory file of every kind is checked the way its source requires: a skin database, a
    // single picture file, or a whole font.
    for (EodKind kind : kEodDownloadOrder) {
        const EodKindInfo& info = EodInfo(kind);
        for (const std::string& name : DefaultElementFiles(kind)) {
            SCOPED_TRACE(name);
            const std::vector<Byte> file = read(name);
            ASSERT_FALSE(file.empty()) << "missing";
            switch (info.source) {
                case EodSource::Skin: {
                    const auto pictures = skinPictures(file);
                    // Each skin file must hold exactly the number of pictures its kind gives, no
                    // more and no fewer.
                    ASSERT_EQ(pictures.size(), static_cast<std::size_t>(info.picturesPerFile));
                    for (const DecodedPicture& p : pictures) {
                        ASSERT_EQ(p.status, ReadStatus::Ok);
                        EXPECT_GT(p.width, 0);
                        // More than one colour rules out a blank or single-colour picture that
                        // would still decode as Ok.
                        EXPECT_GT(colours(p), 1u);
                    }
                    break;
                }
                case EodSource::Picture: {
                    const PictureFileView view = ParsePictureFile(file);
                    ASSERT_EQ(view.status, ReadStatus::Ok);
                    // The picture file must start with its length, and that length must be the
                    // rest of the file after the 4-byte field.
                    EXPECT_TRUE(view.lengthPrefixed);
                    EXPECT_EQ(view.announced, file.size() - 4);  // the rule start-up checks
                    const DecodedPicture p = DecodePictureFile(file);
                    ASSERT_EQ(p.status, ReadStatus::Ok);
                    EXPECT_GT(colours(p), 1u);
                    break;
                }
                case EodSource::Whole: {
                    const VtfFontInfo font = ParseVtfFont(file);
                    ASSERT_EQ(font.status, ReadStatus::Ok);
                    EXPECT_EQ(font.characters, 95);  // codes 32 to 126
                    EXPECT_GT(font.height, 8);
                    const DecodedBitmap a = DecodeVtfGlyph(file, 'A');
                    // More than two distinct byte values in 'A' means the glyph holds drawn ink,
                    // not just a background and one flat value.
                    EXPECT_GT(std::set<Byte>(a.pixels.begin(), a.pixels.end()).size(), 2u) << "no ink in A";
                    break;
                }
            }
        }
    }
}

TEST(FactoryTheme, SkinPartsJoin) {
    using Part = BorderSkinPart;
    for (int s = 1; s <= 6; ++s) {
        const auto p = skinPictures(read("border_skin_" + std::to_string(s) + ".osd"));
        ASSERT_EQ(p.size(), 8u);
        // Indexes the eight pictures by the part's enum value, so the enum order must match the
        // order inside the file.
        const auto at = [&](Part part) { return p[static_cast<std::size_t>(part)]; };
        // Corners are as thick as the edges beside them.
        EXPECT_EQ(at(Part::Top).height, at(Part::TopLeft).height) << s;
        EXPECT_EQ(at(Part::Bottom).height, at(Part::BottomRight).height) << s;
        EXPECT_EQ(at(Part::Left).width, at(Part::TopLeft).width) << s;
        EXPECT_EQ(at(Part::Right).width, at(Part::TopRight).width) << s;
    }
    for (int s = 1; s <= 6; ++s) {
        const auto p = skinPictures(read("label_skin_" + std::to_string(s) + ".osd"));
        // Three label pictures of one height, so they can stand side by side in a row.
        ASSERT_EQ(p.size(), 3u);
        EXPECT_EQ(p[0].height, p[1].height) << s;
        EXPECT_EQ(p[1].height, p[2].height) << s;
    }
}

TEST(FactoryTheme, UnitFilesAssembleWithoutAMessage) {
    testing::TempDir unit;
    testing::ScriptedOperator op;
    const EodBuildReport report = BuildEodFiles(kFactory, unit.path(), op, EodBuildMode::All);
    // Any message to the operator fails the test, and each message is shown in full.
    for (const auto& m : op.messages) ADD_FAILURE() << "message: " << m.text;
    EXPECT_TRUE(report.writeFailed.empty());
    // One file must be built for every kind, since the factory folder supplies all of them.
    ASSERT_EQ(report.built.size(), static_cast<std::size_t>(kEodKindCount));
    for (EodKind kind : kEodDownloadOrder) {
        const EodKindInfo& info = EodInfo(kind);
        SCOPED_TRACE(std::string(info.moduleFile));
        const auto file = ReadWholeFile(unit.path() / info.moduleFile, 16u * 1024 * 1024);
        ASSERT_TRUE(file);
        // Each built file must stay within its kind's size limit.
        EXPECT_LE(file->size(), info.sizeLimit);
        const ParsedEod parsed = ParseEodFile(kind, *file);
        ASSERT_EQ(parsed.status, ReadStatus::Ok);
        // Every item must be present, because no factory file may be missing.
        for (const auto& item : parsed.items) EXPECT_TRUE(item.has_value());
    }
    // With every item present, no manager line may report None.
    for (const ThemeManagerLine& line : ThemeManagerLinesOfFolder(unit.path()))
        EXPECT_EQ(line.text.find("None"), std::string::npos) << line.text;
}

}  // namespace
}  // namespace tessaly
