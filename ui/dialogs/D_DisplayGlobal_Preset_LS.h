#pragma once
// The "Global Preset" dialog, in SAVE or LOAD mode. A thin view over GlobalPresetSession
// (transfer/global_presets.h): a tree with one branch per display and its preset files (a full
// display highlighted), the list of presets held by every display, the name field, "Delete
// File", "Delete All Presets" with its scope choice, and OK labelled "SAVE" or "LOAD".

#include <QDialog>
#include <optional>

#include "transfer/global_presets.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace tessaly {

class D_DisplayGlobal_Preset_LS : public QDialog {
    Q_OBJECT
  public:
    explicit D_DisplayGlobal_Preset_LS(GlobalPresetSession& session, QWidget* parent = nullptr);

    // After OK: SAVE mode the record name to save, LOAD mode the chosen list entry.
    const std::optional<RecordName>& saveName() const { return saveName_; }
    int chosenEntry() const { return chosen_; }

  private:
    void fill(int select);
    void ok();
    void deleteOne();
    void deleteAll();

    GlobalPresetSession& session_;
    QTreeWidget* tree_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* scope_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* deleteOne_ = nullptr;
    std::optional<RecordName> saveName_;
    int chosen_ = -1;
};

}  // namespace tessaly
