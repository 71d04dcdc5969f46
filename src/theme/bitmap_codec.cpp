#include "theme/bitmap_codec.h"

#include "theme/run_length.h"

namespace tessaly {

namespace {

bool validSize(int width, int height, std::size_t have) {
    return width >= 0 && height >= 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) == have;
}

}  // namespace

std::size_t CompressBitmap(int width, int height, ConstBytes pixels, std::vector<Byte>* output) {
    if (!validSize(width, height, pixels.size())) return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Scan position i is column i / h, row i % h.
    const auto unitAt = [&](std::size_t i) { return &pixels[(i % h) * w + i / h]; };
    if (output == nullptr) {
        rle::CountSink sink;
        rle::encode<1>(sink, w * h, unitAt);
        return sink.size();
    }
    const std::size_t before = output->size();
    rle::VectorSink sink(*output);
    rle::encode<1>(sink, w * h, unitAt);
    return output->size() - before;
}

BitmapDecodeResult DecodeBitmap(int width, int height, ConstBytes compressed, Bytes pixels) {
    if (!validSize(width, height, pixels.size())) return {ReadStatus::Malformed, 0};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    const auto out = rle::decode<1>(compressed, w * h,
                                    [&](std::size_t i, const Byte* unit) { pixels[(i % h) * w + i / h] = *unit; });
    return {out.status, out.consumed};
}

std::vector<Byte> BuildBitmapRecord(int width, int height, ConstBytes pixels) {
    std::vector<Byte> record(bitmaprecord::kHeaderSize);
    setLe16(record, bitmaprecord::kWidth, static_cast<std::uint16_t>(width));
    setLe16(record, bitmaprecord::kHeight, static_cast<std::uint16_t>(height));
    CompressBitmap(width, height, pixels, &record);
    return record;
}

DecodedBitmap DecodeBitmapRecord(ConstBytes record) {
    DecodedBitmap out;
    ByteReader r(record);
    const auto width = r.u16();
    const auto height = r.u16();
    if (!width || !height) {
        out.status = r.status();
        return out;
    }
    out.width = *width;
    out.height = *height;
    const ConstBytes data = record.subspan(bitmaprecord::kHeaderSize);
    const std::uint64_t count = std::uint64_t{*width} * *height;
    if (count > rle::maxUnitsFrom<1>(data.size())) {
        out.status = ReadStatus::Short;
        return out;
    }
    out.pixels.assign(static_cast<std::size_t>(count), 0);
    const auto result = DecodeBitmap(out.width, out.height, data, out.pixels);
    out.status = result.status;
    if (out.status != ReadStatus::Ok) out.pixels.clear();
    return out;
}

}  // namespace tessaly
