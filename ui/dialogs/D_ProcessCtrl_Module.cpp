/*
 * A modeless status window for a running module operation: the caption names the operation and one
 * plain-text line names the module in work. It starts hidden and does not take focus when shown.
 * The operation sets its texts, and the operator cannot close it.
 */
#include "ui/dialogs/D_ProcessCtrl_Module.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

namespace {
constexpr int kTextWidth = 320;
}  // namespace

D_ProcessCtrl_Module::D_ProcessCtrl_Module(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("D_ProcessCtrl_Module"));
    setWindowTitle(QStringLiteral("Module Process"));
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);

    moduleLine_ = new QLabel(this);
    moduleLine_->setObjectName(QStringLiteral("ModuleProcessText"));
    // Plain text keeps a module text containing '<' from being read as markup.
    moduleLine_->setTextFormat(Qt::PlainText);
    moduleLine_->setMinimumWidth(kTextWidth);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(moduleLine_);
    setLayout(layout);
    hide();
}

void D_ProcessCtrl_Module::setOperation(const QString& caption) {
    setWindowTitle(caption);
}

void D_ProcessCtrl_Module::setModuleText(const QString& text) {
    moduleLine_->setText(text);
    // repaint draws the new line at once rather than at the next event-loop pass, so it shows even
    // while a long operation holds the thread.
    if (isVisible()) moduleLine_->repaint();
}

QString D_ProcessCtrl_Module::moduleText() const {
    return moduleLine_->text();
}

// Ignoring the event refuses every close request, from the title bar or the keyboard alike.
void D_ProcessCtrl_Module::closeEvent(QCloseEvent* event) {
    // The window belongs to the operation that shows it; it goes when that operation is done.
    event->ignore();
}

}  // namespace tessaly
