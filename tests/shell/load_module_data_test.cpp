// Loading a unit's data against a virtual module on loopback: the system file and its write-back,
// the unit information block, the theme element images built from a small factory folder, their
// download, the header writes and what the module record keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "settings/system_file_transfer.h"
#include "shell/load_module_data.h"
#include "shell/module_search.h"
#include "shell/startup.h"
#include "sim/virtual_module.h"
#include "support/loopback_module.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"
#include "support/theme_factory.h"
#include "theme/eod_file.h"
#include "theme/picture.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedOperator;
using testing::TempDir;
using testing::WriteBytesFile;
using testing::WriteFactoryFolder;
using ByteVec = std::vector<Byte>;

constexpr std::uint32_t kBase = sim::kDefaultAppMemoryBase;

ByteVec readFile(const fs::path& path) {
    return ReadWholeFile(path, 16u << 20).value_or(ByteVec{});
}

LinkOptions fastLink(std::uint16_t port) {
    LinkOptions options;
    options.timing = LinkTiming::fast();
    options.timing.replyPolls = 250;
    options.timing.replyPoll = std::chrono::milliseconds{2};
    options.modulePort = port;
    return options;
}

// The unit's header as it holds it now.
AppMemoryHeader unitHeader(const sim::VirtualModule& module) {
    AppMemoryHeader header;
    const ByteVec bytes = module.readMemory(0, 0, kBase, kAppHeaderSize);
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    return header;
}

// Block writes (command 0x01) the unit received, as (address, length).
std::vector<std::pair<std::uint32_t, std::uint32_t>> blockWrites(const sim::VirtualModule& module) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> writes;
    for (const sim::RecordedRequest& r : module.requests()) {
        if (r.command != sim::kCmdDevice) continue;
        const auto sub = sim::readSubHeader(r.payload);
        if (sub && sub->write) writes.emplace_back(sub->address, sub->length);
    }
    return writes;
}

int requestsOf(const sim::VirtualModule& module, Byte command) {
    const auto log = module.requests();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.command == command; }));
}

std::vector<std::string> messageTexts(const ScriptedOperator& op) {
    std::vector<std::string> texts;
    for (const auto& m : op.messages) texts.push_back(m.text);
    return texts;
}

// The red, green and blue bytes of a factory picture's pixels, from the pixels themselves.
ByteVec factoryRgb(std::uint32_t seed) {
    ByteVec rgb;
    for (const std::uint32_t pixel : testing::FactoryPicture(seed).pixels) {
        rgb.push_back(static_cast<Byte>(pixel >> 16));
        rgb.push_back(static_cast<Byte>(pixel >> 8));
        rgb.push_back(static_cast<Byte>(pixel));
    }
    return rgb;
}

// The six audio meter entries the factory files give: the first skin at 0x005714D0, each next
// one behind the one before, its record (the file less its u32 length) rounded up to 4 bytes.
std::vector<std::uint32_t> factoryAudioMeterEntries(const fs::path& factory) {
    std::vector<std::uint32_t> entries;
    std::uint32_t at = 0x005714D0;
    for (int m = 1; m <= 6; ++m) {
        entries.push_back(at);
        const auto record = static_cast<std::uint32_t>(fs::file_size(factory / ("AudioMeter_Skin_" + std::to_string(m) + ".omp")) - 4);
        at += (record + 3) / 4 * 4;
    }
    return entries;
}

std::vector<std::uint32_t> audioMeterEntries(const AppMemoryHeader& header) {
    std::vector<std::uint32_t> entries;
    for (int e = 112; e <= 117; ++e) entries.push_back(header.entry(e));
    return entries;
}

// Fields of a new record's system file, byte for byte: what a unit's record holds until the
// unit's own file (or the mirror's) has been taken in.
struct FixedBytes {
    std::size_t offset;
    ByteVec bytes;
};
ByteVec text(std::string_view s, std::size_t room) {
    ByteVec v(s.begin(), s.end());
    v.resize(room, 0);
    return v;
}
const std::vector<FixedBytes>& defaultSystemFileFields() {
    static const std::vector<FixedBytes> fields = {
        {0x0000, {0x20, 0x1E, 0xDF, 0xE1}},                  // 7712 and its complement
        {0x0008, text("_G_L_O_B_A_L_.sys", 18)},
        {0x0054, {78, 0}},
        {0x0058, {192, 168, 1, 21, 0, 0, 0, 0, 255, 255, 255, 0}},  // unit address, gateway, mask
        {0x006C, {0x80, 0x25, 0, 0}},                         // 9600 baud
        {0x008C, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0, 0, 0x80}},  // tag 0: white on red
        {0x0098, text("No Video", 20)},
        {0x0270 + 8, text("No WSS/AFD Info", 24)},
        {0x036E, {123, 0}},                                   // time server port
        {0x038C, {0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0, 1, 0, 1, 0, 1, 0, 1}},
        {0x039C, {0xFF, 0, 0, 0x80, 0, 0xFF, 0, 0x80, 0xFF, 0xFF, 0, 0x80, 0, 0, 0xFF, 0x80}},
        {0x1D30, {0, 0, 0, 0xC0}},
    };
    return fields;
}
void expectDefaultSystemFile(ConstBytes file) {
    for (const FixedBytes& f : defaultSystemFileFields()) {
        EXPECT_EQ(ByteVec(file.begin() + static_cast<long>(f.offset), file.begin() + static_cast<long>(f.offset + f.bytes.size())),
                  f.bytes)
            << "offset 0x" << std::hex << f.offset;
    }
}

