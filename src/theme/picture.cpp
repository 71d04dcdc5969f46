/*
 * Implements the ".omp" picture codec. For writing, image pixels become 4-byte units, which are
 * run-length compressed into a buffer or only counted, then placed behind an 8-byte header and
 * padded to a multiple of 4. For reading, ParsePictureFile finds the record in a prefixed or bare
 * file and ParsePictureRecord checks its header. decodeRecord allocates the output only after
 * prepareRecord has bounded the pixel count by the data length. EncodePictureRecord measures
 * first, so a record above the 3 MiB limit is refused before anything is built.
 */
#include "theme/picture.h"

#include <algorithm>

namespace tessaly {

namespace {

// Assembles the header's 24-bit data length, low byte first. The caller must keep off + 2 inside
// b.
constexpr std::uint32_t le24(ConstBytes b, std::size_t off) {
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16);
}

bool sizesFit(int width, int height) {
    return width >= 0 && height >= 0 && width <= 0xFFFF && height <= 0xFFFF;
}

std::size_t pixelCount(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Decodes the record's pixels into `place(i, unit)`; checks the promise before the caller
// allocates anything.
struct RecordDecode {
    ReadStatus status = ReadStatus::Ok;
    int width = 0;
    int height = 0;
    ConstBytes data;
};
RecordDecode prepareRecord(ConstBytes record) {
    const PictureRecordView view = ParsePictureRecord(record);
    RecordDecode d{view.status, view.width, view.height, view.data};
    // Every compressed group takes at least 1 + 4 bytes and stands for at most 127 pixels, so n
    // data bytes give at most n / 5 * 127 pixels. For example, 10 bytes allow 254 pixels, so a 16
    // x 16 header (256 pixels) is Short before anything is allocated.
    if (d.status == ReadStatus::Ok &&
        pixelCount(d.width, d.height) > rle::maxUnitsFrom<kPixelUnitSize>(d.data.size())) {
        d.status = ReadStatus::Short;
    }
    return d;
}

// A decoded picture of kind `Picture` (DecodedPicture or RgbPicture): status and sizes from the
// record; on Ok its `buffer` holds `perPixel` elements a pixel, filled by
// `decodePixels(data, count, buffer)`, and is emptied again when that fails.
template <typename Picture, typename Buffer, typename DecodePixels>
Picture decodeRecord(ConstBytes record, Buffer Picture::*buffer, std::size_t perPixel,
                     DecodePixels decodePixels) {
    Picture out;
    const RecordDecode d = prepareRecord(record);
    out.status = d.status;
    out.width = d.width;
    out.height = d.height;
    if (d.status != ReadStatus::Ok) return out;
    const std::size_t count = pixelCount(d.width, d.height);
    Buffer& pixels = out.*buffer;
    // The buffer is zero-filled to full size first because the decode callbacks write by index and
    // do not append.
    pixels.assign(count * perPixel, 0);
    out.status = decodePixels(d.data, count, pixels);
    if (out.status != ReadStatus::Ok) pixels.clear();
    return out;
}

}  // namespace

std::vector<Byte> PixelUnits(const PixelImage& image) {
    std::vector<Byte> units(image.pixels.size() * kPixelUnitSize);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint32_t p = image.pixels[i];
        units[i * 4 + 0] = static_cast<Byte>((p >> 16) & 0xFF);
        units[i * 4 + 1] = static_cast<Byte>((p >> 8) & 0xFF);
        units[i * 4 + 2] = static_cast<Byte>(p & 0xFF);
        units[i * 4 + 3] = kPixelUnitFill;
    }
    return units;
}

std::size_t CompressPicture(ConstBytes pixels, std::size_t count, std::vector<Byte>* output) {
    if (count > pixels.size() / kPixelUnitSize) return 0;
    const auto unitAt = [&](std::size_t i) { return &pixels[i * kPixelUnitSize]; };
    if (output == nullptr) {
        rle::CountSink sink;
        rle::encode<kPixelUnitSize>(sink, count, unitAt);
        return sink.size();
    }
    const std::size_t before = output->size();
    // The reserve is only a guess to save reallocations; it does not bound the output.
    output->reserve(before + count * kPixelUnitSize / 2 + 16);
    rle::VectorSink sink(*output);
    rle::encode<kPixelUnitSize>(sink, count, unitAt);
    // Only the appended part is returned, so bytes already in output (the header in
    // BuildPictureRecord) are not counted.
    return output->size() - before;
}

