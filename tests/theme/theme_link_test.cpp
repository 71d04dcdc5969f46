// Element replacement and logo download against the virtual module on loopback: what lands in
// the unit's application memory, in the local mirror, and what the operator sees.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/link.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "test_images.h"
#include "theme/eod_file.h"
#include "theme/logo.h"
#include "theme/module_theme.h"
#include "theme/picture.h"
#include "theme/theme_download.h"
#include "theme/theme_replace.h"
#include "theme_files.h"

namespace tessaly {
namespace {

using testing::ByteVec;
using testing::filler;
using testing::readBytes;
using testing::skinFile;
using testing::writeBytes;

// The application memory base that SetUp gives both boards; each address the tests read back is an
// offset from it.
constexpr std::uint32_t kBase = 0x09000000;

// Each test gets a two-board virtual module on loopback, a link connected to it, a scratch folder
// and a scripted operator. The test sets the operator's answers before a call and checks its
// questions, progress texts and messages afterwards.
class ThemeLink : public ::testing::Test {
  protected:
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Link> link;
    testing::TempDir dir;
    testing::ScriptedOperator op;
    const ConnectionKey unit0 = ConnectionKey::forUnit(0, 0);
    const ConnectionKey unit1 = ConnectionKey::forUnit(0, 1);

    void SetUp() override {
        module = testing::startLoopbackModule(2);
        // An ASSERT that fails here ends SetUp, so no test body runs without a module and a
        // connected link.
        ASSERT_TRUE(module) << "no loopback address can be bound here";
        link = std::make_unique<Link>(LinkOptions{LinkTiming::fast(), module->port()});
        ASSERT_EQ(link->Connect_Module(0, module->address()), 1);
        setBase(0, kBase);
        setBase(1, kBase);
    }
    // The machine-info block is all zero except the base. A base of 0 models a unit without
    // application memory, as the NoBase test relies on.
    void setBase(int board, std::uint32_t base) {
        ByteVec info(kMachineInfoLength, 0);
        setLe32(info, kMachineInfoAppBase, base);
        module->setStatusArea(board, info);
    }
    std::filesystem::path folder(int unit) const { return dir.path() / ("SM_01_" + std::to_string(unit)); }
    std::vector<std::string> messages() const {
        std::vector<std::string> m;
        for (const auto& s : op.messages) m.push_back(s.text);
        return m;
    }
    // Keeps only the requests whose command byte is 0x01; these are the block writes the tests
    // count and unpack.
    std::vector<sim::RecordedRequest> blockWrites() const {
        std::vector<sim::RecordedRequest> out;
        for (const auto& r : module->requests()) {
            if (r.command == 0x01) out.push_back(r);
        }
        return out;
    }
    ByteVec memory(int board, std::uint32_t address, std::size_t length) const {
        return module->readMemory(board, kAppMemoryDevice, address, length);
    }
};

// Six label skins of three pictures each, every picture `size` bytes.
ByteVec labelSkins(std::size_t size) {
    EodItems items(18);
    // Item k is filled counting up from k*10, so each item can be recognised later. Item 17, for
    // example, starts at 170.
    for (std::size_t k = 0; k < 18; ++k) items[k] = filler(size, static_cast<Byte>(k * 10));
    return BuildEodFile(EodKind::LabelSkin, items);
}

TEST_F(ThemeLink, LargerLabelSkin2MovesSkins3To6InFileAndHeader) {
    writeBytes(folder(0) / "EOD_LabelSkin.dat", labelSkins(20));
    const std::filesystem::path chosen = dir.path() / "new_label.OSD";
    // The replacement for skin 2: three 30-byte pictures behind length prefixes.
    writeBytes(chosen, skinFile({filler(30, 0xA0), filler(30, 0xB0), filler(30, 0xC0)}));
    op.answers = {true};

    const std::vector<ThemeUnit> units{{unit0, kBase, folder(0)}};
    const ReplaceResult r =
        ReplaceThemeElement(EodKind::LabelSkin, 2, chosen, units, *link, op, ReplaceOptions{true});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.units, std::vector<ThemeUnitResult>{ThemeUnitResult::Written});
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_EQ(op.questions[0].text, "Write OSD to All Module need long time , Continue ?");
    EXPECT_EQ(op.questions[0].caption, "Warnning");

