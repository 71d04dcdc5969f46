/*
 * Collects an address, a unit count and a model, and turns them into an OfflineModuleSpec through
 * MakeOfflineModuleSpec. Whenever the address text changes, judge runs that conversion again and
 * enables OK only while it succeeds. OK also checks before accepting, so the dialog never closes
 * Accepted with fields that make no entry. Ask runs the dialog modally and reads moduleSpec after
 * exec, while the widgets still exist.
 */
#include "ui/dialogs/D_Add_Module.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "shell/search_inputs.h"

namespace tessaly {

D_Add_Module::D_Add_Module(const QString& address, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("D_Add_Module"));
    setWindowTitle(QStringLiteral("Inset Module"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    address_ = new QLineEdit(address, this);
    address_->setObjectName(QStringLiteral("Address"));
    units_ = new QSpinBox(this);
    units_->setObjectName(QStringLiteral("Units"));
    // The spin box cannot leave kOfflineUnitsMin..kOfflineUnitsMax, so any count passed to
    // MakeOfflineModuleSpec is already in that range.
    units_->setRange(kOfflineUnitsMin, kOfflineUnitsMax);
    units_->setValue(kOfflineUnitsMin);
    model_ = new QComboBox(this);
    model_->setObjectName(QStringLiteral("Model"));
    // The items follow the order of OfflineModels(), so the combo's currentIndex is the index that
    // moduleSpec passes on.
    for (const OfflineModel& m : OfflineModels())
        model_->addItem(QString::fromLatin1(m.label.data(), static_cast<qsizetype>(m.label.size())));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("IP Address:"), address_);
    form->addRow(QStringLiteral("Number of units:"), units_);
    form->addRow(QStringLiteral("Model:"), model_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (moduleSpec()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(address_, &QLineEdit::textChanged, this, &D_Add_Module::judge);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setLayout(layout);
    // textChanged is not emitted for the text given to the constructor, so judge runs once here;
    // without this call, OK would start enabled whatever the address.
    judge();
    address_->selectAll();
    setFixedSize(sizeHint());
}

std::optional<OfflineModuleSpec> D_Add_Module::moduleSpec() const {
    return MakeOfflineModuleSpec(address_->text().toStdString(), units_->value(), model_->currentIndex());
}

void D_Add_Module::judge() {
    ok_->setEnabled(moduleSpec().has_value());
}

std::optional<OfflineModuleSpec> D_Add_Module::Ask(const QString& address, QWidget* parent) {
    D_Add_Module dialog(address, parent);
    // The dialog lives until return, so moduleSpec still reads the fields the operator accepted.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.moduleSpec();
}

}  // namespace tessaly
