/*
 * Builds the quit dialog from the close sequence's setup and hands back the pressed button with
 * the states of the two check boxes. Each button goes through choose, which stores the choice and
 * ends the dialog's exec: Cancel rejects and every other button accepts.
 */
#include "ui/dialogs/D_Quit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

D_Quit::D_Quit(const QuitDialogSetup& setup, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("D_Quit"));
    setWindowTitle(QStringLiteral("QX Tessaly"));
    // Drops the context help button from the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* quitAndSave = new QPushButton(QStringLiteral("Quit and save"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* quitWithoutSave = new QPushButton(QStringLiteral("Quit without save"), this);
    // The trailing spaces belong to the texts.
    saveConfig_ = new QCheckBox(QStringLiteral("Save configurations to flash "), this);
    saveTheme_ = new QCheckBox(QStringLiteral("Save theme elements to flash "), this);
    reboot_ = new QPushButton(QStringLiteral("Reboot Modules"), this);

    saveConfig_->setChecked(setup.saveConfigToFlash);
    saveTheme_->setChecked(setup.saveThemeToFlash);
    // Reboot Modules can only be pressed when the setup allows it.
    reboot_->setEnabled(setup.rebootEnabled);
    quitAndSave->setDefault(true);
    // All four buttons first lose autoDefault, then Quit and save alone gets it back, so Enter
    // presses it as the default button.
    for (QPushButton* b : {quitAndSave, cancel, quitWithoutSave, reboot_}) b->setAutoDefault(false);
    quitAndSave->setAutoDefault(true);

    connect(quitAndSave, &QPushButton::clicked, this, [this] { choose(QuitChoice::QuitAndSave); });
    connect(cancel, &QPushButton::clicked, this, [this] { choose(QuitChoice::Cancel); });
    connect(quitWithoutSave, &QPushButton::clicked, this, [this] { choose(QuitChoice::QuitWithoutSave); });
    connect(reboot_, &QPushButton::clicked, this, [this] { choose(QuitChoice::RebootModules); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(quitAndSave);
    buttons->addWidget(cancel);
    buttons->addWidget(quitWithoutSave);

    auto* flash = new QGridLayout;
    flash->addWidget(saveConfig_, 0, 0);
    flash->addWidget(saveTheme_, 1, 0);
    flash->addWidget(reboot_, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addSpacing(8);
    layout->addLayout(flash);
    setLayout(layout);
    // The dialog is fixed at the size its layout asks for.
    setFixedSize(sizeHint());
}

void D_Quit::choose(QuitChoice choice) {
    choice_ = choice;
    if (choice == QuitChoice::Cancel)
        reject();
    else
        accept();
}

QuitDialogResult D_Quit::quitResult() const {
    QuitDialogResult r;
    r.choice = choice_;
    // The check boxes are read when this is called, after any choice, Cancel included.
    r.saveConfigToFlash = saveConfig_->isChecked();
    r.saveThemeToFlash = saveTheme_->isChecked();
    return r;
}

QuitDialogResult D_Quit::Run(const QuitDialogSetup& setup, QWidget* parent) {
    D_Quit dialog(setup, parent);
    // exec's result is not used: closing the window without a button leaves choice_ at Cancel.
    dialog.exec();
    return dialog.quitResult();
}

}  // namespace tessaly