std::optional<std::size_t> MeasurePictureStep(ConstBytes pixels, std::size_t& position, std::size_t count,
                                              PictureMeasure& state) {
    if (count > pixels.size() / kPixelUnitSize) return std::size_t{0};
    if (position >= count) {
        // The first call with position == count sets the open group's control byte exactly once.
        // With count 0 no group was opened and the length stays 0.
        if (count > 0 && position == count) {
            state.encoder.finish(state.sink);
            ++position;  // a further call returns the same length without closing again
        }
        return state.sink.size();
    }
    const Byte* unit = &pixels[position * kPixelUnitSize];
    // The first pixel needs to know whether the second one equals it, so that begin() opens a run
    // rather than a literal, exactly as rle::encode does.
    if (position == 0) {
        const bool secondEqual =
            count > 1 && std::equal(unit, unit + kPixelUnitSize, &pixels[kPixelUnitSize]);
        state.encoder.begin(state.sink, unit, secondEqual);
    } else {
        state.encoder.push(state.sink, unit);
    }
    ++position;
    return std::nullopt;
}

PictureDecodeResult DecodePicture(std::size_t count, ConstBytes source, Bytes destination) {
    // The size check counts 3 output bytes a pixel, while the source is read in 4-byte units whose
    // fourth byte is dropped.
    if (count > destination.size() / 3) return {ReadStatus::Malformed, 0};
    const auto out = rle::decode<kPixelUnitSize>(source, count, [&](std::size_t i, const Byte* unit) {
        destination[i * 3 + 0] = unit[0];
        destination[i * 3 + 1] = unit[1];
        destination[i * 3 + 2] = unit[2];
    });
    return {out.status, out.consumed};
}

std::size_t PictureRecordLength(std::size_t compressedLength) {
    // For example, 37 compressed bytes plus the 8-byte header make 45, raised to 48; the 3 padding
    // bytes are counted in the data length.
    return (compressedLength + picturerecord::kHeaderSize + 3) / 4 * 4;
}

std::vector<Byte> BuildPictureRecord(int width, int height, ConstBytes units) {
    if (!sizesFit(width, height) || units.size() != pixelCount(width, height) * kPixelUnitSize) return {};
    std::vector<Byte> record(picturerecord::kHeaderSize);
    const std::size_t compressed = CompressPicture(units, pixelCount(width, height), &record);
    const std::size_t length = PictureRecordLength(compressed);
    // The data length field holds only 24 bits; a longer record cannot be described, so the build
    // returns empty.
    if (length - picturerecord::kHeaderSize > 0xFFFFFF) return {};
    record.resize(length, 0);
    const std::uint32_t dataLength = static_cast<std::uint32_t>(length - picturerecord::kHeaderSize);
    setLe8(record, picturerecord::kZero, 0);
    setLe8(record, picturerecord::kDataLength, static_cast<std::uint8_t>(dataLength & 0xFF));
    setLe8(record, picturerecord::kDataLength + 1, static_cast<std::uint8_t>((dataLength >> 8) & 0xFF));
    setLe8(record, picturerecord::kDataLength + 2, static_cast<std::uint8_t>(dataLength >> 16));
    setLe16(record, picturerecord::kWidth, static_cast<std::uint16_t>(width));
    setLe16(record, picturerecord::kHeight, static_cast<std::uint16_t>(height));
    return record;
}

PictureRecordView ParsePictureRecord(ConstBytes record) {
    PictureRecordView view;
    ByteReader r(record);
    const auto header = r.bytes(picturerecord::kHeaderSize);
    if (!header) {
        view.status = r.status();
        return view;
    }
    if (le8(*header, picturerecord::kZero) != 0) {
        view.status = ReadStatus::Malformed;
        return view;
    }
    view.width = le16(*header, picturerecord::kWidth);
    view.height = le16(*header, picturerecord::kHeight);
    // Exactly the stated number of bytes must follow the header; any bytes after them are ignored.
    const auto data = r.bytes(le24(*header, picturerecord::kDataLength));
    if (!data) {
        view.status = r.status();
        return view;
    }
    view.data = *data;
    return view;
}

