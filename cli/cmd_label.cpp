// label: a label text rendered as the modules take Unicode labels, and written to a module.
//
//   label render TEXT [--font FACE] [--height H] [--bold] [--italic] --out REC.bin [--png OUT.png] [--json]
//       The bitmap record of TEXT (u16 width, u16 height, the pixels compressed column by column)
//       into REC.bin, and with --png the picture it holds. A record longer than a label slot is
//       refused with the program's "false data more 7k can't make it !" and nothing is written.
//   label write TEXT --display N --label NAME [--font FACE] [--height H] [--bold] [--italic]
//       [--workdir DIR] [--port P] [--json]
//       After the program's start-up in the working folder: the label NAME of display N (a short
//       or long label, as tessaly-cli canvas --geometry names it, e.g. m1.label2) becomes a
//       Unicode label showing TEXT: its record is written into the module's live label area, the
//       label marked Unicode in the module's layout image, and the display written out.
// Without --font the text is drawn in "DejaVu Sans"; characters that face lacks come from the
// fonts the system offers for them. --height is the cell height in pixels (default 24).

#include "cli/cmd_label.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/headless_startup.h"
#include "cli/item_names.h"
#include "cli/json_writer.h"
#include "cli/working_folder.h"
#include "common/paths.h"
#include "gfx/image_io.h"
#include "gfx/offscreen_gui.h"
#include "gfx/qt_text_renderer.h"
#include "layout/layout_image.h"
#include "theme/bitmap_codec.h"
#include "theme/picture.h"
#include "theme/unicode_labels.h"
#include "transfer/unicode_label_writes.h"

