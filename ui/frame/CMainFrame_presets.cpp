// The main frame's preset commands: File > Preset and File > Global Preset (their menu items
// come from the command table, CMainFrame_commands.cpp). Each opens its
// dialog over the core's session (transfer/display_presets.h, transfer/global_presets.h), then
// runs the save or load the operator chose and redraws the canvas.

#include <QAction>
#include <QInputDialog>
#include <QMenu>

#include "gfx/qt_text_renderer.h"
#include "link/inventory_blocks.h"
#include "link/module_name.h"
#include "transfer/label_names.h"
#include "ui/canvas/CChildView.h"
#include "ui/dialogs/D_DisplayGlobal_Preset_LS.h"
#include "ui/dialogs/D_DisplayPreset_File_LS.h"
#include "ui/dialogs/D_FastEDIT_Name.h"
#include "ui/dialogs/D_SetAll_WindowLABELs.h"
#include "ui/dialogs/D_Process_Information.h"
#include "ui/frame/CMainFrame.h"

namespace tessaly {

namespace {

// The plain name prompt of "Save All Display Layouts..." and "Delete Common Files..." until the
// name dialog with its label name lists takes its place.
class QtNamePrompt : public NamePrompt {
  public:
    explicit QtNamePrompt(QWidget* parent) : parent_(parent) {}
    // Shows a modal Qt text input titled with `caption` and filled with `prefilled`. Cancel
    // returns nullopt, so callers can tell a cancel from an accepted empty field, which returns an
    // empty string.
    std::optional<std::string> askName(std::string_view caption, std::string_view prefilled) override {
        bool ok = false;
        // The string_view is converted with its data and size because it need not end in a
        // terminating zero.
        const QString text = QInputDialog::getText(parent_, QString::fromUtf8(caption.data(), static_cast<int>(caption.size())),
                                                   QStringLiteral("Name:"), QLineEdit::Normal,
                                                   QString::fromUtf8(prefilled.data(), static_cast<int>(prefilled.size())), &ok);
        if (!ok) return std::nullopt;
        return text.toStdString();
    }

  private:
    // Used only as the dialog's parent; the prompt never deletes it.
    QWidget* parent_;
};

}  // namespace

// Assumes writeOut_ is set; it is dereferenced without a check.
LayoutWriteOut& CMainFrame::layoutWriteOut() { return *writeOut_; }

// A fresh PresetContext is built on each call. It bundles the link, the mirror, op_, a
// module-naming callback and the record operations over the layout write-out.
PresetContext CMainFrame::presetContext() {
    return PresetContext{program_.link, program_.mirror(), op_,
                         [this](const ModuleRecord& m) {
                             // The inventory list is rebuilt from every address entry each time a
                             // module is named, then passed to Module_Name with the module's key.
                             std::vector<ModuleInventory> records;
                             for (int i = 0; i < program_.addresses.count(); ++i)
                                 records.push_back(InventoryFromEntry(program_.addresses[i].bytes()));
                             return Module_Name(records, m.key, false);
                         },
                         RecordOpsOf(layoutWriteOut())};
}

void CMainFrame::openPresetDialog(PresetMode mode) {
    // Only a load is refused while the progress window is visible; a save goes ahead.
    if (mode == PresetMode::Load && progress_ != nullptr && progress_->isVisible()) return;
    DisplayLayout* display = program_.displays.current();
    if (display == nullptr) return;
    PresetContext ctx = presetContext();
    DisplayPresetSession session(ctx, *display, mode);
    // The session is synchronised before the dialog is constructed over it.
    session.Synchronise();
    D_DisplayPreset_File_LS dialog(session, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // A save runs only when the dialog produced a save plan, and its result is ignored. Only the
    // load path below refits and redraws the canvas.
    if (mode == PresetMode::Save) {
        if (dialog.savePlan()) (void)SaveDisplayPreset(ctx, *display, *dialog.savePlan());
        return;
    }
    (void)LoadDisplayPreset(ctx, *display, dialog.chosenName());
    canvas_->refit();
    canvas_->redraw();
}

void CMainFrame::openWindowLabels() {
    // Does nothing while a long operation runs or when there is no display.
    if (longOperationRunning() || program_.displays.count() == 0) return;
    // The renderer lives on this stack frame, so the session and dialog built with it end with
    // this call.
    QtTextRenderer renderer;
    WindowLabelListSession session(program_.displays, LabelApplyContext{program_.link, renderer, layoutWriteOut(), op_});
    D_SetAll_WindowLABELs dialog(session, op_, this);
    dialog.exec();
    // The canvas is redrawn whatever the dialog returned, since its result is not checked.
    canvas_->redraw();
}

void CMainFrame::editLabelName(ItemId labelId) {
    DisplayLayout* display = program_.displays.current();
    // No current display or an unknown id both leave `label` null.
    const LayoutItem* label = display != nullptr ? display->find(labelId) : nullptr;
    if (label == nullptr || label->module == nullptr || longOperationRunning()) return;
    const bool longLabel = label->kind == ItemKind::LongLabel;
    // Whether the stored label is Unicode chooses the caption and the rules the typed name is
    // checked against.
    const bool unicode = label->module->image.labelUnicode(label->recordOffset);
    D_FastEDIT_Name dialog(unicode ? QStringLiteral("Unicode Label Name") : QStringLiteral("Label Name"),
                           QString::fromStdString(LabelTextOf(*label)),
                           [this, longLabel, unicode](const std::string& typed) {
                               return AcceptLabelName(typed, longLabel, unicode, op_);
                           },
                           this);
    if (dialog.exec() != QDialog::Accepted) return;
    QtTextRenderer renderer;
    LabelApplyContext context{program_.link, renderer, layoutWriteOut(), op_};
    // The layout is written out only when SetLabelText reports Stored; the write's result is
    // ignored.
    if (SetLabelText(*display, labelId, dialog.text(), context) == LabelTextResult::Stored)
        (void)layoutWriteOut().WriteLayoutChanges(*display, false);
    // The progress window is hidden after either outcome.
    op_.progressHide();
    canvas_->redraw();
}

void CMainFrame::restorePresetsToModules() {
    PresetContext ctx = presetContext();
    (void)RestorePresetsToModules(ctx, program_.modules, program_.displays);
}

// Both this command and deleteCommonFiles pass the same commonFileNames_ member with a plain name
// prompt.
void CMainFrame::saveAllDisplayLayouts() {
    PresetContext ctx = presetContext();
    QtNamePrompt prompt(this);
    (void)SaveAllDisplayLayouts(ctx, program_.displays, prompt, commonFileNames_);
}

void CMainFrame::deleteCommonFiles() {
    PresetContext ctx = presetContext();
    QtNamePrompt prompt(this);
    (void)DeleteCommonFiles(ctx, program_.modules, prompt, commonFileNames_);
}

void CMainFrame::openGlobalPresetDialog(PresetMode mode) {
    // Unlike openPresetDialog, there is no busy check and no current display is needed: the
    // session spans every display.
    PresetContext ctx = presetContext();
    GlobalPresetSession session(ctx, program_.displays, mode);
    // Open runs before the dialog is built over the session.
    session.Open();
    D_DisplayGlobal_Preset_LS dialog(session, this);
    if (dialog.exec() != QDialog::Accepted) return;
    if (mode == PresetMode::Save) {
        // A save needs a name from the dialog; its result is ignored.
        if (dialog.saveName()) (void)session.Save(*dialog.saveName());
        return;
    }
    (void)session.Load(dialog.chosenEntry());
    canvas_->refit();
    canvas_->redraw();
}

}  // namespace tessaly
