/*
 * Checks ModuleLayoutImage and ModuleRecord at the byte level. Each setter is run on a fresh
 * default image, and the whole byte array is compared with a default image that has only the
 * listed bytes patched. The getter must then return the value that was set. Further tests fill the
 * image with 0xA5 or 0xFF to confirm that writes keep neighbouring bytes and bits and that text
 * truncation keeps its terminator. A final test confirms copyImageToLastWritten copies the entire
 * image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout/layout_image.h"
#include "layout/module_record.h"

namespace tessaly {
namespace {

namespace li = layout_image;

// Describes one accessor: the bytes expected to differ from a default image, starting at offset,
// and a predicate that reads the value back through the matching getter.
struct FieldCase {
    std::string name;
    std::function<void(ModuleLayoutImage&)> set;
    std::size_t offset;  // image offset of the first written byte
    std::vector<Byte> bytes;  // what lands there, little-endian
    std::function<bool(const ModuleLayoutImage&)> readsBack;
};

// The offsets follow record bases and strides. Short labels start at 256 with stride 56, geometry
// 16 in. Long labels start at 704 with stride 72, text 36 in. Window blocks start at 5816 with
// stride 476, geometry 44 in. Lamps sit 52 + 44·j into the block, with geometry 20 and second
// reference 32 into the lamp. Tags sit 228 + 36·t in. The shown bit is 0x80 in byte 3 of a record,
// which is bit 31 of its little-endian flag word.
std::vector<FieldCase> fieldCases() {
    return {
        {"full-screen state", [](auto& i) { i.setFullScreenState(2); }, 1, {2},
         [](const auto& i) { return i.fullScreenState() == 2; }},
        {"last-of-display flag", [](auto& i) { i.setLastOfDisplay(1); }, 2, {1},
         [](const auto& i) { return i.lastOfDisplay() == 1; }},
        {"HDMI audio routing", [](auto& i) { i.setHdmiAudioRouting(131); }, 3, {131},
         [](const auto& i) { return i.hdmiAudioRouting() == 131; }},
        {"logo geometry", [](auto& i) { i.setRecordGeometry(li::kLogoRecord, {0x0102, 0x0304, 0x0506, 0x0708}); }, 24,
         {2, 1, 4, 3, 6, 5, 8, 7},
         [](const auto& i) { return i.recordGeometry(li::kLogoRecord) == Geometry{0x0102, 0x0304, 0x0506, 0x0708}; }},
        {"full-screen return geometry", [](auto& i) { i.setGeometryAt(li::kFullScreenReturnGeometry, {1, 2, 3, 4}); },
         156, {1, 0, 2, 0, 3, 0, 4, 0},
         [](const auto& i) { return i.recordGeometry(li::kFullScreenReturnRecord) == Geometry{1, 2, 3, 4}; }},
        {"short label 2 geometry", [](auto& i) { i.setRecordGeometry(li::shortLabel(2), {9, 0, 0, 0}); },
         256 + 2 * 56 + 16, {9, 0},
         [](const auto& i) { return i.recordGeometry(li::shortLabel(2)).x == 9; }},
        {"long label 7 shown bit", [](auto& i) { i.setRecordShown(li::longLabel(7), true); }, 704 + 7 * 72 + 3, {0x80},
         [](const auto& i) { return i.recordShown(li::longLabel(7)); }},
        {"long label 0 Unicode bit", [](auto& i) { i.setLabelUnicode(li::longLabel(0), true); }, 704, {0x20},
         [](const auto& i) { return i.labelUnicode(li::longLabel(0)); }},
        {"long label 1 text", [](auto& i) { i.setRecordText(li::longLabel(1), li::kLongLabelTextSize, "CAM"); },
         704 + 72 + 36, {'C', 'A', 'M'},
         [](const auto& i) { return i.recordText(li::longLabel(1), li::kLongLabelTextSize) == "CAM"; }},
        {"digital clock text", [](auto& i) { i.setRecordText(li::kDigitalClockRecord, li::kDigitalClockTextSize, "UTC"); },
         1316, {'U', 'T', 'C'},
         [](const auto& i) { return i.recordText(li::kDigitalClockRecord, li::kDigitalClockTextSize) == "UTC"; }},
        {"stacking order slot 2", [](auto& i) { i.setStackingOrder(2, 3); }, 1346, {3},
         [](const auto& i) { return i.stackingOrder(2) == 3; }},
        {"output size", [](auto& i) { i.setOutputSize(1920, 1080); }, 1352, {0x80, 0x07, 0x38, 0x04},
         [](const auto& i) { return i.outputWidth() == 1920 && i.outputHeight() == 1080; }},
        {"temperature alarm range", [](auto& i) { i.setTemperatureAlarm(6000, 1000); }, 1416, {0x70, 0x17, 0xE8, 0x03},
         [](const auto& i) { return i.temperatureAlarmHigh() == 6000 && i.temperatureAlarmLow() == 1000; }},
        {"temperature geometry", [](auto& i) { i.setRecordGeometry(li::kTemperatureRecord, {0, 7, 0, 0}); }, 1398, {7},
         [](const auto& i) { return i.recordGeometry(li::kTemperatureRecord).y == 7; }},
        {"meter 63 entry", [](auto& i) { i.setMeterEntry(63, {1, 0x0102, 0x0304, 5, 0x0607}); }, 2680,
         {1, 0, 0, 0, 0, 0, 0, 0, 2, 1, 4, 3, 0, 5, 7, 6},
         [](const auto& i) { return i.meterEntry(63) == MeterEntry{1, 0x0102, 0x0304, 5, 0x0607}; }},
        {"analog clock shown bit", [](auto& i) { i.setRecordShown(li::kAnalogClockRecord, true); }, 2715, {0x80},
         [](const auto& i) { return i.recordShown(li::kAnalogClockRecord); }},
        {"meter style 1 shown bit", [](auto& i) { i.setRecordShown(li::meterStyle(1), true); }, 2760 + 44 + 3, {0x80},
         [](const auto& i) { return i.recordShown(li::meterStyle(1)); }},
        {"safe area 2 colour of input 1", [](auto& i) { i.setSafeAreaColour(2, 1, 0x00FF0080); }, 5768,
         {0x80, 0x00, 0xFF, 0x00}, [](const auto& i) { return i.safeAreaColour(2, 1) == 0x00FF0080u; }},
        {"end-window flag", [](auto& i) { i.setEndWindowFlag(1); }, 5645, {1},
         [](const auto& i) { return i.endWindowFlag() == 1; }},
        {"input type of input 3", [](auto& i) { i.setInputType(3, li::kInputTypeVga); }, 5815, {2},
         [](const auto& i) { return i.inputType(3) == li::kInputTypeVga; }},
        {"window 1 geometry", [](auto& i) { i.setWindowGeometry(1, {0x0203, 0, 0, 0x0405}); }, 5816 + 476 + 44,
         {3, 2, 0, 0, 0, 0, 5, 4}, [](const auto& i) { return i.windowGeometry(1).height == 0x0405; }},
        {"window 3 switched off", [](auto& i) { i.setWindowSwitchedOff(3, true); }, 5816 + 3 * 476 + 45, {0x10},
         [](const auto& i) { return i.windowSwitchedOff(3) && i.windowPosition(3).x == 0; }},
        {"window 2 lamp 1 second reference", [](auto& i) { i.setLampSecondReference(2, 1, 0x11223344); },
         5816 + 2 * 476 + 52 + 44 + 32, {0x44, 0x33, 0x22, 0x11},
         [](const auto& i) { return i.lampSecondReference(2, 1) == 0x11223344u; }},
        {"window 0 lamp 3 geometry", [](auto& i) { i.setRecordGeometry(li::tallyLamp(0, 3), {0, 0, 12, 0}); },
         5816 + 52 + 3 * 44 + 20, {12}, [](const auto& i) { return i.recordGeometry(li::tallyLamp(0, 3)).width == 12; }},
        {"window 3 tag 5 shown bit", [](auto& i) { i.setRecordShown(li::statusTag(3, 4), true); },
         5816 + 3 * 476 + 228 + 4 * 36 + 3, {0x80}, [](const auto& i) { return i.recordShown(li::statusTag(3, 4)); }},
    };
}

// Each accessor writes exactly its documented bytes, nothing else, and reads its value back.
TEST(ModuleLayoutImageTest, FieldsLandAtTheirOffsets) {
    // A stray write anywhere in the image makes the whole-array comparison fail, not just a wrong
    // value at the expected offset.
    for (const FieldCase& c : fieldCases()) {
        SCOPED_TRACE(c.name);
        ModuleLayoutImage image;
        c.set(image);
        ModuleLayoutImage expected;
        for (std::size_t k = 0; k < c.bytes.size(); ++k) expected.bytes[c.offset + k] = c.bytes[k];
        EXPECT_EQ(image.bytes, expected.bytes);
        EXPECT_TRUE(c.readsBack(image));
    }
}

TEST(ModuleLayoutImageTest, WritesKeepTheBytesTheEditorDoesNotInterpret) {
    ModuleLayoutImage image;
    // Filling with 0xA5 makes any byte or bit a setter overwrites without owning it visible.
    image.bytes.fill(0xA5);
    image.setMeterEntry(5, MeterEntry{0, 1, 2, 3, 4});
    const std::size_t e = li::meterEntry(5);
    // setMeterEntry leaves the channel-group byte and byte 1 of the entry untouched.
    EXPECT_EQ(image.bytes[e + li::kMeterChannelGroup], 0xA5);
    EXPECT_EQ(image.bytes[e + 1], 0xA5);

    image.setRecordShown(li::shortLabel(0), false);
    // 0xA5A5A5A5 with bit 31 cleared gives 0x25A5A5A5.
    EXPECT_EQ(image.recordFlags(li::shortLabel(0)), 0x25A5A5A5u);  // only bit 31 cleared

    image.setWindowSwitchedOff(0, false);
    // Bit 12 of 0xA5A5 is already 0, so clearing the switched-off flag leaves x at 0xA5A5.
    EXPECT_EQ(image.windowGeometry(0).x, 0xA5A5 & ~0x1000);
    image.setWindowSwitchedOff(0, true);
    // Setting the flag turns x into 0xB5A5, while windowPosition masks bit 12 and still reports
    // 0xA5A5.
    EXPECT_EQ(image.windowGeometry(0).x, 0xB5A5);
    EXPECT_EQ(image.windowPosition(0).x, 0xA5A5);

    image.setInputType(1, 2);
    // Only the low nibble takes the input type: 0xA5 becomes 0xA2.
    EXPECT_EQ(image.bytes[li::kInputTypes + 1], 0xA2);
}

TEST(ModuleLayoutImageTest, LabelTextIsCutToKeepItsTerminator) {
    ModuleLayoutImage image;
    image.bytes.fill(0xFF);
    image.setRecordText(li::shortLabel(0), li::kShortLabelTextSize, std::string(30, 'x'));
    // Thirty characters are cut to 19 so the terminator still fits in the label's text field.
    EXPECT_EQ(image.recordText(li::shortLabel(0), li::kShortLabelTextSize), std::string(19, 'x'));
    // The truncated write must not spill into the first byte of the following short-label record.
    EXPECT_EQ(image.bytes[li::shortLabel(1)], 0xFF);  // the next record is untouched
}

// The module uses only two windows, yet slot 3, the last header byte and the last image byte must
// all be copied. The 0x55 prefill makes any byte left uncopied differ from the source image.
TEST(ModuleRecordTest, CopyToLastWrittenCoversHeaderAndAllFourWindowBlocks) {
    ModuleRecord m;
    m.windowCount = 2;
    m.image.bytes[0] = 7;
    m.image.bytes[kLayoutHeaderBlockSize - 1] = 8;
    m.image.setWindowGeometry(3, Geometry{1, 2, 3, 4});  // a slot the module does not use
    m.image.bytes[kModuleLayoutImageSize - 1] = 9;
    m.lastWrittenImage.bytes.fill(0x55);

    m.copyImageToLastWritten();
    EXPECT_EQ(m.lastWrittenImage, m.image);
}

}  // namespace
}  // namespace tessaly
