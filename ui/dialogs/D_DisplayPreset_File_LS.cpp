/*
 * Presents a DisplayPresetSession's names in a list, with a name field, OK, Quit and the two
 * delete buttons. fillList rebuilds the list, title and button states from the session after
 * construction and after each delete that succeeds. Selecting a row copies the session's name text
 * into the field. OK or a double click then either has the session PrepareSave the typed name
 * (SAVE) or records the selected name (LOAD). The caller reads savePlan or chosenName after
 * accept.
 */
#include "ui/dialogs/D_DisplayPreset_File_LS.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {
// The name field holds up to 200 characters.
constexpr int kNameFieldLength = 200;
}  // namespace

D_DisplayPreset_File_LS::D_DisplayPreset_File_LS(DisplayPresetSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("D_DisplayPreset_File_LS"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    name_ = new QLineEdit(this);
    name_->setMaxLength(kNameFieldLength);
    list_ = new QListWidget(this);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    deleteOne_ = new QPushButton(QStringLiteral("Delete File"), this);
    deleteAll_ = new QPushButton(QStringLiteral("Delete All Files"), this);
    ok_->setDefault(true);

    connect(list_, &QListWidget::currentRowChanged, this, &D_DisplayPreset_File_LS::entryChosen);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ok(); });
    connect(ok_, &QPushButton::clicked, this, &D_DisplayPreset_File_LS::ok);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(deleteOne_, &QPushButton::clicked, this, &D_DisplayPreset_File_LS::deleteOne);
    connect(deleteAll_, &QPushButton::clicked, this, &D_DisplayPreset_File_LS::deleteAll);

    auto* side = new QVBoxLayout;
    side->addWidget(ok_);
    side->addWidget(quit);
    side->addStretch(1);
    side->addWidget(deleteOne_);
    side->addWidget(deleteAll_);
    auto* left = new QVBoxLayout;
    left->addWidget(name_);
    left->addWidget(list_);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(side);
    setLayout(layout);
    resize(420, 360);

    // LOAD selects the session's preselected row; SAVE passes -1, so no row is current and the
    // name field stays empty.
    fillList(session_.mode() == PresetMode::Load ? session_.preselected() : -1);
}

void D_DisplayPreset_File_LS::fillList(int select) {
    list_->clear();
    for (const std::string& n : session_.names()) list_->addItem(QString::fromStdString(OemNameText(n)));
    setWindowTitle(QString::fromStdString(session_.title()));
    const bool any = session_.count() > 0;
    deleteOne_->setEnabled(any);
    deleteAll_->setEnabled(any);
    // Only LOAD ties OK to a non-empty list; in SAVE mode OK stays enabled so a new name can go
    // into an empty list.
    if (session_.mode() == PresetMode::Load) ok_->setEnabled(any);
    // Setting the current row emits currentRowChanged, which fills the name field through
    // entryChosen.
    if (select >= 0 && select < session_.count()) list_->setCurrentRow(select);
}

void D_DisplayPreset_File_LS::entryChosen(int row) {
    if (row >= 0) name_->setText(QString::fromStdString(session_.nameFieldFor(row)));
}

void D_DisplayPreset_File_LS::ok() {
    if (session_.mode() == PresetMode::Save) {
        plan_ = session_.PrepareSave(name_->text().toStdString());
        if (plan_) accept();
        return;
    }
    const int row = list_->currentRow();
    // This rejects both no selection (-1) and a row the session no longer has.
    if (row < 0 || row >= session_.count()) return;
    // chosen_ takes the session's stored name, not the OemNameText shown in the list.
    chosen_ = session_.names()[static_cast<std::size_t>(row)];
    accept();
}

void D_DisplayPreset_File_LS::deleteOne() {
    const auto next = session_.DeleteOne(list_->currentRow());
    if (next) fillList(*next);
}

void D_DisplayPreset_File_LS::deleteAll() {
    if (session_.DeleteAll()) {
        // Clearing the list does not touch the name field, so the field is emptied here to drop a
        // name that no longer exists.
        fillList(-1);
        name_->clear();
    }
}

}  // namespace tessaly
