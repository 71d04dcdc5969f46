// The file transfer of the device link against the virtual module's file stores.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/module_fixture.h"
#include "link/file_transfer.h"
#include "link/flash_save.h"
#include "link/layout_record.h"
#include "support/layout_record_builder.h"
#include "support/temp_dir.h"

namespace tessaly::e2e {
namespace {

namespace lr = layout_record;
using tessaly::testing::pattern;

// LinkAgainstModule supplies the link, the module, the unit keys and the operator; this fixture
// adds a temporary folder for a local mirror.
class FileTransferE2e : public LinkAgainstModule {
protected:
    // Reads one file into a buffer of kFileBufferSize, capped at kFileReadMaximum, requires a
    // complete transfer whose byte count matches what the module announced, and returns only those
    // n bytes.
    ByteVec readWhole(const ConnectionKey& key, const std::string& name, Target flag = kSelectUnit) {
        std::vector<Byte> dst(kFileBufferSize);
        FileReadStatus st;
        const int n = Read_File(link, flag, key, name, kFileReadMaximum, dst, &st);
        EXPECT_TRUE(st.complete) << name;
        EXPECT_EQ(st.announced, n) << name;
        return ByteVec(dst.begin(), dst.begin() + n);
    }
    tessaly::testing::TempDir dir;
    // Mirror rooted in the temporary folder under "a_online", where Read_Verified_File stores its
    // local copy.
    MirrorLocation mirror{dir.path(), "a_online"};
};

// An image that names itself at offset 8.
ByteVec namedImage(std::size_t n, const std::string& name) {
    // pattern(n, 3) fills the image, then the name plus its terminating zero goes into a fixed
    // field at offset 8, so n must be at least 9 + name.size().
    ByteVec v = pattern(n, 3);
    setFixedText(v, 8, name.size() + 1, name);
    return v;
}

TEST_F(FileTransferE2e, StoredImagesReadBackWhole) {
    // Each image is written through unit 1, must sit unchanged in the module's store 1, and must
    // read back whole.
    for (std::size_t n : {std::size_t{7712}, std::size_t{7812}, std::size_t{65535}}) {
        const std::string name = "file" + std::to_string(n);
        const ByteVec image = namedImage(n, name);
        EXPECT_EQ(Write_File_Image(link, kSelectUnit, unit1, image).code(), 1);
        EXPECT_EQ(module->file(1, name), std::optional<ByteVec>(image)) << n;
        EXPECT_EQ(readWhole(unit1, name), image) << n;
    }
    // Files too short to carry their own name are set up on the module directly.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}}) {
        const std::string name = "tiny" + std::to_string(n);
        // putFile places these in unit 0's store; sizes 0 and 1 exercise an empty and a one-byte
        // read.
        module->putFile(0, name, pattern(n));
        EXPECT_EQ(readWhole(unit0, name), pattern(n)) << n;
    }
    // After every transfer above, the slot must still be connected.
    EXPECT_TRUE(slotUp());
}

TEST_F(FileTransferE2e, ControllerStoreIsSeparateFromTheUnits) {
    const ByteVec image = namedImage(500, "ctl.bin");
    // kSelectController with unit 0's key stores into the controller's store, and unit 0's store
    // stays without the file.
    EXPECT_EQ(Write_File_Image(link, kSelectController, unit0, image).code(), 1);
    EXPECT_EQ(module->file(sim::kController, "ctl.bin"), std::optional<ByteVec>(image));
    EXPECT_FALSE(module->file(0, "ctl.bin").has_value());
    EXPECT_EQ(readWhole(unit0, "ctl.bin", kSelectController), image);
}

TEST_F(FileTransferE2e, ListingNamesTheStoredFilesAndDeleteRemovesOne) {
    EXPECT_EQ(Write_File_Image(link, kSelectUnit, unit0, namedImage(7812, "show.pt1")).code(), 1);
    std::vector<Byte> listing(kFileListingSize);
    // 4500 bytes are 50 entries of 90 bytes; a zero first 32-bit word ends the list, and each name
    // sits in a 76-byte field at offset 14.
    ASSERT_EQ(List_Files(link, unit0, listing), 4500);
    std::vector<std::string> names;
    for (std::size_t off = 0; off + 90 <= listing.size() && le32(listing, off) != 0; off += 90)
        names.push_back(fixedText(listing, off + 14, 76));
    // The names must match the module's store in the same order.
    EXPECT_EQ(names, module->files(0));
    EXPECT_NE(std::find(names.begin(), names.end(), "show.pt1"), names.end());

    EXPECT_EQ(Delete_File(link, unit0, "show.pt1").code(), 1);
    EXPECT_FALSE(module->file(0, "show.pt1").has_value());
    EXPECT_TRUE(slotUp());
}

// An older latest layout on the module is fetched, widened with the current image, stored in
// the local mirror and written back in the current form.
TEST_F(FileTransferE2e, WidenedLatestLayoutIsStoredLocallyAndWrittenBack) {
    tessaly::testing::LayoutRecordParts older;
    // The older record has a 5000-byte module part and a 400-byte window part, with 5000 + 4 * 400
    // = 6600 pattern bytes as content.
    older.moduleLength = 5000;
    older.windowLength = 400;
    const ByteVec old = tessaly::testing::BuildLayoutRecord(older, pattern(5000 + 4 * 400, 8));
    module->putFile(0, "_L_A_T_E_S_T_", old);

    FileTransfer transfer(link);
    // The current image supplies what the older record lacks when it is widened.
    const ByteVec current = pattern(kModuleLayoutImageSize, 21);
    int retries = 0;
    // The return value is the size fetched from the module, old.size(), not the widened size.
    EXPECT_EQ(transfer.Read_Verified_File("_L_A_T_E_S_T_", "LAST_LAYOUT.pt", unit0, retries, current, "QX-1", mirror,
                                          op),
              static_cast<int>(old.size()));
    std::ifstream in(ModuleFilePath(mirror, unit0, "LAST_LAYOUT.pt"), std::ios::binary);
    const ByteVec local(std::istreambuf_iterator<char>(in), {});
    // The local copy is the widened 7812-byte record; its checksum field must equal the test's own
    // computation, and the module's file must be replaced by exactly these bytes.
    ASSERT_EQ(local.size(), 7812u);
    EXPECT_TRUE(LayoutRecordChecksumMatches(local));
    EXPECT_EQ(le32(local, lr::kChecksum), tessaly::testing::RecordChecksumOf(local));
    EXPECT_EQ(module->file(0, "_L_A_T_E_S_T_"), std::optional<ByteVec>(local));
}

TEST_F(FileTransferE2e, FlashSaveFollowsEveryUnitAndStoresTheirStates) {
    module->setFlashSaveShape(400, 100);
    FlashSaveInput input;
    // The expected "Module 2" progress text matches the number 2 given with unit1.
    input.modules = {{unit0, 1}, {unit1, 2}};
    input.displays = {{unit0, unit1}};
    const FlashSaveReport report = FlashSave(link, op, input);
    EXPECT_TRUE(report.ok());
    EXPECT_TRUE(op.messages.empty());
    // Each unit starts exactly one flash save and stores its latest state once, and the controller
    // stores its state once as well.
    EXPECT_EQ(module->flashSavesStarted(0), 1);
    EXPECT_EQ(module->flashSavesStarted(1), 1);
    EXPECT_EQ(module->latestStateStores(0), 1);
    EXPECT_EQ(module->latestStateStores(1), 1);
    EXPECT_EQ(module->latestStateStores(sim::kController), 1);
    const std::string done = "Module 2: Save OSD to Flash Process Write APPBuffer ...100% ";
    EXPECT_NE(std::find(op.progressTexts.begin(), op.progressTexts.end(), done), op.progressTexts.end());
}

TEST_F(FileTransferE2e, HangingFlashSaveTimesOut) {
    module->setFlashSaveShape(400, 100);
    // With the stall set, the save never finishes, so FlashSaveModules must report one timed-out
    // module and show the operator a single "Time Out !" message.
    module->setFlashStall(true);
    const std::vector<FlashSaveModule> modules{{unit0, 1}};
    const FlashSaveReport report = FlashSaveModules(link, op, modules);
    EXPECT_EQ(report.timedOut, 1);
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].text, "Time Out !");
}

}  // namespace
}  // namespace tessaly::e2e
