#pragma once
// The GUI size command: the frame takes one of four fixed sizes, chosen by index (the command
// number minus 32823) and stored in the settings record, so the next start-up opens at it.

#include <array>
#include <cstddef>
#include <optional>

namespace tessaly {

// The menu's first GUI size command; the index is the command number minus this.
inline constexpr int kGuiSizeFirstCommand = 32823;
inline constexpr int kGuiSizeCount = 4;

// Frame size in screen pixels.
struct FrameSize {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const FrameSize&, const FrameSize&) = default;
};

// What the menu items say. The second is labelled 720 lines but sizes the frame to 768: the
// frame's size includes its menu, tool bars and status bar.
inline constexpr std::array<const char*, kGuiSizeCount> kGuiSizeLabels = {"1024 x 600", "1280 x 720",
                                                                          "1280 x 1024", "1440 x 900"};

// The frame size of a GUI size index. Nothing for an index outside 0..3 (a settings file
// written by something else): the frame then keeps the size it has.
constexpr std::optional<FrameSize> GuiSizeFrame(int index) {
    constexpr std::array<FrameSize, kGuiSizeCount> sizes = {FrameSize{1024, 600}, FrameSize{1280, 768},
                                                            FrameSize{1280, 1024}, FrameSize{1440, 900}};
    if (index < 0 || index >= kGuiSizeCount) return std::nullopt;
    return sizes[static_cast<std::size_t>(index)];
}

}  // namespace tessaly
