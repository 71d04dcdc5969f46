#pragma once
// Keeping the program's windows alive while the UI thread itself waits for a module.
//
// A wait on the UI thread (a reply, a block, a file) calls the heartbeat about every 100 ms;
// the heartbeat runs the pending events here so that windows repaint, timers fire and the
// progress window updates. Operator input is held off everything except the progress window
// (its STOP button must work during the very wait it stops) and a box opened inside the wait
// (the liveness check's message): a click on the canvas or a menu shortcut must not start a
// second command inside the first. Input held off is dropped, not delivered later: a click
// meant for a screen that has changed since is better lost than applied to the new one.
//
// Thread: UI thread only. A pump inside a pump (a wait started by something the pump ran)
// does nothing, so waits never nest deeper than one level.

class QWidget;

namespace tessaly {

// Runs the pending events once. `inputTarget` (may be null) is the one window that still
// receives operator input.
void PumpEventsDuringWait(QWidget* inputTarget);

// True while PumpEventsDuringWait runs.
bool InsideWaitPump();

}  // namespace tessaly
