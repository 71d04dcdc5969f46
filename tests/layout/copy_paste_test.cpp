/*
 * Tests copy and paste through CanvasEditor. copy remembers a source item's id. paste applies what
 * the source's kind allows to each target: its size, and for two labels also the record's style
 * bytes. It then writes the module image out once through the recording writer and records one
 * undo step. The fixture holds two displays of different sizes, so the same module sizes map to
 * different canvas scales. Record geometry is set so that expected rectangles can be computed. A
 * scripted operator collects progress and messages. Table tests call SetUp again for each row, so
 * rows start from a fresh model, editor input and recordings.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "layout/canvas_editor.h"
#include "layout/copy_paste.h"
#include "layout/item_geometry.h"
#include "layout/layout_model.h"
#include "layout_fixtures.h"
#include "recording_writer.h"
#include "support/scripted_operator.h"

namespace tessaly {
namespace {

namespace li = layout_image;
using testing::ModuleShape;

constexpr Byte kFontLetterB = 'B';
constexpr Byte kFontLetterS = 'S';

// Two displays: display 0 is one 1920 × 1080 module, display 1 one 1366 × 768 module; the
// canvas fits either into 1010 × 610 (scale 0.5 and about 0.72). The editor starts on display 0.
class CopyPasteTest : public ::testing::Test {
  public:  // the case tables reach the fixture through a reference
    // Also starts a case of a table afresh.
    void SetUp() override {
        // SetUp also serves as a reset between table rows, so it clears both tables and both
        // recorders before rebuilding.
        displays.clear();
        modules.clear();
        op = testing::ScriptedOperator{};
        writer = testing::RecordingLayoutWriter{};
        testing::addModules(modules, {ModuleShape{4, 1, 1920, 1080, 0}, ModuleShape{4, 0, 1366, 768, 0}});
        for (int k = 0; k < 2; ++k) {
            ModuleLayoutImage& img = modules.at(k).image;
            // Lamp j of window w sits at x = 400w + 30j, y = 280, size 20 × 20. Lamp 3 of window 2
            // is therefore at 890, 280.
            for (int w = 0; w < 4; ++w)
                for (int j = 0; j < li::kTallyLampCount; ++j)
                    img.setRecordGeometry(li::tallyLamp(w, j),
                                          Geometry{static_cast<std::uint16_t>(400 * w + 30 * j), 280, 20, 20});
            // Long label i sits at 600, 400 + 30i, size 200 × 24.
            for (int i = 0; i < li::kLongLabelCount; ++i)
                img.setRecordGeometry(li::longLabel(i), Geometry{600, static_cast<std::uint16_t>(400 + 30 * i), 200, 24});
            img.setRecordGeometry(li::kDigitalClockRecord, Geometry{1000, 900, 150, 30});
            img.setRecordGeometry(li::kAnalogClockRecord, Geometry{1200, 500, 120, 120});
            img.setRecordGeometry(li::kLogoRecord, Geometry{1400, 500, 100, 80});
            // Short labels get the texts NAME 0, NAME 1 and so on, so a paste that overwrote text
            // would show.
            for (int i = 0; i < li::kShortLabelCount; ++i) labelText(k, li::shortLabel(i), "NAME " + std::to_string(i));
        }
        BuildModel(
            modules, displays, [](int) { return true; }, false);
        ASSERT_EQ(displays.count(), 2);
        refit();
    }
    // Refits the editor to a 1010 × 610 canvas. It is called after each rebuild and display change
    // so the editor uses the current display's scale.
    void refit() { editor.fit(CanvasArea{Rect{0, 0, 1010, 610}, 0}); }
    void show(int display) {
        ASSERT_TRUE(displays.setCurrentIndex(display));
        refit();
    }

    DisplayLayout& display(int d = 0) { return displays.at(d); }
    ModuleRecord& module(int k = 0) { return modules.at(k); }
    ModuleLayoutImage& image(int k = 0) { return module(k).image; }
    LayoutItem& window(int slot, int k = 0) { return *module(k).windowItems[static_cast<std::size_t>(slot)]; }
    LayoutItem& label(int i, int k = 0) { return *module(k).shortLabelItems[static_cast<std::size_t>(i)]; }
    LayoutItem& longLabel(int i, int k = 0) { return *module(k).longLabelItems[static_cast<std::size_t>(i)]; }
    LayoutItem& meter(int bar, int k = 0) { return *module(k).meterItems[static_cast<std::size_t>(bar)]; }
    LayoutItem& lamp(int slot, int j, int k = 0) { return *window(slot, k).lampItems[static_cast<std::size_t>(j)]; }
    LayoutItem& clock(int k = 0) { return *module(k).digitalClockItem; }
    LayoutItem& analog(int k = 0) { return *module(k).analogClockItem; }
    LayoutItem& logo(int k = 0) { return *module(k).logoItem; }

    void labelText(int k, std::size_t record, const std::string& text) {
        image(k).setRecordText(record, li::kShortLabelTextSize, text);
    }
    // Gives an item's record a style of its own in bytes 0..15 and 24..35 (not the shown bit).
    void style(LayoutItem& item, Byte seed) {
        ModuleLayoutImage& img = item.module->image;
        const std::size_t r = item.recordOffset;
        for (std::size_t b = 0; b < 16; ++b)
            if (b != 3) img.bytes[r + b] = static_cast<Byte>(seed + b);
        img.bytes[r] = static_cast<Byte>(img.bytes[r] & ~li::kUnicodeLabelBit);
        img.bytes[r + li::kRecordFontLetter] = kFontLetterB;
        for (std::size_t b = 24; b < 36; ++b) img.bytes[r + b] = static_cast<Byte>(seed + b);
    }
    void setUnicode(LayoutItem& item, bool on) { item.module->image.setLabelUnicode(item.recordOffset, on); }
    // Resizes through the model on whichever display holds the item, then clears that display's
    // undo. Tests can then count only the steps they make.
    void resize(LayoutItem& item, int width, int height) {
        const Rect& r = item.moduleRect;
        ASSERT_EQ(SetItemRect(display(CurrentIndexOf(item)), item.id, Rect{r.left, r.top, r.left + width, r.top + height}),
                  EditResult::Applied);
        display(CurrentIndexOf(item)).undo().clear();
    }
    // Returns the index of the display holding the item, or −1 when none does.
    int CurrentIndexOf(const LayoutItem& item) {
        for (int d = 0; d < displays.count(); ++d)
            if (display(d).find(item.id) != nullptr) return d;
        return -1;
    }
    // The selection of the current display: the multi-selection in order, then the selected item.
    void select(std::vector<LayoutItem*> members, LayoutItem* selected) {
        DisplayLayout& d = *displays.current();
        d.clearSelection();
        for (LayoutItem* m : members) ASSERT_TRUE(d.addToMultiSelection(m->id));
        if (selected != nullptr) d.selectedItem = selected->id;
    }
    // Selects the item alone and copies it. Only BadRequest fails, because copying a Unicode label
    // warns but is still remembered.
    void copyFrom(LayoutItem& item) {
        select({}, &item);
        ASSERT_NE(editor.copy().edit, EditResult::BadRequest);
    }
    // Returns a copy of size bytes starting at from within the item's record.
    std::vector<Byte> bytes(const LayoutItem& item, std::size_t from, std::size_t size) {
        const auto& b = item.module->image.bytes;
        return std::vector<Byte>(b.begin() + static_cast<std::ptrdiff_t>(item.recordOffset + from),
                                 b.begin() + static_cast<std::ptrdiff_t>(item.recordOffset + from + size));
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : op.messages) out.push_back(m.text);
        return out;
    }

    ModuleTable modules;
    DisplayTable displays;
    testing::ScriptedOperator op;
    testing::RecordingLayoutWriter writer;
    CanvasEditor editor{displays, CanvasEditorContext{&op, &writer, {}, {}, {}, {}, {}, {}, {}}};
};

// ---- What each kind takes ----

struct KindCase {
    const char* name;
    std::function<LayoutItem&(CopyPasteTest&)> source;
    std::function<LayoutItem&(CopyPasteTest&)> target;
    int width;   // given to the source first, module pixels
    int height;
    Rect expected;  // the target's module rectangle after the paste
    bool recordAttributes;  // label attributes travel
    bool pasted = true;  // false: " Paste False !"
};

// Each row calls SetUp first, because earlier rows resize, style and paste into the shared model.
TEST_F(CopyPasteTest, EachKindTakesItsSizeAndItsOwnProperties) {
    const std::vector<KindCase> cases = {
        // Two labels: size and the record's attributes.
        {"label onto label", [](CopyPasteTest& t) -> LayoutItem& { return t.label(1); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.label(4); }, 173, 33, Rect{10, 80, 183, 113}, true},
        {"long label onto short label", [](CopyPasteTest& t) -> LayoutItem& { return t.longLabel(2); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.label(6); }, 251, 27, Rect{10, 120, 261, 147}, true},
        // Both carry a font: the size only.
        {"label onto digital clock", [](CopyPasteTest& t) -> LayoutItem& { return t.label(2); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.clock(); }, 211, 41, Rect{1000, 900, 1211, 941}, false},
        {"status tag onto label", [](CopyPasteTest& t) -> LayoutItem& { return *t.window(0).tagItems[1]; },
         [](CopyPasteTest& t) -> LayoutItem& { return t.label(3); }, 90, 22, Rect{10, 60, 100, 82}, false},
        // The same kind without a font: the size, limited as the kind is.
        {"lamp onto lamp", [](CopyPasteTest& t) -> LayoutItem& { return t.lamp(0, 0); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.lamp(2, 3); }, 37, 23, Rect{890, 280, 927, 303}, false},
        {"window onto window", [](CopyPasteTest& t) -> LayoutItem& { return t.window(0); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.window(2); }, 480, 270, Rect{800, 0, 1280, 270}, false},
        // Kinds that differ and carry no font: nothing.
        {"analog clock onto logo", [](CopyPasteTest& t) -> LayoutItem& { return t.analog(); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.logo(); }, 150, 150, Rect{1400, 500, 1500, 580}, false,
         false},
        {"lamp onto status tag", [](CopyPasteTest& t) -> LayoutItem& { return t.lamp(0, 0); },
         [](CopyPasteTest& t) -> LayoutItem& { return *t.window(0).tagItems[0]; }, 37, 23, Rect{0, 0, 37, 23},
         false},
        {"meter bar onto lamp", [](CopyPasteTest& t) -> LayoutItem& { return t.meter(0); },
         [](CopyPasteTest& t) -> LayoutItem& { return t.lamp(1, 1); }, 9, 120, Rect{430, 280, 450, 300}, false,
         false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        LayoutItem& source = c.source(*this);
        LayoutItem& target = c.target(*this);
        resize(source, c.width, c.height);
        // Windows and meter bars are not styled. The others get different seeds, so copied style
        // bytes can be told from the target's own.
        if (source.kind != ItemKind::Window && source.kind != ItemKind::AudioMeter) style(source, 0x43);
        if (target.kind != ItemKind::Window && target.kind != ItemKind::AudioMeter) style(target, 0x10);
        const std::vector<Byte> targetText = bytes(target, li::kRecordText, li::kShortLabelTextSize);
        const std::vector<Byte> sourceHead = bytes(source, 0, 16);
        const std::vector<Byte> targetHead = bytes(target, 0, 16);
        const std::vector<Byte> targetTail = bytes(target, 24, 12);

        copyFrom(source);
        select({}, &target);
        const CanvasUpdate u = editor.paste();

        // Every pasted size keeps the target's top-left corner. Label 4 at 10, 80 takes 173 × 33,
        // which gives 183, 113.
        EXPECT_EQ(target.moduleRect, c.expected);
        EXPECT_EQ(ReadModuleRect(target), c.expected);  // the image holds it, lamps too
        if (target.kind == ItemKind::ShortLabel) {
            EXPECT_EQ(bytes(target, li::kRecordText, li::kShortLabelTextSize), targetText);
        }
        if (c.recordAttributes) {
            // When attributes travel, the target takes the source's bytes 0..15 and 24..35. It
            // keeps its own low two bits of byte 0, and the top bit of byte 3 stays set so the
            // target is still shown.
            std::vector<Byte> head = sourceHead;
            head[0] = static_cast<Byte>((head[0] & ~0x03) | (targetHead[0] & 0x03));
            head[3] = static_cast<Byte>((head[3] & 0x7F) | 0x80);  // the target stays shown
            EXPECT_EQ(bytes(target, 0, 16), head);
            EXPECT_EQ(bytes(target, 24, 12), bytes(source, 24, 12));
        } else {
            EXPECT_EQ(bytes(target, 0, 16), targetHead);
            EXPECT_EQ(bytes(target, 24, 12), targetTail);
        }
        // When nothing applies, only the Paste False message is shown. When something applies,
        // exactly one write-out is made and, with a single target, no message.
        if (!c.pasted) {
            EXPECT_EQ(u.edit, EditResult::Unchanged);
            EXPECT_EQ(messageTexts(), std::vector<std::string>{std::string(kPasteFalseText)});
        } else {
            EXPECT_EQ(u.edit, EditResult::Applied);
            EXPECT_TRUE(messageTexts().empty());  // one target: no "Done."
            ASSERT_EQ(writer.calls.size(), 1u);
        }
        // The fixture's recorders are kept between rows, so each row clears them after its checks.
        op.messages.clear();
        writer.calls.clear();
    }
}

TEST_F(CopyPasteTest, AWindowTakesTheSourceWindowsAttributeGroupsAndKeepsItsCorner) {
    ModuleLayoutImage& img = image();
    // Fills window 1's attribute block, groups A and B, aspect ratio and safe area colours with
    // known values.
    for (std::size_t b = 0; b < li::kWindowAttributesSize; ++b)
        img.bytes[li::windowBlock(1) + b] = static_cast<Byte>(0x60 + b);
    for (std::size_t b = 0; b < li::kWindowGroupASize + li::kWindowGroupBSize; ++b)
        img.bytes[li::windowBlock(1) + li::kWindowGroupA + b] = static_cast<Byte>(0x20 + b);
    img.setWindowAspectRatio(1, ModuleLayoutImage::AspectRatio{16, 9});
    img.setSafeAreaColour(1, 1, 0x00112233);
    img.setSafeAreaColour(2, 1, 0x00445566);
    resize(window(1), 640, 360);
    // Window 3's own group B is saved, to show that paste leaves it alone.
    const auto groupBAt = img.bytes.begin() + static_cast<std::ptrdiff_t>(li::windowBlock(3) + li::kWindowGroupB);
    const std::vector<Byte> groupB(groupBAt, groupBAt + static_cast<std::ptrdiff_t>(li::kWindowGroupBSize));
    copyFrom(window(1));
    select({}, &window(3));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);

    // Window 3 keeps its corner at 1200, 0 and takes the source's 640 × 360.
    EXPECT_EQ(window(3).moduleRect, (Rect{1200, 0, 1840, 360}));
    const auto block = [&](int slot, std::size_t from, std::size_t size) {
        const auto at = img.bytes.begin() + static_cast<std::ptrdiff_t>(li::windowBlock(slot) + from);
        return std::vector<Byte>(at, at + static_cast<std::ptrdiff_t>(size));
    };
    EXPECT_EQ(block(3, 0, li::kWindowAttributesSize), block(1, 0, li::kWindowAttributesSize));
    EXPECT_EQ(block(3, li::kWindowGroupA, li::kWindowGroupASize), block(1, li::kWindowGroupA, li::kWindowGroupASize));
    EXPECT_EQ(block(3, li::kWindowGroupB, li::kWindowGroupBSize), groupB);  // not a property group
    EXPECT_EQ(img.windowAspectRatio(3), (ModuleLayoutImage::AspectRatio{16, 9}));
    EXPECT_EQ(img.safeAreaColour(1, 3), 0x00112233u);
    EXPECT_EQ(img.safeAreaColour(2, 3), 0x00445566u);
    EXPECT_FALSE(img.windowSwitchedOff(3));
}

// Meter bars move in runs of eight. Bar 12 takes the source's 9 × 120 at its own corner, and bars
// 8..15 take its top and height. Bar 3, in the 0..7 run with the source, keeps height 80.
TEST_F(CopyPasteTest, APastedMeterBarRealignsItsRunOfEight) {
    resize(meter(2), 9, 120);
    copyFrom(meter(2));
    select({}, &meter(12));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    // Bar 12 takes the size; bars 8..15 take its top and height; the run of bar 2 stays.
    EXPECT_EQ(meter(12).moduleRect, (Rect{5, 6, 14, 126}));
    for (int bar = 8; bar < 16; ++bar) EXPECT_EQ(meter(bar).moduleRect.height(), 120) << bar;
    EXPECT_EQ(meter(3).moduleRect.height(), 80);
    EXPECT_EQ(display().undo().size(), 1);
}

// ---- Targets, progress and the texts ----

TEST_F(CopyPasteTest, TargetsRunInSelectionOrderThenTheSelectedItem) {
    resize(label(0), 150, 25);
    copyFrom(label(0));
    select({&label(5), &window(2), &label(3), &label(7)}, &label(3));
    // Targets follow the multi-selection order with the selected item moved to the end. Label 3
    // leaves its place and is appended after label 7.
    EXPECT_EQ(PasteTargets(display()), (std::vector<ItemId>{label(5).id, window(2).id, label(7).id, label(3).id}));

    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    EXPECT_EQ(op.progressSteps, 4);
    // Four progress steps but three texts. The second target, a window, takes nothing from a label
    // and keeps 800, 0, 1200, 300.
    EXPECT_EQ(op.progressTexts, (std::vector<std::string>{"Paste item ( 1 / 4 ) ....", "Paste item ( 3 / 4 ) ....",
                                                          "Paste item ( 4 / 4 ) ...."}));
    EXPECT_TRUE(op.progressHidden);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
    for (int i : {5, 3, 7}) EXPECT_EQ(label(i).moduleRect.width(), 150) << i;
    EXPECT_EQ(window(2).moduleRect, (Rect{800, 0, 1200, 300}));
    // All four targets share one write-out and one undo step.
    EXPECT_EQ(writer.calls.size(), 1u);
    EXPECT_EQ(display().undo().size(), 1);
}

TEST_F(CopyPasteTest, AFailedWriteOutIsNotReportedAsDone) {
    copyFrom(label(0));
    resize(label(0), 150, 25);
    select({&label(1), &label(2)}, &label(2));
    // The write-out reports failure. The paste still applies to the model, but no Done message is
    // shown.
    writer.answer = LayoutWriteResult{LayoutWriteResult::Status::Failed, {0}};
    EXPECT_EQ(editor.paste().edit, EditResult::Applied);
    EXPECT_TRUE(op.messages.empty());
}

struct RefusalCase {
    const char* name;
    std::function<void(CopyPasteTest&)> arrange;  // copies (or not) and selects
    // Messages from the copy and the paste are both recorded, because only SetUp clears them.
    std::vector<std::string> texts;  // every message, in order
};

// Each row must leave the image unchanged, make no write-out and add no undo step, whatever
// message it shows.
TEST_F(CopyPasteTest, NothingToPasteSaysPasteFalseAndChangesNothing) {
    const std::string pasteFalse(kPasteFalseText);
    const std::string unicode(kUnicodeCopyText);
    const std::vector<RefusalCase> cases = {
        {"no source", [](CopyPasteTest& t) { t.select({}, &t.label(1)); }, {pasteFalse}},
        {"no target",
         [](CopyPasteTest& t) {
             t.copyFrom(t.label(1));
             t.select({}, nullptr);
         },
         {pasteFalse}},
        {"a window onto a label",
         [](CopyPasteTest& t) {
             t.copyFrom(t.window(0));
             t.select({}, &t.label(1));
         },
         {pasteFalse}},
        {"a window onto three labels",
         [](CopyPasteTest& t) {
             t.copyFrom(t.window(0));
             t.select({&t.label(1), &t.label(2)}, &t.label(3));
         },
         {pasteFalse}},
        {"a Unicode label onto a label",
         [](CopyPasteTest& t) {
             t.resize(t.label(0), 150, 25);
             t.setUnicode(t.label(0), true);
             t.copyFrom(t.label(0));
             t.select({}, &t.label(1));
         },
         {unicode, pasteFalse}},
        {"a Unicode label onto a digital clock",
         [](CopyPasteTest& t) {
             t.resize(t.label(0), 150, 25);
             t.setUnicode(t.label(0), true);
             t.copyFrom(t.label(0));
             t.select({}, &t.clock());
         },
         {unicode, pasteFalse}},
        {"a label onto a Unicode label",
         [](CopyPasteTest& t) {
             t.resize(t.label(0), 150, 25);
             t.style(t.label(0), 0x40);
             t.setUnicode(t.label(1), true);
             t.copyFrom(t.label(0));
             t.select({}, &t.label(1));
         },
         {pasteFalse}},
        {"an item onto itself",
         [](CopyPasteTest& t) {
             t.copyFrom(t.window(1));
             t.select({}, &t.window(1));
         },
         {pasteFalse}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(*this);
        const ModuleLayoutImage before = image();
        const CanvasUpdate u = editor.paste();
        EXPECT_NE(u.edit, EditResult::Applied);
        EXPECT_EQ(messageTexts(), c.texts);
        for (const auto& m : op.messages) {
            if (m.text == unicode) {
                // The warning caption is compared exactly as the editor spells it.
                EXPECT_EQ(m.caption, "Warnning !!");
            }
        }
        EXPECT_EQ(image(), before);
        EXPECT_TRUE(writer.calls.empty());
        EXPECT_TRUE(display().undo().empty());
        op.messages.clear();
    }
}

// Whether a label is Unicode comes from the record bit that setLabelUnicode sets. The font letter
// byte decides nothing, so a label with letter S and no bit copies in full and passes S on.
TEST_F(CopyPasteTest, UnicodeIsTheRecordBitNotTheFontLetter) {
    // Font letter "S" without the bit: an ordinary label, copied without a warning, pasted in full.
    resize(label(0), 150, 25);
    style(label(0), 0x40);
    image().bytes[label(0).recordOffset + li::kRecordFontLetter] = kFontLetterS;
    copyFrom(label(0));
    EXPECT_TRUE(op.messages.empty());
    EXPECT_FALSE(IsUnicodeLabel(label(0)));
    select({}, &label(1));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    EXPECT_EQ(label(1).moduleRect.width(), 150);
    EXPECT_EQ(image().bytes[label(1).recordOffset + li::kRecordFontLetter], kFontLetterS);

    // Font letter "B" with the bit: a Unicode label, as a source and as a target.
    setUnicode(label(2), true);
    EXPECT_TRUE(IsUnicodeLabel(label(2)));
    copyFrom(label(2));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Labels with Unicode cannot be copied");
    EXPECT_EQ(op.messages[0].caption, "Warnning !!");
    // The warning does not stop the copy: the source is still remembered, so the refusal comes at
    // paste time.
    EXPECT_EQ(editor.copySource(), label(2).id);  // remembered all the same
    copyFrom(label(0));
    select({}, &label(2));
    EXPECT_NE(editor.paste().edit, EditResult::Applied);
    // The Unicode target keeps the width of 100 it had before the paste.
    EXPECT_EQ(label(2).moduleRect.width(), 100);
}

// ---- Scales, undo, rebuilds, keys ----

TEST_F(CopyPasteTest, PasteAcrossDisplaysOfDifferentScalesGivesExactModuleSizes) {
    // Odd sizes such as 701 × 397 would show rounding if the paste went through canvas pixels at
    // 0.5 or about 0.72. Exact module sizes on display 1 show it does not.
    resize(window(0, 0), 701, 397);
    resize(lamp(1, 2, 0), 37, 23);
    resize(label(4, 0), 173, 21);
    ASSERT_FLOAT_EQ(display(0).scale, 0.5f);
    copyFrom(window(0, 0));

    show(1);
    ASSERT_GT(display(1).scale, 0.6f);
    ASSERT_NE(display(1).scale, display(0).scale);
    EXPECT_EQ(editor.copySource(), window(0, 0).id);  // a display change keeps the source
    select({}, &window(1, 1));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    // Window 1 of display 1 keeps its corner at 400, 0 and takes 701 × 397.
    EXPECT_EQ(window(1, 1).moduleRect, (Rect{400, 0, 1101, 397}));
    EXPECT_EQ(image(1).windowPosition(1), (Geometry{400, 0, 701, 397}));

    show(0);
    copyFrom(lamp(1, 2, 0));
    show(1);
    select({}, &lamp(3, 0, 1));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    EXPECT_EQ(image(1).recordGeometry(li::tallyLamp(3, 0)), (Geometry{1200, 280, 37, 23}));
    // The write-out saw the lamp's new size in the image it compares.
    ASSERT_FALSE(writer.calls.empty());
    // The write-out goes to display 1, and the image it gets already holds the lamp's new 37 × 23.
    EXPECT_EQ(writer.calls.back().display, 1);
    EXPECT_EQ(writer.calls.back().image.recordGeometry(li::tallyLamp(3, 0)), (Geometry{1200, 280, 37, 23}));

    show(0);
    copyFrom(label(4, 0));
    show(1);
    select({}, &label(0, 1));
    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    EXPECT_EQ(image(1).recordGeometry(li::shortLabel(0)), (Geometry{10, 0, 173, 21}));
}

// Four targets of different kinds form one step. Undo and redo swap whole images byte for byte,
// and the model rectangles are read back from the restored image.
TEST_F(CopyPasteTest, OnePasteIsOneStepThatUndoAndRedoPutBackByteForByte) {
    resize(label(0), 150, 25);
    style(label(0), 0x40);
    style(label(3), 0x10);
    copyFrom(label(0));
    select({&label(3), &longLabel(1), &window(0)}, &clock());
    const ModuleLayoutImage before = image();
    const int steps = display().undo().size();

    ASSERT_EQ(editor.paste().edit, EditResult::Applied);
    const ModuleLayoutImage after = image();
    EXPECT_NE(after, before);
    EXPECT_EQ(display().undo().size(), steps + 1);

    ASSERT_EQ(editor.undo().edit, EditResult::Applied);
    EXPECT_EQ(image(), before);
    EXPECT_EQ(label(3).moduleRect, ReadModuleRect(label(3)));
    ASSERT_EQ(editor.redo().edit, EditResult::Applied);
    EXPECT_EQ(image(), after);
    ASSERT_EQ(editor.undo().edit, EditResult::Applied);
    EXPECT_EQ(image(), before);
}

TEST_F(CopyPasteTest, ARebuildClearsTheCopySource) {
    resize(label(0), 150, 25);
    copyFrom(label(0));
    ASSERT_EQ(editor.copySource(), label(0).id);

    // Rebuilding the items makes new ones, so the remembered id no longer names an item and is
    // cleared.
    BuildDisplayItems(display());  // a reload: the items are made again
    refit();
    EXPECT_FALSE(editor.copySource().valid());
    select({}, &label(1));
    const ModuleLayoutImage before = image();
    EXPECT_NE(editor.paste().edit, EditResult::Applied);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{std::string(kPasteFalseText)});
    EXPECT_EQ(image(), before);

    // A new table (a new start-up) forgets it the same way.
    copyFrom(label(0));
    BuildModel(
        modules, displays, [](int) { return true; }, false);
    refit();
    EXPECT_FALSE(editor.copySource().valid());
}

TEST_F(CopyPasteTest, TheKeysCopyAndPasteOnlyWithTheirModifiers) {
    struct KeyCase {
        EditKey key;
        KeyModifiers mods;
        bool copies;
        bool pastes;
    };
    // Ctrl with C or Insert copies, and Ctrl+V or Shift+Insert pastes. Plain or wrongly modified
    // keys do neither. Modifiers are given as ctrl, then shift.
    const std::vector<KeyCase> cases = {
        {EditKey::C, {true, false}, true, false},      {EditKey::Insert, {true, false}, true, false},
        {EditKey::V, {true, false}, false, true},      {EditKey::Insert, {false, true}, false, true},
        {EditKey::C, {false, false}, false, false},    {EditKey::V, {false, true}, false, false},
        {EditKey::Insert, {false, false}, false, false},
    };
    for (const KeyCase& c : cases) {
        // Encodes the key and its two modifiers into one number to name the row.
        SCOPED_TRACE(static_cast<int>(c.key) * 10 + (c.mods.ctrl ? 1 : 0) + (c.mods.shift ? 2 : 0));
        SetUp();
        resize(label(0), 150, 25);
        copyFrom(label(1));  // the source before the key
        select({}, &label(0));
        editor.keyPress(c.key, c.mods);
        EXPECT_EQ(editor.copySource(), c.copies ? label(0).id : label(1).id);
        // Label 0 is 150 wide and the source, label 1, is 100. A paste narrows label 0 to 100, and
        // a copy makes label 0 the source.
        EXPECT_EQ(label(0).moduleRect.width(), c.pastes ? 100 : 150);
    }
}

// ---- The edit operation under the paste ----

TEST_F(CopyPasteTest, AttributeBytesMayNotReachGeometryOrTheShownBit) {
    const ItemId l = label(1).id;
    const std::size_t r = label(1).recordOffset;
    const Byte top = image().bytes[r + 3];
    // Refused requests: geometry bytes, a write that flips the shown bit in byte 3, a run past the
    // image end, an empty write, and a window's geometry.
    const std::vector<ImageBytesRequest> refused[] = {
        {ImageBytesRequest{l, r + li::kRecordGeometry, {1, 2}}},
        {ImageBytesRequest{l, r + 2, {0, static_cast<Byte>(top ^ 0x80)}}},
        {ImageBytesRequest{l, kModuleLayoutImageSize - 1, {1, 2}}},
        {ImageBytesRequest{l, r, {}}},
        {ImageBytesRequest{window(0).id, li::windowGeometry(0) + 1, {9}}},
    };
    const ModuleLayoutImage before = image();
    for (const auto& q : refused) {
        EXPECT_EQ(SetItemRectsAndBytes(display(), {}, q), EditResult::BadRequest);
        EXPECT_EQ(image(), before);
    }
    // A byte outside geometry and the shown bit is accepted. Writing the same value again changes
    // nothing and reports Unchanged.
    EXPECT_EQ(SetItemRectsAndBytes(display(), {}, std::vector<ImageBytesRequest>{{l, r + 28, {7}}}),
              EditResult::Applied);
    EXPECT_EQ(image().bytes[r + 28], 7);
    EXPECT_EQ(SetItemRectsAndBytes(display(), {}, std::vector<ImageBytesRequest>{{l, r + 28, {7}}}),
              EditResult::Unchanged);
}

}  // namespace
}  // namespace tessaly