// One unit (position 0) behind a connected virtual module, a working folder with a small factory
// folder, and a module record for the unit at load index 0.
class LoadModuleDataTest : public ::testing::Test {
protected:
    void start(bool themeElements = false, sim::ModuleProfile profile = {}) {
        sim::ModuleOptions options;
        options.themeElements = themeElements;
        options.profile = std::move(profile);
        module = testing::startLoopbackModule(options);
        ASSERT_NE(module, nullptr) << "no loopback address could be bound";
        program = std::make_unique<Program>(fastLink(module->port()));
        program->workingFolder = dir.path();
        program->modeFolder = "a_online";
        program->link.setOperator(&op);
        WriteFactoryFolder(DefaultElementFolder(dir.path()));
        auto record = NewModuleRecord(ConnectionKey::forUnit(0, 0));
        record->loadIndex = 0;
        ASSERT_TRUE(program->modules.add(std::move(record)));
        ASSERT_EQ(program->link.Connect_Module(0, module->address()), 1);
        fs::create_directories(unitFolder());
        options_.headerWriteTries = 3;
    }

    ModuleRecord& record() { return program->modules.at(0); }
    fs::path unitFolder() const { return dir.path() / "eModuleSave" / "a_online" / "SM_01_0"; }
    LoadModuleDataReport load(std::int8_t request = 0, bool defaultMode = false, int second = 0) {
        return LoadModuleData(*program, op, record(), request, defaultMode, second, options_);
    }
    ByteVec unitSystemFile() const { return module->file(0, kSystemFileName).value_or(ByteVec{}); }

    TempDir dir;
    ScriptedOperator op;
    std::unique_ptr<sim::VirtualModule> module;
    std::unique_ptr<Program> program;
    LoadModuleDataOptions options_;
};

