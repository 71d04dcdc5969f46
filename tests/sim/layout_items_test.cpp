/*
 * Drives the module model's layout commands with hand-built requests and no socket or framing.
 * Item lists and the full-screen byte are written into a unit's layout image, and apply commands
 * are counted. A load by name copies a stored layout record into the image, and the latest layout
 * seeds a unit's image at start. The LayoutCommands fixture fills unit 0's image with a known
 * pattern, so any stray write shows. Parameterised tables list each item's offset and length, and
 * the lists the model must refuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/latest_layout.h"
#include "sim/layout_items.h"
#include "sim/module_model.h"
#include "sim/virtual_module.h"
#include "support/case_name.h"

namespace tessaly::sim {
namespace {

using tessaly::testing::CaseName;

// Sets only the device and command header bytes. The model is handed the request directly, without
// framing or checksum.
Request request(Byte device, Byte command, std::vector<Byte> payload = {}) {
    Request r;
    r.header[kReqDevice] = device;
    r.header[kReqCommand] = command;
    r.payload = std::move(payload);
    return r;
}

// Little-endian: 0x1234 is appended as 34 12.
void put16(std::vector<Byte>& b, std::uint16_t v) {
    b.push_back(static_cast<Byte>(v));
    b.push_back(static_cast<Byte>(v >> 8));
}

struct Item {
    std::uint16_t number;
    std::uint16_t length;
    Byte fill;
};

// The count word comes first; each item is then its number, its length and that many fill bytes.
// The count may differ from the items given, which builds inconsistent lists. For example, {{100,
// 4, 9}} gives 01 00 64 00 04 00 09 09 09 09.
std::vector<Byte> itemList(const std::vector<Item>& items, std::uint16_t count) {
    std::vector<Byte> list;
    put16(list, count);
    for (const Item& it : items) {
        put16(list, it.number);
        put16(list, it.length);
        list.insert(list.end(), it.length, it.fill);
    }
    return list;
}
std::vector<Byte> itemList(const std::vector<Item>& items) {
    return itemList(items, static_cast<std::uint16_t>(items.size()));
}

// A unit whose layout image starts from a known pattern, so that any byte an item list touches
// outside its place shows.
class LayoutCommands : public ::testing::Test {
  protected:
    LayoutCommands() : model(2) {
        // The values 0x40 + i % 61 run from 0x40 to 0x7C. They never equal 0 or the fill 0x01, so
        // any byte an item writes is told apart from the pattern.
        for (std::size_t i = 0; i < before.size(); ++i) before[i] = static_cast<Byte>(0x40 + i % 61);
        model.board(0).memory.write(kLayoutImageDevice, 0, before);
    }
    // Addresses unit 0 and defaults to the item-list command.
    Answer send(std::vector<Byte> payload, Byte command = kCmdItemList) {
        return model.answer(request(0, command, std::move(payload)));
    }
    ModuleModel model;
    std::vector<Byte> before = std::vector<Byte>(kLayoutImageSize);
};

// Each case is an item number with its image offset and length. Items 1 to 8 are 56-byte entries
// from 256, so item 8 sits at 256 + 7 × 56 = 648; items 9 to 16 are 72-byte entries from 704.
// Inside each 476-byte window block, items 25 to 40 fit 44-byte fields, four per window, from
// block offset 52: item 29 sits at 6292 + 52.
struct PlaceCase {
    std::uint16_t item;
    std::size_t offset;
    std::size_t length;
};

class ItemPlaces : public LayoutCommands, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ItemPlaces, ItemLandsAtItsPlaceAndNowhereElse) {
    const auto [item, offset, length] = GetParam();
    // The fill 0x01 never appears in the pattern, so every byte of the item is seen to land.
    const Answer a = send(itemList({{item, static_cast<std::uint16_t>(length), 0x01}}));
    ASSERT_EQ(a.status, kStatusAccepted);
    const std::vector<Byte> image = model.layoutImage(0);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool inside = i >= offset && i < offset + length;
        ASSERT_EQ(image[i], inside ? 0x01 : before[i]) << "image byte " << i;
    }
}

// Window block w starts at 5816 + 476 × w: 5816, 6292, 6768, 7244.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemPlaces,
    ::testing::Values(
        PlaceCase{0, 4, 252}, PlaceCase{1, 256, 56}, PlaceCase{8, 648, 56}, PlaceCase{9, 704, 72},
        PlaceCase{16, 1208, 72}, PlaceCase{17, 5816, 44}, PlaceCase{20, 7244, 44}, PlaceCase{21, 5860, 8},
        PlaceCase{24, 7288, 8}, PlaceCase{25, 5868, 44}, PlaceCase{28, 6000, 44}, PlaceCase{29, 6344, 44},
        PlaceCase{40, 7428, 44}, PlaceCase{41, 1280, 56}, PlaceCase{42, 2712, 48}, PlaceCase{62, 6044, 36},
        PlaceCase{65, 7472, 36}, PlaceCase{67, 6080, 36}, PlaceCase{72, 6116, 36}, PlaceCase{79, 6152, 36},
        PlaceCase{82, 7580, 36}, PlaceCase{88, 6188, 36}, PlaceCase{91, 7616, 36}, PlaceCase{92, 6224, 48},
        PlaceCase{95, 7652, 48}, PlaceCase{100, 1344, 4}, PlaceCase{103, 1380, 36}, PlaceCase{104, 2760, 44},
        PlaceCase{167, 5532, 44}, PlaceCase{172, 6272, 20}, PlaceCase{175, 7700, 20}),
    [](const auto& c) { return "Item" + std::to_string(c.param.item); });

struct RefusedList {
    const char* what;
    std::vector<Byte> payload;
    Byte status;
};

class ItemListRefusals : public LayoutCommands, public ::testing::WithParamInterface<RefusedList> {};

// The image must equal the pattern exactly. Because of the "good item before a bad one" case, the
// whole list is checked before any item is applied.
TEST_P(ItemListRefusals, RefusedListChangesNothing) {
    const Answer a = send(GetParam().payload);
    EXPECT_EQ(a.status, GetParam().status) << GetParam().what;
    EXPECT_EQ(model.layoutImage(0), before) << GetParam().what;
}

// Drops the final byte, which cuts short an item's data or its header.
std::vector<Byte> cutLast(std::vector<Byte> b) {
    b.pop_back();
    return b;
}
// Appends one zero byte after an otherwise valid list.
std::vector<Byte> withTrailing(std::vector<Byte> b) {
    b.push_back(0);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItemListRefusals,
    ::testing::Values(
        RefusedList{"no count", {}, kStatusBadPayload}, RefusedList{"half a count", {1}, kStatusBadPayload},
        RefusedList{"stacking order one byte long", itemList({{100, 5, 0}}), kStatusItemMismatch},
        RefusedList{"window geometry as 44 bytes", itemList({{21, 44, 0}}), kStatusItemMismatch},
        RefusedList{"item 43 unknown", itemList({{43, 4, 0}}), kStatusItemMismatch},
        RefusedList{"item 96 unknown", itemList({{96, 4, 0}}), kStatusItemMismatch},
        RefusedList{"item 168 unknown", itemList({{168, 44, 0}}), kStatusItemMismatch},
        RefusedList{"item 176 unknown", itemList({{176, 20, 0}}), kStatusItemMismatch},
        RefusedList{"a good item before a bad one", itemList({{100, 4, 9}, {21, 7, 9}}), kStatusItemMismatch},
        RefusedList{"count promises a second item", itemList({{100, 4, 9}}, 2), kStatusBadPayload},
        RefusedList{"item bytes run past the list", cutLast(itemList({{100, 4, 9}, {0, 252, 9}})),
                    kStatusBadPayload},
        RefusedList{"bytes after the last item", withTrailing(itemList({{100, 4, 9}})), kStatusBadPayload},
        RefusedList{"item header cut", cutLast(itemList({{100, 4, 9}, {21, 0, 0}})), kStatusBadPayload}),
    [](const auto& c) { return CaseName(c); });

TEST_F(LayoutCommands, ListOfSeveralItemsAppliesEachInOrder) {
    // One moved window of slot 1: the stacking order and the window's core triple.
    const Answer a = send(itemList({{100, 4, 0x11}, {93, 48, 0x22}, {22, 8, 0x33}, {18, 44, 0x44}}));
    ASSERT_EQ(a.status, kStatusAccepted);
    const std::vector<Byte> image = model.layoutImage(0);
    EXPECT_EQ(image[1344], 0x11);
    EXPECT_EQ(image[6292 + 408], 0x22);
    EXPECT_EQ(image[6292 + 44], 0x33);
    // Bytes 44 and 51 are the first and last of item 22's eight bytes. Byte 52 right after them
    // must keep the pattern.
    EXPECT_EQ(image[6292 + 51], 0x33);
    EXPECT_EQ(image[6292], 0x44);
    EXPECT_EQ(image[6292 + 52], before[6292 + 52]);
    // Unit 1's image was never seeded, so it must still be all zeros.
    EXPECT_EQ(model.layoutImage(1), std::vector<Byte>(kLayoutImageSize, 0)) << "the other unit is untouched";
}

TEST_F(LayoutCommands, FullScreenSetsTheStateByteOrIsRefused) {
    // The state 255 is set last, so the refusals below can show that the byte stayed 255.
    for (const Byte state : {Byte{0}, Byte{3}, Byte{254}, Byte{255}}) {
        ASSERT_EQ(send({state}, kCmdFullScreen).status, kStatusAccepted);
        EXPECT_EQ(model.layoutImage(0)[kImageFullScreen], state);
    }
    // The values 4 and 253 fall outside the accepted values. An empty or two-byte payload is
    // refused for its size.
    for (const std::vector<Byte>& bad :
         {std::vector<Byte>{4}, std::vector<Byte>{253}, std::vector<Byte>{}, std::vector<Byte>{0, 0}}) {
        EXPECT_EQ(send(bad, kCmdFullScreen).status, kStatusBadPayload);
        EXPECT_EQ(model.layoutImage(0)[kImageFullScreen], 255);
    }
}

TEST_F(LayoutCommands, ControllerHasNoLayoutImage) {
    // The controller has no image, so both layout commands are refused as if the device did not
    // exist.
    EXPECT_EQ(model.answer(request(kDeviceController, kCmdItemList, itemList({{100, 4, 1}}))).status,
              kStatusNoSuchDevice);
    EXPECT_EQ(model.answer(request(kDeviceController, kCmdFullScreen, {0})).status, kStatusNoSuchDevice);
}

TEST_F(LayoutCommands, AppliesAreCountedAndClosingCommandsLeaveTheImage) {
    EXPECT_EQ(send({}, kCmdApplySetting).status, kStatusAccepted);
    EXPECT_EQ(send({0}, kCmdApply).status, kStatusAccepted);
    // The model answers 0x0F with Accepted. Commands 0x22 and 0x23 on the no-reply device produce
    // no answer at all.
    EXPECT_EQ(send({1}, 0x0F).status, kStatusAccepted);
    EXPECT_FALSE(model.answer(request(kDeviceNoReply, 0x22)).replies);
    EXPECT_FALSE(model.answer(request(kDeviceNoReply, 0x23, {0xFF, 0xFF, 0xFF, 0xFF})).replies);
    // Each apply command counts separately per board, and none of them changes the image.
    EXPECT_EQ(model.board(0).settingApplies, 1);
    EXPECT_EQ(model.board(0).applies, 1);
    EXPECT_EQ(model.layoutImage(0), before);
}

// The first 92 bytes are zero apart from the name at offset 8, and the rest is fill. A load copies
// from byte 92 on, so the loaded image becomes all fill.
std::vector<Byte> recordShowing(Byte fill, const std::string& name) {
    std::vector<Byte> record(kLayoutRecordLength, fill);
    std::fill(record.begin(), record.begin() + 92, Byte{0});
    std::copy(name.begin(), name.end(), record.begin() + 8);
    return record;
}

std::vector<Byte> namePayload(const std::string& name) {
    std::vector<Byte> p(name.begin(), name.end());
    p.push_back(0);
    return p;
}

TEST(LoadByName, EveryUnitHoldingTheRecordLoadsIt) {
    ModuleModel model(3);
    model.board(0).files.put("Show.pt1", recordShowing(0x10, "Show.pt1"));
    model.board(2).files.put("Show.pt1", recordShowing(0x12, "Show.pt1"));
    model.board(1).files.put("Other.pt1", recordShowing(0x21, "Other.pt1"));

    // A named apply on the no-reply device is not answered. Every unit whose store holds that name
    // loads it, and only those units.
    EXPECT_FALSE(model.answer(request(kDeviceNoReply, kCmdApply, namePayload("Show.pt1"))).replies);
    EXPECT_EQ(model.layoutImage(0), std::vector<Byte>(kLayoutImageSize, 0x10));
    EXPECT_EQ(model.layoutImage(1), std::vector<Byte>(kLayoutImageSize, 0)) << "no record of that name";
    EXPECT_EQ(model.layoutImage(2), std::vector<Byte>(kLayoutImageSize, 0x12));
    EXPECT_EQ(model.board(0).recordLoads, 1);
    EXPECT_EQ(model.board(1).recordLoads, 0);

    // Unknown names and the plain apply on this device change nothing.
    model.answer(request(kDeviceNoReply, kCmdApply, namePayload("Missing.pt1")));
    // A single zero byte carries no name, so nothing is loaded.
    model.answer(request(kDeviceNoReply, kCmdApply, {0}));
    EXPECT_EQ(model.layoutImage(0), std::vector<Byte>(kLayoutImageSize, 0x10));
    EXPECT_EQ(model.layoutImage(1), std::vector<Byte>(kLayoutImageSize, 0));
}

TEST(LoadByName, ShortFileIsNotLoaded) {
    ModuleModel model(1);
    std::vector<Byte> cut = recordShowing(0x33, "Cut.pt1");
    // At 7811 bytes the record is one byte short of a whole 7812-byte record, and it is not
    // loaded.
    cut.resize(7811);
    model.board(0).files.put("Cut.pt1", cut);
    model.answer(request(kDeviceNoReply, kCmdApply, namePayload("Cut.pt1")));
    EXPECT_EQ(model.layoutImage(0), std::vector<Byte>(kLayoutImageSize, 0));
}

TEST(LayoutImageStart, UnitShowsItsLatestLayout) {
    ModuleOptions options{"127.0.0.2", 0, 2};
    options.latestLayouts = true;
    VirtualModule module(options);
    // With latestLayouts set, each unit starts with its record's bytes from offset 92 on as its
    // image.
    for (int unit = 0; unit < 2; ++unit) {
        const auto record = module.file(unit, kLatestLayoutName);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(module.layoutImage(unit), std::vector<Byte>(record->begin() + 92, record->end())) << unit;
    }
    VirtualModule fresh(ModuleOptions{"127.0.0.2", 0, 1});
    EXPECT_EQ(fresh.layoutImage(0), std::vector<Byte>(kLayoutImageSize, 0));
}

}  // namespace
}  // namespace tessaly::sim
