#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link/link.h"
#include "link/loopback_peer.h"

namespace tessaly {
namespace {

using testing::acceptReply;
using testing::ByteVec;
using testing::LoopbackPeer;
using testing::PeerConnection;

struct CommandCase {
    const char* name;
    std::function<LinkResult(Link&, const ConnectionKey&)> send;
    Byte device;
    Byte code;
    ByteVec payload;
    bool awaitsReply;
};

class CommandSet : public ::testing::TestWithParam<CommandCase> {
protected:
    LoopbackPeer peer;
    Link link{LinkOptions{LinkTiming::fast(), peer.port()}};
};

// Each command reaches the module as one frame with its device byte, code and payload, and
// yields the judged reply (or "not awaited" without waiting when no reply is awaited).
TEST_P(CommandSet, SendsItsFrameAndHandlesItsReply) {
    const CommandCase& c = GetParam();
    ASSERT_EQ(link.Connect_Module(0, "127.0.0.1"), 1);
    auto conn = peer.accept();
    ASSERT_NE(conn, nullptr);
    ByteVec frame;
    peer.play(*conn, [&](PeerConnection& p) {
        frame = p.readFrame();
        if (c.awaitsReply) p.send(acceptReply());
    });
    const LinkResult result = c.send(link, ConnectionKey::forUnit(0, 2));
    EXPECT_EQ(result.outcome(), c.awaitsReply ? LinkOutcome::Accepted : LinkOutcome::NotAwaited);
    EXPECT_EQ(result.code(), 1);
    peer.finish();

    ByteVec expected{0xAA, 0xFF, static_cast<Byte>(~c.device), static_cast<Byte>(~c.code), c.device, c.code,
                     static_cast<Byte>(c.payload.size() & 0xFF), static_cast<Byte>(c.payload.size() >> 8), 0, 0};
    expected[9] = static_cast<Byte>(~(expected[6] + expected[7] + 0xA7));
    expected.insert(expected.end(), c.payload.begin(), c.payload.end());
    EXPECT_EQ(frame, expected);
}

ByteVec text(const char* s) {
    ByteVec v(s, s + std::char_traits<char>::length(s));
    v.push_back(0);
    return v;
}

const std::array<Byte, 12> kClock{5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
std::array<Byte, 32> geometry() {
    std::array<Byte, 32> g{};
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<Byte>(i);
    return g;
}

ByteVec geometryBytes() {
    const auto g = geometry();
    return ByteVec(g.begin(), g.end());
}

INSTANTIATE_TEST_SUITE_P(
    Link, CommandSet,
    ::testing::Values(
        CommandCase{"input_board", [](Link& l, const ConnectionKey& k) { return l.Send_InputBoardSetting(k, 3, 0x11223344, 7); },
                    0x43, 0x00, {0, 0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0}, true},
        CommandCase{"text_command", [](Link& l, const ConnectionKey& k) { return l.Send_Text_Command(k, "route 12 34\r"); },
                    0xF1, 0x02, text("route 12 34\r"), true},
        CommandCase{"layout_item_list",
                    [](Link& l, const ConnectionKey& k) { return l.Send_LayoutItemList(k, ByteVec{9, 8, 7}); }, 2, 0x0A,
                    {9, 8, 7}, true},
        CommandCase{"apply_unit", [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectUnit); }, 2, 0x0B, {0},
                    true},
        CommandCase{"apply_controller_no_wait",
                    [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectController, false); }, 0xF1, 0x0B,
                    {0}, false},
        CommandCase{"apply_record_name",
                    [](Link& l, const ConnectionKey& k) { return l.Send_ApplyRecordName(k, "LAST_LAYOUT.pt1"); }, 0xFF,
                    0x0B, text("LAST_LAYOUT.pt1"), false},
        CommandCase{"full_screen", [](Link& l, const ConnectionKey& k) { return l.Send_FullScreen(k, kFullScreenNone); }, 2,
                    0x0C, {0xFE}, true},
        CommandCase{"clock_setting",
                    [](Link& l, const ConnectionKey& k) { return l.Send_ClockSetting(k, kSelectController, kClock); }, 0xF1,
                    0x0D, ByteVec(kClock.begin(), kClock.end()), true},
        CommandCase{"layout_step", [](Link& l, const ConnectionKey& k) { return l.Send_LayoutStep(k); }, 2, 0x0F, {1}, true},
        CommandCase{"list_files",
                    [](Link& l, const ConnectionKey& k) { return l.Send_ListFilesRequest(k); },
                    2, 0x10, {}, true},
        CommandCase{"read_file",
                    [](Link& l, const ConnectionKey& k) {
                        return l.Send_ReadFileRequest(k, kSelectUnit, "_G_L_O_B_A_L_.sys");
                    },
                    2, 0x11, text("_G_L_O_B_A_L_.sys"), true},
        CommandCase{"file_image",
                    [](Link& l, const ConnectionKey& k) { return l.Send_FileImage(k, kSelectController, ByteVec(7812, 0x33)); },
                    0xF1, 0x12, ByteVec(7812, 0x33), true},
        CommandCase{"start_flash_save", [](Link& l, const ConnectionKey& k) { return l.Send_StartFlashSave(k); }, 2, 0x14, {},
                    true},
        CommandCase{"store_latest_state",
                    [](Link& l, const ConnectionKey& k) { return l.Send_StoreLatestState(k, kSelectController); }, 0xF1, 0x15,
                    {}, true},
        CommandCase{"delete_file", [](Link& l, const ConnectionKey& k) { return l.Send_DeleteFile(k, "a.pt1"); }, 2, 0x16,
                    text("a.pt1"), true},
        CommandCase{"router_tables_done", [](Link& l, const ConnectionKey& k) { return l.Send_RouterTablesDone(k); }, 0xF1,
                    0x18, {0x00, 0x00, 0xF6, 0x00}, true},
        CommandCase{"apply_setting",
                    [](Link& l, const ConnectionKey& k) { return l.Send_ApplySetting(k, kSelectController, ByteVec{4, 0}); },
                    0xF1, 0x19, {4, 0}, true},
        CommandCase{"audio_output", [](Link& l, const ConnectionKey& k) { return l.Send_AudioOutput(k, 1); }, 2, 0x1A, {1},
                    true},
        CommandCase{"display_output", [](Link& l, const ConnectionKey& k) { return l.Send_DisplayOutput(k, 0x83); }, 2, 0x1B,
                    {0x83}, true},
        CommandCase{"window_geometry", [](Link& l, const ConnectionKey& k) { return l.Send_WindowGeometry(k, geometry()); }, 2,
                    0x1C, geometryBytes(), true},
        CommandCase{"time_refresh", [](Link& l, const ConnectionKey& k) { return l.Send_TimeRefresh(k); }, 0xF1, 0x1F, {},
                    true},
        CommandCase{"window_property",
                    [](Link& l, const ConnectionKey& k) { return l.Send_WindowProperty(k, 6, 0x01020304); }, 2, 0x21,
                    {6, 4, 3, 2, 1}, true},
        CommandCase{"close_write_out", [](Link& l, const ConnectionKey& k) { return l.Send_CloseWriteOut(k); }, 0xFF, 0x22, {},
                    false},
        CommandCase{"close_write_out_all", [](Link& l, const ConnectionKey& k) { return l.Send_CloseWriteOutAll(k); }, 0xFF,
                    0x23, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        CommandCase{"input_source_type", [](Link& l, const ConnectionKey& k) { return l.Send_InputSourceType(k, 2); }, 2, 0x24,
                    {2, 0, 0, 0}, true},
        CommandCase{"output_style", [](Link& l, const ConnectionKey& k) { return l.Send_OutputStyle(k, 0x81); }, 2, 0x27,
                    {0x81}, true},
        CommandCase{"module_system_init", [](Link& l, const ConnectionKey& k) { return l.Send_ModuleSystemInit(k, 1); }, 2,
                    0xFC, {1}, true},
        CommandCase{"reboot", [](Link& l, const ConnectionKey& k) { return l.Send_Reboot(k); }, 0xFF, 0xFF, {}, false},
        CommandCase{"generic_unit", [](Link& l, const ConnectionKey& k) { return l.Send_Command(0x1F, k, kSelectUnit); }, 2,
                    0x1F, {}, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace tessaly
