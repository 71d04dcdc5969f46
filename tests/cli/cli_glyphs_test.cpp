// tessaly-cli glyphs build: a real font's glyph table written to a file that reads back whole,
// with the lengths and height the tool prints; a bold face draws wider glyphs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "support/temp_dir.h"
#include "theme/glyph_table.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector rather than an
// error.
std::vector<Byte> FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}

TEST(CliGlyphs, TheTableOfAFontIsWrittenAndReadsBack) {
    testing::TempDir folder;
    int regularWidth = 0;
    // The regular face runs first: its width sum is kept in regularWidth, which the bold pass then
    // has to exceed.
    for (const bool bold : {false, true}) {
        SCOPED_TRACE(bold);
        const std::filesystem::path out = folder.path() / (bold ? "bold.bin" : "regular.bin");
        std::vector<std::string> args{"glyphs", "build", "--font", "DejaVu Sans", "--height", "24", "--out", out.string(),
                                      "--json"};
        if (bold) args.push_back("--bold");
        const CliResult r = testing::RunCli(args, folder.path());
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        const testing::Json doc = Document(r);
        const std::vector<Byte> table = FileBytes(out);
        // The file holds exactly as many bytes as the tool reports for asciiLength.
        EXPECT_EQ(doc["asciiLength"].integer(), static_cast<long long>(table.size()));
        EXPECT_EQ(doc["nameLength"].integer(), 0);

        const ParsedGlyphTable p = ParseGlyphTable(table);
        ASSERT_EQ(p.status, ReadStatus::Ok) << p.why;
        EXPECT_EQ(doc["height"].integer(), p.height);
        EXPECT_GE(p.height, 20);  // the cell of a 24-pixel font
        // Every printable character from 33 to 126 must have a drawn width; the space, 32, is left
        // out of this check but counted in the sum below.
        for (int c = 33; c <= 126; ++c) EXPECT_GT(p.glyphs[static_cast<std::size_t>(c)].width, 0) << c;
        int width = 0;
        for (int c = 32; c <= 126; ++c) width += p.glyphs[static_cast<std::size_t>(c)].width;
        if (bold) {
            EXPECT_GT(width, regularWidth);
        }
        // Set on both passes but only read on the bold one, after the regular pass has set it.
        regularWidth = width;
    }
}

TEST(CliGlyphs, AFontAndAHeightAreNeeded) {
    testing::TempDir folder;
    const std::filesystem::path out = folder.path() / "t.bin";
    // Without --font the tool gives usage status 2 and creates no output file.
    const CliResult r = testing::RunCli({"glyphs", "build", "--height", "24", "--out", out.string()}, folder.path());
    EXPECT_EQ(r.exitStatus, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace tessaly
