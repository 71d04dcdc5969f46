#pragma once
// The Operator port on Qt: message boxes and questions as modal boxes over the main window.
//
// Thread: every call may come from any thread. The boxes are always shown on the UI thread; a
// call from a worker waits (blocking queued call) until the operator has answered.
// The progress calls do nothing yet: the progress window is built with the module search, and
// these calls will drive it then.

#include <QPointer>
#include <QWidget>

#include "common/ports.h"

namespace tessaly {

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

  private:
    QPointer<QWidget> parent_;
};

}  // namespace tessaly
