// Writes the seed folders of the fuzz targets whose inputs the system itself can make: module
// answers from the virtual module (replies, blocks, file listings, the system file, browse
// replies), and files from the program's own writers (settings, the PC configuration, EOD files,
// fonts, pictures). Each seed is one of the cases the tests use, cut or run together where the
// target reads streams. The seeds of faults the fuzzers found are kept beside them by hand.
//
//   make_fuzz_seeds FOLDER     writes FOLDER/<target>/<case> for every target below

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "link/discovery.h"
#include "link/frame.h"
#include "link/inventory_blocks.h"
#include "settings/gui_settings.h"
#include "settings/pc_config.h"
#include "settings/system_file.h"
#include "sim/browse_responder.h"
#include "sim/file_store.h"
#include "sim/module_model.h"
#include "sim/module_profile.h"
#include "sim/png_writer.h"
#include "theme/eod_file.h"
#include "theme/glyph_table.h"
#include "theme/theme_memory.h"
#include "theme/vtf_font.h"
#include "transfer/label_names.h"

namespace {

using namespace tessaly;
using Seed = std::vector<Byte>;
namespace fs = std::filesystem;

// The root set by main before any seed function runs; every path Write builds lies below it, so it
// must be assigned first.
fs::path g_root;

// Creates the target's folder on demand and truncates a file of the same name, so a second run
// over the same root replaces the seeds instead of growing them.
void Write(const std::string& target, const std::string& name, const Seed& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Concatenates the parts in order; most seeds use it to put a few control bytes ahead of the bytes
// the target reads.
Seed Join(std::initializer_list<Seed> parts) {
    Seed all;
    for (const Seed& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// What the virtual module sends back for one request the link builds.
Seed Answer(sim::ModuleModel& module, Byte code, Byte device, ConstBytes payload, Byte parameter = 0) {
    // Builds the request frame into a buffer of header plus payload size; a zero return from
    // Build_Packet gives an empty seed without asking the module.
    Seed sent(frame::kHeaderSize + payload.size());
    if (Build_Packet(sent, code, device, parameter, payload.size(), payload) == 0) return {};
    sim::Request request;
    // The model takes the request split back into its fixed header and its payload, so the first
    // kHeaderSize bytes of the frame go to the header and the rest to the payload.
    std::copy(sent.begin(), sent.begin() + frame::kHeaderSize, request.header.begin());
    request.payload.assign(sent.begin() + frame::kHeaderSize, sent.end());
    return module.answer(request).bytes;
}

// The sub-header of frame::kSubHeaderSize bytes that the block and status requests below carry as
// their payload.
Seed SubHeader(bool write, Byte deviceId, std::uint32_t address, std::uint32_t length) {
    Seed sub(frame::kSubHeaderSize);
    buildSubHeader(sub, write, deviceId, address, length);
    return sub;
}

// The name followed by a zero byte, the payload handed to the 0x11 file reads.
Seed Name(std::string_view name) {
    Seed bytes(name.begin(), name.end());
    bytes.push_back(0);
    return bytes;
}

// ---- reply_stream: piece size, two exchanges (kind, detail), the stream ---------------------

void ReplyStreamSeeds() {
    // Every answer below is asked of this one model, in the order shown; each is captured once and
    // reused across several seeds.
    sim::ModuleModel module(2);
    const Seed apply = Answer(module, 0x19, 0, {});
    const Seed refused = Answer(module, 0x77, 0, {});
    const Seed block = Answer(module, 0x01, 0, SubHeader(false, 0x10, 0, frame::kBlockSize));
    const Seed status = Answer(module, 0x00, 0, SubHeader(false, 0, 0, 21));
    const Seed listing = Answer(module, 0x10, 0, {});
    const Seed file = Answer(module, 0x11, 0, Name("_G_L_O_B_A_L_.sys"));
    // Kinds: 0 reply, 1 reply and drain, 2 device block, 3 status block, 4 listing, 5 file.
    Write("reply_stream", "two_replies_whole", Join({{0, 0, 0, 1, 0}, apply, apply}));
    // Same layout as the whole case: byte 0 the piece size, then kind and detail for each of the
    // two exchanges; here the piece size is 3 and the second answer is the refusal.
    Write("reply_stream", "two_replies_split", Join({{3, 0, 0, 1, 0}, apply, refused}));
    Write("reply_stream", "reply_bytewise", Join({{1, 1, 0, 0, 0}, refused, apply}));
    // Keeps only the first 6 bytes of the apply answer.
    Write("reply_stream", "reply_cut_short", Join({{0, 0, 0, 0, 0}, Seed(apply.begin(), apply.begin() + 6)}));
    Write("reply_stream", "device_block", Join({{0, 2, 0, 1, 0}, block, apply}));
    // Piece size 37 splits the device block into uneven pieces.
    Write("reply_stream", "device_block_split", Join({{37, 2, 0, 0, 0}, block, apply}));
    // Keeps only the first 700 bytes of the block answer.
    Write("reply_stream", "device_block_cut", Join({{0, 2, 0, 0, 0}, Seed(block.begin(), block.begin() + 700)}));
    Write("reply_stream", "status_block", Join({{5, 3, 10, 0, 0}, status, apply}));
    Write("reply_stream", "listing", Join({{0, 4, 0, 0, 0}, listing}));
    Write("reply_stream", "listing_split", Join({{50, 4, 0, 1, 0}, listing, apply}));
    Write("reply_stream", "file_read", Join({{0, 5, 200, 0, 0}, file}));
    // Piece size 63, with the file read followed by a listing as the second exchange.
    Write("reply_stream", "file_read_split", Join({{63, 5, 200, 4, 0}, file, listing}));
}

// ---- system_file: piece size, the read's answer ----------------------------------------------

void SystemFileSeeds() {
    // The prefix is a single byte, the piece size; the stream is the answer to reading
    // _G_L_O_B_A_L_.sys.
    sim::ModuleModel module(1);
    const Seed file = Answer(module, 0x11, 0, Name("_G_L_O_B_A_L_.sys"));
    Write("system_file", "whole", Join({{0}, file}));
    Write("system_file", "split", Join({{17}, file}));
    Write("system_file", "cut_short", Join({{0}, Seed(file.begin(), file.begin() + 3000)}));
    Write("system_file", "refused", Join({{0}, Answer(module, 0x11, 0, Name("missing.sys"))}));
    // A system file record of system_file::kSize bytes filled by NewSystemFile and written behind
    // piece size 0, without any reply frame around it.
    Seed fresh(system_file::kSize);
    NewSystemFile(fresh);
    Write("system_file", "new_record_no_reply", Join({{0}, fresh}));
}

// ---- gui_settings, pc_config ------------------------------------------------------------------

void SettingsSeeds() {
    // The default record first; then the same object is edited and written whole, cut to 40 bytes
    // and padded with 100 bytes of 0xAB, so the loader sees short, exact and over-long files.
    GuiSettings settings;
    const ConstBytes defaults = settings.bytes();
    Write("gui_settings", "defaults", Seed(defaults.begin(), defaults.end()));
    settings.setSnapToGrid(true);
    settings.setGuiSize(2);
    settings.setDisplayName(0, u"Studio A");
    // The last display entry is set as well as the first, so both ends of the display table hold
    // edited names.
    settings.setDisplayName(GuiSettings::kDisplayEntries - 1, u"Last");
    settings.setOverviewPosition(3, {120, 40});
    settings.setDynamicNameMode(7, 2);
    const ConstBytes edited = settings.bytes();
    Write("gui_settings", "edited", Seed(edited.begin(), edited.end()));
    Write("gui_settings", "short", Seed(edited.begin(), edited.begin() + 40));
    Seed longer(edited.begin(), edited.end());
    longer.resize(longer.size() + 100, 0xAB);
    Write("gui_settings", "longer", longer);
    Write("gui_settings", "empty", {});

    // Three slots of two units each, with unit 0 flagged true; BuildPcConfigFiles receives the
    // edited settings, not the defaults.
    std::vector<PcConfigModule> modules;
    for (int slot = 0; slot < 3; ++slot) {
        for (int unit = 0; unit < 2; ++unit) modules.push_back({ConnectionKey::forUnit(slot, unit), unit == 0});
    }
    const auto files = BuildPcConfigFiles(settings, modules);
    // Each file gives three seeds behind the prefix slot, first display, count: whole, with its
    // last 5 bytes cut off, and with the display count byte set to 0.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PcConfigFile& f = files[i];
        const Byte slot = static_cast<Byte>(f.target.slot());
        const Byte first = static_cast<Byte>(f.firstDisplay);
        const Byte count = static_cast<Byte>(f.displays);
        const std::string name = "connection_" + std::to_string(i);
        // slot, first display, display count, then the file
        Write("pc_config", name, Join({{slot, first, count}, f.image}));
        Write("pc_config", name + "_cut", Join({{slot, first, count}, Seed(f.image.begin(), f.image.end() - 5)}));
        Write("pc_config", name + "_fewer_displays", Join({{slot, first, 0}, f.image}));
    }
}

// ---- inventory_blocks, browse_reply, file_listing ---------------------------------------------

void ModuleBlockSeeds() {
    // Three units at positions 0, 2 and 5, the middle one flagged true; the true last argument
    // gives the count_pending variant.
    sim::ModuleProfile profile;
    profile.units = {{0, false}, {2, true}, {5, false}};
    Write("inventory_blocks", "information_three_units", sim::informationBlock(profile, {0, 2, 5}, false));
    Write("inventory_blocks", "information_count_pending", sim::informationBlock(profile, {0, 2, 5}, true));
    // Reports 12 units, more than a connection holds, so the target's check that the usable count
    // stays within kMaxUnitsPerConnection meets a high value.
    profile.reportedUnitCount = 12;
    Write("inventory_blocks", "information_count_too_high", sim::informationBlock(profile, {0, 2, 5}, false));

    // The check word and its bitwise complement are both set, so the block carries a matching
    // check pair beside capability 0x0123.
    Seed identity(sim::identityblock::kSize);
    setLe32(identity, sim::identityblock::kCheck, sim::identityblock::kCheckValue);
    setLe32(identity, sim::identityblock::kCheckComplement, ~sim::identityblock::kCheckValue);
    setLe16(identity, sim::identityblock::kCapability, 0x0123);
    Write("inventory_blocks", "identity", identity);
    Seed version(sim::versionblock::kSize);
    sim::putVersionDate(version, sim::versionblock::kFp, "100301");
    sim::putVersionNumber(version, sim::versionblock::kA, 0x1234);
    sim::putVersionDate(version, sim::versionblock::kDfp, "091231");
    Write("inventory_blocks", "version", version);

    ModuleInventory inventory;
    inventory.address = "127.0.0.2";
    inventory.unitCount = 2;
    inventory.setModelText("Quorra RA");
    inventory.controllerFirmware = 0x20100520;
    Seed entry(kAddressEntrySize);
    CopyInventoryToEntry(inventory, entry);
    Write("inventory_blocks", "address_entry", entry);

    // A whole reply; one cut to one byte below browsereply::kMinSize; and one padded to 600 bytes
    // with 0x55 and all-ones fields, which the target cuts to kReceiveSize when it is longer.
    Write("browse_reply", "module", sim::BuildBrowseReply({127, 0, 0, 2}, 0x20100520, 3));
    Seed shortReply = sim::BuildBrowseReply({127, 0, 0, 3}, 1, 1);
    shortReply.resize(browsereply::kMinSize - 1);
    Write("browse_reply", "one_byte_short", shortReply);
    Seed longReply = sim::BuildBrowseReply({10, 1, 2, 3}, 0xFFFFFFFF, 0xFFFFFFFF);
    longReply.resize(600, 0x55);
    Write("browse_reply", "longer_than_received", longReply);

    // One of the three names has exactly kMaxNameLength characters, so it sits on the length
    // limit; the listing is also cut at byte 130 and taken from an empty store.
    sim::FileStore store;
    store.put("Morning", Seed(100, 1));
    store.put("Evening news", Seed(300, 2));
    store.put(std::string(sim::FileStore::kMaxNameLength, 'n'), Seed(10, 3));
    const Seed listing = store.listing();
    Write("file_listing", "three_files", listing);
    Write("file_listing", "cut_in_entry", Seed(listing.begin(), listing.begin() + 130));
    Write("file_listing", "empty_store", sim::FileStore{}.listing());
}

// ---- eod_file, vtf_font, logo_image -----------------------------------------------------------

void ThemeSeeds() {
    // For each kind, the item list has the kind's itemCount slots. Every even index i holds 5 + 3i
    // bytes of value i, and the odd ones stay unset, so present and absent items mix. Sizes such
    // as 5 (i = 0) and 11 (i = 2) are off the 4-byte step, so the target's padding in the round
    // trip comes into play. Byte 0 of each seed is the kind.
    for (int k = 0; k < kEodKindCount; ++k) {
        const auto kind = static_cast<EodKind>(k);
        EodItems items(static_cast<std::size_t>(EodInfo(kind).itemCount));
        for (std::size_t i = 0; i < items.size(); i += 2) items[i] = Seed(5 + i * 3, static_cast<Byte>(i));
        const Seed file = BuildEodFile(kind, items);
        Write("eod_file", "kind_" + std::to_string(k), Join({{static_cast<Byte>(k)}, file}));
        if (k == 0) Write("eod_file", "kind_0_cut", Join({{0}, Seed(file.begin(), file.begin() + file.size() / 2)}));
    }

    // Four glyphs, out of code order and one above ASCII, each 9 rows high and 6 + code % 5 wide;
    // code 98 gives 6 + 3 = 9 columns.
    std::vector<VtfGlyph> glyphs;
    for (int code : {65, 98, 48, 200}) {
        VtfGlyph g{code, 6 + code % 5, 9, {}};
        g.pixels.resize(static_cast<std::size_t>(g.width * g.height));
        for (std::size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = static_cast<Byte>((i * 37) % 3 == 0 ? 255 : 0);
        glyphs.push_back(g);
    }
    const Seed font = BuildVtfFont(glyphs);
    Write("vtf_font", "four_glyphs", font);
    Write("vtf_font", "cut", Seed(font.begin(), font.begin() + font.size() / 3));
    Write("vtf_font", "no_glyphs", BuildVtfFont({}));

    // The PNG seed goes through the image reader. The raw ones give 3×2 from their first four
    // bytes; with 12 pixel bytes the target's index 4 + (3i mod 12) wraps, so pixels 4 and 5 reuse
    // the bytes of pixels 0 and 1. The last gives 0xFF | 1 << 8 = 511 by 0xE0 | 1 << 8 = 480, with
    // only three pixel bytes.
    sim::RgbImage image(40, 30);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<Byte>(i * 7);
    Write("logo_image", "png_40x30", sim::encodePng(image));
    Write("logo_image", "raw_3x2", {3, 0, 2, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3});
    Write("logo_image", "raw_too_wide", {0xFF, 0x01, 0xE0, 0x01, 9, 9, 9});
}

// ---- glyph_table --------------------------------------------------------------------------------

// Draws each character as a small block of stripes, one column wider for every third code.
class BlockRenderer final : public TextRenderer {
  public:
    // The width comes from measure, so the drawn image always matches the measured extent; pixels
    // alternate in runs of three between 255 and 0.
    GreyImage render(std::string_view text, const FontDescription&) override {
        GreyImage image;
        image.width = measure(text, {}).width;
        image.height = 7;
        image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
        for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (i / 3) % 2 == 0 ? 255 : 0;
        return image;
    }
    Extent measure(std::string_view text, const FontDescription&) override {
        int width = 0;
        // Each character adds 3 + code % 3 columns; 'A' (65) adds 3 + 2 = 5.
        for (unsigned char c : text) width += 3 + c % 3;
        return {width, 7};
    }
};

// One table without names and one with names at codes 1, 17 and 31; the renderer is deterministic,
// so reruns write the same bytes.
void GlyphTableSeeds() {
    BlockRenderer renderer;
    const FontDescription font{"Seed", 7, 400, false, false};
    const Seed plain = BuildGlyphTable(renderer, font, {}, nullptr).bytes;
    const Seed named = BuildGlyphTable(renderer, font, {{1, "Signal"}, {17, "HD"}, {31, "Loss"}}, nullptr).bytes;
    Write("glyph_table", "ascii_only", plain);
    Write("glyph_table", "three_names", named);
    // Cutting 5 bytes off the end lands in the name records; half of the plain table lands in the
    // ASCII part.
    Write("glyph_table", "cut_in_names", Seed(named.begin(), named.end() - 5));
    Write("glyph_table", "cut_in_ascii", Seed(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2)));
    // Adds 1 to the little-endian word stored for 'A', at kHeaderSize + 4 × 65 = kHeaderSize +
    // 260.
    Seed odd = named;
    setLe32(odd, glyphtable::kHeaderSize + 4 * 'A', le32(odd, glyphtable::kHeaderSize + 4 * 'A') + 1);
    Write("glyph_table", "odd_entry", odd);
}

}  // namespace

// ---- label_list ----------------------------------------------------------------------------

// The program's own exports, and a file saved as UTF-8 (refused).
void LabelListSeeds() {
    // Seven labels over displays 0 to 2 (i / 3) with window numbers 1 to 3; they include non-Latin
    // scripts, an empty label and one that starts with slashes like a separator line.
    std::vector<WindowLabelEntry> entries;
    const char* texts[] = {"CAM 1", "ニュース", "الأخبار", "Café €", "", "//not a separator here", "Studio B"};
    for (int i = 0; i < 7; ++i) {
        WindowLabelEntry e;
        e.display = i / 3;
        e.windowNumber = i % 3 + 1;
        e.text = texts[i];
        entries.push_back(e);
    }
    const Seed exported = ExportLabelList(entries, 3);
    Write("label_list", "export_three_displays", exported);
    // Cut to 71 bytes, an odd length.
    Write("label_list", "export_cut", Seed(exported.begin(), exported.begin() + 71));
    const std::string utf8 = "///////////  Display 1  ////\r\nCAM 1\r\n";
    Write("label_list", "utf8_refused", Seed(utf8.begin(), utf8.end()));
}

// Exactly one argument, the root folder, is accepted; anything else prints the usage and returns
// 2. Each seed function builds its own objects, so the order of the calls only decides the order
// in which files are written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    ReplyStreamSeeds();
    SystemFileSeeds();
    SettingsSeeds();
    ModuleBlockSeeds();
    ThemeSeeds();
    LabelListSeeds();
    GlyphTableSeeds();
    return 0;
}
