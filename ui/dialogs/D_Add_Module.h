#pragma once
// "Inset Module..." of the offline module search (dialog 132): the address, the number of units
// and the model of a module to prepare without it. A thin view: MakeOfflineModuleSpec decides
// what the fields make, and OK is enabled only while they make an entry.

#include <QDialog>
#include <optional>

#include "shell/module_search.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tessaly {

class D_Add_Module : public QDialog {
    Q_OBJECT
  public:
    explicit D_Add_Module(const QString& address, QWidget* parent = nullptr);

    std::optional<OfflineModuleSpec> moduleSpec() const;

    QLineEdit* addressField() const { return address_; }
    QSpinBox* unitsField() const { return units_; }
    QComboBox* modelField() const { return model_; }
    QPushButton* okButton() const { return ok_; }

    // Modal; the entry to append, or nothing on Cancel.
    static std::optional<OfflineModuleSpec> Ask(const QString& address, QWidget* parent);

  private:
    void judge();

    QLineEdit* address_ = nullptr;
    QSpinBox* units_ = nullptr;
    QComboBox* model_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace tessaly