namespace tessaly::cli {

namespace {

namespace li = layout_image;

constexpr const char* kDefaultFace = "DejaVu Sans";
constexpr int kDefaultHeight = 24;
// The area byte of a Unicode label whose bitmap is in the live label area.
constexpr Byte kLiveLabelAreaByte = 83;

int usage(const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli label --help)\n";
    return kExitUsage;
}

std::optional<FontDescription> fontOf(ParsedArgs& a) {
    const auto height = a.number("--height", 4, 400);
    FontDescription font;
    font.faceName = a.value("--font").value_or(kDefaultFace);
    font.height = static_cast<int>(height.value_or(kDefaultHeight));
    font.weight = a.has("--bold") ? 700 : 400;
    font.italic = a.has("--italic");
    return font;
}

// The record of the text, or why there is none (told on stderr).
std::optional<std::vector<Byte>> render(CliContext& ctx, const std::string& text, const FontDescription& font) {
    OffscreenGui gui;
    QtTextRenderer renderer;
    std::optional<std::vector<Byte>> record = RenderTextBitmap(renderer, font, text);
    // No record at all (8 KiB or more, or wider than a record can say) is too large for a slot too.
    if (!record || !FitsUnicodeLabelSlot(*record)) {
        ctx.op.message(kUnicodeLabelTooLargeText, "", MessageIcon::Warning);
        return std::nullopt;
    }
    return record;
}

void printRecord(ConstBytes record, bool json) {
    const int width = le16(record, bitmaprecord::kWidth);
    const int height = le16(record, bitmaprecord::kHeight);
    if (json) {
        std::cout << JsonWriter()
                         .beginObject()
                         .field("width", width)
                         .field("height", height)
                         .field("recordBytes", record.size())
                         .endObject()
                         .text()
                  << '\n';
    } else {
        std::cout << "width " << width << " height " << height << " record " << record.size() << " bytes\n";
    }
}

int runRender(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json", "--bold", "--italic"}, {"--font", "--height", "--out", "--png"}});
    const std::optional<FontDescription> font = fontOf(a);
    if (!a.ok()) return usage(a.error());
    if (a.positionals().size() != 1) return usage("label render takes one TEXT");
    if (!a.value("--out")) return usage("label render needs --out REC.bin");
    const std::optional<std::vector<Byte>> record = render(ctx, a.positionals()[0], *font);
    if (!record) return kExitFailed;
    if (!WriteFileAtomically(*a.value("--out"), record->data(), record->size())) {
        std::cerr << "cannot write " << *a.value("--out") << '\n';
        return kExitFailed;
    }
    if (const auto png = a.value("--png")) {
        const DecodedBitmap bitmap = DecodeBitmapRecord(*record);
        if (bitmap.width > 0 && !SavePng(PixelsFromGrey(bitmap.width, bitmap.height, bitmap.pixels), *png)) {
            std::cerr << "cannot write " << *png << '\n';
            return kExitFailed;
        }
    }
    printRecord(*record, a.has("--json"));
    return kExitOk;
}

int runWrite(CliContext& ctx, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json", "--bold", "--italic"},
                                           {"--font", "--height", "--workdir", "--port", "--display", "--label"}});
    const std::optional<FontDescription> font = fontOf(a);
    const auto display = a.number("--display", 1, DisplayTable::kCapacity);
    const auto port = a.number("--port", 1, 65535);
    if (!a.ok()) return usage(a.error());
    if (a.positionals().size() != 1) return usage("label write takes one TEXT");
    if (!display || !a.value("--label")) return usage("label write needs --display N and --label NAME");
    const std::optional<std::vector<Byte>> record = render(ctx, a.positionals()[0], *font);
    if (!record) return kExitFailed;
    if (!EnterSubcommandWorkdir(a.value("--workdir"))) return kExitFailed;

    HeadlessStartup started = RunHeadlessStartup(ctx, false, static_cast<std::uint16_t>(port.value_or(kModulePort)));
    if (!started.program) return started.exitStatus;
    Program& program = *started.program;
    DisplayLayout* shown = started.display(*display);
    if (shown == nullptr) return kExitFailed;
    DisplayLayout& d = *shown;
    const LayoutItem* item = FindItemByName(d, *a.value("--label"));
    if (item == nullptr || item->module == nullptr ||
        (item->kind != ItemKind::ShortLabel && item->kind != ItemKind::LongLabel)) {
        std::cerr << "display " << *display << " has no label " << *a.value("--label") << '\n';
        return kExitFailed;
    }
    const int slot = UnicodeLabelSlotOf(item->recordOffset);
    if (slot < 0) {
        std::cerr << "the label has no Unicode label slot\n";
        return kExitFailed;
    }

    ModuleRecord& module = *item->module;
    module.unicodeLabelRecords[static_cast<std::size_t>(slot)] = *record;
    module.unicodeLabelTexts[static_cast<std::size_t>(slot)] = a.positionals()[0];
    const std::size_t at = item->recordOffset;
    setLe32(module.image.bytes, at + li::kRecordFlags,
            le32(module.image.bytes, at + li::kRecordFlags) | li::kUnicodeLabelBit);
    module.image.bytes[at + li::kRecordFontLetter] = kLiveLabelAreaByte;
    const UnicodeLabelWriteReport labels = WriteModuleUnicodeLabels(program.link, module, LiveLabelAreaOffset(), ctx.op);
    const LayoutWriteResult written = started.writeOut->WriteLayoutChanges(d, false);
    const bool ok = labels.failed == 0 && !labels.noBase && labels.written > 0 && written.ok();
    if (a.has("--json")) {
        std::cout << JsonWriter()
                         .beginObject()
                         .field("slot", slot)
                         .field("recordBytes", record->size())
                         .field("labelWritten", labels.written > 0 && labels.failed == 0)
                         .field("layoutWritten", written.ok())
                         .endObject()
                         .text()
                  << '\n';
    } else {
        std::cout << "slot " << slot << ": record " << record->size() << " bytes "
                  << (labels.written > 0 && labels.failed == 0 ? "written" : "not written") << "; layout "
                  << (written.ok() ? "written" : "not written") << '\n';
    }
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

int runLabel(CliContext& ctx, const std::vector<std::string>& args) {
    if (args.empty()) return usage("label needs render or write");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "render") return runRender(ctx, rest);
    if (args[0] == "write") return runWrite(ctx, rest);
    return usage("unknown label command: " + args[0]);
}

}  // namespace tessaly::cli
