#pragma once
// The Operator port on Qt: message boxes and questions as modal boxes over the main window.
//
// Thread: every call may come from any thread. The boxes are always shown on the UI thread; a
// call from a worker waits (blocking queued call) until the operator has answered.
// The progress calls drive the progress window (the D_Process_Information child of the parent
// window; without one they only keep the windows alive). From a worker they are queued to the
// UI thread and return at once, in order: a worker never waits for the UI thread to show a
// progress text, so a UI thread that waits for the worker cannot deadlock with it.
// The heartbeat of a wait on the UI thread runs the pending events (see WaitPump.h).

#include <QPointer>
#include <QWidget>

#include "common/ports.h"

namespace tessaly {

class D_Process_Information;

class QtOperator : public Operator {
  public:
    explicit QtOperator(QWidget* parentWindow = nullptr);

    // The window the boxes are centred on and modal to (the main frame once it exists).
    void setParentWindow(QWidget* parentWindow);

    void message(std::string_view text, std::string_view caption, MessageIcon icon) override;
    bool question(std::string_view text, std::string_view caption, QuestionButtons buttons) override;

    void progressSetSteps(int steps) override;
    void progressText(std::string_view text) override;
    void progressShowStop(bool shown) override;
    void progressHide() override;

    void heartbeat(int phase, int poll) override;

    // The progress window in use, or null. UI thread only.
    D_Process_Information* progressWindow() const;

  private:
    // Runs fn(window) on the UI thread: at once when called there, else queued.
    template <typename Fn>
    void withProgressWindow(Fn&& fn);

    QPointer<QWidget> parent_;
};

}  // namespace tessaly