// A unit that never received theme elements: the local images are built from the factory files,
// the unit's stale local layout goes, every image's elements land at their areas, and the header
// is signed with entries that point at them.
TEST_F(LoadModuleDataTest, FreshUnitReceivesTheSevenImagesAndTheSignedHeader) {
    start();
    WriteBytesFile(unitFolder() / "LAST_LAYOUT.pt", ByteVec(kLayoutRecordSize, 0x11));

    const LoadModuleDataReport report = load();

    EXPECT_TRUE(op.messages.empty()) << op.messages.front().text;
    EXPECT_FALSE(fs::exists(unitFolder() / "LAST_LAYOUT.pt"));
    EXPECT_EQ(report.imagesBuilt.size(), 7u);
    EXPECT_TRUE(report.downloaded);
    EXPECT_EQ(report.imagesDownloaded, 7);
    EXPECT_EQ(op.progressSteps, 7);
    EXPECT_TRUE(report.headerWritten);

    const AppMemoryHeader header = unitHeader(*module);
    EXPECT_EQ(header.signature(), 0x20090912u);
    for (EodKind kind : kEodDownloadOrder) {
        SCOPED_TRACE(std::string(EodInfo(kind).moduleFile));
        const ByteVec image = readFile(unitFolder() / EodInfo(kind).moduleFile);
        ASSERT_GT(image.size(), EodTableLength(kind));
        // The entries the unit holds are the image's table, and its elements are where they point.
        const std::vector<std::uint32_t> entries = EodEntries(kind, image);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            EXPECT_EQ(header.entry(EodInfo(kind).firstEntry + static_cast<int>(k)), entries[k]) << k;
        }
        const std::size_t dataSize = image.size() - EodTableLength(kind);
        EXPECT_EQ(module->readMemory(0, 0, kBase + EodAreaStart(kind), dataSize),
                  ByteVec(image.begin() + static_cast<long>(EodTableLength(kind)), image.end()));
    }
    // The label memory offsets and the end marker follow the program's map.
    const ThemeMemoryMap& map = StandardThemeMemoryMap();
    for (int e = 82; e <= 111; ++e) EXPECT_EQ(header.entry(e), map.entry(e)) << e;
    EXPECT_EQ(header.entry(200), 0x00600000u);

    // The progress text of the first block: module 1 of 1, connection 1 unit 0, image 1 of 7.
    const ByteVec border = readFile(unitFolder() / "EOD_BorderSkin.dat");
    const std::string first = "Download OSD To Module (1/1)  ( NET:1 - 0)   (1/7) ... 0 / " +
                              std::to_string(border.size() - EodTableLength(EodKind::BorderSkin));
    EXPECT_NE(std::find(op.progressTexts.begin(), op.progressTexts.end(), first), op.progressTexts.end());

    // What the canvas draws with is in the record.
    EXPECT_EQ(record().fontImage, readFile(unitFolder() / "EOD_VerdaTypeFont.dat"));
    EXPECT_EQ(record().tallyImage, readFile(unitFolder() / "EOD_TallySkin.dat"));
    EXPECT_EQ(record().analogClockImage, readFile(unitFolder() / "EOD_AnalogClockSKIN.dat"));
    for (const ByteVec& skin : record().audioMeterSkins) {
        EXPECT_EQ(DecodePictureRecord(skin).status, ReadStatus::Ok);
    }
    // And what it keeps of the skins, fonts, clocks and logo. The factory folder draws its
    // pictures in file order: border skin 1 (seeds 1, 2), border skin 2 (3, 4), label skin 1 (5),
    // the eight tally lamps (6 to 13), the logo (14), the clocks (15 to 17).
    const ModuleThemeData& theme = record().theme;
    const std::vector<std::pair<const ThemePicture*, std::uint32_t>> pictures = {
        {&theme.borderSkins[0], 1}, {&theme.borderSkins[1], 2}, {&theme.borderSkins[8], 3},
        {&theme.borderSkins[9], 4}, {&theme.labelSkins[0], 5},  {&theme.logo, 14},
        {&theme.analogClocks[0], 15}, {&theme.analogClocks[2], 17}};
    for (const auto& [picture, seed] : pictures) {
        SCOPED_TRACE(seed);
        EXPECT_TRUE(picture->present);
        EXPECT_EQ(picture->width, 3);
        EXPECT_EQ(picture->height, 2);
        EXPECT_EQ(picture->rgb, factoryRgb(seed));
    }
    EXPECT_FALSE(theme.borderSkins[2].present);
    EXPECT_TRUE(theme.borderSkins[2].rgb.empty());
    EXPECT_FALSE(theme.labelSkins[3].present);
    for (const ThemeFont& font : theme.fonts) EXPECT_EQ(font.characters, 1);
}

// A unit that holds its theme elements gets none unless a download is asked for; asked, it gets
// them again and keeps its local layout.
TEST_F(LoadModuleDataTest, UnitWithThemeElementsGetsNoDownloadUnlessAsked) {
    struct Case {
        std::int8_t request;
        int second;
        bool download;
    };
    for (const Case c : {Case{0, 0, false}, Case{1, 0, true}, Case{0, 1, true}, Case{-1, 2, false}}) {
        SCOPED_TRACE(::testing::Message() << "request " << int{c.request} << " second " << c.second);
        start(true);
        WriteBytesFile(unitFolder() / "LAST_LAYOUT.pt", ByteVec(kLayoutRecordSize, 0x11));
        module->clearRequests();

        const LoadModuleDataReport report = load(c.request, false, c.second);

        EXPECT_TRUE(report.headerRead);
        EXPECT_EQ(report.downloaded, c.download);
        EXPECT_TRUE(fs::exists(unitFolder() / "LAST_LAYOUT.pt"));
        EXPECT_EQ(unitHeader(*module).signature(), 0x20090912u);
        if (c.download) {
            EXPECT_EQ(report.imagesDownloaded, 7);
            EXPECT_EQ(unitHeader(*module).entry(66), EodEntries(EodKind::Font, readFile(unitFolder() / "EOD_VerdaTypeFont.dat"))[0]);
        } else {
            // The header already holds the label offsets and the audio meter table: nothing at all
            // is written to the unit's memory.
            EXPECT_TRUE(blockWrites(*module).empty());
        }
        program.reset();
        module.reset();
    }
}

