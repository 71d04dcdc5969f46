/*
 * Builds the write-out context for the program's layout transfers and installs the layout stores
 * that the program calls later. Every store and the start-up layout step go through the
 * LayoutWriteOut set by InstallLayoutWriteOut. The program keeps that object's address, and the
 * lambdas capture it by reference, so it must outlive the program's use of those procedures.
 */
#include "shell/write_out_hooks.h"

#include "transfer/record_name.h"
#include "transfer/unicode_label_writes.h"

namespace tessaly {

WriteOutContext ProgramWriteOutContext(Program& program, Operator& op, const Clock& clock) {
    WriteOutContext context(program.link, program.addresses, program.modules, program.mirror(), op, clock);
    // The offline and mirror hooks read the settings and the mirror through this pointer at call
    // time, so a mode change after the context is built is seen; the program must outlive the
    // context.
    Program* p = &program;
    context.offline = [p] { return p->settings.offlineMode(); };
    context.currentMirror = [p] { return p->mirror(); };
    context.labels = MakeUnicodeLabelHooks(program.link, op);
    return context;
}

namespace {

RecordName FixedName(std::string_view name) { return *CheckRecordName(name).name; }

}  // namespace

void InstallLayoutWriteOut(Program& program, LayoutWriteOut& writeOut) {
    program.writeOut = &writeOut;
    program.saveLastLayout = [&program, &writeOut](int d) {
        // An index outside the displays formed so far is ignored, and the store's result is
        // discarded in both procedures.
        if (d < 0 || d >= program.displays.count()) return;
        (void)writeOut.SaveLayoutRecord(program.displays.at(d), FixedName(kLastLayoutRecordName), {}, false);
    };
    program.storeLatestLayout = [&program, &writeOut](int d) {
        if (d < 0 || d >= program.displays.count()) return;
        (void)writeOut.SaveLayoutRecord(program.displays.at(d), FixedName(kLatestRecordName), {}, false);
    };
}

void LoadStartupLayout(Program& program, DisplayLayout& display) {
    if (program.writeOut == nullptr) return;
    const std::uint8_t retrieve = program.settings.retrieveOptions();
    if (retrieve == GuiSettings::kRetrieveConfig || !program.defaultMode)
        (void)program.writeOut->LoadLayoutRecord(display, FixedName(kLastLayoutRecordName));
    // This write does not depend on the load above: with retrieve option 0 and default mode off,
    // the layout just loaded is then written in full to the display's modules.
    if (retrieve == 0) (void)program.writeOut->WriteLayoutFull(display, 1);
}

}  // namespace tessaly
