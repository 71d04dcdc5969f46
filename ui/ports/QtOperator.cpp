#include "ui/ports/QtOperator.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "ui/dialogs/D_Process_Information.h"
#include "ui/ports/WaitPump.h"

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

D_Process_Information* QtOperator::progressWindow() const {
    if (parent_.isNull()) return nullptr;
    return parent_->findChild<D_Process_Information*>(QString(), Qt::FindDirectChildrenOnly);
}

template <typename Fn>
void QtOperator::withProgressWindow(Fn&& fn) {
    if (OnUiThread()) {
        fn(progressWindow());
        return;
    }
    auto* app = QCoreApplication::instance();
    if (app == nullptr) return;
    // The parent is looked up when the call runs: the operator object itself is not captured.
    QPointer<QWidget> parent = parent_;
    QMetaObject::invokeMethod(
        app,
        [parent, fn = std::forward<Fn>(fn)]() mutable {
            D_Process_Information* window =
                parent.isNull()
                    ? nullptr
                    : parent->findChild<D_Process_Information*>(QString(), Qt::FindDirectChildrenOnly);
            fn(window);
        },
        Qt::QueuedConnection);
}

void QtOperator::progressSetSteps(int steps) {
    withProgressWindow([steps](D_Process_Information* w) {
        if (w != nullptr) w->showWithSteps(steps);
    });
}

void QtOperator::progressText(std::string_view text) {
    withProgressWindow([line = ToQString(text)](D_Process_Information* w) {
        if (w != nullptr) w->showText(line);
    });
}

void QtOperator::progressShowStop(bool shown) {
    withProgressWindow([shown](D_Process_Information* w) {
        if (w == nullptr) return;
        w->setStopShown(shown);
        // Hiding the button ends the operation it belonged to, and with it its stop request.
        if (!shown) w->clearStopRequest();
    });
}

void QtOperator::progressHide() {
    withProgressWindow([](D_Process_Information* w) {
        if (w != nullptr) w->hideNow();
    });
}

void QtOperator::heartbeat(int phase, int poll) {
    const bool onUi = OnUiThread();
    withProgressWindow([phase, poll, onUi](D_Process_Information* w) {
        if (w != nullptr) w->heartbeat(phase, poll);
        // A wait on the UI thread keeps the windows painted; a worker's wait has nothing to
        // pump, and its queued heartbeat runs inside the UI thread's own event loop.
        if (onUi) PumpEventsDuringWait(w);
    });
}

}  // namespace tessaly
