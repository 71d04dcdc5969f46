#pragma once
// "Set all window labels...": every window's label of every display in a tree, one line to edit
// the chosen label, and the list's Export..., Import... and Apply. A thin view over
// WindowLabelListSession (transfer/label_names.h), which decides and does everything.

#include <QDialog>

#include "common/ports.h"
#include "transfer/label_names.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace tessaly {

class D_SetAll_WindowLABELs : public QDialog {
    Q_OBJECT
  public:
    D_SetAll_WindowLABELs(WindowLabelListSession& session, Operator& op, QWidget* parent = nullptr);

  private:
    void fillTree();
    void leafChosen(QTreeWidgetItem* item);
    void setLeaf();
    void exportList();
    void importList();
    void apply();

    WindowLabelListSession& session_;
    Operator& op_;
    QTreeWidget* tree_ = nullptr;
    QLineEdit* name_ = nullptr;
};

}  // namespace tessaly
