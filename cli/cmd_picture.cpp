// picture and bitmap: the modules' colour pictures and label bitmaps to and from image files.
//
//   picture encode IMAGE OUT.omp [--bare]   an image (BMP, PNG, ...) to an ".omp" picture file
//                                           (u32 length + picture record; --bare: the record alone,
//                                           as "LOGO.omp" holds it)
//   picture decode IN OUT.png [--item N]    an ".omp" file (prefixed or bare) or picture N of a
//                                           skin database (".osd", --item, from 1) to PNG
//   bitmap encode IMAGE OUT                 a grey image to a label bitmap record
//   bitmap decode IN OUT.png [--code C]     a label bitmap record, or a font file (".vtf"): the
//                                           glyph of code C, or without --code a sheet of all glyphs
//
// Prints the picture's width, height and record length on stdout; with --json as one document
// {"width", "height", "recordLength"?, "font"?: {"characters", "height"}}.

#include "cli/cmd_picture.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/json_writer.h"
#include "common/byte_reader.h"
#include "common/paths.h"
#include "gfx/image_io.h"
#include "theme/bitmap_codec.h"
#include "theme/eod_file.h"
#include "theme/picture.h"
#include "theme/vtf_font.h"

namespace tessaly::cli {
namespace {

// Nothing that the theme files hold comes near this.
constexpr std::uintmax_t kInputLimit = 64u * 1024 * 1024;

int usage(const char* command, const std::string& why) {
    std::cerr << why << "\n(see tessaly-cli " << command << " --help)\n";
    return kExitUsage;
}

int failed(const std::string& why) {
    std::cerr << why << '\n';
    return kExitFailed;
}

const char* statusText(ReadStatus s) {
    return s == ReadStatus::Short ? "cut short" : "malformed";
}

bool writeOut(const std::string& path, const std::vector<Byte>& bytes) {
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

// Luminance of an opaque pixel; a grey pixel keeps its value.
Byte luminance(std::uint32_t argb) {
    const std::uint32_t r = (argb >> 16) & 0xFF;
    const std::uint32_t g = (argb >> 8) & 0xFF;
    const std::uint32_t b = argb & 0xFF;
    return static_cast<Byte>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Picture `item` (from 1) of a skin database: (u32 length, picture record) repeated.
std::optional<ConstBytes> skinPicture(ConstBytes file, long long item) {
    ByteReader r(file);
    for (long long i = 1; r.remaining() > 0; ++i) {
        const auto length = r.u32();
        const auto record = length ? r.bytes(*length) : std::nullopt;
        if (!record) return std::nullopt;
        if (i == item) return record;
    }
    return std::nullopt;
}

// What a command prints of its result: the image's size, the record length where one was
// written, and in the JSON document for a font file its character count and height (the text
// form prints those as soon as the file is read).
struct Result {
    int width = 0;
    int height = 0;
    std::optional<std::size_t> recordLength;
    std::optional<VtfFontInfo> font;
};

int printResult(const Result& r, bool json) {
    if (json) {
        JsonWriter doc;
        doc.beginObject().field("width", r.width).field("height", r.height);
        if (r.recordLength) doc.field("recordLength", *r.recordLength);
        if (r.font)
            doc.key("font")
                .beginObject()
                .field("characters", r.font->characters)
                .field("height", r.font->height)
                .endObject();
        std::cout << doc.endObject().text() << '\n';
        return kExitOk;
    }
    std::cout << r.width << 'x' << r.height;
    if (r.recordLength) std::cout << ", record " << *r.recordLength << " bytes";
    std::cout << '\n';
    return kExitOk;
}

bool endsWithNoCase(const std::string& text, const std::string& suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

int pictureEncode(const std::vector<std::string>& p, bool bare, bool json) {
    std::string error;
    const auto image = LoadImageFile(p[1], &error);
    if (!image) return failed("cannot read " + p[1] + ": " + error);
    const EncodedPicture encoded = bare ? EncodePictureRecord(*image) : EncodePictureFile(*image);
    if (encoded.status == PictureEncodeStatus::TooLarge)
        return failed("the picture record would be " + std::to_string(encoded.recordLength / 1024) +
                      "k, more than 3072k");
    if (encoded.status != PictureEncodeStatus::Ok) return failed("the image's size does not fit a picture");
    if (!writeOut(p[2], encoded.bytes)) return failed("cannot write " + p[2]);
    return printResult({image->width, image->height, static_cast<std::size_t>(encoded.recordLength), {}},
                       json);
}

int pictureDecode(const std::vector<std::string>& p, std::optional<long long> item, bool json) {
    const auto file = ReadWholeFile(p[1], kInputLimit);
    if (!file) return failed("cannot read " + p[1]);
    DecodedPicture picture;
    if (item || endsWithNoCase(p[1], ".osd")) {
        const auto record = skinPicture(*file, item.value_or(1));
        if (!record) return failed(p[1] + " holds no picture " + std::to_string(item.value_or(1)));
        picture = DecodePictureRecord(*record);
    } else {
        picture = DecodePictureFile(*file);
    }
    if (picture.status != ReadStatus::Ok) return failed(std::string("the picture is ") + statusText(picture.status));
    if (!SavePng(PixelImage{picture.width, picture.height, picture.pixels}, p[2]))
        return failed("cannot write " + p[2]);
    return printResult({picture.width, picture.height, {}, {}}, json);
}

}  // namespace

int runPicture(CliContext&, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--bare", "--json"}, {"--item"}});
    const auto item = a.number("--item", 1, 1000);
    if (!a.ok()) return usage("picture", a.error());
    const auto& p = a.positionals();
    if (p.size() != 3 || (p[0] != "encode" && p[0] != "decode"))
        return usage("picture", "picture needs encode IMAGE OUT.omp or decode IN OUT.png");
    return p[0] == "encode" ? pictureEncode(p, a.has("--bare"), a.has("--json"))
                            : pictureDecode(p, item, a.has("--json"));
}

int runBitmap(CliContext&, const std::vector<std::string>& args) {
    ParsedArgs a = parseArgs(args, ArgSpec{{"--json"}, {"--code"}});
    const auto code = a.number("--code", vtffont::kFirstCode, vtffont::kLastCode);
    if (!a.ok()) return usage("bitmap", a.error());
    const auto& p = a.positionals();
    if (p.size() != 3 || (p[0] != "encode" && p[0] != "decode"))
        return usage("bitmap", "bitmap needs encode IMAGE OUT or decode IN OUT.png");

    if (p[0] == "encode") {
        std::string error;
        const auto image = LoadImageFile(p[1], &error);
        if (!image) return failed("cannot read " + p[1] + ": " + error);
        std::vector<Byte> grey;
        grey.reserve(image->pixels.size());
        for (std::uint32_t px : image->pixels) grey.push_back(luminance(px));
        const std::vector<Byte> record = BuildBitmapRecord(image->width, image->height, grey);
        if (!writeOut(p[2], record)) return failed("cannot write " + p[2]);
        return printResult({image->width, image->height, record.size(), {}}, a.has("--json"));
    }

    const auto file = ReadWholeFile(p[1], kInputLimit);
    if (!file) return failed("cannot read " + p[1]);
    DecodedBitmap bitmap;
    const VtfFontInfo font = ParseVtfFont(*file);
    const bool isFont = font.status == ReadStatus::Ok;
    if (isFont) {
        bitmap = code ? DecodeVtfGlyph(*file, static_cast<int>(*code)) : VtfGlyphSheet(*file);
        if (!a.has("--json"))
            std::cout << "font: " << font.characters << " characters, height " << font.height << '\n';
    } else {
        if (code) return failed(p[1] + " is no font file");
        bitmap = DecodeBitmapRecord(*file);
    }
    if (bitmap.status != ReadStatus::Ok) return failed(std::string("the bitmap is ") + statusText(bitmap.status));
    if (bitmap.width == 0 || bitmap.height == 0) return failed("the bitmap is empty");
    if (!SavePng(PixelsFromGrey(bitmap.width, bitmap.height, bitmap.pixels), p[2])) return failed("cannot write " + p[2]);
    Result result{bitmap.width, bitmap.height, {}, {}};
    if (isFont) result.font = font;
    return printResult(result, a.has("--json"));
}

}  // namespace tessaly::cli