// The unit's PC font name and its information block come into the record; a block that
// arrives short is not kept at all, and the rest of the load goes on.
TEST_F(LoadModuleDataTest, RecordTakesThePcFontNameAndTheUnitInformationBlock) {
    struct Case {
        bool wordsMatch;
        bool cutShort;  // the unit sends 12 of the block's 20 bytes
        std::uint16_t expected;
    };
    for (const Case c : {Case{true, false, 0x0280}, Case{false, false, 0}, Case{true, true, 0}}) {
        SCOPED_TRACE(::testing::Message() << "words match " << c.wordsMatch << " cut short " << c.cutShort);
        sim::ModuleProfile profile;
        profile.capability = 0x0280;
        profile.identityWordsMatch = c.wordsMatch;
        start(true, profile);
        if (c.cutShort) {
            module->addBlockFault({0, false, 0, kUnitInformationAddress, static_cast<std::uint32_t>(kUnitInformationLength),
                                   sim::BlockFault::Action::CutShort, 0, 12});
        }
        ByteVec fontRecord(kPcFontRecordLength, 0);
        const std::string text = "PC_FONT:";
        std::copy(text.begin(), text.end(), fontRecord.begin());
        const std::string face = "DejaVu Sans";
        std::copy(face.begin(), face.end(), fontRecord.begin() + kPcFontNameOffset);
        fontRecord[41] = 0xA5;  // character set, behind the name field
        module->writeMemory(0, 0, kBase + 0x001FA410 + 0x62400, fontRecord);

        load();

        EXPECT_EQ(record().pcFontName, face);
        EXPECT_EQ(le16(record().unitInformation, 18), c.expected);
        if (c.cutShort) {
            EXPECT_EQ(ByteVec(record().unitInformation.begin(), record().unitInformation.end()), ByteVec(20, 0));
        }
        program.reset();
        module.reset();
    }
}

// A unit whose file still says "Lost Of Video" gets back its own file with only the program's
// fields changed: the unit's address, which differs in the mirror, stays as the unit has it.
TEST_F(LoadModuleDataTest, WriteBackChangesOnlyTheProgramsFields) {
    start(true);
    program->settings.setRetrieveOptions(0);  // the mirror fills the record
    ByteVec unitFile = unitSystemFile();
    ASSERT_EQ(unitFile.size(), kSystemFileSize);
    SystemFile old = SystemFile::fromBytes(unitFile);
    old.setNumberedTag(system_file::videoFormatTag(0), TagEntry{0, 0x80123456u, 0x80654321u, "Lost Of Video"});
    unitFile.assign(old.bytes.begin(), old.bytes.end());
    StoreSystemFileChecksum(unitFile, unitFile.size());
    module->putFile(0, kSystemFileName, unitFile);
    // The mirror holds the same file but another unit address.
    SystemFile mirror = old;
    mirror.setUnitAddress({10, 0, 0, 9});
    ASSERT_TRUE(SaveSystemFileLocally(unitFolder() / kSystemFileName, mirror.bytes));

    const LoadModuleDataReport report = load();

    EXPECT_TRUE(report.systemFileWrittenBack);
    const SystemFile inRecord = SystemFile::fromBytes(record().systemFile);
    EXPECT_EQ(inRecord.videoFormatTag(0), (TagEntry{0, 0x80FFFFFFu, 0x800000FFu, "No Video"}));
    EXPECT_EQ(inRecord.unitAddress(), (Ipv4{10, 0, 0, 9}));

    const ByteVec written = unitSystemFile();
    ASSERT_EQ(written.size(), unitFile.size());
    const SystemFile after = SystemFile::fromBytes(written);
    EXPECT_EQ(after.videoFormatTag(0), (TagEntry{0, 0x80FFFFFFu, 0x800000FFu, "No Video"}));
    EXPECT_EQ(after.unitAddress(), old.unitAddress());
    EXPECT_EQ(after.checksum(), SystemFileChecksum(written, written.size()));
    // Every changed byte lies in the checksum or the video format tag 0 entry.
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (written[i] == unitFile[i]) continue;
        const bool checksum = i >= 4 && i < 8;
        const bool tag0 = i >= 0x8C && i < 0x8C + 32;
        EXPECT_TRUE(checksum || tag0) << "byte 0x" << std::hex << i;
    }

    // Loaded again, the unit keeps its file exactly: the mirror's address still never reaches it.
    load();
    EXPECT_EQ(unitSystemFile(), written);
}

// Where the record's system file comes from: the mirror, unless the retrieve option is exactly 1
// and the program is online, when the unit's own file wins.
TEST_F(LoadModuleDataTest, RetrieveOptionOneOnlineTakesTheUnitsOwnFile) {
    struct Case {
        std::uint8_t retrieve;
        bool offline;
        Ipv4 expected;
    };
    const Ipv4 mirrorAddress{10, 0, 0, 9};
    for (const Case c : {Case{1, false, {}}, Case{1, true, mirrorAddress}, Case{0, false, mirrorAddress},
                         Case{3, false, mirrorAddress}}) {
        SCOPED_TRACE(::testing::Message() << "retrieve " << int{c.retrieve} << " offline " << c.offline);
        start(true);
        program->settings.setRetrieveOptions(c.retrieve);
        program->settings.setOfflineMode(c.offline);
        const SystemFile unit = SystemFile::fromBytes(unitSystemFile());
        SystemFile mirror = unit;
        mirror.setUnitAddress(mirrorAddress);
        ASSERT_TRUE(SaveSystemFileLocally(unitFolder() / kSystemFileName, mirror.bytes));

        load();

        const Ipv4 expected = c.expected == Ipv4{} ? unit.unitAddress() : c.expected;
        EXPECT_EQ(SystemFile::fromBytes(record().systemFile).unitAddress(), expected);
        program.reset();
        module.reset();
    }
}

