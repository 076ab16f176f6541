// What the system keeps of a main loop: calls posted to the UI thread's loop, a call sent from
// another thread that waits until the UI thread has run it (the receive thread's hand-over of the
// feed), timers by id, and the quit that ends the loop. The front end in platform/MainLoop.cpp
// keeps the queues and the timer table under one mutex and checks the arguments; the back-end the
// program links (platform/qt/ runs Qt's event loop; platform/null/ has no display and is driven by
// the unit tests) wakes the UI thread, runs the timers and the loop.
//
// Threads: the UI thread is the back-end's (Qt: the QCoreApplication's; null: the process's main
// thread). PostToUiThread, SendToUiThread and IsUiThread may be called from any thread; the rest
// only on the UI thread, and fails elsewhere.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using UiCall = std::function<void()>;
using TimerId = std::uint32_t;

// Timer periods below this are taken as this.
inline constexpr std::uint32_t kMinimumTimerPeriodMs = 10;

// Queues call for the UI thread's loop (after the calls posted before it). Any thread. False,
// queuing nothing, when no loop can run (no back-end: Qt's without a QCoreApplication) or the
// loop was shut down, and for an empty call.
bool PostToUiThread(UiCall call);

// Runs call on the UI thread: at once on it; from another thread waits until the UI thread has
// run it (in its loop, in a nested loop such as a modal dialog's, or while it joins a
// platform::Thread); sends are run in the order made, before posted calls. False, call not run,
// when no loop runs or it is shut down before the call is taken, and for an empty call.
bool SendToUiThread(const UiCall& call);

// Whether the calling thread is the UI thread. False while no back-end can run.
bool IsUiThread();

// UI thread. (Re)starts timer id: tick runs every periodMs (at least kMinimumTimerPeriodMs) while a
// loop runs; periods missed while busy give one tick. A tick may stop or restart its own timer.
// False, starting nothing, off the UI thread, without a back-end, or for an empty tick.
bool StartTimer(TimerId id, std::uint32_t periodMs, UiCall tick);

// UI thread. Stops timer id; a tick it had due is not delivered. False when it is not running (or
// off the UI thread).
bool StopTimer(TimerId id);

// Whether timer id runs. Any thread.
bool IsTimerRunning(TimerId id);

// UI thread. Ends every running level of the loop once the calls posted before it have run; a quit
// asked for while no loop runs makes the next RunMainLoop return at once (after those calls).
// Nothing happens elsewhere.
void QuitMainLoop(int exitCode);

// UI thread. Runs the loop until a quit reaches it and returns the quit's code. Levels may nest (a
// modal dialog runs one; so may a call); a quit ends every level, each returning the code. Returns
// at once with the code of a quit reached while no loop ran. -1 off the UI thread, without a
// back-end or after ShutdownMainLoop.
int RunMainLoop();

// UI thread. Drops the queued calls and the timers, makes pending sends return false, releases the
// back-end (the Qt one before the QCoreApplication goes); later calls of this interface fail.
// False, changing nothing, while a loop runs or a queued call or tick is being run, or off the UI
// thread.
bool ShutdownMainLoop();

}  // namespace platform
