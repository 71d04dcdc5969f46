#pragma once
// The one bounds-checked reader for bytes that come from outside: a module's reply, a module
// file, a file on disk, a datagram. It tells a short input (the bytes ran out) from a malformed
// one (the bytes are there but say something impossible), and never reads past its span.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/bytes.h"

namespace tessaly {

enum class ReadStatus { Ok, Short, Malformed };

class ByteReader {
public:
    explicit ByteReader(ConstBytes data) : data_(data) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    ReadStatus status() const { return status_; }
    bool ok() const { return status_ == ReadStatus::Ok; }

    // Marks the input malformed (a length or count that cannot be right); sticky.
    void fail() {
        if (status_ == ReadStatus::Ok) status_ = ReadStatus::Malformed;
    }

    bool seek(std::size_t pos) {
        if (pos > data_.size()) return shortInput();
        pos_ = pos;
        return ok();
    }
    bool skip(std::size_t n) {
        if (n > remaining()) return shortInput();
        pos_ += n;
        return ok();
    }

    std::optional<std::uint8_t> u8() { return take<std::uint8_t>(1, [&](std::size_t p) { return le8(data_, p); }); }
    std::optional<std::uint16_t> u16() {
        return take<std::uint16_t>(2, [&](std::size_t p) { return le16(data_, p); });
    }
    std::optional<std::uint32_t> u32() {
        return take<std::uint32_t>(4, [&](std::size_t p) { return le32(data_, p); });
    }

    // The next n bytes as a view into the input, or nothing when fewer remain.
    std::optional<ConstBytes> bytes(std::size_t n) {
        if (!ok()) return std::nullopt;
        if (n > remaining()) {
            shortInput();
            return std::nullopt;
        }
        ConstBytes v = data_.subspan(pos_, n);
        pos_ += n;
        return v;
    }

    // A fixed text field of n bytes, read up to its first NUL.
    std::optional<std::string> text(std::size_t n) {
        if (!ok() || n > remaining()) {
            if (ok()) shortInput();
            return std::nullopt;
        }
        std::string s = fixedText(data_, pos_, n);
        pos_ += n;
        return s;
    }

private:
    bool shortInput() {
        if (status_ == ReadStatus::Ok) status_ = ReadStatus::Short;
        return false;
    }
    template <typename T, typename F>
    std::optional<T> take(std::size_t n, F get) {
        if (!ok()) return std::nullopt;
        if (n > remaining()) {
            shortInput();
            return std::nullopt;
        }
        T v = get(pos_);
        pos_ += n;
        return v;
    }

    ConstBytes data_;
    std::size_t pos_ = 0;
    ReadStatus status_ = ReadStatus::Ok;
};

}  // namespace tessaly