    // In the file: skin 1 stays, skin 2 grows from 3 x 20 to 3 x 32 bytes, skins 3 to 6 move by 36.
    const ByteVec eod = readBytes(folder(0) / "EOD_LabelSkin.dat");
    // Worked offsets: items 0-2 stay at area+0, 20, 40. Items 3-5 now take 32 bytes each from
    // area+60 (60, 92, 124). Item 6 moves from area+120 to area+156, which is 36 = 3 x (32-20)
    // further.
    const std::vector<std::uint32_t> entries = EodEntries(EodKind::LabelSkin, eod);
    for (int k = 0; k < 18; ++k) {
        std::uint32_t expected = kLabelSkinArea + 20 * static_cast<std::uint32_t>(k);
        if (k >= 3 && k < 6) expected = kLabelSkinArea + 60 + 32 * static_cast<std::uint32_t>(k - 3);
        if (k >= 6) expected += 36;
        EXPECT_EQ(entries[static_cast<std::size_t>(k)], expected) << "entry " << k;
    }
    const ParsedEod parsed = ParseEodFile(EodKind::LabelSkin, eod);
    ASSERT_EQ(parsed.status, ReadStatus::Ok);
    // Item 4 is skin 2's second picture. Its first 30 bytes are the chosen file's second picture.
    EXPECT_EQ(ByteVec(parsed.items[4]->begin(), parsed.items[4]->begin() + 30), filler(30, 0xB0));
    // The last item moved but its content did not: still 20 bytes counting up from 170.
    EXPECT_EQ(*parsed.items[17], filler(20, 170));

    // In the unit: the header's 18 entries equal the file's table, the items sit at the area.
    EXPECT_EQ(memory(0, kBase + 16 + 4 * 48, 72), ByteVec(eod.begin(), eod.begin() + 72));
    EXPECT_EQ(memory(0, kBase + kLabelSkinArea, eod.size() - 72), ByteVec(eod.begin() + 72, eod.end()));

    // Cleared entries first, the items next, the entries last.
    const auto writes = blockWrites();
    ASSERT_EQ(writes.size(), 3u);
    // The first 9 payload bytes come before the data; the bytes after them are 72 zeros, which
    // clear the header before any item is sent.
    EXPECT_EQ(ByteVec(writes[0].payload.begin() + 9, writes[0].payload.end()), ByteVec(72, 0));
    EXPECT_EQ(ByteVec(writes[2].payload.begin() + 9, writes[2].payload.end()),
              ByteVec(eod.begin(), eod.begin() + 72));

