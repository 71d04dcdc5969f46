// Unicode labels: the rendered record, the label area's header, and the writes into a virtual
// module's label areas (read back from its memory).

#include "theme/unicode_labels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/app_memory.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "theme/bitmap_codec.h"
#include "theme/theme_download.h"
#include "transfer/unicode_label_writes.h"

namespace tessaly {
namespace {

// A renderer that draws every text as a given image and measures it as that image.
struct FixedRenderer : TextRenderer {
    GreyImage image;
    // A value of 0 or more replaces the measured width, so a test can report an oversize text
    // without drawing one that big.
    int measuredWidth = -1;  // -1: the image's width
    GreyImage render(std::string_view, const FontDescription&) override { return image; }
    Extent measure(std::string_view, const FontDescription&) override {
        return {measuredWidth >= 0 ? measuredWidth : image.width, image.height};
    }
};

// Fixed-seed linear congruential noise, so every run gives the same pixels; each pixel takes the
// low byte of the state shifted right by 16.
GreyImage Noise(int width, int height) {
    GreyImage g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
    std::uint32_t x = 12345;
    for (auto& p : g.pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<std::uint8_t>(x >> 16);
    }
    return g;
}

TEST(RenderTextBitmap, TheRecordIsTheCompressedImageAndOversizeTextsGiveNone) {
    FixedRenderer r;
    r.image = GreyImage{3, 2, {0, 255, 0, 255, 0, 255}};
    const auto record = RenderTextBitmap(r, FontDescription{}, "x");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, BuildBitmapRecord(3, 2, r.image.pixels));

    // A record of 8192 bytes or more is not built (noise does not compress).
    r.image = Noise(100, 82);
    // 100 by 82 is 8200 pixels. Noise hardly compresses, so the record reaches the 8192-byte
    // limit.
    EXPECT_FALSE(RenderTextBitmap(r, FontDescription{}, "x").has_value());
    // 100 by 80 is 8000 pixels, which gives a record still under the limit.
    r.image = Noise(100, 80);
    const auto largest = RenderTextBitmap(r, FontDescription{}, "x");
    ASSERT_TRUE(largest.has_value());
    EXPECT_LT(largest->size(), kBitmapRecordLimit);

    // Wider than a record's 16-bit width: refused before anything is drawn.
    r.measuredWidth = 65536;
    // 65536 is one more than a 16-bit width can hold.
    EXPECT_FALSE(RenderTextBitmap(r, FontDescription{}, "x").has_value());
}

TEST(UnicodeLabelArea, HeaderNamesSixteenSlotsOf7168Bytes) {
    const auto h = UnicodeLabelAreaHeader();
    EXPECT_EQ(h[0], 6);
    // 114764 is 0x01C04C, read as three little-endian bytes.
    EXPECT_EQ(h[1] | (h[2] << 8) | (h[3] << 16), 114764);
    EXPECT_EQ(le16(h, 10), 16);
    EXPECT_EQ(h[12], 1);
    // The offset table starts at byte 16 and ends at byte 80, where slot 0 begins; 80 + 16 × 7168
    // = 114768, the stride between areas below.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(le32(h, 16 + 4 * static_cast<std::size_t>(i)), 80u + 7168u * i) << i;
    EXPECT_TRUE(UnicodeLabelAreaValid(h));
    std::vector<Byte> broken(h.begin(), h.end());
    // Zeroing the top length byte leaves 0xC04C, which no longer matches.
    broken[3] = 0;
    EXPECT_FALSE(UnicodeLabelAreaValid(broken));
    EXPECT_FALSE(UnicodeLabelAreaValid(std::vector<Byte>{6, 0x4C}));  // short

    // Preset slots 0 to 26 have areas, one behind the other after the live one; no other slot.
    EXPECT_EQ(*PresetLabelAreaOffset(0), LiveLabelAreaOffset() + 114768u);
    EXPECT_EQ(*PresetLabelAreaOffset(26), LiveLabelAreaOffset() + 114768u * 27);
    EXPECT_FALSE(PresetLabelAreaOffset(27).has_value());
    EXPECT_FALSE(PresetLabelAreaOffset(-1).has_value());
}

class UnicodeLabelWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        module = testing::startLoopbackModule(2);
        ASSERT_NE(module, nullptr);
        link = std::make_unique<Link>(LinkOptions{testing::loopbackModuleTiming(), module->port()});
        link->setOperator(&op);
        ASSERT_EQ(link->Connect_Module(0, module->address()), 1);
    }
    void TearDown() override {
        if (link) link->connections().closeAll();
    }

    // The header is 80 bytes and each slot holds 7168 bytes, so slot 2 of an area starts 80 +
    // 14336 bytes into it.
    std::vector<Byte> slotBytes(std::uint32_t area, int slot, std::size_t length) const {
        return module->readMemory(kUnit, kAppMemoryDevice,
                                  sim::kDefaultAppMemoryBase + area + 80 + 7168 * static_cast<std::uint32_t>(slot),
                                  length);
    }
    // The bytes follow i × 7 + 3 modulo 256, so a shifted or misplaced byte changes the
    // comparison.
    static std::vector<Byte> Record(std::size_t size) {
        std::vector<Byte> r(size);
        for (std::size_t i = 0; i < size; ++i) r[i] = static_cast<Byte>(i * 7 + 3);
        return r;
    }

    // Unit 1 is the second of the two units, so writes must reach a unit other than the first.
    static constexpr int kUnit = 1;
    const ConnectionKey key = ConnectionKey::forUnit(0, kUnit);
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Link> link;
    testing::ScriptedOperator op;
};

