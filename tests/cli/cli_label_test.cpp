// tessaly-cli label: a Japanese, an Arabic and a Latin label rendered, written to a virtual
// module's live label area and read back byte for byte; an oversize label refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli_module_folder.h"
#include "cli/cli_output.h"
#include "cli/cli_process.h"
#include "cli/json_reader.h"
#include "common/bytes.h"
#include "sim/app_memory.h"

namespace tessaly {
namespace {

using testing::CliResult;
using testing::Document;

// The live label area of the modules' memory map, and its slots.
constexpr std::uint32_t kLiveLabelArea = 0x0025E410;
constexpr std::uint32_t kAreaHeader = 80;
constexpr std::uint32_t kSlotSize = 7168;

class CliLabel : public testing::CliModuleFolder {
  protected:
    std::vector<Byte> fileBytes(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
    }
    // Whether some unit of the module holds `record` in label slot `slot` of its live area.
    bool someUnitHolds(int slot, const std::vector<Byte>& record) {
        for (int unit = 0; unit < module->unitCount(); ++unit) {
            const std::vector<Byte> held = module->readMemory(
                unit, 0, sim::kDefaultAppMemoryBase + kLiveLabelArea + kAreaHeader + kSlotSize * slot, record.size());
            if (held == record) return true;
        }
        return false;
    }
};

TEST_F(CliLabel, LabelsInAnyScriptReachTheModuleByteForByte) {
    const std::vector<std::string> texts = {"ニュース 1", "الأخبار", "Studio B – Café €"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::filesystem::path rec = folder.path() / "label.rec";
        const CliResult rendered =
            testing::RunCli({"label", "render", text, "--height", "32", "--out", rec.string(), "--json"}, folder.path());
        ASSERT_EQ(rendered.exitStatus, 0) << rendered.err;
        const std::vector<Byte> record = fileBytes(rec);
        ASSERT_GT(record.size(), 4u);
        EXPECT_EQ(Document(rendered)["recordBytes"].integer(), static_cast<long long>(record.size()));
        EXPECT_GT(le16(record, 0), 0);

        const CliResult written =
            run({"label", "write", text, "--height", "32", "--display", "1", "--label", "m1.long2", "--json"});
        ASSERT_EQ(written.exitStatus, 0) << written.err;
        const testing::Json doc = Document(written);
        EXPECT_EQ(doc["slot"].integer(), 9);  // long label 2
        EXPECT_TRUE(doc["labelWritten"].boolean());
        EXPECT_TRUE(someUnitHolds(9, record));
    }
}

TEST_F(CliLabel, ALabelLargerThanItsSlotIsRefusedAndNothingIsWritten) {
    const std::string text(120, 'W');
    const std::filesystem::path rec = folder.path() / "big.rec";
    const CliResult r = testing::RunCli({"label", "render", text, "--height", "60", "--out", rec.string()}, folder.path());
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_NE(r.err.find("false data more 7k can't make it !"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(rec));

    module->clearRequests();
    const CliResult w = run({"label", "write", text, "--height", "60", "--display", "1", "--label", "m1.label1"});
    EXPECT_EQ(w.exitStatus, 1);
    EXPECT_TRUE(module->requests().empty());  // refused before the start-up
}

}  // namespace
}  // namespace tessaly
