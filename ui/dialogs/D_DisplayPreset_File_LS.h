#pragma once
// The "Preset" dialog of one display, in SAVE or LOAD mode. A thin view over
// DisplayPresetSession (transfer/display_presets.h): the session has already brought the local
// mirror in line with the modules; the dialog shows its list and title, copies a chosen entry
// into the name field and hands OK, "Delete File" and "Delete All Files" to the session.

#include <QDialog>
#include <optional>
#include <string>

#include "transfer/display_presets.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tessaly {

class D_DisplayPreset_File_LS : public QDialog {
    Q_OBJECT
  public:
    explicit D_DisplayPreset_File_LS(DisplayPresetSession& session, QWidget* parent = nullptr);

    // After OK: SAVE mode the plan to save, LOAD mode the chosen list entry (OEM).
    const std::optional<PresetSavePlan>& savePlan() const { return plan_; }
    const std::string& chosenName() const { return chosen_; }

  private:
    void fillList(int select);
    void entryChosen(int row);
    void ok();
    void deleteOne();
    void deleteAll();

    DisplayPresetSession& session_;
    QLineEdit* name_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* deleteOne_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
    std::optional<PresetSavePlan> plan_;
    std::string chosen_;
};

}  // namespace tessaly
