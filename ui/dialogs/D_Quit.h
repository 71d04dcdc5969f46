#pragma once
// The quit dialog: which way the program closes. A thin view: it shows the setup the close
// sequence prepared and hands back the button and the two check boxes; the close sequence
// decides what happens.

#include <QDialog>

#include "shell/close_sequence.h"

class QCheckBox;
class QPushButton;

namespace tessaly {

class D_Quit : public QDialog {
    Q_OBJECT
  public:
    explicit D_Quit(const QuitDialogSetup& setup, QWidget* parent = nullptr);

    // The operator's choice; Cancel until a button was pressed (closing the box is Cancel).
    QuitDialogResult quitResult() const;

    // Shows the dialog modally and returns the operator's choice.
    static QuitDialogResult Run(const QuitDialogSetup& setup, QWidget* parent);

  private:
    void choose(QuitChoice choice);

    QuitChoice choice_ = QuitChoice::Cancel;
    QCheckBox* saveConfig_ = nullptr;
    QCheckBox* saveTheme_ = nullptr;
    QPushButton* reboot_ = nullptr;
};

}  // namespace tessaly
