// "All_DisplayWindowLabels.txt" as the operator picks it: any bytes. A file is refused or its
// lines fill the window labels in order; the labels it gives survive an export and a second
// import unchanged, and nothing reads past the bytes given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "transfer/label_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    std::vector<WindowLabelEntry> entries(12);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].display = static_cast<int>(i / 4);
        entries[i].windowNumber = static_cast<int>(i % 4) + 1;
        entries[i].text = "old";
    }
    const std::vector<WindowLabelEntry> before = entries;
    if (ImportLabelList(ConstBytes(data, size), entries) == LabelListImport::NotUnicode) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text != before[i].text) std::abort();
        return 0;
    }
    std::vector<WindowLabelEntry> again = before;
    if (ImportLabelList(ExportLabelList(entries, 3), again) != LabelListImport::Read) std::abort();
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (again[i].text != entries[i].text) std::abort();
    return 0;
}