// A file that never arrives whole is retried three times and reported; it is not taken into the
// record and nothing is written back.
TEST_F(LoadModuleDataTest, IncompleteSystemFileIsReportedAndNotTaken) {
    start(true);
    ByteVec cut = unitSystemFile();
    cut.resize(4000);  // its length word still says 7712
    module->putFile(0, kSystemFileName, cut);
    const ByteVec before(record().systemFile.begin(), record().systemFile.end());

    const LoadModuleDataReport report = load();

    EXPECT_FALSE(report.systemFileWhole);
    EXPECT_EQ(std::count(op.progressTexts.begin(), op.progressTexts.end(),
                         std::string(kRetryRetrieveSystemFileText)),
              3);
    EXPECT_EQ(messageTexts(op), std::vector<std::string>{std::string(kLoadSystemFileFailedText)});
    EXPECT_FALSE(report.systemFileWrittenBack);
    EXPECT_EQ(requestsOf(*module, sim::kCmdWriteFile), 0);
    // The record keeps the defaults it was made with, byte for byte.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), record().systemFile.begin()));
    expectDefaultSystemFile(record().systemFile);
}

// A unit that keeps refusing the header writes: the elements arrive, each header write is tried
// the bounded number of times, and the operator is told once per write; the unit stays unsigned.
TEST_F(LoadModuleDataTest, RefusedHeaderWritesAreBounded) {
    start();
    module->setHeaderWriteRefusal(Byte{0xE9});

    const LoadModuleDataReport report = load();

    EXPECT_EQ(report.imagesDownloaded, 7);
    EXPECT_FALSE(report.headerWritten);
    EXPECT_TRUE(report.headerWriteGaveUp);
    EXPECT_FALSE(report.labelOffsetsWritten);
    EXPECT_FALSE(report.audioMeterTableWritten);
    const auto writes = blockWrites(*module);
    const auto count = [&](std::uint32_t address, std::uint32_t length) {
        return std::count(writes.begin(), writes.end(), std::make_pair(address, length));
    };
    EXPECT_EQ(count(kBase, 344), 3);           // signature and entries 0..81: the bound
    EXPECT_EQ(count(kBase + 0x158, 692), 1);   // label offsets: a refusal is an answer, not retried
    EXPECT_EQ(count(kBase + 0x1D0, 24), 3);    // audio meter table: the bound
    EXPECT_EQ(std::count(op.progressTexts.begin(), op.progressTexts.end(), std::string(kWriteAppHeaderRetryText)), 2);
    EXPECT_EQ(messageTexts(op), (std::vector<std::string>{std::string(kWriteAppHeaderRetryText),
                                                          std::string(kWriteAudioMeterTableRetryText)}));
    EXPECT_EQ(unitHeader(*module).signature(), 0u);
}

// The theme elements manager's OK: the module system brackets around a forced download, then the
// flash save of the theme elements and "Done.".
TEST_F(LoadModuleDataTest, ThemeManagerOkDownloadsBetweenBracketsAndSavesToFlash) {
    start(true);
    module->setFlashSaveShape(4, 4);
    module->clearRequests();

    ApplyThemeElementsToModules(*program, op, options_);

    EXPECT_NE(std::find(op.progressTexts.begin(), op.progressTexts.end(), "Init Module System (1)"),
              op.progressTexts.end());
    std::vector<std::pair<Byte, std::vector<Byte>>> brackets;
    std::size_t firstWrite = 0, lastWrite = 0, opening = 0, closing = 0;
    const auto log = module->requests();
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].command == 0xFC) {
            brackets.emplace_back(log[i].device, log[i].payload);
            (log[i].payload == ByteVec{1} ? opening : closing) = i;
        }
        if (log[i].command == sim::kCmdDevice && sim::readSubHeader(log[i].payload)->write) {
            if (firstWrite == 0) firstWrite = i;
            lastWrite = i;
        }
    }
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_EQ(brackets[0].second, ByteVec{1});
    EXPECT_EQ(brackets[1].second, ByteVec{0});
    EXPECT_LT(opening, firstWrite);
    EXPECT_LT(lastWrite, closing);
    EXPECT_EQ(module->flashSavesStarted(0), 1);
    ASSERT_FALSE(op.messages.empty());
    EXPECT_EQ(op.messages.back().text, "Done.");
    EXPECT_EQ(op.messages.back().caption, "QX Tessaly");
}

