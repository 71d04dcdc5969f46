/*
 * Compresses and expands 8-bit images column by column with the run-length coder, and wraps the
 * compressed pixels in a record headed by a 16-bit width and height. A column cursor maps each
 * scan position to its row-major pixel for both directions. Record building appends to the header
 * vector. Record decoding checks the promised pixel count against the data length before
 * allocating, then decodes into the new buffer.
 */
#include "theme/bitmap_codec.h"

#include "theme/run_length.h"

namespace tessaly {

namespace {

// The product is taken in 64 bits so large sides cannot wrap; a negative side or a product other
// than the buffer size is refused, while 0 x 0 with an empty buffer passes.
bool validSize(int width, int height, std::size_t have) {
    return width >= 0 && height >= 0 &&
           static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) == have;
}

// The row-major index of scan position i (column by column). Positions asked for in order, or
// again, are found by stepping; any other position by dividing.
class ColumnCursor {
  public:
    ColumnCursor(std::size_t width, std::size_t height) : w_(width), h_(height) {}
    // The cursor starts at position 0 (x 0, y 0). Example with h = 3: after position 2 (x 0, y 2),
    // a call for 3 steps y to 3, wraps it to 0 and moves to x 1, giving index 1; a call for 7
    // divides instead, giving x 2, y 1, index w + 2.
    std::size_t at(std::size_t i) {
        if (i == pos_ + 1) {
            ++pos_;
            if (++y_ == h_) {
                y_ = 0;
                ++x_;
            }
        } else if (i != pos_) {
            pos_ = i;
            x_ = i / h_;
            y_ = i % h_;
        }
        return y_ * w_ + x_;
    }

  private:
    std::size_t w_, h_;
    std::size_t pos_ = 0, x_ = 0, y_ = 0;
};

}  // namespace

std::size_t CompressBitmap(int width, int height, ConstBytes pixels, std::vector<Byte>* output) {
    if (!validSize(width, height, pixels.size())) return 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    // Scan position i is column i / h, row i % h; the cursor walks the columns without dividing
    // (positions are asked for in order).
    ColumnCursor cursor(w, h);
    const auto unitAt = [&](std::size_t i) { return &pixels[cursor.at(i)]; };
    // Without an output, the counting sink runs the same coder, so the measured length equals what
    // would be appended.
    if (output == nullptr) {
        rle::CountSink sink;
        rle::encode<1>(sink, w * h, unitAt);
        return sink.size();
    }
    // The output may already hold data such as a record header, so the result is its growth rather
    // than its size.
    const std::size_t before = output->size();
    rle::VectorSink sink(*output);
    rle::encode<1>(sink, w * h, unitAt);
    return output->size() - before;
}

BitmapDecodeResult DecodeBitmap(int width, int height, ConstBytes compressed, Bytes pixels) {
    if (!validSize(width, height, pixels.size())) return {ReadStatus::Malformed, 0};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    ColumnCursor cursor(w, h);
    const auto out = rle::decode<1>(compressed, w * h,
                                    [&](std::size_t i, const Byte* unit) { pixels[cursor.at(i)] = *unit; });
    return {out.status, out.consumed};
}

std::vector<Byte> BuildBitmapRecord(int width, int height, ConstBytes pixels) {
    std::vector<Byte> record(bitmaprecord::kHeaderSize);
    setLe16(record, bitmaprecord::kWidth, static_cast<std::uint16_t>(width));
    setLe16(record, bitmaprecord::kHeight, static_cast<std::uint16_t>(height));
    // The compressed length is not checked: when pixels does not hold width * height bytes,
    // nothing is appended and the record is the bare 4-byte header.
    CompressBitmap(width, height, pixels, &record);
    return record;
}

DecodedBitmap DecodeBitmapRecord(ConstBytes record) {
    DecodedBitmap out;
    ByteReader r(record);
    const auto width = r.u16();
    const auto height = r.u16();
    // A record shorter than its two size fields stops here with the reader's status and both sizes
    // left at 0.
    if (!width || !height) {
        out.status = r.status();
        return out;
    }
    out.width = *width;
    out.height = *height;
    const ConstBytes data = record.subspan(bitmaprecord::kHeaderSize);
    const std::uint64_t count = std::uint64_t{*width} * *height;
    // The bound depends only on the data length, so the buffer assigned below is never larger than
    // that data could fill.
    if (count > rle::maxUnitsFrom<1>(data.size())) {
        out.status = ReadStatus::Short;
        return out;
    }
    out.pixels.assign(static_cast<std::size_t>(count), 0);
    const auto result = DecodeBitmap(out.width, out.height, data, out.pixels);
    out.status = result.status;
    // On failure the partly decoded pixels are dropped, but the width and height read stay in the
    // result.
    if (out.status != ReadStatus::Ok) out.pixels.clear();
    return out;
}

}  // namespace tessaly
