/*
 * Shows a GlobalPresetSession: a tree of displays and their files, a list of complete presets, a
 * name field, SAVE or LOAD, and the two delete buttons. fill rebuilds both views from the session,
 * first after construction and then after each delete the session reports as done. The session
 * does the work. In SAVE mode PrepareSave yields the record name; in LOAD mode the chosen row is
 * recorded. Either then accepts, and the caller reads saveName or chosenEntry. The session is held
 * by reference, so it must outlive the dialog.
 */
#include "ui/dialogs/D_DisplayGlobal_Preset_LS.h"

#include <QBrush>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {
constexpr int kNameFieldLength = 200;
}  // namespace

D_DisplayGlobal_Preset_LS::D_DisplayGlobal_Preset_LS(GlobalPresetSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("D_DisplayGlobal_Preset_LS"));
    setWindowTitle(QStringLiteral("Global Preset"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    list_ = new QListWidget(this);
    name_ = new QLineEdit(this);
    name_->setMaxLength(kNameFieldLength);
    scope_ = new QComboBox(this);
    for (const std::string& s : session_.scopes()) scope_->addItem(QString::fromStdString(s));
    // In LOAD mode the name field is read-only input: the name comes only from a list selection.
    const bool load = session_.mode() == PresetMode::Load;
    ok_ = new QPushButton(load ? QStringLiteral("LOAD") : QStringLiteral("SAVE"), this);
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    deleteOne_ = new QPushButton(QStringLiteral("Delete File"), this);
    auto* deleteAll = new QPushButton(QStringLiteral("Delete All Presets"), this);
    name_->setEnabled(!load);
    ok_->setDefault(true);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // Clearing the list sends row -1; it is skipped so nameFieldFor only ever gets a real row.
        if (row >= 0) name_->setText(QString::fromStdString(session_.nameFieldFor(row)));
    });
    connect(ok_, &QPushButton::clicked, this, &D_DisplayGlobal_Preset_LS::ok);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteOne_, &QPushButton::clicked, this, &D_DisplayGlobal_Preset_LS::deleteOne);
    connect(deleteAll, &QPushButton::clicked, this, &D_DisplayGlobal_Preset_LS::deleteAll);

    auto* right = new QVBoxLayout;
    right->addWidget(list_, 1);
    right->addWidget(name_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(quit);
    right->addLayout(buttons);
    right->addWidget(deleteOne_);
    auto* scopeRow = new QHBoxLayout;
    scopeRow->addWidget(deleteAll);
    scopeRow->addWidget(scope_);
    right->addLayout(scopeRow);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_, 1);
    layout->addLayout(right, 1);
    setLayout(layout);
    resize(560, 380);
    fill(0);
}

void D_DisplayGlobal_Preset_LS::fill(int select) {
    tree_->clear();
    for (const GlobalDisplayFiles& f : session_.displays()) {
        auto* branch = new QTreeWidgetItem(tree_, QStringList{QString::fromStdString(f.label())});
        // Displays the session reports as full are drawn in red.
        if (f.full()) branch->setForeground(0, QBrush(Qt::red));
        for (const std::string& n : f.names)
            new QTreeWidgetItem(branch, QStringList{QString::fromStdString(OemNameText(n))});
    }
    tree_->expandAll();
    list_->clear();
    for (const std::string& n : session_.complete()) list_->addItem(QString::fromStdString(OemNameText(n)));
    ok_->setEnabled(session_.okEnabled());
    // Delete File needs at least one complete preset to act on.
    deleteOne_->setEnabled(!session_.complete().empty());
    // An out-of-range select, such as 0 on an empty list, leaves no current row.
    if (select >= 0 && select < list_->count()) list_->setCurrentRow(select);
}

void D_DisplayGlobal_Preset_LS::ok() {
    if (session_.mode() == PresetMode::Save) {
        // The session decides from the typed name; an empty result keeps the dialog open for
        // another try.
        saveName_ = session_.PrepareSave(name_->text().toStdString());
        if (saveName_) accept();
        return;
    }
    // With no row selected, chosen_ is -1 and the dialog stays open.
    chosen_ = list_->currentRow();
    if (chosen_ >= 0) accept();
}

void D_DisplayGlobal_Preset_LS::deleteOne() {
    // DeleteOne returns the row to select next, or nothing when nothing was deleted; only then is
    // the view rebuilt.
    if (const auto next = session_.DeleteOne(list_->currentRow())) fill(*next);
}

void D_DisplayGlobal_Preset_LS::deleteAll() {
    // The scope index is the position in session_.scopes(), the order in which the constructor
    // filled the combo.
    if (session_.DeleteAll(scope_->currentIndex())) fill(0);
}

}  // namespace tessaly
