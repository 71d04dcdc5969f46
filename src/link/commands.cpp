// The module command set: one operation per command code, each a single exchange through the
// link's exchange buffer.
#include <array>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"

namespace tessaly {

namespace {
namespace code {
// Command codes carried by each exchange; the device byte that goes with each is chosen per
// operation below.
constexpr Byte kMachineIo = 0x00;
constexpr Byte kTextCommand = 0x02;
constexpr Byte kLayoutItemList = 0x0A;
constexpr Byte kApply = 0x0B;
constexpr Byte kFullScreen = 0x0C;
constexpr Byte kClockSetting = 0x0D;
constexpr Byte kLayoutStep = 0x0F;
constexpr Byte kListFiles = 0x10;
constexpr Byte kReadFile = 0x11;
constexpr Byte kWriteFile = 0x12;
constexpr Byte kStartFlashSave = 0x14;
constexpr Byte kStoreLatestState = 0x15;
constexpr Byte kDeleteFile = 0x16;
constexpr Byte kRouterTablesDone = 0x18;
constexpr Byte kApplySetting = 0x19;
constexpr Byte kAudioOutput = 0x1A;
constexpr Byte kDisplayOutput = 0x1B;
constexpr Byte kWindowGeometry = 0x1C;
constexpr Byte kTimeRefresh = 0x1F;
constexpr Byte kWindowProperty = 0x21;
constexpr Byte kCloseWriteOut = 0x22;
constexpr Byte kCloseWriteOutAll = 0x23;
constexpr Byte kInputSourceType = 0x24;
constexpr Byte kOutputStyle = 0x27;
constexpr Byte kBoardVersion = 0x6B;
constexpr Byte kModuleSystemInit = 0xFC;
constexpr Byte kReboot = 0xFF;
}  // namespace code

// A text and its terminating zero, as the module reads names and command lines.
std::vector<Byte> zeroTerminated(std::string_view text) {
    // Copies the text's bytes unchanged and appends the zero, so an empty text sends one zero
    // byte.
    std::vector<Byte> v(text.begin(), text.end());
    v.push_back(0);
    return v;
}

// Payload for commands that carry a single value.
std::array<Byte, 1> oneByte(Byte b) { return {b}; }
}  // namespace

LinkResult Link::Send_Command(Byte commandCode, const ConnectionKey& key, Target target) {
    // deviceFor maps the key and target to the device byte; with no payload, a NoReply target is
    // sent only and any other target reads a reply.
    const Byte device = deviceFor(key, target);
    return exchange(key, commandCode, device, {}, target == Target::NoReply ? ReplyMode::SendOnly : ReplyMode::Reply);
}

LinkResult Link::Send_Text_Command(const ConnectionKey& key, std::string_view text) {
    // Always addressed to the controller device, whatever the key selects.
    return exchange(key, code::kTextCommand, kDeviceController, zeroTerminated(text), ReplyMode::Drain);
}

LinkResult Link::Send_InputBoardSetting(const ConnectionKey& key, int input, std::uint32_t first, std::uint32_t second) {
    // Nine bytes: byte 0 stays zero, and setLe32 writes first at offset 1 and second at offset 5.
    std::array<Byte, 9> payload{};
    setLe32(payload, 1, first);
    setLe32(payload, 5, second);
    // The device byte is kDeviceInputBoard plus the input number, e.g. input 2 addresses
    // kDeviceInputBoard + 2.
    return exchange(key, code::kMachineIo, static_cast<Byte>(kDeviceInputBoard + input), payload, ReplyMode::Drain);
}

LinkResult Link::Send_LayoutItemList(const ConnectionKey& key, ConstBytes itemList) {
    return exchange(key, code::kLayoutItemList, deviceFor(key, kSelectUnit), itemList, ReplyMode::Drain);
}

LinkResult Link::Send_Apply(const ConnectionKey& key, Target target, bool awaitReply) {
    // Nothing is awaited when the target is NoReply or the caller asks not to wait; the single
    // zero byte is sent either way.
    const bool sendOnly = target == Target::NoReply || !awaitReply;
    return exchange(key, code::kApply, deviceFor(key, target), oneByte(0),
                    sendOnly ? ReplyMode::SendOnly : ReplyMode::Drain);
}

LinkResult Link::Send_ApplyRecordName(const ConnectionKey& key, std::string_view recordName) {
    // Shares Send_Apply's code but sends the record name to kDeviceNoReply and never awaits an
    // answer.
    return exchange(key, code::kApply, kDeviceNoReply, zeroTerminated(recordName), ReplyMode::SendOnly);
}

LinkResult Link::Send_FullScreen(const ConnectionKey& key, Byte windowSlot) {
    return exchange(key, code::kFullScreen, deviceFor(key, kSelectUnit), oneByte(windowSlot), ReplyMode::Drain);
}

LinkResult Link::Send_ClockSetting(const ConnectionKey& key, Target target, std::span<const Byte, 12> setting) {
    // Any target other than Controller is replaced by Unit, so even a NoReply target is drained
    // here.
    return exchange(key, code::kClockSetting, deviceFor(key, target == Target::Controller ? target : Target::Unit),
                    setting, ReplyMode::Drain);
}

LinkResult Link::Send_LayoutStep(const ConnectionKey& key) {
    return exchange(key, code::kLayoutStep, deviceFor(key, kSelectUnit), oneByte(1), ReplyMode::Drain);
}

LinkResult Link::Send_ListFilesRequest(const ConnectionKey& key) {
    // flushInput with -1 runs before the request, so leftover input does not precede the listing.
    flushInput(key, -1);
    return exchange(key, code::kListFiles, deviceFor(key, kSelectUnit), {}, ReplyMode::Reply);
}

LinkResult Link::Send_ReadFileRequest(const ConnectionKey& key, Target target, std::string_view fileName) {
    // Flushed first as for the listing; the file name goes out zero-terminated.
    flushInput(key, -1);
    return exchange(key, code::kReadFile, deviceFor(key, target == Target::Controller ? target : Target::Unit),
                    zeroTerminated(fileName), ReplyMode::Reply);
}

LinkResult Link::Send_FileImage(const ConnectionKey& key, Target target, ConstBytes image) {
    // The image is sent unchanged as the whole payload, with the same Controller-or-Unit choice.
    return exchange(key, code::kWriteFile, deviceFor(key, target == Target::Controller ? target : Target::Unit),
                    image, ReplyMode::Drain);
}

LinkResult Link::Send_StartFlashSave(const ConnectionKey& key) {
    return exchange(key, code::kStartFlashSave, deviceFor(key, kSelectUnit), {}, ReplyMode::Reply);
}

LinkResult Link::Send_StoreLatestState(const ConnectionKey& key, Target target) {
    const Byte device = deviceFor(key, target == Target::Controller ? target : Target::Unit);
    // Built and sent by hand instead of through exchange, so that a pause can fall between the
    // send and the return check; only the header size is sent because the payload is empty.
    Build_Packet(code::kStoreLatestState, device, 0, 0, {});
    Send_Packet(frame::kHeaderSize, key);
    // A unit other than the first, or the controller, needs time to store before it answers.
    if (device != 0) std::this_thread::sleep_for(timing_.storeStatePause);
    return Check_Return(key, true);
}

LinkResult Link::Send_DeleteFile(const ConnectionKey& key, std::string_view fileName) {
    return exchange(key, code::kDeleteFile, deviceFor(key, kSelectUnit), zeroTerminated(fileName), ReplyMode::Drain);
}

LinkResult Link::Send_RouterTablesDone(const ConnectionKey& key) {
    // Flushes with the configured routerFlushPieces count instead of -1.
    flushInput(key, timing_.routerFlushPieces);
    const std::array<Byte, 4> payload{0x00, 0x00, 0xF6, 0x00};
    // The fixed four-byte payload goes to the controller device.
    return exchange(key, code::kRouterTablesDone, kDeviceController, payload, ReplyMode::Drain);
}

LinkResult Link::Send_ApplySetting(const ConnectionKey& key, Target target, ConstBytes data) {
    // More than two bytes is refused without sending and gives LinkResult::noAnswer(); zero to two
    // bytes go out.
    if (data.size() > 2) return LinkResult::noAnswer();
    return exchange(key, code::kApplySetting, deviceFor(key, target == Target::Controller ? target : Target::Unit),
                    data, ReplyMode::Drain);
}

LinkResult Link::Send_AudioOutput(const ConnectionKey& key, Byte value) {
    return exchange(key, code::kAudioOutput, deviceFor(key, kSelectUnit), oneByte(value), ReplyMode::Drain);
}

LinkResult Link::Send_DisplayOutput(const ConnectionKey& key, Byte value) {
    return exchange(key, code::kDisplayOutput, deviceFor(key, kSelectUnit), oneByte(value), ReplyMode::Drain);
}

LinkResult Link::Send_WindowGeometry(const ConnectionKey& key, std::span<const Byte, 32> geometry) {
    // The span type fixes the geometry at exactly 32 bytes at compile time.
    return exchange(key, code::kWindowGeometry, deviceFor(key, kSelectUnit), geometry, ReplyMode::Drain);
}

LinkResult Link::Send_TimeRefresh(const ConnectionKey& key) {
    // Goes to the controller device and reads a reply.
    return exchange(key, code::kTimeRefresh, kDeviceController, {}, ReplyMode::Reply);
}

LinkResult Link::Send_WindowProperty(const ConnectionKey& key, Byte property, std::uint32_t value) {
    std::array<Byte, 5> payload{};
    payload[0] = property;
    // Five bytes: the property code at 0, then setLe32 writes the value at offset 1.
    setLe32(payload, 1, value);
    return exchange(key, code::kWindowProperty, deviceFor(key, kSelectUnit), payload, ReplyMode::Drain);
}

LinkResult Link::Send_CloseWriteOut(const ConnectionKey& key) {
    // Sent only, to kDeviceNoReply; no answer is read.
    return exchange(key, code::kCloseWriteOut, kDeviceNoReply, {}, ReplyMode::SendOnly);
}

LinkResult Link::Send_CloseWriteOutAll(const ConnectionKey& key) {
    const std::array<Byte, 4> payload{0xFF, 0xFF, 0xFF, 0xFF};
    // All four payload bytes are 0xFF, sent without awaiting an answer.
    return exchange(key, code::kCloseWriteOutAll, kDeviceNoReply, payload, ReplyMode::SendOnly);
}

LinkResult Link::Send_InputSourceType(const ConnectionKey& key, std::uint32_t type) {
    std::array<Byte, 4> payload{};
    // The type written by setLe32 at offset 0 fills the whole payload.
    setLe32(payload, 0, type);
    return exchange(key, code::kInputSourceType, deviceFor(key, kSelectUnit), payload, ReplyMode::Drain);
}

LinkResult Link::Send_OutputStyle(const ConnectionKey& key, Byte style) {
    return exchange(key, code::kOutputStyle, deviceFor(key, kSelectUnit), oneByte(style), ReplyMode::Drain);
}

std::uint32_t Link::Read_Board_Version(int slot) {
    ConnectionKey key;
    key.bytes[ConnectionKey::kLinkType] = ConnectionKey::kLinkTcp;
    // Builds a TCP key from the slot number itself; the cast through int8_t keeps a negative
    // slot's bit pattern in the byte.
    key.bytes[ConnectionKey::kSlot] = static_cast<Byte>(static_cast<std::int8_t>(slot));
    // 0 also stands for every failure below.
    if (!table_.connected(slot)) return 0;
    // The version word follows the reply; late bytes of an earlier exchange must not precede it.
    flushInput(key, -1);
    const LinkResult reply = exchange(key, code::kBoardVersion, kDeviceBoardVersion, {}, ReplyMode::Reply);
    // The reply must be accepted and report 4, the size of the word that follows; anything else
    // gives 0.
    if (!reply.accepted() || reply.value() != 4) return 0;
    std::array<Byte, 4> word{};
    ConnectionSlot& s = table_.slot(slot);
    // Waits up to boardVersionWait; its result is not checked because take below counts what
    // actually arrived.
    s.waitFor(static_cast<int>(word.size()), timing_.boardVersionWait);
    if (s.take(word) != static_cast<int>(word.size())) return 0;
    // Read with le32 from offset 0 of the four bytes taken.
    return le32(word, 0);
}

LinkResult Link::Send_ModuleSystemInit(const ConnectionKey& key, Byte phase) {
    // The phase is the single payload byte.
    return exchange(key, code::kModuleSystemInit, deviceFor(key, kSelectUnit), oneByte(phase), ReplyMode::Drain);
}

LinkResult Link::Send_Reboot(const ConnectionKey& key) {
    // Sent only, to kDeviceNoReply, so the result never holds an answer from the module.
    return exchange(key, code::kReboot, kDeviceNoReply, {}, ReplyMode::SendOnly);
}

}  // namespace tessaly
