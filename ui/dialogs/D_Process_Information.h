#pragma once
// The progress window: one modeless window for the whole run, hidden at first. Long module
// operations show it with a number of steps and put one text per step into its text line; the
// waits of the device link reach it through the heartbeat.
//
// Visibility: showing with steps marks the window as needed; a 1-second timer hides it once it
// is visible and no longer needed (the operation hid it, or a long wait that showed it ended).
// A text alone does not show the window: an operation that wants to be seen shows it first.
//
// Heartbeat (phase, poll): phase 0 while a wait polls: one "*" more on the animation line
// (cleared after 60 characters), "Wait Process Count: %d" in the main window's status bar, and
// from poll 51 on the window is needed and shown with "Wait module data send back.....(TimeOut
// Count: %d)", the polls left. Phase 1 when such a wait ended: no longer needed. Both phases then
// run the liveness check. While the module search is open the handling is suppressed.
//
// Thread: UI thread only; QtOperator brings calls from workers here.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tessaly {

class D_Process_Information : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHideTimerMs = 1000;
    static constexpr int kAnimationLimit = 60;
    // A wait is shown from this many polls on.
    static constexpr int kShowAfterPolls = 50;
    // The polls a reply wait takes at most, for the time-out count.
    static constexpr int kDefaultPollLimit = 500;

    // Centred over `mainWindow`, which also receives the status bar texts through the sink.
    explicit D_Process_Information(QWidget* mainWindow);

    // Bar range 0..steps, position 0; centred over the main window, topmost, needed, timer on.
    void showWithSteps(int steps);
    // The text line, then the bar advanced by `advance` steps (clamped to the range); repaints.
    void showText(const QString& text, int advance = 1);
    // The text line, then the bar at `position` (clamped to the range); repaints.
    void showTextAt(const QString& text, int position);
    void setStopShown(bool shown);
    // No longer needed, hidden now.
    void hideNow();

    void heartbeat(int phase, int poll);
    // Asked on every heartbeat: true while the handling is suppressed (the module search is open).
    void setSuppression(std::function<bool()> suppressed) { suppressed_ = std::move(suppressed); }
    // The polls of a full reply wait (the link's bound), for "TimeOut Count".
    void setPollLimit(int polls) { pollLimit_ = polls; }

    // Where "Wait Process Count: %d" goes (the main window's status bar message pane).
    void setStatusSink(std::function<void(const QString&)> sink) { statusSink_ = std::move(sink); }
    // Run after each heartbeat's own handling (the liveness check); may be empty.
    void setLivenessCheck(std::function<void()> check) { livenessCheck_ = std::move(check); }
    // What STOP does (the link's abort request); the button also stays pressed-in as the stop request.
    void setStopAction(std::function<void()> action) { stopAction_ = std::move(action); }

    bool needed() const { return needed_; }
    bool stopRequested() const { return stopRequested_; }
    void clearStopRequest() { stopRequested_ = false; }
    QString text() const;
    QString animation() const { return animation_; }
    int steps() const;
    int position() const;
    QPushButton* stopButton() const { return stop_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void showNeeded();
    void centreOverMainWindow();
    void setPosition(int position);
    void repaintNow();
    void onTimer();

    QWidget* mainWindow_;
    QLabel* text_ = nullptr;
    QLabel* animationLine_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* stop_ = nullptr;
    QTimer* timer_ = nullptr;

    QString animation_;
    bool needed_ = false;
    std::function<bool()> suppressed_;
    bool stopRequested_ = false;
    int pollLimit_ = kDefaultPollLimit;
    std::function<void(const QString&)> statusSink_;
    std::function<void()> livenessCheck_;
    std::function<void()> stopAction_;
};

}  // namespace tessaly