// After start-up the operator changes a setting with a settings dialog (the record and the unit
// get it; the mirror is written only at close). The theme elements manager's OK loads every unit
// again: the record keeps the operator's setting and nothing of the system file goes to the unit.
TEST_F(LoadModuleDataTest, ThemeManagerOkKeepsWhatTheOperatorChangedSinceStartUp) {
    start(true);
    program->settings.setRetrieveOptions(0);  // the mirror fills the record at start-up
    SystemFile mirror = SystemFile::fromBytes(unitSystemFile());
    mirror.setTallyColour(0, 0x80112233u);
    ASSERT_TRUE(SaveSystemFileLocally(unitFolder() / kSystemFileName, mirror.bytes));
    load();
    ASSERT_EQ(le32(record().systemFile, 0x039C), 0x80112233u);

    // The tally colour dialog's OK: colour 1 becomes 0x80445566 in the record and on the unit.
    std::array<Byte, kSystemFileSize> edited = record().systemFile;
    setLe32(edited, 0x039C, 0x80445566u);
    ASSERT_EQ(PatchSystemFile(program->link, op, record().key, edited, SystemFilePatch({{0x039C, 4}}),
                              record().systemFile),
              PatchResult::Written);
    const ByteVec unitBefore = unitSystemFile();
    ASSERT_EQ(le32(unitBefore, 0x039C), 0x80445566u);
    module->clearRequests();

    ApplyThemeElementsToModules(*program, op, options_);

    EXPECT_EQ(le32(record().systemFile, 0x039C), 0x80445566u);
    EXPECT_EQ(unitSystemFile(), unitBefore);
    EXPECT_EQ(requestsOf(*module, sim::kCmdWriteFile), 0);
    EXPECT_EQ(requestsOf(*module, sim::kCmdReadFile), 0);
    // The elements themselves went down again.
    EXPECT_FALSE(blockWrites(*module).empty());
}

// A fresh unit whose font area refuses every block: the download stays incomplete and the
// operator is told. Its local "LAST_LAYOUT.pt" goes at the first start only; at the next start
// (still unsigned) the layout the operator saved since is kept. Once the download completes the
// header is signed and the mark behind the signature cleared; a unit that later comes back
// fresh (its memory wiped) loses the local layout again.
TEST_F(LoadModuleDataTest, DownloadThatNeverCompletesCostsTheLastLayoutOnlyOnce) {
    start();
    const fs::path lastLayout = unitFolder() / "LAST_LAYOUT.pt";
    WriteBytesFile(lastLayout, ByteVec(kLayoutRecordSize, 0x11));
    module->addBlockFault({0, true, 0, kBase + 0x00025C10, 1048576, sim::BlockFault::Action::Refuse, 0xE9, 0});
    const std::string incomplete = "NET:1 QSB:0  Download OSD false !! (6/7)";
    const auto headerStart = [&] { return module->readMemory(0, 0, kBase, 8); };

    LoadModuleDataReport report = load();
    EXPECT_TRUE(report.lastLayoutRemoved);
    EXPECT_FALSE(fs::exists(lastLayout));
    EXPECT_EQ(report.imagesDownloaded, 6);
    EXPECT_FALSE(report.headerWritten);
    EXPECT_EQ(messageTexts(op), std::vector<std::string>{incomplete});
    EXPECT_EQ(headerStart(), (ByteVec{0, 0, 0, 0, 'E', 'O', 'D', 'L'}));

    // The operator's layout, saved at close; the next start meets the same refusal.
    WriteBytesFile(lastLayout, ByteVec(kLayoutRecordSize, 0x22));
    op.messages.clear();
    report = load();
    EXPECT_TRUE(report.downloaded);
    EXPECT_FALSE(report.lastLayoutRemoved);
    EXPECT_EQ(readFile(lastLayout), ByteVec(kLayoutRecordSize, 0x22));
    EXPECT_EQ(messageTexts(op), std::vector<std::string>{incomplete});

    module->clearFaults();
    op.messages.clear();
    report = load();
    EXPECT_EQ(report.imagesDownloaded, 7);
    EXPECT_TRUE(report.headerWritten);
    EXPECT_TRUE(op.messages.empty()) << op.messages.front().text;
    EXPECT_EQ(readFile(lastLayout), ByteVec(kLayoutRecordSize, 0x22));
    EXPECT_EQ(headerStart(), (ByteVec{0x12, 0x09, 0x09, 0x20, 0, 0, 0, 0}));

    module->writeMemory(0, 0, kBase, ByteVec(kAppHeaderSize, 0));
    report = load();
    EXPECT_TRUE(report.lastLayoutRemoved);
    EXPECT_FALSE(fs::exists(lastLayout));
}