    // The file is 72 + 15 x 20 + 3 x 32 = 468 bytes, below 1 KB, so the byte count reads 0k / 0k.
    EXPECT_EQ(op.progressTexts,
              (std::vector<std::string>{"Module: (1/1 ) Write EOD_LabelSkin.dat to module .....",
                                        "Module: (1/1 ) Write EOD_LabelSkin.dat to module (0k / 0k)"}));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Done.");
    EXPECT_EQ(op.messages[0].caption, "QX Tessaly");
}

// The theme data of a unit whose EOD file was rewritten follows the file: unit 0 takes the new
// label skin 2 and its data holds the new pictures' sizes and colours; unit 1, refused as too
// big, keeps its data as it was.
TEST_F(ThemeLink, ReplacementRefreshesTheThemeDataOfTheUnitsItChanged) {
    writeBytes(folder(0) / "EOD_LabelSkin.dat", labelSkins(20));
    writeBytes(folder(1) / "EOD_LabelSkin.dat", labelSkins(2500));
    ModuleThemeData theme0 = LoadModuleThemeData(folder(0));
    ModuleThemeData theme1 = LoadModuleThemeData(folder(1));
    // A copy taken before the call, so that unit 1's data can be shown to stay unchanged after the
    // refusal.
    const ModuleThemeData before1 = theme1;
    // Three pictures of random colours: about 19 KB, too much beside unit 1's crowded skins.
    std::vector<PixelImage> images;
    std::vector<ByteVec> records;
    for (unsigned seed : {1u, 2u, 3u}) {
        // Heights 39, 38 and 37 make each picture distinguishable by size as well as by its
        // colours.
        images.push_back(testing::colourImage(testing::Pattern::Random, 40, 40 - static_cast<int>(seed), seed));
        records.push_back(EncodePictureRecord(images.back()).bytes);
    }
    const std::filesystem::path chosen = dir.path() / "new_label.OSD";
    writeBytes(chosen, skinFile(records));
    op.answers = {true};

    // Both units carry a pointer to their theme data, which is what lets the replacement update
    // it.
    const std::vector<ThemeUnit> units{{unit0, kBase, folder(0), &theme0}, {unit1, kBase, folder(1), &theme1}};
    const ReplaceResult r =
        ReplaceThemeElement(EodKind::LabelSkin, 2, chosen, units, *link, op, ReplaceOptions{true});
    ASSERT_EQ(r.units, (std::vector<ThemeUnitResult>{ThemeUnitResult::Written, ThemeUnitResult::TooBig}));

    for (std::size_t p = 0; p < 3; ++p) {
        const ThemePicture& picture = theme0.labelSkins[3 + p];
        EXPECT_TRUE(picture.present);
        EXPECT_EQ(picture.width, 40);
        EXPECT_EQ(picture.height, 39 - static_cast<int>(p));
        ByteVec rgb;
        for (const std::uint32_t px : images[p].pixels) {
            for (int shift : {16, 8, 0}) rgb.push_back(static_cast<Byte>(px >> shift));
        }
        EXPECT_EQ(picture.rgb, rgb) << p;
    }
    // Skin 1 was not touched, so its entry still matches a fresh load of the rewritten folder.
    EXPECT_EQ(theme0.labelSkins[0], LoadModuleThemeData(folder(0)).labelSkins[0]);
    EXPECT_EQ(theme1.labelSkins, before1.labelSkins);
}

TEST_F(ThemeLink, TooBigReplacementIsRefusedPerUnitAndTheElementKept) {
    // Unit 0 has small other skins and takes the new one; unit 1's would exceed 51200 bytes.
    writeBytes(folder(0) / "EOD_LabelSkin.dat", labelSkins(20));
    const ByteVec crowded = labelSkins(2500);
    writeBytes(folder(1) / "EOD_LabelSkin.dat", crowded);
    const std::filesystem::path chosen = dir.path() / "big.OSD";
    writeBytes(chosen, skinFile({filler(5000, 1), filler(5000, 2), filler(5000, 3)}));
    op.answers = {true};

    const std::vector<ThemeUnit> units{{unit0, kBase, folder(0)}, {unit1, kBase, folder(1)}};
    const ReplaceResult r =
        ReplaceThemeElement(EodKind::LabelSkin, 2, chosen, units, *link, op, ReplaceOptions{true});
    EXPECT_EQ(r.units, (std::vector<ThemeUnitResult>{ThemeUnitResult::Written, ThemeUnitResult::TooBig}));
    // Unit 0: 72 + 15 x 20 + 3 x 5000 = 15372 bytes. Unit 1: 72 + 15 x 2500 + 3 x 5000 = 52572.
    EXPECT_EQ(messages(), (std::vector<std::string>{"Error file too big ! Size 52572 > 51200", "Done."}));
    EXPECT_EQ(readBytes(folder(1) / "EOD_LabelSkin.dat"), crowded);
    // Device 0 is board 0, so every block write went to unit 0 and none to unit 1.
    for (const auto& w : blockWrites()) EXPECT_EQ(w.device, 0) << "nothing went to unit 1";
    // Unit 1's label-skin entries keep their initial zeros: not even the clearing step reached it.
    EXPECT_EQ(memory(1, kBase + 16 + 4 * 48, 72), ByteVec(72, 0));
}

TEST_F(ThemeLink, DeclinedOrUnusableFileChangesNothing) {
    const ByteVec before = labelSkins(20);
    writeBytes(folder(0) / "EOD_LabelSkin.dat", before);
    const std::vector<ThemeUnit> units{{unit0, kBase, folder(0)}};
    const std::filesystem::path chosen = dir.path() / "new.OSD";
    writeBytes(chosen, skinFile({filler(8, 1)}));

    op.answers = {false};
    // When the operator declines, nothing is started and no message is shown.
    EXPECT_FALSE(ReplaceThemeElement(EodKind::LabelSkin, 1, chosen, units, *link, op).started);

    writeBytes(chosen, ByteVec{200, 0, 0, 0, 1, 2});  // promises 200 bytes, holds 2
    op.answers = {true};
    EXPECT_FALSE(ReplaceThemeElement(EodKind::LabelSkin, 1, chosen, units, *link, op).started);
    // Only the broken file gave a message, and it came before any unit was touched.
    EXPECT_EQ(messages(), std::vector<std::string>{"Skin Data Error - Read error"});

    EXPECT_EQ(readBytes(folder(0) / "EOD_LabelSkin.dat"), before);
    // Neither refusal sent a single request over the link.
    EXPECT_TRUE(module->requests().empty());
}

TEST_F(ThemeLink, UnitThatStopsAnsweringKeepsClearedEntriesAndSaysWriteFalse) {
    const ByteVec old =
        BuildEodFile(EodKind::Font, {filler(40, 1), filler(40, 2), filler(40, 3), filler(40, 4)});
    writeBytes(folder(0) / "EOD_VerdaTypeFont.dat", old);
    // The unit's four font entries are seeded with the file's first 16 bytes, so the zeros checked
    // later prove that they were cleared.
    module->writeMemory(0, kAppMemoryDevice, kBase + 16 + 4 * 66, ByteVec(old.begin(), old.begin() + 16));
    const std::filesystem::path chosen = dir.path() / "font.vtf";
    // At 5120 bytes a block, as the logo test counts, 12000 bytes need three blocks.
    writeBytes(chosen, filler(12000, 7));  // three blocks
    op.answers = {true};
    // The unit answers the clearing of its entries, then the connection drops.
    module->setDropAfterBytes(10);
    const std::vector<ThemeUnit> units{{unit0, kBase, folder(0)}};
    const ReplaceResult r =
        ReplaceThemeElement(EodKind::Font, 3, chosen, units, *link, op, ReplaceOptions{true});
    EXPECT_EQ(r.units, std::vector<ThemeUnitResult>{ThemeUnitResult::DownloadFailed});
    EXPECT_EQ(messages(), (std::vector<std::string>{"Write false !!", "Done."}));
    // The unit's index names no font rather than half-sent ones.
    EXPECT_EQ(memory(0, kBase + 16 + 4 * 66, 16), ByteVec(16, 0));
    // The mirror holds the new font all the same: the next theme download sends it.
    EXPECT_EQ(*ParseEodFile(EodKind::Font, readBytes(folder(0) / "EOD_VerdaTypeFont.dat")).items[2],
              filler(12000, 7));
}

TEST_F(ThemeLink, RefusedBlockIsRepeatedWithTheRetryText) {
    // Every block write is answered with refusal byte 0x05.
    module->setRefusal(Byte{0x05});
    ByteVec data(100, 1);
    RegionWrite how{kBase, 0, 8, {}};
    // With 8 as the third field of RegionWrite, the block is sent 9 times: once, then 8 retries,
    // each announced with its number. Unit 1 on net 0 is shown as NET:1 QSB:1.
    EXPECT_EQ(WriteRegion(*link, unit1, data, how, op), RegionWriteResult::Refused);
    EXPECT_EQ(blockWrites().size(), 9u);
    ASSERT_EQ(op.progressTexts.size(), 8u);
    EXPECT_EQ(op.progressTexts.front(), "NET:1 QSB:1  Retry Send Data 1");
    EXPECT_EQ(op.progressTexts.back(), "NET:1 QSB:1  Retry Send Data 8");
}

// ---------------------------------------------------------------- logo

TEST(LogoSize, Rule) {
    struct Case {
        int w, h, dw, dh;
        bool accepted;
    };
    // On a 1920x1080 screen only a picture at least 640 wide and at least 480 high is refused. A
    // picture must also fit the screen it is meant for: 700x400 fails on 640x480, and 300x200
    // passes on an equal-sized screen.
    for (const Case c : {Case{639, 479, 1920, 1080, true}, Case{640, 480, 1920, 1080, false},
                         Case{700, 400, 1920, 1080, true}, Case{640, 479, 1920, 1080, true},
                         Case{639, 480, 1920, 1080, true}, Case{700, 400, 640, 480, false},
                         Case{300, 200, 300, 200, true}, Case{300, 201, 300, 200, false}}) {
        EXPECT_EQ(LogoSizeAccepted(c.w, c.h, c.dw, c.dh), c.accepted)
            << c.w << "x" << c.h << " on " << c.dw << "x" << c.dh;
    }
}

TEST_F(ThemeLink, LogoIsConvertedKeptAndDownloadedBehindTheThemeMemory) {
    const PixelImage img = testing::colourImage(testing::Pattern::Photo, 300, 200);
    std::filesystem::create_directories(folder(0));
    const LogoTarget target{unit0, folder(0), 1920, 1080};
    // The logo is encoded, kept as LOGO.omp in the unit's folder and written to kBase + 0x600000.
    ASSERT_EQ(ConvertAndDownloadLogo(img, target, *link, op), LogoResult::Downloaded);

    const ByteVec file = readBytes(folder(0) / "LOGO.omp");
    const DecodedPicture back = DecodePictureRecord(file);  // the bare record
    ASSERT_EQ(back.status, ReadStatus::Ok);
    EXPECT_EQ(back.pixels, img.pixels);
    EXPECT_EQ(memory(0, kBase + 0x600000, file.size()), file);

    const std::size_t count = 300 * 200;
    // The conversion counts pixels from 0 to 300 x 200 = 60000. The download texts are the ones
    // that come after the last count.
    EXPECT_EQ(op.progressTexts.front(), "ZIP Process ...0 / " + std::to_string(count));
    const auto last = std::find(op.progressTexts.begin(), op.progressTexts.end(),
                                "ZIP Process ..." + std::to_string(count) + " / " + std::to_string(count));
    ASSERT_NE(last, op.progressTexts.end());
    const std::vector<std::string> downloads(last + 1, op.progressTexts.end());
    // There is one text per 5120-byte block plus one more, counted in whole kilobytes, so the
    // second text reads 5k.
    const std::size_t blocks = file.size() / 5120 + 1;
    ASSERT_EQ(downloads.size(), blocks);
    const std::string total = std::to_string(file.size() / 1024) + "k";
    EXPECT_EQ(downloads[0], "Download LOGO  ... 0k / " + total);
    EXPECT_EQ(downloads[1], "Download LOGO  ... 5k / " + total);
    EXPECT_FALSE(op.stopShown);
    EXPECT_TRUE(op.messages.empty());
}

TEST_F(ThemeLink, LogoRefusalsWriteAndSendNothing) {
    const LogoTarget target{unit0, folder(0), 1920, 1080};
    // A 640x480 picture is refused by the size rule before anything is encoded.
    EXPECT_EQ(ConvertAndDownloadLogo(testing::flatImage(640, 480, 0xFF000000), target, *link, op),
              LogoResult::Refused);
    // One colour, 10 x 2 pixels: a 16-byte record is not worth a download.
    EXPECT_EQ(ConvertAndDownloadLogo(testing::flatImage(10, 2, 0xFF000000), target, *link, op),
              LogoResult::Refused);
    const LogoTarget small{unit0, folder(0), 320, 240};
    EXPECT_EQ(ConvertAndDownloadLogo(testing::flatImage(321, 10, 0xFF000000), small, *link, op),
              LogoResult::Refused);
    // The size refusals name the picture's dimensions. The too-small record gets only "Load False
    // !!".
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Image Width=640 Height=480, Error Format ! \n", "Load False !!",
                                        "Image Width=321 Height=10, Error Format ! \n"}));
    EXPECT_FALSE(std::filesystem::exists(folder(0) / "LOGO.omp"));
    EXPECT_TRUE(module->requests().empty());
}

