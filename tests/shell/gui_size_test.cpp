#include "shell/gui_size.h"

#include <gtest/gtest.h>

#include "settings/gui_settings.h"

namespace tessaly {
namespace {

struct GuiSizeCase {
    int index;
    std::optional<FrameSize> frame;
};

class GuiSizeCommand : public ::testing::TestWithParam<GuiSizeCase> {};

TEST_P(GuiSizeCommand, GivesTheFrameSize) {
    const GuiSizeCase& c = GetParam();
    EXPECT_EQ(GuiSizeFrame(c.index), c.frame) << c.index;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuiSizeCommand,
    ::testing::Values(GuiSizeCase{0, FrameSize{1024, 600}},
                      // "1280 x 720" sizes the frame to 768 lines.
                      GuiSizeCase{1, FrameSize{1280, 768}}, GuiSizeCase{2, FrameSize{1280, 1024}},
                      GuiSizeCase{3, FrameSize{1440, 900}},
                      // Values a settings file can hold but no menu item gives: no size change.
                      GuiSizeCase{-1, std::nullopt}, GuiSizeCase{4, std::nullopt},
                      GuiSizeCase{127, std::nullopt}));

TEST(GuiSizeCommand, StoredIndexIsReadBackSigned) {
    // The record keeps the index as a signed byte: 0xFF is -1, which sizes nothing.
    GuiSettings settings;
    EXPECT_EQ(GuiSizeFrame(settings.guiSize()), (FrameSize{1024, 600})) << "the default opens at 1024 x 600";
    settings.setGuiSize(1);
    EXPECT_EQ(GuiSizeFrame(settings.guiSize()), (FrameSize{1280, 768}));
    settings.bytes()[GuiSettings::kGuiSize] = 0xFF;
    EXPECT_EQ(GuiSizeFrame(settings.guiSize()), std::nullopt);
}

}  // namespace
}  // namespace tessaly
