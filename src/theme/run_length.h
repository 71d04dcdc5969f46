#pragma once
// The run-length code shared by the label bitmaps (1-byte units, column order) and the colour
// pictures (4-byte units, row order). Internal to theme/: callers use bitmap_codec.h and
// picture.h.
//
// A compressed stream is a sequence of groups, each a control byte c and data. Bit 7 set: a run,
// one unit that stands for (c AND 127) equal units. Bit 7 clear: a literal group of c units as
// they are. Counts are 1 to 127.
//
// The encoder is a state machine fed one unit at a time, so that the same code compresses,
// measures, and measures step by step for a progress display. It reproduces the modules' own
// encoder byte for byte (including its habit of turning two equal units at the end of a
// literal stretch into a run of 2), so that files built here equal files built by any other
// tool of the family.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/byte_reader.h"
#include "common/bytes.h"

namespace tessaly::rle {

inline constexpr int kMaxCount = 127;
inline constexpr Byte kRunFlag = 0x80;

// Collects the compressed bytes.
class VectorSink {
  public:
    explicit VectorSink(std::vector<Byte>& out) : out_(out) {}
    std::size_t size() const { return out_.size(); }
    void reserveControl() { out_.push_back(0); }
    void append(const Byte* unit, std::size_t n) { out_.insert(out_.end(), unit, unit + n); }
    void truncate(std::size_t n) { out_.resize(n); }
    void setControl(std::size_t pos, Byte c) { out_[pos] = c; }

  private:
    std::vector<Byte>& out_;
};

// Only counts: the measuring form.
class CountSink {
  public:
    std::size_t size() const { return size_; }
    void reserveControl() { ++size_; }
    void append(const Byte*, std::size_t n) { size_ += n; }
    void truncate(std::size_t n) { size_ = n; }
    void setControl(std::size_t, Byte) {}

  private:
    std::size_t size_ = 0;
};

// Encoder state for units of N bytes. begin() with the first unit, push() each further unit in
// scan order, finish() once. The sink receives every byte; size() of the sink is the result.
template <std::size_t N>
class Encoder {
  public:
    template <typename Sink>
    void begin(Sink& sink, const Byte* first, bool secondEqualsFirst) {
        open(sink, first, secondEqualsFirst);
    }

    template <typename Sink>
    void push(Sink& sink, const Byte* q) {
        const bool sameAsPrevious = std::memcmp(q, previous_, N) == 0;
        if (!run_) {
            if (!sameAsPrevious) {
                if (count_ < kMaxCount) {
                    sink.append(q, N);
                    ++count_;
                } else {
                    close(sink);
                    open(sink, q, false);
                }
            } else {
                // The previous unit leaves the literal group and starts a run with q.
                sink.truncate(sink.size() - N);
                --count_;
                if (count_ == 0) {
                    sink.truncate(control_);  // the empty group's control byte is reused
                } else {
                    close(sink);
                }
                open(sink, q, true);
                count_ = 2;
            }
        } else if (sameAsPrevious && count_ < kMaxCount) {
            ++count_;
        } else {
            close(sink);
            open(sink, q, sameAsPrevious);
        }
        std::memcpy(previous_, q, N);
    }

    template <typename Sink>
    void finish(Sink& sink) {
        close(sink);
    }

  private:
    template <typename Sink>
    void open(Sink& sink, const Byte* unit, bool run) {
        control_ = sink.size();
        sink.reserveControl();
        sink.append(unit, N);
        count_ = 1;
        run_ = run;
        std::memcpy(previous_, unit, N);
    }
    template <typename Sink>
    void close(Sink& sink) {
        sink.setControl(control_, static_cast<Byte>(count_ | (run_ ? kRunFlag : 0)));
    }

    std::size_t control_ = 0;
    int count_ = 0;
    bool run_ = false;
    Byte previous_[N]{};
};

// Encodes `count` units; unitAt(i) gives a pointer to the N bytes of unit i in scan order.
template <std::size_t N, typename Sink, typename UnitAt>
void encode(Sink& sink, std::size_t count, UnitAt unitAt) {
    if (count == 0) return;
    Encoder<N> e;
    const Byte* first = unitAt(0);
    e.begin(sink, first, count > 1 && std::memcmp(unitAt(1), first, N) == 0);
    for (std::size_t i = 1; i < count; ++i) e.push(sink, unitAt(i));
    e.finish(sink);
}

// The most units that n compressed bytes can stand for: every group at least 1 + N bytes.
template <std::size_t N>
constexpr std::uint64_t maxUnitsFrom(std::size_t n) {
    return static_cast<std::uint64_t>(n / (1 + N)) * kMaxCount;
}

struct DecodeOutcome {
    ReadStatus status = ReadStatus::Ok;
    std::size_t consumed = 0;  // compressed bytes read
    std::size_t produced = 0;  // units placed
};

// Reads groups until `count` units are produced; place(i, unit) receives unit i (N bytes) in
// scan order. Short: the bytes ran out first. Malformed: a count of 0, or a group that would
// produce more units than remain. Never reads past `source`.
template <std::size_t N, typename Place>
DecodeOutcome decode(ConstBytes source, std::size_t count, Place place) {
    ByteReader r(source);
    DecodeOutcome out;
    while (out.produced < count) {
        const auto c = r.u8();
        if (!c) break;
        const std::size_t n = *c & 0x7F;
        if (n == 0 || n > count - out.produced) {
            r.fail();
            break;
        }
        if (*c & kRunFlag) {
            const auto unit = r.bytes(N);
            if (!unit) break;
            for (std::size_t k = 0; k < n; ++k) place(out.produced++, unit->data());
        } else {
            const auto units = r.bytes(n * N);
            if (!units) break;
            for (std::size_t k = 0; k < n; ++k) place(out.produced++, units->data() + k * N);
        }
    }
    out.status = r.status();
    if (out.status == ReadStatus::Ok && out.produced < count) out.status = ReadStatus::Short;
    out.consumed = r.position();
    return out;
}

}  // namespace tessaly::rle
