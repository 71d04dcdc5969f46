// Loading a unit's data against a virtual module on loopback: the system file and its write-back,
// the unit information block, the theme element images built from a small factory folder, their
// download, the header writes and what the module record keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "settings/system_file.h"
#include "shell/load_module_data.h"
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
        auto record = std::make_unique<ModuleRecord>();
        record->key = ConnectionKey::forUnit(0, 0);
        record->loadIndex = 0;
        NewSystemFile(record->systemFile);
        ASSERT_TRUE(program->modules.add(std::move(record)));
        ASSERT_EQ(program->link.Connect_Module(0, module->address()), 1);
        fs::create_directories(unitFolder());
        options_.timing = ThemeDownloadTiming::fast();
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

// The unit's PC font name and its information block come into the record.
TEST_F(LoadModuleDataTest, RecordTakesThePcFontNameAndTheUnitInformationBlock) {
    struct Case {
        bool wordsMatch;
        std::uint16_t expected;
    };
    for (const Case c : {Case{true, 0x0280}, Case{false, 0}}) {
        SCOPED_TRACE(c.wordsMatch);
        sim::ModuleProfile profile;
        profile.capability = 0x0280;
        profile.identityWordsMatch = c.wordsMatch;
        start(true, profile);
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
    // The record keeps its defaults (normalised).
    ByteVec expected = before;
    NormaliseSystemFile(expected);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), record().systemFile.begin()));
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

}  // namespace
}  // namespace tessaly
