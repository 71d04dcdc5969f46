#include "ui/ports/WaitPump.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace tessaly {

namespace {

bool IsOperatorInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

bool Within(const QWidget* outer, const QObject* receiver) {
    if (outer == nullptr) return false;
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    return widget != nullptr && (widget == outer || outer->isAncestorOf(widget));
}

// Lets operator input through to the input target and to a modal box opened during the wait.
class InputGate : public QObject {
  public:
    explicit InputGate(QWidget* inputTarget)
        : target_(inputTarget), modalAtStart_(QApplication::activeModalWidget()) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!IsOperatorInput(event->type())) return false;
        // Window-level events are turned into widget events by Qt itself; judge those.
        if (!receiver->isWidgetType()) return event->type() == QEvent::Shortcut;
        if (Within(target_.data(), receiver)) return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != modalAtStart_.data() && Within(modal, receiver)) return false;
        // A close request is ignored rather than dropped silently, so that the window stays.
        event->ignore();
        return true;
    }

  private:
    QPointer<QWidget> target_;
    QPointer<QWidget> modalAtStart_;
};

bool g_insidePump = false;

}  // namespace

bool InsideWaitPump() {
    return g_insidePump;
}

void PumpEventsDuringWait(QWidget* inputTarget) {
    if (g_insidePump || QCoreApplication::instance() == nullptr) return;
    g_insidePump = true;
    InputGate gate(inputTarget);
    QCoreApplication::instance()->installEventFilter(&gate);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&gate);
    g_insidePump = false;
}

}  // namespace tessaly