TEST_F(ThemeLink, UnitWithoutApplicationMemoryGetsNothing) {
    // A zero base makes the unit count as having no application memory, so the download ends
    // before any block is written.
    setBase(0, 0);
    const EncodedPicture rec = EncodePictureRecord(testing::colourImage(testing::Pattern::Striped, 40, 30));
    EXPECT_EQ(DownloadLogo(rec.bytes, unit0, *link, op), LogoResult::NoBase);
    EXPECT_TRUE(blockWrites().empty());
}

TEST_F(ThemeLink, ExistingPictureFileIsCheckedThenSent) {
    const LogoTarget target{unit0, folder(0), 640, 480};
    const EncodedPicture wide = EncodePictureFile(testing::colourImage(testing::Pattern::Striped, 700, 40));
    // The picture is 700 wide on a 640x480 target, so the size check refuses it before sending.
    EXPECT_EQ(DownloadPictureFileAsLogo(wide.bytes, target, *link, op), LogoResult::Refused);

    ByteVec huge{0, 0, 0x40, 0};  // 4 MiB announced
    huge.resize(64, 0);
    EXPECT_EQ(DownloadPictureFileAsLogo(huge, target, *link, op), LogoResult::Refused);

    const EncodedPicture fits = EncodePictureFile(testing::colourImage(testing::Pattern::Striped, 600, 40));
    // Removing the last 10 bytes leaves a file whose content falls short, which is refused with
    // "Load False !!".
    ByteVec cut(fits.bytes.begin(), fits.bytes.end() - 10);
    EXPECT_EQ(DownloadPictureFileAsLogo(cut, target, *link, op), LogoResult::Refused);
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"Error !,Picture size bigger than resoultion !",
                                        "Need memory 4096 k Can't Process it !!", "Load False !!"}));
    EXPECT_TRUE(module->requests().empty());

    ASSERT_EQ(DownloadPictureFileAsLogo(fits.bytes, target, *link, op), LogoResult::Downloaded);
    // The first 4 bytes of the picture file are not sent; the unit holds only the record behind
    // them.
    EXPECT_EQ(memory(0, kBase + 0x600000, fits.bytes.size() - 4),
              ByteVec(fits.bytes.begin() + 4, fits.bytes.end()));
}

}  // namespace
}  // namespace tessaly
