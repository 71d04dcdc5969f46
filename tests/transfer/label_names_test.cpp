// The window label list: collected from the model, exchanged with its Unicode text file, and the
// name dialog's limits.

#include "transfer/label_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/code_pages.h"
#include "layout/layout_fixtures.h"
#include "layout/layout_model.h"
#include "layout/recording_writer.h"
#include "link/link.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "theme/unicode_labels.h"

namespace tessaly {
namespace {

namespace li = layout_image;

// Numbers windows from 1 within each run of one display: {0,a},{0,b},{1,c} gives 1, 2, 1. A
// display that returns after another restarts at 1, so each display's windows must be listed
// together.
std::vector<WindowLabelEntry> Entries(const std::vector<std::pair<int, std::string>>& displayAndText) {
    std::vector<WindowLabelEntry> out;
    int number = 0;
    int lastDisplay = -1;
    for (const auto& [display, text] : displayAndText) {
        number = display == lastDisplay ? number + 1 : 1;
        lastDisplay = display;
        WindowLabelEntry e;
        e.display = display;
        e.windowNumber = number;
        e.text = text;
        out.push_back(e);
    }
    return out;
}

// Keeps only the texts, in order, so a whole list compares with one EXPECT_EQ.
std::vector<std::string> Texts(const std::vector<WindowLabelEntry>& entries) {
    std::vector<std::string> out;
    for (const WindowLabelEntry& e : entries) out.push_back(e.text);
    return out;
}

// Prefixes the little-endian UTF-16 mark FF FE to the text's bytes, the only form ImportLabelList
// reads.
std::vector<Byte> Utf16File(std::u16string_view text) {
    std::vector<Byte> file{0xFF, 0xFE};
    const std::vector<Byte> body = Utf16LeBytes(text);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

TEST(LabelListFile, ExportThenImportGivesEveryLabelBack) {
    const auto entries = Entries({{0, "CAM 1"}, {0, "ニュース"}, {1, "Café €"}, {1, ""}});
    const std::vector<Byte> file = ExportLabelList(entries, 2);
    // The byte order mark, then the first separator line.
    const std::u16string text = FromUtf16LeBytes(ConstBytes(file).subspan(2));
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xFE);
    // Separators number displays from 1, so display 0 is written as "Display 1". The 60 characters
    // end inside the first label, "CAM 1".
    EXPECT_EQ(text.substr(0, 60), u"///////////  Display 1  //////////////////////////////\r\nCAM ");

    // Same shape with placeholder texts, so equal texts prove every label, including the empty
    // one, came from the file.
    auto back = Entries({{0, "x"}, {0, "x"}, {1, "x"}, {1, "x"}});
    ASSERT_EQ(ImportLabelList(file, back), LabelListImport::Read);
    EXPECT_EQ(Texts(back), Texts(entries));
}

TEST(LabelListFile, LinesFillTheWindowsInOrderAndSeparatorsAreNeverLabels) {
    struct Case {
        std::string name;
        std::u16string file;
        std::vector<std::string> texts;
    };
    // Lines starting with "//" are skipped, and every other line, empty ones too, fills the next
    // window in list order whatever display the separator names. An extra line pushes later texts
    // along and the last one falls off; a short file leaves trailing windows untouched.
    const std::vector<Case> cases = {
        {"one line per window", u"//  Display 1\r\nA\r\nB\r\n//  Display 2\r\nC\r\n", {"A", "B", "C"}},
        {"an extra line shifts what follows", u"//\r\nA\r\nB\r\nextra\r\n//\r\nC\r\n", {"A", "B", "extra"}},
        {"a missing line leaves the last window as it was", u"//\r\nA\r\n//\r\nB\r\n", {"A", "B", "old"}},
        {"bare line feeds and no final break", u"A\nB\nC", {"A", "B", "C"}},
        {"an empty line is an empty label", u"A\r\n\r\nC\r\n", {"A", "", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every window starts as "old", so any window the file does not reach shows it.
        auto entries = Entries({{0, "old"}, {0, "old"}, {1, "old"}});
        ASSERT_EQ(ImportLabelList(Utf16File(c.file), entries), LabelListImport::Read);
        EXPECT_EQ(Texts(entries), c.texts);
    }
}

TEST(LabelListFile, AFileWithoutTheUtf16MarkIsRefusedAndChangesNothing) {
    const std::string utf8 = "//  Display 1\r\nA\r\n";
    // Refused inputs: UTF-8 without a mark, no bytes, a lone FF, and the big-endian mark FE FF.
    for (const std::vector<Byte>& file : {std::vector<Byte>(utf8.begin(), utf8.end()), std::vector<Byte>{},
                                          std::vector<Byte>{0xFF}, std::vector<Byte>{0xFE, 0xFF, 0x41, 0x00}}) {
        auto entries = Entries({{0, "old"}});
        EXPECT_EQ(ImportLabelList(file, entries), LabelListImport::NotUnicode);
        EXPECT_EQ(entries[0].text, "old");
    }
}

// Arguments are (long, unicode). Unicode halves each ASCII limit, rounding down: 18 / 2 = 9 and 33
// / 2 = 16.
TEST(LabelNameLimits, EighteenAndThirtyThreeCharactersHalvedForUnicode) {
    EXPECT_EQ(LabelNameLimit(false, false), 18);
    EXPECT_EQ(LabelNameLimit(true, false), 33);
    EXPECT_EQ(LabelNameLimit(false, true), 9);
    EXPECT_EQ(LabelNameLimit(true, true), 16);

    // One over the long ASCII limit; truncation keeps exactly 33.
    const std::string thirtyFour(34, 'A');
    EXPECT_TRUE(LabelNameTooLong(thirtyFour, true, false));
    EXPECT_EQ(TruncateLabelName(thirtyFour, true, false), std::string(33, 'A'));
    EXPECT_FALSE(LabelNameTooLong(std::string(33, 'A'), true, false));
    // ASCII counts characters: 18 accented letters fit a short label.
    EXPECT_FALSE(LabelNameTooLong("éééééééééééééééééé", false, false));
    // Unicode counts UTF-16 units, and never keeps half a pair.
    const std::string pairs = "A😀😀😀😀😀";  // 1 + 5 x 2 units
    // Five two-unit emoji plus A make 11 units against a limit of 9. Cutting stops at 9 = 1 + 4 ×
    // 2 rather than split the fifth pair.
    EXPECT_TRUE(LabelNameTooLong(pairs, false, true));
    EXPECT_EQ(TruncateLabelName(pairs, false, true), "A😀😀😀😀");
}

TEST(LabelNameLimits, AnAsciiFieldAlwaysKeepsItsTerminator) {
    // A long field has a fixed size. Of 201 characters it keeps 33 and puts the terminator at
    // index 33.
    const std::vector<Byte> field = AsciiLabelField(std::string(200, 'Z') + "€", true);
    ASSERT_EQ(field.size(), li::kLongLabelTextSize);
    EXPECT_EQ(std::count(field.begin(), field.end(), Byte{'Z'}), 33);
    EXPECT_EQ(field[33], 0);
    // In a short field the euro sign becomes the single byte 0x80 after "5 ", followed by the
    // terminator.
    const std::vector<Byte> euro = AsciiLabelField("5 €", false);
    ASSERT_EQ(euro.size(), li::kShortLabelTextSize);
    EXPECT_EQ(euro[2], 0x80);
    EXPECT_EQ(euro[3], 0);
}

TEST(WindowLabels, EveryWindowsLabelInDisplayAndWindowOrder) {
    ModuleTable modules;
    // Per the assertions below, the first two modules make up display 0's four windows and the
    // third module is display 1.
    testing::addModules(modules, {testing::ModuleShape{2, 0}, testing::ModuleShape{2, 1}, testing::ModuleShape{1, 1}});
    const std::vector<Byte> studio = AsciiLabelField("Studio B", true);
    // Writes a label into module 1's image for its window 1 before the model is built, so
    // collection must read it from the image.
    std::copy(studio.begin(), studio.end(), modules.at(1).image.bytes.begin() + li::longLabel(1) + li::kRecordText);
    DisplayTable displays;
    BuildModel(modules, displays, [](int) { return true; }, false);
    ASSERT_EQ(displays.count(), 2);

    // Windows are numbered across a display's modules: module 1's window 1 follows module 0's two
    // and becomes window 4.
    const std::vector<WindowLabelEntry> entries = CollectWindowLabels(displays);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[3].display, 0);
    EXPECT_EQ(entries[3].windowNumber, 4);
    EXPECT_EQ(entries[3].text, "Studio B");
    // The tree line puts two spaces before a one-digit window number.
    EXPECT_EQ(LabelTreeLine(entries[3]), "Window  4: Studio B");
    EXPECT_EQ(entries[4].display, 1);
    EXPECT_EQ(entries[4].windowNumber, 1);
}

// A renderer that draws every text as one noisy image of a given size.
struct NoiseRenderer : TextRenderer {
    int width = 10;
    int height = 10;
    // Pixel values i × 37 + i / 7, cut to 8 bits, vary from pixel to pixel. width and height set
    // the image size and so how large a Unicode label record gets.
    GreyImage render(std::string_view, const FontDescription&) override {
        GreyImage g{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height)};
        for (std::size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
        return g;
    }
    // Reports the same size that render draws.
    Extent measure(std::string_view, const FontDescription&) override { return {width, height}; }
};

class LabelApply : public ::testing::Test {
  protected:
    void SetUp() override {
        // One module with four windows, modelled afresh for each test.
        testing::addModules(modules, {testing::ModuleShape{4, 1}});
        BuildModel(modules, displays, [](int) { return true; }, false);
    }
    ModuleTable modules;
    DisplayTable displays;
    Link link{LinkOptions{}};
    NoiseRenderer renderer;
    testing::RecordingLayoutWriter writer;
    testing::ScriptedOperator op;
    // Declared after the link, renderer, writer and operator it refers to, so those are
    // constructed first.
    LabelApplyContext context{link, renderer, writer, op};
};

TEST_F(LabelApply, ChangedAsciiLabelsAreStoredCappedAndTheDisplayIsWrittenOut) {
    std::vector<WindowLabelEntry> entries = CollectWindowLabels(displays);
    ASSERT_EQ(entries.size(), 4u);
    // 40 characters, over the long label's 33-character limit.
    entries[2].text = std::string(40, 'N');
    const LabelApplyReport r = ApplyLabelList(displays, entries, context);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.changed, 1);
    ASSERT_EQ(writer.calls.size(), 1u);
    const auto& bytes = modules.at(0).image.bytes;
    const std::size_t text = li::longLabel(2) + li::kRecordText;
    // 33 N's followed by a terminator at offset 33.
    EXPECT_EQ(std::count(bytes.begin() + text, bytes.begin() + text + 36, Byte{'N'}), 33);
    EXPECT_EQ(bytes[text + 33], 0);
    EXPECT_EQ(CollectWindowLabels(displays)[2].text, std::string(33, 'N'));
    // One progress line per entry, changed or not, with 1-based numbers and the text as given,
    // before it is cut.
    EXPECT_EQ(op.progressTexts.size(), 4u);
    EXPECT_EQ(op.progressTexts[2], "Set Display: 1 ,Window: 3 - UMD Label Name: " + std::string(40, 'N'));

    // Nothing changed: nothing is written.
    writer.calls.clear();
    // Reapplying the freshly collected list finds no difference, so no write-out happens.
    EXPECT_EQ(ApplyLabelList(displays, CollectWindowLabels(displays), context).changed, 0);
    EXPECT_TRUE(writer.calls.empty());
}

TEST_F(LabelApply, AUnicodeLabelTooLargeForItsSlotIsRefusedWithTheProgramsText) {
    ModuleLayoutImage& image = modules.at(0).image;
    // Sets the Unicode bit in window 1's long label, so its text is rendered into an image record.
    setLe32(image.bytes, li::longLabel(1) + li::kRecordFlags,
            le32(image.bytes, li::longLabel(1) + li::kRecordFlags) | li::kUnicodeLabelBit);
    // 100 × 75 = 7500 pixels.
    renderer.width = 100;
    renderer.height = 75;  // about 7.6 KiB of record: a record, but not one a slot holds
    std::vector<WindowLabelEntry> entries = CollectWindowLabels(displays);
    entries[1].text = "ニュース";
    const LabelApplyReport r = ApplyLabelList(displays, entries, context);
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(r.changed, 0);
    ASSERT_EQ(op.messages.size(), 1u);
    // The operator sees the program's own text; the label and the module stay as they were.
    EXPECT_EQ(op.messages[0].text, "false data more 7k can't make it !");
    EXPECT_TRUE(writer.calls.empty());
    EXPECT_TRUE(modules.at(0).unicodeLabelRecords[9].empty());
}

TEST_F(LabelApply, TheDialogsSessionAsksBeforeCuttingAndExchangesFilesWithItsTexts) {
    WindowLabelListSession session(displays, context);
    ASSERT_EQ(session.entries().size(), 4u);
    // 34 characters for a long label: No keeps the entry, Yes cuts to 33.
    const std::string tooLong(34, 'L');
    // No answer is queued, so the question gets No: setText returns false and the entry is
    // unchanged.
    EXPECT_FALSE(session.setText(0, tooLong));
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text, "Label will be truncated to 33 characters., Continue ?");
    EXPECT_EQ(op.questions[0].caption, "Warnning !");
    op.answers.push_back(true);
    EXPECT_TRUE(session.setText(0, tooLong));
    EXPECT_EQ(session.entries()[0].text, std::string(33, 'L'));
    // Accepted, but an empty name is stored as one blank.
    EXPECT_TRUE(session.setText(1, ""));
    EXPECT_EQ(session.entries()[1].text, " ");  // an empty name is one blank

    testing::TempDir dir;
    // exportTo returns the status text shown to the operator; a missing folder gives "Save false
    // !".
    EXPECT_EQ(session.exportTo(dir.path() / "All_DisplayWindowLabels.txt"), "Done.");
    EXPECT_EQ(session.exportTo(dir.path() / "no-such-folder" / "x.txt"), "Save false !");
    WindowLabelListSession other(displays, context);
    // Success returns an empty string, and the second session then holds the cut text the first
    // one wrote.
    EXPECT_EQ(other.importFrom(dir.path() / "All_DisplayWindowLabels.txt"), "");
    EXPECT_EQ(other.entries()[0].text, std::string(33, 'L'));
    EXPECT_EQ(other.importFrom(dir.path() / "missing.txt"), "Open false !");

    // Apply: the labels take the texts, and the list reads them back from the labels.
    const LabelApplyReport r = session.apply();
    // Two entries differ from the module: the cut long label and the blank.
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.changed, 2);
    EXPECT_EQ(CollectWindowLabels(displays)[0].text, std::string(33, 'L'));
}

}  // namespace
}  // namespace tessaly