// The audio meter entries 112..117 stay valid whatever else happens: a unit whose label offsets
// are stale keeps its own entries (the label offsets write carries them, the last one included);
// a unit whose header cannot be read at all gets the entries of the factory files when its
// local audio meter image cannot be read either. The local image is unreadable here: a folder
// stands where the file should be, so it can be neither built nor read.
TEST_F(LoadModuleDataTest, AudioMeterEntriesStayValidWhenTheLocalImageIsUnreadable) {
    struct Case {
        const char* name;
        bool headerReadable;
    };
    for (const Case c : {Case{"stale label offsets", true}, Case{"header unreadable", false}}) {
        SCOPED_TRACE(c.name);
        start(true);
        fs::create_directories(unitFolder() / "EOD_AudioMeter_SkinB.dat");
        const std::vector<std::uint32_t> unitsOwn = audioMeterEntries(unitHeader(*module));
        ByteVec stale(4, 0);
        module->writeMemory(0, 0, kBase + 16 + 4 * 82, stale);  // entry 82 no longer the map's
        if (!c.headerReadable) {
            module->addBlockFault({0, false, 0, kBase, kAppHeaderSize, sim::BlockFault::Action::Refuse, 0xE9, 0});
        }

        const LoadModuleDataReport report = load();

        EXPECT_EQ(report.headerRead, c.headerReadable);
        EXPECT_FALSE(report.downloaded);
        EXPECT_TRUE(report.labelOffsetsWritten);
        const AppMemoryHeader after = unitHeader(*module);
        EXPECT_EQ(after.entry(82), 0x001FA410u);
        EXPECT_EQ(after.entry(200), 0x00600000u);
        if (c.headerReadable) {
            EXPECT_EQ(audioMeterEntries(after), unitsOwn);
            EXPECT_TRUE(op.messages.empty()) << op.messages.front().text;
        } else {
            EXPECT_EQ(audioMeterEntries(after), factoryAudioMeterEntries(DefaultElementFolder(dir.path())));
            EXPECT_TRUE(report.audioMeterTableWritten);
            EXPECT_EQ(messageTexts(op), std::vector<std::string>{std::string(kReadAppInformationFailedText)});
        }
        for (std::uint32_t entry : audioMeterEntries(after)) EXPECT_NE(entry, 0u);
        program.reset();
        module.reset();
        op.messages.clear();
    }
}

// A unit that never answers the label offsets write: the write is sent six times in all, with
// the retry text after each miss; the audio meter table, which the unit has, is not written.
TEST_F(LoadModuleDataTest, UnansweredLabelOffsetsWriteIsTriedSixTimes) {
    start(true);
    module->writeMemory(0, 0, kBase + 16 + 4 * 83, ByteVec(4, 0));
    module->addBlockFault({0, true, 0, kBase + 0x158, 692, sim::BlockFault::Action::Ignore, 0, 0});

    const LoadModuleDataReport report = load();

    EXPECT_FALSE(report.labelOffsetsWritten);
    EXPECT_FALSE(report.audioMeterTableWritten);
    const auto writes = blockWrites(*module);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), std::make_pair(kBase + 0x158, std::uint32_t{692})), 6);
    EXPECT_EQ(writes.size(), 6u);
    EXPECT_EQ(std::count(op.progressTexts.begin(), op.progressTexts.end(), std::string(kWriteLabelOffsetsText)), 1);
    EXPECT_EQ(std::count(op.progressTexts.begin(), op.progressTexts.end(), std::string(kWriteLabelOffsetsRetryText)), 6);
    EXPECT_EQ(unitHeader(*module).entry(83), 0u);
}

// ---- Records as the program builds them ---------------------------------------------------------

// A working folder as start-up prepares it (factory files, folders, settings), for start-ups
// that go through the module search's own record building. prepare() starts afresh each time.
class StartupRecordsTest : public ::testing::Test {
protected:
    void prepare(std::uint16_t port, bool specialMode) {
        program.reset();
        op = std::make_unique<ScriptedOperator>();
        dir = std::make_unique<TempDir>();
        program = std::make_unique<Program>(LinkOptions{testing::loopbackModuleTiming(), port});
        program->link.setOperator(op.get());
        WriteFactoryFolder(DefaultElementFolder(folder()));
        if (specialMode) {
            std::ofstream(folder() / "IntoDefaultMode.txt") << "x";
            op->answers.push_back(true);  // "Into Default Mode ?"
        }
        ASSERT_EQ(PrepareWorkingFolder(*program, *op, folder()), StartupStep::Continue);
        environment.ping = [](std::string_view) { return true; };
    }
    const fs::path& folder() const { return dir->path(); }
    ModuleStartupResult startUp() {
        ModuleStartupOptions options;
        options.load.headerWriteTries = 3;
        return RunModuleStartup(*program, *op, options);
    }

    std::unique_ptr<TempDir> dir;
    std::unique_ptr<ScriptedOperator> op;
    std::unique_ptr<Program> program;
    ModuleSearchEnvironment environment;
};

