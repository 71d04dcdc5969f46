#include "ui/ports/QtOperator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

namespace tessaly {

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

bool OnUiThread() {
    auto* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Runs fn on the UI thread and waits for it to finish.
template <typename Fn>
void RunOnUiThread(Fn&& fn) {
    if (OnUiThread()) {
        fn();
    } else {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Fn>(fn),
                                  Qt::BlockingQueuedConnection);
    }
}

}  // namespace

QtOperator::QtOperator(QWidget* parentWindow) : parent_(parentWindow) {}

void QtOperator::setParentWindow(QWidget* parentWindow) {
    parent_ = parentWindow;
}

void QtOperator::message(std::string_view text, std::string_view caption, MessageIcon icon) {
    const QString body = ToQString(text);
    const QString title = ToQString(caption);
    RunOnUiThread([&] {
        QMessageBox box(ToQtIcon(icon), title, body, QMessageBox::Ok, parent_.data());
        // The texts are plain: a "<" in a module name must not turn into markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    });
}

bool QtOperator::question(std::string_view text, std::string_view caption, QuestionButtons buttons) {
    const QString body = ToQString(text);
    const QString title = ToQString(caption);
    bool answer = false;
    RunOnUiThread([&] {
        const bool yesNo = buttons == QuestionButtons::YesNo;
        const QMessageBox::StandardButton accept = yesNo ? QMessageBox::Yes : QMessageBox::Ok;
        const QMessageBox::StandardButton decline = yesNo ? QMessageBox::No : QMessageBox::Cancel;
        QMessageBox box(QMessageBox::Question, title, body, accept | decline, parent_.data());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(accept);
        // Closing the box with Escape or its close button is the safe answer.
        box.setEscapeButton(decline);
        box.exec();
        answer = box.standardButton(box.clickedButton()) == accept;
    });
    return answer;
}

void QtOperator::progressSetSteps(int /*steps*/) {}
void QtOperator::progressText(std::string_view /*text*/) {}
void QtOperator::progressShowStop(bool /*shown*/) {}
void QtOperator::progressHide() {}

void QtOperator::heartbeat(int /*phase*/, int /*poll*/) {
    // Keeps the window painted during a wait on the UI thread. Operator input is held back
    // until the wait is over, so that no second command starts inside the first one; a worker's
    // heartbeat has nothing to repaint.
    if (OnUiThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tessaly