PictureFileView ParsePictureFile(ConstBytes file) {
    PictureFileView view;
    ByteReader r(file);
    const auto announced = r.u32();
    if (!announced) {
        view.status = r.status();
        return view;
    }
    view.announced = *announced;
    // A bare record (its first byte 0, its data length the file's size minus 8) can never also
    // read as a prefixed file of the same size, so the two forms are told apart safely.
    const bool prefixedFits = *announced <= r.remaining();
    // The bare form is chosen only when the u32 differs from the bytes that remain, the first byte
    // is 0, and the 24-bit data length plus 8 equals the file size. For example, a 1008-byte bare
    // record has data length 1000 and is taken whole.
    if (*announced != r.remaining() && file[0] == 0 && file.size() >= picturerecord::kHeaderSize &&
        le24(file, picturerecord::kDataLength) + picturerecord::kHeaderSize == file.size()) {
        view.lengthPrefixed = false;
        view.record = file;
        return view;
    }
    // When enough bytes remain the following read cannot fail, which is why its result is used
    // without a check.
    if (!prefixedFits) {
        view.status = ReadStatus::Short;
        return view;
    }
    view.record = *r.bytes(*announced);
    return view;
}

std::vector<Byte> BuildPictureFile(ConstBytes record) {
    std::vector<Byte> file(4 + record.size());
    // The prefix holds the record's length only; the 4 prefix bytes are not included.
    setLe32(file, 0, static_cast<std::uint32_t>(record.size()));
    std::copy(record.begin(), record.end(), file.begin() + 4);
    return file;
}

DecodedPicture DecodePictureRecord(ConstBytes record) {
    return decodeRecord(record, &DecodedPicture::pixels, 1,
                        [](ConstBytes data, std::size_t count, std::vector<std::uint32_t>& pixels) {
                            return rle::decode<kPixelUnitSize>(
                                       data, count,
                                       [&](std::size_t i, const Byte* unit) {
                                           // Alpha is forced to 0xFF, and the unit's fourth byte
                                           // is ignored.
                                           pixels[i] = 0xFF000000u | (std::uint32_t{unit[0]} << 16) |
                                                       (std::uint32_t{unit[1]} << 8) | unit[2];
                                       })
                                .status;
                        });
}

RgbPicture DecodePictureRecordRgb(ConstBytes record) {
    return decodeRecord(record, &RgbPicture::rgb, 3,
                        [](ConstBytes data, std::size_t count, std::vector<Byte>& rgb) {
                            return DecodePicture(count, data, rgb).status;
                        });
}

EncodedPicture EncodePictureRecord(const PixelImage& image) {
    EncodedPicture out;
    if (!sizesFit(image.width, image.height) ||
        image.pixels.size() != pixelCount(image.width, image.height)) {
        out.status = PictureEncodeStatus::BadSize;
        return out;
    }
    const std::vector<Byte> units = PixelUnits(image);
    // Measuring before building keeps an oversized image from producing a buffer at all.
    // recordLength is still reported for TooLarge so the caller can show the size.
    out.recordLength = PictureRecordLength(CompressPicture(units, image.pixels.size()));
    if (out.recordLength > kPictureRecordLimit) {
        out.status = PictureEncodeStatus::TooLarge;
        return out;
    }
    out.bytes = BuildPictureRecord(image.width, image.height, units);
    return out;
}

EncodedPicture EncodePictureFile(const PixelImage& image) {
    EncodedPicture out = EncodePictureRecord(image);
    // Only an Ok record is wrapped; for BadSize and TooLarge bytes stay empty.
    if (out.status == PictureEncodeStatus::Ok) out.bytes = BuildPictureFile(out.bytes);
    return out;
}

DecodedPicture DecodePictureFile(ConstBytes file) {
    const PictureFileView view = ParsePictureFile(file);
    if (view.status != ReadStatus::Ok) {
        DecodedPicture out;
        out.status = view.status;
        return out;
    }
    return DecodePictureRecord(view.record);
}

PixelImage PixelsFromGrey(int width, int height, ConstBytes grey) {
    PixelImage image{width, height, {}};
    image.pixels.reserve(grey.size());
    // Multiplying by 0x010101 copies the grey value into red, green and blue, so 0x40 gives
    // 0xFF404040. Width and height are stored as given and are not checked against grey.size().
    for (Byte v : grey) image.pixels.push_back(0xFF000000u | (std::uint32_t{v} * 0x010101u));
    return image;
}

}  // namespace tessaly
