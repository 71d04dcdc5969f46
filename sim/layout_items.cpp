/*
 * Checks the layout commands' data and copies it into a unit's 7720-byte image. itemPlace maps an
 * item number to a fixed offset and length, either in the header block or in one of four window
 * blocks found through windowBase. applyItemList uses it to check a whole list before copying any
 * item, and applyFullScreen sets one byte.
 */
#include "sim/layout_items.h"

#include <algorithm>
#include <vector>

#include "sim/frame.h"

namespace tessaly::sim {

namespace {
constexpr std::size_t kHeaderBlock = 5816;
constexpr std::size_t kWindowBlock = 476;
// Slot 0 starts at 5816 and slot 3 at 7244, and the last block ends exactly at 7720. Callers pass
// only 0 to 3.
constexpr std::size_t windowBase(std::uint16_t slot) {
    return kHeaderBlock + kWindowBlock * slot;
}

struct Pending {
    ItemPlace place;
    std::size_t from = 0;  // offset of the item's bytes in the list
};
}  // namespace

std::optional<ItemPlace> itemPlace(std::uint16_t item) {
    // Header groups.
    if (item == 0) return ItemPlace{4, 252};
    if (item >= 1 && item <= 8) return ItemPlace{256 + 56u * (item - 1u), 56};
    if (item >= 9 && item <= 16) return ItemPlace{704 + 72u * (item - 9u), 72};
    if (item == 41) return ItemPlace{1280, 56};
    if (item == 42) return ItemPlace{2712, 48};
    if (item == 100) return ItemPlace{1344, 4};
    if (item == 103) return ItemPlace{1380, 36};
    if (item >= 104 && item <= 167) return ItemPlace{2760 + 44u * (item - 104u), 44};
    // Window groups, slot w in 0..3.
    auto in = [item](std::uint16_t first) { return item >= first && item < first + 4; };
    auto slot = [item](std::uint16_t first) { return static_cast<std::uint16_t>(item - first); };
    if (in(17)) return ItemPlace{windowBase(slot(17)), 44};
    if (in(21)) return ItemPlace{windowBase(slot(21)) + 44, 8};
    // Sixteen tally lamps, four per window. For example, item 30 gives window 1, lamp 1, at offset
    // 5816 + 476 + 52 + 44 = 6388.
    if (item >= 25 && item <= 40) {
        const auto w = static_cast<std::uint16_t>((item - 25) / 4);
        const auto lamp = static_cast<std::size_t>((item - 25) % 4);
        return ItemPlace{windowBase(w) + 52 + 44 * lamp, 44};
    }
    if (in(62)) return ItemPlace{windowBase(slot(62)) + 228, 36};
    if (in(67)) return ItemPlace{windowBase(slot(67)) + 264, 36};
    if (in(72)) return ItemPlace{windowBase(slot(72)) + 300, 36};
    if (in(79)) return ItemPlace{windowBase(slot(79)) + 336, 36};
    if (in(88)) return ItemPlace{windowBase(slot(88)) + 372, 36};
    if (in(92)) return ItemPlace{windowBase(slot(92)) + 408, 48};
    if (in(172)) return ItemPlace{windowBase(slot(172)) + 456, 20};
    return std::nullopt;
}

Byte applyItemList(ConstBytes list, Bytes image) {
    if (list.size() < 2 || image.size() < kLayoutImageSize) return kStatusBadPayload;
    const std::uint16_t count = le16(list, 0);
    std::vector<Pending> pending;
    pending.reserve(count);
    std::size_t at = 2;
    for (std::uint16_t i = 0; i < count; ++i) {
        // at starts at 2, and it advances only after a size check, so it never passes the list's
        // end and these subtractions cannot wrap.
        if (list.size() - at < 4) return kStatusBadPayload;
        const std::uint16_t item = le16(list, at);
        const std::uint16_t length = le16(list, at + 2);
        at += 4;
        const auto place = itemPlace(item);
        // An unknown item or a wrong length gets the item status, even when the list would also
        // have run short.
        if (!place || place->length != length) return kStatusItemMismatch;
        if (list.size() - at < length) return kStatusBadPayload;
        pending.push_back(Pending{*place, at});
        at += length;
    }
    // A count of zero with no further bytes is accepted and changes nothing. Any byte left after
    // the last item refuses the whole list.
    if (at != list.size()) return kStatusBadPayload;
    for (const Pending& p : pending)
        std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(p.from), p.place.length,
                    image.begin() + static_cast<std::ptrdiff_t>(p.place.offset));
    return kStatusAccepted;
}

Byte applyFullScreen(ConstBytes payload, Bytes image) {
    if (payload.size() != 1 || image.size() < kLayoutImageSize) return kStatusBadPayload;
    const Byte v = payload[0];
    // Values 4 to 253 are refused, and the image keeps its old byte.
    if (v > 3 && v != 254 && v != 255) return kStatusBadPayload;
    image[kImageFullScreen] = v;
    return kStatusAccepted;
}

}  // namespace tessaly::sim
