#pragma once
// The order of the pictures inside a skin database (".osd"): which picture of a border skin or a
// label skin draws which part. The factory skins are drawn in this order and the canvas takes
// the parts back by it.

namespace tessaly {

// A border skin's eight pictures, clockwise from the top-left corner. The corners are drawn as
// they are; the edges are repeated along their side (the top and bottom edges across, the left
// and right edges down). The edge pictures' thickness (height of the top and bottom edges, width
// of the left and right edges) is how far the skin moves the video area inward.
enum class BorderSkinPart {
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Right = 3,
    BottomRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    Left = 7,
};
inline constexpr int kBorderSkinParts = 8;

// A label skin's three pictures: the left cap, the middle (repeated across the label's width)
// and the right cap, all of the label's height.
enum class LabelSkinPart {
    Left = 0,
    Middle = 1,
    Right = 2,
};
inline constexpr int kLabelSkinParts = 3;

}  // namespace tessaly
