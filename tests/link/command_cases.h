#pragma once
// The command set as one table: every command operation of the link, called for unit 1 of
// slot 0, with the frame it must put on the wire and how its answer is handled. The link tests
// run it against a scripted peer (the exact frame bytes) and the end-to-end tests against the
// virtual module (what the module recorded and what the link made of its answer).

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/connection_key.h"
#include "link/link.h"
#include "link/loopback_peer.h"

namespace tessaly::testing {

enum class CommandAnswer {
    Awaited,          // the link waits for the reply and judges it; nothing is left over
    AwaitedThenData,  // the same, and data may follow the reply for the caller (a listing, a file)
    NotAwaited,       // the module answers, but the link does not wait; the caller handles it
    Never,            // sent to 0xFF: the module never answers; the operation yields "not awaited" at once
};

struct CommandCase {
    const char* name;
    std::function<LinkResult(Link&, const ConnectionKey&)> call;
    Byte device;
    Byte code;
    ByteVec payload;
    CommandAnswer answer;
};

// What the operation yields when the module accepts: the judged reply, or "not awaited" for a
// command whose reply the link does not wait for.
inline LinkOutcome commandCaseOutcome(const CommandCase& c) {
    return c.answer == CommandAnswer::Awaited || c.answer == CommandAnswer::AwaitedThenData ? LinkOutcome::Accepted
                                                                                           : LinkOutcome::NotAwaited;
}

// The unit every case addresses: unit 1 of connection slot 0 (device byte 0x01).
inline ConnectionKey commandCaseKey() { return ConnectionKey::forUnit(0, 1); }

// The request frame a case must produce: header with complements and checksum, then the payload.
inline ByteVec commandCaseFrame(const CommandCase& c) {
    ByteVec f{0xAA, 0xFF, static_cast<Byte>(~c.device), static_cast<Byte>(~c.code), c.device, c.code,
              static_cast<Byte>(c.payload.size() & 0xFF), static_cast<Byte>(c.payload.size() >> 8), 0, 0};
    f[9] = static_cast<Byte>(~(f[6] + f[7] + 0xA7));
    f.insert(f.end(), c.payload.begin(), c.payload.end());
    return f;
}

namespace commandcases {
inline ByteVec zeroTerminated(const std::string& text) {
    ByteVec v(text.begin(), text.end());
    v.push_back(0);
    return v;
}
// A module file image as callers build it: total length, its complement, the complement of the
// 32-bit sum of the words from offset 8, the name at offset 8.
inline ByteVec fileImage(const std::string& name, std::size_t size, std::size_t seed) {
    ByteVec image = pattern(size, seed);
    setLe16(image, 0, static_cast<std::uint16_t>(size));
    setLe16(image, 2, static_cast<std::uint16_t>(~size));
    std::copy(name.begin(), name.end(), image.begin() + 8);
    image[8 + name.size()] = 0;
    std::uint32_t sum = 0;
    for (std::size_t at = 8; at + 4 <= size; at += 4) sum += le32(image, at);
    setLe32(image, 4, ~sum);
    return image;
}
}  // namespace commandcases

inline std::vector<CommandCase> commandCases() {
    using commandcases::fileImage;
    using commandcases::zeroTerminated;
    using A = CommandAnswer;
    static const ByteVec kClock = pattern(12, 3);
    static const ByteVec kGeometry = pattern(32, 5);
    // An item list a unit applies: two items, the full-screen group (item 100, 4 bytes) and the
    // first header group (item 0, 252 bytes), each as number, length and bytes behind a count.
    static const ByteVec kItemList = [] {
        ByteVec list{0x02, 0x00, 100, 0x00, 4, 0x00};
        const ByteVec fullScreen = pattern(4, 9);
        list.insert(list.end(), fullScreen.begin(), fullScreen.end());
        const ByteVec header{0x00, 0x00, 252, 0x00};
        list.insert(list.end(), header.begin(), header.end());
        const ByteVec group = pattern(252, 10);
        list.insert(list.end(), group.begin(), group.end());
        return list;
    }();
    // A layout record: larger than the exchange buffer, so it goes in a frame of its own.
    static const ByteVec kLayoutRecord = fileImage("LAST_LAYOUT.pt", 7812, 11);
    static const ByteVec kSmallImage = fileImage("_L_A_T_E_S_T_", 300, 13);
    return {
        {"Command_unit", [](Link& l, const ConnectionKey& k) { return l.Send_Command(0x14, k, kSelectUnit); }, 0x01,
         0x14, {}, A::Awaited},
        {"Command_controller",
         [](Link& l, const ConnectionKey& k) { return l.Send_Command(0x1F, k, kSelectController); }, 0xF1, 0x1F, {},
         A::Awaited},
        {"Command_noReply", [](Link& l, const ConnectionKey& k) { return l.Send_Command(0x22, k, kSelectNoReply); },
         0xFF, 0x22, {}, A::Never},
        {"TextCommand", [](Link& l, const ConnectionKey& k) { return l.Send_Text_Command(k, "route 12 34\r"); }, 0xF1,
         0x02, zeroTerminated("route 12 34\r"), A::Awaited},
        {"InputBoardSetting",
         [](Link& l, const ConnectionKey& k) { return l.Send_InputBoardSetting(k, 3, 0x11223344, 0x55667788); }, 0x43,
         0x00, {0x00, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}, A::Awaited},
        {"LayoutItemList", [](Link& l, const ConnectionKey& k) { return l.Send_LayoutItemList(k, kItemList); }, 0x01,
         0x0A, kItemList, A::Awaited},
        {"Apply_unit", [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectUnit); }, 0x01, 0x0B,
         {0x00}, A::Awaited},
        {"Apply_controller", [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectController); }, 0xF1,
         0x0B, {0x00}, A::Awaited},
        {"Apply_controllerWithoutWaiting",
         [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectController, false); }, 0xF1, 0x0B, {0x00},
         A::NotAwaited},
        {"Apply_noReply", [](Link& l, const ConnectionKey& k) { return l.Send_Apply(k, kSelectNoReply); }, 0xFF, 0x0B,
         {0x00}, A::Never},
        {"ApplyRecordName",
         [](Link& l, const ConnectionKey& k) { return l.Send_ApplyRecordName(k, "LAST_LAYOUT.pt"); }, 0xFF, 0x0B,
         zeroTerminated("LAST_LAYOUT.pt"), A::Never},
        {"FullScreen", [](Link& l, const ConnectionKey& k) { return l.Send_FullScreen(k, 2); }, 0x01, 0x0C, {0x02},
         A::Awaited},
        {"FullScreen_none", [](Link& l, const ConnectionKey& k) { return l.Send_FullScreen(k, kFullScreenNone); },
         0x01, 0x0C, {0xFE}, A::Awaited},
        {"ClockSetting_controller",
         [](Link& l, const ConnectionKey& k) {
             return l.Send_ClockSetting(k, kSelectController, std::span<const Byte, 12>(kClock.data(), 12));
         },
         0xF1, 0x0D, kClock, A::Awaited},
        {"ClockSetting_unit",
         [](Link& l, const ConnectionKey& k) {
             return l.Send_ClockSetting(k, kSelectUnit, std::span<const Byte, 12>(kClock.data(), 12));
         },
         0x01, 0x0D, kClock, A::Awaited},
        {"LayoutStep", [](Link& l, const ConnectionKey& k) { return l.Send_LayoutStep(k); }, 0x01, 0x0F, {0x01},
         A::Awaited},
        {"ListFilesRequest", [](Link& l, const ConnectionKey& k) { return l.Send_ListFilesRequest(k); },
         0x01, 0x10, {}, A::AwaitedThenData},
        {"ReadFileRequest",
         [](Link& l, const ConnectionKey& k) {
             return l.Send_ReadFileRequest(k, kSelectUnit, "_G_L_O_B_A_L_.sys");
         },
         0x01, 0x11, zeroTerminated("_G_L_O_B_A_L_.sys"), A::AwaitedThenData},
        {"FileImage", [](Link& l, const ConnectionKey& k) { return l.Send_FileImage(k, kSelectUnit, kLayoutRecord); },
         0x01, 0x12, kLayoutRecord, A::Awaited},
        {"FileImage_controller",
         [](Link& l, const ConnectionKey& k) { return l.Send_FileImage(k, kSelectController, kSmallImage); }, 0xF1,
         0x12, kSmallImage, A::Awaited},
        {"StartFlashSave", [](Link& l, const ConnectionKey& k) { return l.Send_StartFlashSave(k); }, 0x01, 0x14, {},
         A::Awaited},
        {"StoreLatestState_unit",
         [](Link& l, const ConnectionKey& k) { return l.Send_StoreLatestState(k, kSelectUnit); }, 0x01, 0x15, {},
         A::Awaited},
        {"StoreLatestState_controller",
         [](Link& l, const ConnectionKey& k) { return l.Send_StoreLatestState(k, kSelectController); }, 0xF1, 0x15, {},
         A::Awaited},
        {"DeleteFile", [](Link& l, const ConnectionKey& k) { return l.Send_DeleteFile(k, "_G_L_O_B_A_L_.sys"); }, 0x01,
         0x16, zeroTerminated("_G_L_O_B_A_L_.sys"), A::Awaited},
        {"RouterTablesDone", [](Link& l, const ConnectionKey& k) { return l.Send_RouterTablesDone(k); }, 0xF1, 0x18,
         {0x00, 0x00, 0xF6, 0x00}, A::Awaited},
        {"ApplySetting_none", [](Link& l, const ConnectionKey& k) { return l.Send_ApplySetting(k, kSelectUnit); },
         0x01, 0x19, {}, A::Awaited},
        {"ApplySetting_two",
         [](Link& l, const ConnectionKey& k) {
             const std::array<Byte, 2> data{0x07, 0x01};
             return l.Send_ApplySetting(k, kSelectController, data);
         },
         0xF1, 0x19, {0x07, 0x01}, A::Awaited},
        {"AudioOutput", [](Link& l, const ConnectionKey& k) { return l.Send_AudioOutput(k, 0x01); }, 0x01, 0x1A,
         {0x01}, A::Awaited},
        {"DisplayOutput", [](Link& l, const ConnectionKey& k) { return l.Send_DisplayOutput(k, 0x05); }, 0x01, 0x1B,
         {0x05}, A::Awaited},
        {"WindowGeometry",
         [](Link& l, const ConnectionKey& k) {
             return l.Send_WindowGeometry(k, std::span<const Byte, 32>(kGeometry.data(), 32));
         },
         0x01, 0x1C, kGeometry, A::Awaited},
        {"TimeRefresh", [](Link& l, const ConnectionKey& k) { return l.Send_TimeRefresh(k); }, 0xF1, 0x1F, {},
         A::Awaited},
        {"WindowProperty",
         [](Link& l, const ConnectionKey& k) { return l.Send_WindowProperty(k, 0x05, 0x01020304); }, 0x01, 0x21,
         {0x05, 0x04, 0x03, 0x02, 0x01}, A::Awaited},
        {"CloseWriteOut", [](Link& l, const ConnectionKey& k) { return l.Send_CloseWriteOut(k); }, 0xFF, 0x22, {},
         A::Never},
        {"CloseWriteOutAll", [](Link& l, const ConnectionKey& k) { return l.Send_CloseWriteOutAll(k); }, 0xFF, 0x23,
         {0xFF, 0xFF, 0xFF, 0xFF}, A::Never},
        {"InputSourceType", [](Link& l, const ConnectionKey& k) { return l.Send_InputSourceType(k, 0x0A0B0C0D); },
         0x01, 0x24, {0x0D, 0x0C, 0x0B, 0x0A}, A::Awaited},
        {"OutputStyle", [](Link& l, const ConnectionKey& k) { return l.Send_OutputStyle(k, 0x03); }, 0x01, 0x27,
         {0x03}, A::Awaited},
        {"ModuleSystemInit_start", [](Link& l, const ConnectionKey& k) { return l.Send_ModuleSystemInit(k, 1); },
         0x01, 0xFC, {0x01}, A::Awaited},
        {"ModuleSystemInit_end", [](Link& l, const ConnectionKey& k) { return l.Send_ModuleSystemInit(k, 0); }, 0x01,
         0xFC, {0x00}, A::Awaited},
        {"Reboot", [](Link& l, const ConnectionKey& k) { return l.Send_Reboot(k); }, 0xFF, 0xFF, {}, A::Never},
    };
}

}  // namespace tessaly::testing