TEST_F(UnicodeLabelWrites, AWholeSlotIsTakenAndOneByteMoreIsRefusedWithNothingSent) {
    const std::uint32_t area = LiveLabelAreaOffset();
    const std::vector<Byte> full = Record(7168);
    // 7168 bytes fill slot 15, the last slot, exactly.
    ASSERT_TRUE(WriteUnicodeLabel(*link, key, sim::kDefaultAppMemoryBase, area, 15, full, &op));
    EXPECT_EQ(slotBytes(area, 15, full.size()), full);

    // Requests are cleared so the check below sees only what the refused call sent.
    module->clearRequests();
    EXPECT_FALSE(WriteUnicodeLabel(*link, key, sim::kDefaultAppMemoryBase, area, 3, Record(7169), &op));
    EXPECT_TRUE(module->requests().empty());
}

TEST_F(UnicodeLabelWrites, ARefusedChunkIsSentAgainSoTheSlotHoldsTheWholeRecord) {
    const std::uint32_t area = LiveLabelAreaOffset();
    const std::uint32_t slotStart = sim::kDefaultAppMemoryBase + area + 80 + 7168 * 2;
    // The fault covers the first 5120 bytes of slot 2, and remaining = 1 makes it refuse only one
    // call.
    sim::BlockFault once;
    once.board = kUnit;
    once.address = slotStart;
    once.length = 5120;
    once.remaining = 1;
    module->addBlockFault(once);
    const std::vector<Byte> record = Record(6000);  // two chunks
    ASSERT_TRUE(WriteUnicodeLabel(*link, key, sim::kDefaultAppMemoryBase, area, 2, record, &op));
    EXPECT_EQ(slotBytes(area, 2, record.size()), record);
    // The one refused chunk gives one retry message, and the write still succeeds.
    EXPECT_EQ(op.progressTexts, std::vector<std::string>{"Write Unicode  Command false Retry !"});

    // A unit that refuses every call: false after five calls, never "written".
    sim::BlockFault always = once;
    // remaining = -1 makes every call to that range fail.
    always.remaining = -1;
    module->addBlockFault(always);
    module->clearRequests();
    EXPECT_FALSE(WriteUnicodeLabel(*link, key, sim::kDefaultAppMemoryBase, area, 2, record, &op));
    // Five requests are sent in all before the write gives up.
    EXPECT_EQ(module->requests().size(), 5u);
}

TEST_F(UnicodeLabelWrites, AModulesUnicodeLabelsGoIntoItsAreaHeaderFirst) {
    ModuleRecord m;
    m.key = key;
    const std::size_t label = UnicodeLabelImageRecord(9);  // long label 1
    // Setting the Unicode bit in the flags of label 9's image record marks it as a Unicode label
    // to write.
    setLe32(m.image.bytes, label + layout_image::kRecordFlags,
            le32(m.image.bytes, label + layout_image::kRecordFlags) | layout_image::kUnicodeLabelBit);
    m.unicodeLabelRecords[9] = Record(300);
    m.unicodeLabelRecords[4] = Record(200);  // a short label that is not Unicode: not written
    // The area of preset slot 3 lies four areas of 114768 bytes after the live one.
    const std::uint32_t area = *PresetLabelAreaOffset(3);
    const UnicodeLabelWriteReport r = WriteModuleUnicodeLabels(*link, m, area, op);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(r.failed, 0);
    const auto header = UnicodeLabelAreaHeader();
    EXPECT_EQ(module->readMemory(kUnit, kAppMemoryDevice, sim::kDefaultAppMemoryBase + area, 80),
              std::vector<Byte>(header.begin(), header.end()));
    EXPECT_EQ(slotBytes(area, 9, 300), m.unicodeLabelRecords[9]);
    // Slot 4 reads back as zeros, so label 4's record, which lacks the Unicode bit, was not
    // written.
    EXPECT_EQ(slotBytes(area, 4, 200), std::vector<Byte>(200, 0));
}

}  // namespace
}  // namespace tessaly
