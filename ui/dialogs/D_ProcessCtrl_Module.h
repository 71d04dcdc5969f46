#pragma once
// The module process window: one modeless window for the whole run, created with the main
// window and hidden until a module operation that works unit by unit shows it. It names the
// operation and the module being processed.
//
// Thread: UI thread only.

#include <QDialog>
#include <QString>

class QLabel;

namespace tessaly {

class D_ProcessCtrl_Module : public QDialog {
    Q_OBJECT
  public:
    explicit D_ProcessCtrl_Module(QWidget* mainWindow);

    // The operation's caption and the line naming the module being processed.
    void setOperation(const QString& caption);
    void setModuleText(const QString& text);
    QString moduleText() const;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* moduleLine_ = nullptr;
};

}  // namespace tessaly