// Special mode, the retrieve option not 1: every record keeps the program's defaults, and the
// write-back gives the unit the program's video format tag 0 and WSS tag 0 text (not zeros),
// leaving the unit's own address alone.
TEST_F(StartupRecordsTest, DefaultModeGivesTheUnitTheDefaultTagsNotZeros) {
    sim::ModuleOptions options;
    options.themeElements = true;
    auto module = testing::startLoopbackModule(options);
    ASSERT_NE(module, nullptr);
    prepare(module->port(), true);
    ASSERT_TRUE(program->defaultMode);
    program->settings.setRetrieveOptions(0);
    std::ofstream(folder() / "QX_MvIP_ADDRESS.ini") << module->address() << "\r\n";
    SystemFile own = SystemFile::fromBytes(module->file(0, kSystemFileName).value_or(ByteVec{}));
    own.setNumberedTag(system_file::videoFormatTag(0), TagEntry{0, 0x80112233u, 0x80445566u, "Sin Senal"});
    own.setPlainTag(system_file::wssTag(0), TagEntry{0, 0x80FFFFFFu, 0x80800000u, "Custom WSS"});
    ByteVec ownFile(own.bytes.begin(), own.bytes.end());
    StoreSystemFileChecksum(ownFile, ownFile.size());
    module->putFile(0, kSystemFileName, ownFile);

    {
        ModuleSearch search(*program, *op, nullptr, environment);
        search.open();
        search.waitForSequence();
        ASSERT_EQ(search.ok(), SearchClose::CloseOk);
    }
    ASSERT_EQ(program->modules.count(), 1);
    const ModuleStartupResult result = startUp();
    EXPECT_EQ(op->messages.back().text, "Done.");
    EXPECT_EQ(result.displayCount, 1);

    expectDefaultSystemFile(program->modules.at(0).systemFile);
    const ByteVec unitFile = module->file(0, kSystemFileName).value_or(ByteVec{});
    ASSERT_EQ(unitFile.size(), kSystemFileSize);
    EXPECT_EQ(ByteVec(unitFile.begin() + 0x8C, unitFile.begin() + 0x98),
              (ByteVec{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x80, 0xFF, 0, 0, 0x80}));
    EXPECT_EQ(ByteVec(unitFile.begin() + 0x98, unitFile.begin() + 0xAC), text("No Video", 20));
    EXPECT_EQ(ByteVec(unitFile.begin() + 0x278, unitFile.begin() + 0x290), text("No WSS/AFD Info", 24));
    EXPECT_EQ(ByteVec(unitFile.begin() + 0x58, unitFile.begin() + 0x5C),
              ByteVec(ownFile.begin() + 0x58, ownFile.begin() + 0x5C));
    program->link.connections().closeAll();
}

// Offline, a module inserted with "Insert Module" and no mirror file: its record holds the
// program's defaults (the default unit address, the time server port 123 ...), not a blank file
// that the close would save as the unit's. A damaged local "LAST_LAYOUT.pt" is not taken: the
// display gets the size its key names (1024 x 768 at 60 Hz) and start-up ends with "Done.".
TEST_F(StartupRecordsTest, InsertedOfflineModuleStartsFromTheDefaults) {
    struct Case {
        const char* name;
        std::optional<ByteVec> lastLayout;
    };
    ByteVec wrongLength(kLayoutRecordSize, 0);
    setLe16(wrongLength, 0, 7000);
    const Case cases[] = {{"no last layout", std::nullopt}, {"cut short", ByteVec(100, 0x33)},
                          {"wrong length word", wrongLength}, {"empty", ByteVec{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(2009, false);
        if (c.lastLayout) WriteBytesFile(folder() / "eModuleSave" / "offline" / "SM_01_0" / "LAST_LAYOUT.pt", *c.lastLayout);
        program->settings.setOfflineMode(true);
        {
            ModuleSearch search(*program, *op, nullptr, environment);
            search.open();
            OfflineModuleSpec inserted;
            inserted.address = "127.0.0.5";
            inserted.units = 1;
            ASSERT_TRUE(search.insertModule(inserted));
            ASSERT_EQ(search.ok(), SearchClose::CloseOk);
        }
        ASSERT_EQ(program->modules.count(), 1);
        expectDefaultSystemFile(program->modules.at(0).systemFile);

        const ModuleStartupResult result = startUp();

        EXPECT_EQ(result.title, "QX Tessaly - (Display: 1) (Output: 1) ( 1024 x 768 ) ");
        ASSERT_FALSE(op->messages.empty());
        EXPECT_EQ(op->messages.back().text, "Done.");
        expectDefaultSystemFile(program->modules.at(0).systemFile);
    }
}

}  // namespace
}  // namespace tessaly
