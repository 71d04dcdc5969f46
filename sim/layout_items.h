#pragma once
// What a unit does with the layout commands: the item list (0x0A) lands in its layout image
// (memory area 5) through the module's own item table; the full-screen command (0x0C) sets the
// image's full-screen byte; a stored layout record is loaded by name.
//
// Written from what the module must do, independently of the program's write-out, so that a
// test can compare the unit's image with what the program believes it wrote.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace tessaly::sim {

// The memory area that holds a unit's layout image, and the image's size.
inline constexpr Byte kLayoutImageDevice = 5;
inline constexpr std::size_t kLayoutImageSize = 7720;
inline constexpr std::size_t kLayoutRecordHeader = 92;  // a stored record's image starts here
// Image byte 1: the full-screen state.
inline constexpr std::size_t kImageFullScreen = 1;

// Where an item of the item list lands in the layout image.
struct ItemPlace {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The module's item table: nothing for an item number it does not know.
std::optional<ItemPlace> itemPlace(std::uint16_t item);

// The status a refused item list gets: an item the table does not know, or an item whose length
// differs from its place's length. A list that runs past its payload, or leaves bytes after its
// last item, is refused with kStatusBadPayload.
inline constexpr Byte kStatusItemMismatch = 0xE8;

// Applies an item list (u16 count, then per item u16 number, u16 length and the bytes) to
// `image` (kLayoutImageSize bytes). The whole list is checked first: a refused list changes
// nothing. Returns kStatusAccepted or the refusal status.
Byte applyItemList(ConstBytes list, Bytes image);

// The full-screen command's one data byte: a window slot 0 to 3, 254 (none) or 255 (another
// module of the display shows one). Returns kStatusAccepted or kStatusBadPayload.
Byte applyFullScreen(ConstBytes payload, Bytes image);

}  // namespace tessaly::sim
