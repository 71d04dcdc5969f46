// The files and datagrams that name modules: "IP_Module_System.set", "QX_MvIP_ADDRESS.ini" and
// browse replies. Whatever they hold, parsing stays inside the input; a module list read from
// "IP_Module_System.set" is written back and read again unchanged.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/discovery.h"
#include "link/module_address_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tessaly;
    const ConstBytes bytes(data, size);

    const ModuleSystemListRead read = ParseModuleSystemList(bytes);
    if (read.list.count() > ModuleAddressList::kCapacity) std::abort();
    const auto image = FormatModuleSystemList(read.list);
    const ModuleSystemListRead again = ParseModuleSystemList(image);
    if (!(again.list == read.list)) std::abort();

    // Every address taken from the text is a non-empty printable text.
    const ModuleAddressList ini = ParseAddressIni(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 0; i < ini.count(); ++i) {
        const std::string a(ini[i].address());
        if (a.empty()) std::abort();
        for (char c : a) {
            if (static_cast<unsigned char>(c) < 0x20) std::abort();
        }
    }

    ParseBrowseReply(bytes);
    return 0;
}
