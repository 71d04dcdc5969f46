#include "cli/headless_startup.h"

#include <filesystem>
#include <iostream>

#include "cli/tree_output.h"
#include "link/module_address_list.h"
#include "shell/module_search.h"
#include "shell/write_out_hooks.h"

namespace tessaly::cli {

HeadlessStartup::~HeadlessStartup() {
    if (program) program->link.connections().closeAll();
}

DisplayLayout* HeadlessStartup::display(long long number) {
    if (!program) return nullptr;
    if (number < 1 || number > program->displays.count()) {
        std::cerr << "no display " << number << ": the start-up formed " << program->displays.count() << '\n';
        return nullptr;
    }
    return &program->displays.at(static_cast<int>(number - 1));
}

HeadlessStartup RunHeadlessStartup(CliContext& ctx, bool offline, std::uint16_t port) {
    HeadlessStartup started;
    started.exitStatus = kExitFailed;
    auto program = std::make_unique<Program>(LinkOptions{LinkTiming{}, port});
    program->link.setOperator(&ctx.op);
    const SystemClock clock;
    InitialiseProgramState(*program, clock);
    if (PrepareWorkingFolder(*program, ctx.op, std::filesystem::current_path()) == StartupStep::Abort)
        return started;

    program->settings.setOfflineMode(offline);
    // The listed addresses, never a sweep: the stored choice is put back once the connect
    // sequence has ended, so that the settings the search writes when it closes keep it. Not
    // earlier: the sequence's worker reads the settings for the search's controls while it runs.
    const Byte autoDiscovery = program->settings.bytes()[GuiSettings::kAutoDiscovery];
    program->settings.bytes()[GuiSettings::kAutoDiscovery] = 0;

    StatusPrinter printer;
    SearchClose closed = SearchClose::Stay;
    {
        ModuleSearch search(*program, ctx.op, &printer);
        search.open();
        search.waitForSequence();
        program->settings.bytes()[GuiSettings::kAutoDiscovery] = autoDiscovery;
        printTreeLines(std::cerr, search.treeLines());
        if (search.totalUnits() <= 0) {
            std::cerr << "no module to load: " << (offline ? kModuleSystemListFileName : kAddressIniFileName)
                      << " lists none that answered\n";
            search.quit();
            return started;
        }
        closed = search.ok();
    }
    if (closed != SearchClose::CloseOk) {
        std::cerr << "the module search did not close with OK\n";
        program->link.connections().closeAll();
        return started;
    }

    // The write-out the start-up's layout step and every later command use; the tool keeps the
    // system clock for the records' save times.
    static const SystemClock recordClock;
    started.writeOut = std::make_unique<LayoutWriteOut>(ProgramWriteOutContext(*program, ctx.op, recordClock));
    InstallLayoutWriteOut(*program, *started.writeOut);

    started.result = RunModuleStartup(*program, ctx.op);
    started.program = std::move(program);
    started.exitStatus = kExitOk;
    return started;
}

}  // namespace tessaly::cli
