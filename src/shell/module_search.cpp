#include "shell/module_search.h"

namespace tessaly {

int CancellableConnect(Link& link, int slot, std::string_view address, std::stop_token) {
    return link.Connect_Module(slot, address);
}
RetrieveReport RetrieveLatestLayouts(Program&, Operator&, const RetrieveSettings&) { return {}; }
int BuildModuleTableFromList(Program&) { return 0; }
std::vector<std::string> FileListNames(ConstBytes) { return {}; }
bool IsPresetFileName(std::string_view) { return false; }
int CopyMirrorFolders(const std::filesystem::path&, const std::filesystem::path&) { return 0; }

ModuleSearch::ModuleSearch(Program& program, Operator& op, ModuleSearchObserver* observer,
                           ModuleSearchEnvironment environment)
    : program_(program), op_(op), observer_(observer), env_(std::move(environment)) {}
ModuleSearch::~ModuleSearch() = default;
void ModuleSearch::open() {}
bool ModuleSearch::pressConnectButton() { return false; }
bool ModuleSearch::startConnectSequence() { return false; }
void ModuleSearch::cancel() {}
void ModuleSearch::waitForSequence() {}
bool ModuleSearch::setAutoDiscovery(bool) { return false; }
void ModuleSearch::stopDiscovery() {}
void ModuleSearch::setRetrieveOptions(bool, bool, bool) {}
void ModuleSearch::select(int) {}
int ModuleSearch::selectedEntry() const { return -1; }
bool ModuleSearch::addAddress(std::string_view) { return false; }
bool ModuleSearch::insertModule(const OfflineModuleSpec&) { return false; }
bool ModuleSearch::changeSelectedAddress(const std::function<std::optional<std::string>(const std::string&)>&) {
    return false;
}
bool ModuleSearch::removeSelected() { return false; }
bool ModuleSearch::setOfflineMode(bool) { return false; }
SearchClose ModuleSearch::ok() { return SearchClose::Stay; }
SearchClose ModuleSearch::quit() { return SearchClose::CloseCancel; }
std::vector<SearchTreeLine> ModuleSearch::treeLines() const { return {}; }
std::string ModuleSearch::statusText() const { return {}; }
SearchControls ModuleSearch::controls() const { return {}; }
bool ModuleSearch::listChanged() const { return false; }
bool ModuleSearch::searchRunning() const { return false; }
bool ModuleSearch::discoveryRunning() const { return false; }
int ModuleSearch::totalUnits() const { return 0; }
ModuleAddressList ModuleSearch::addresses() const { return {}; }

}  // namespace tessaly
