// glyphs: the glyph table of a PC font.
//
//   glyphs build --font FACE --height H [--bold] [--italic] --out FILE [--json]
//       Every character from 32 to 126 drawn in the font (H: cell height in pixels) into the glyph
//       table the modules compose ASCII label texts from, written to FILE; prints the length of
//       the ASCII part, the length of the name part and the font height. A table that would not
//       fit before the PC font record of its area is refused and nothing is written.

#include "cli/cmd_glyphs.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/json_writer.h"
#include "common/paths.h"
#include "gfx/offscreen_gui.h"
#include "gfx/qt_text_renderer.h"
#include "theme/glyph_table.h"

namespace tessaly::cli {

namespace {

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli glyphs --help)\n";
    return kExitUsage;
}

int runBuild(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json", "--bold", "--italic"}, {"--font", "--height", "--out"}});
    const auto height = a.number("--height", 4, 400);
    if (!a.ok()) return usage(a.error());
    if (!a.positionals().empty()) return usage("glyphs build takes no positional arguments");
    if (!a.value("--font") || !height || !a.value("--out"))
        return usage("glyphs build needs --font FACE, --height H and --out FILE");
    FontDescription font;
    font.faceName = *a.value("--font");
    font.height = static_cast<int>(*height);
    font.weight = a.has("--bold") ? pcfont::kBoldWeight : 400;
    font.italic = a.has("--italic");

    GlyphTable table;
    {
        OffscreenGui gui;
        QtTextRenderer renderer;
        table = BuildGlyphTable(renderer, font, {}, &ctx.op);
    }
    if (table.error != GlyphTableError::None) return kExitFailed;
    if (!WriteFileAtomically(*a.value("--out"), table.bytes.data(), table.bytes.size())) {
        std::cerr << "cannot write " << *a.value("--out") << '\n';
        return kExitFailed;
    }
    if (a.has("--json")) {
        std::cout << JsonWriter()
                         .beginObject()
                         .field("asciiLength", table.asciiLength)
                         .field("nameLength", table.nameLength)
                         .field("height", table.height)
                         .endObject()
                         .text()
                  << '\n';
    } else {
        std::cout << "ascii " << table.asciiLength << " bytes, names " << table.nameLength << " bytes, height "
                  << table.height << '\n';
    }
    return kExitOk;
}

}  // namespace

int runGlyphs(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return usage("glyphs needs build");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "build") return runBuild(ctx, rest);
    return usage("unknown glyphs command " + args[0]);
}

}  // namespace tessaly::cli
