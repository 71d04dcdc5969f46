/*
 * Runs the progress window. showWithSteps sets the bar's range and marks the window needed, and
 * the text calls move the bar and paint at once. heartbeat turns the link's wait polls into the
 * animation line, the status text and, for long waits, a shown window. A one-second timer, started
 * whenever the window is shown as needed, hides the window once needed_ is false, so hideNow,
 * phase-1 heartbeats and the timer all work through that flag. STOP sets a request flag that
 * callers read and clear, then runs the stop action.
 */
#include "ui/dialogs/D_Process_Information.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace tessaly {

namespace {
constexpr int kTextWidth = 420;
}  // namespace

// A title bar and stays-on-top hint, with no other window buttons requested.
D_Process_Information::D_Process_Information(QWidget* mainWindow)
    : QDialog(mainWindow,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("D_Process_Information"));
    setWindowTitle(QStringLiteral("Process Information"));
    setModal(false);
    // Shown by operations the operator started elsewhere: it must not take the keyboard from them.
    setAttribute(Qt::WA_ShowWithoutActivating);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("ProcessText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setMinimumWidth(kTextWidth);
    animationLine_ = new QLabel(this);
    animationLine_->setObjectName(QStringLiteral("ProcessAnimation"));
    animationLine_->setTextFormat(Qt::PlainText);
    // Keeps its height while empty, so the window does not jump when the first star appears.
    animationLine_->setMinimumHeight(animationLine_->fontMetrics().height());
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProcessBar"));
    // Until the first showWithSteps the range is 0..1 at position 0.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    stop_ = new QPushButton(QStringLiteral("STOP"), this);
    stop_->setObjectName(QStringLiteral("ProcessStop"));
    stop_->setAutoDefault(false);
    // Hidden until an operation calls setStopShown(true); with autoDefault off, Enter in the
    // window does not press STOP.
    stop_->setVisible(false);
    connect(stop_, &QPushButton::clicked, this, [this] {
        // The flag is set before the action runs, so an action that reads stopRequested() already
        // sees it.
        stopRequested_ = true;
        if (stopAction_) stopAction_();
    });

    auto* stopRow = new QHBoxLayout;
    stopRow->addStretch(1);
    stopRow->addWidget(stop_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(animationLine_);
    layout->addWidget(bar_);
    layout->addLayout(stopRow);
    setLayout(layout);

    timer_ = new QTimer(this);
    timer_->setInterval(kHideTimerMs);
    connect(timer_, &QTimer::timeout, this, &D_Process_Information::onTimer);
}

void D_Process_Information::showWithSteps(int steps) {
    // A step count of zero or less still gives a range of 0..1, so minimum and maximum never meet;
    // showWithSteps(0) gives 0..1 at 0.
    bar_->setRange(0, std::max(1, steps));
    bar_->setValue(0);
    showNeeded();
}

void D_Process_Information::showNeeded() {
    needed_ = true;
    // Sizing and centring happen only when the window comes up from hidden, so a second call
    // leaves a window the operator moved where it is; raise and the timer run on every call.
    if (!isVisible()) {
        adjustSize();
        centreOverMainWindow();
        show();
    }
    raise();
    // start() on a running timer would restart its interval; the check keeps the running
    // one-second rhythm.
    if (!timer_->isActive()) timer_->start();
}

void D_Process_Information::centreOverMainWindow() {
    // Without a main window the window keeps the position Qt gives it.
    if (mainWindow_ == nullptr) return;
    const QRect frame = mainWindow_->frameGeometry();
    QRect mine = frameGeometry();
    mine.moveCenter(frame.center());
    move(mine.topLeft());
}

void D_Process_Information::showText(const QString& text, int advance) {
    text_->setText(text);
    // The bar at 3 of 5 with advance 1 goes to 4; at 5 it stays at 5 through the clamp.
    setPosition(bar_->value() + advance);
    repaintNow();
}

void D_Process_Information::showTextAt(const QString& text, int position) {
    text_->setText(text);
    setPosition(position);
    repaintNow();
}

void D_Process_Information::setPosition(int position) {
    bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
}

void D_Process_Information::repaintNow() {
    // Operations show their texts from the UI thread between waits: paint now, not at the next
    // turn of the event loop that they are keeping busy.
    if (isVisible()) repaint();
}

void D_Process_Information::setStopShown(bool shown) {
    stop_->setVisible(shown);
}

void D_Process_Information::hideNow() {
    needed_ = false;
    hide();
}

void D_Process_Information::heartbeat(int phase, int poll) {
    // While suppressed nothing runs, not even the liveness check, because it returns before that
    // call.
    if (suppressed_ && suppressed_()) return;
    if (phase == 0) {
        // One star per phase-0 beat; once the line holds 60 stars it starts again from one.
        if (animation_.size() >= kAnimationLimit) animation_.clear();
        animation_ += QLatin1Char('*');
        animationLine_->setText(animation_);
        if (statusSink_) statusSink_(QStringLiteral("Wait Process Count: %1").arg(poll));
        // Polls 1 to 50 only animate; from poll 51 the window is shown, e.g. poll 51 with a limit
        // of 500 reads "TimeOut Count: 449", and the bar keeps its position.
        if (poll > kShowAfterPolls) {
            showNeeded();
            showTextAt(QStringLiteral("Wait module data send back.....(TimeOut Count: %1)").arg(pollLimit_ - poll),
                       bar_->value());
        } else if (isVisible()) {
            // Only the animation line is painted, so the star shows while the event loop is busy.
            animationLine_->repaint();
        }
    } else if (phase == 1) {
        // The window stays up until the next timer tick sees needed_ false.
        needed_ = false;
    }
    // Reached for any phase that is not suppressed, including values other than 0 and 1.
    if (livenessCheck_) livenessCheck_();
}

void D_Process_Information::onTimer() {
    // The timer stops only here, when it hides the window itself.
    if (isVisible() && !needed_) {
        hide();
        timer_->stop();
    }
}

QString D_Process_Information::text() const {
    return text_->text();
}

int D_Process_Information::steps() const {
    return bar_->maximum();
}

int D_Process_Information::position() const {
    return bar_->value();
}

void D_Process_Information::closeEvent(QCloseEvent* event) {
    // The window belongs to the operation running; it goes when that operation is done.
    event->ignore();
}

void D_Process_Information::keyPressEvent(QKeyEvent* event) {
    // Escape would otherwise make QDialog reject, which hides the window.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tessaly
