// The private interface between the main loop's front end (platform/MainLoop.cpp) and its
// back-ends (platform/qt/QtMainLoop.cpp, platform/null/NullMainLoop.cpp), and the front end's entry
// points that the back-ends, platform::Thread and the pumped waits call. Only platform/ includes
// this header.
//
// The front end keeps the queues, the pending sends and the timer table and checks every argument;
// a back-end does only what the platform must: say which thread is the UI thread, wake it, run
// timers and run the loop. The back-end is chosen by what the build links: each back-end library
// defines CreateMainLoopBackend.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/MainLoop.h"

namespace platform {

class MainLoopBackend {
public:
    virtual ~MainLoopBackend() = default;

    // True on the thread that runs the loop. Any thread.
    virtual bool IsUiThread() const = 0;

    // Any thread: the front end has queued work; the UI thread must call mainloop::DispatchQueued
    // soon, from whatever loop it runs (nested ones too).
    virtual void WakeUiThread() = 0;

    // UI thread. Starts or restarts timer id with the period (the front end has applied the
    // minimum); when it expires the back-end calls mainloop::DeliverTimer(id). False when it can't.
    virtual bool StartTimer(TimerId id, std::uint32_t periodMs) = 0;
    // UI thread. Stops timer id; may be called from inside that timer's own tick.
    virtual void StopTimer(TimerId id) = 0;

    // UI thread. Runs one level of the loop, dispatching queued work and timers, until ExitLoops.
    virtual void RunLoop() = 0;
    // UI thread. Ends every level of RunLoop that runs now.
    virtual void ExitLoops() = 0;
};

// Defined by the back-end library that the program links; may be called on any thread. Returns
// nullptr when the back-end can't run (Qt: no QCoreApplication yet); the main loop then fails
// every call.
std::unique_ptr<MainLoopBackend> CreateMainLoopBackend();

// The front end's side of the interface.
namespace mainloop {

// UI thread. Runs every pending send from other threads, then the calls that were posted before
// this call, stopping at a quit. Returns the number of calls run; 0 off the UI thread.
int DispatchQueued();

// Any thread. True when sends or posted calls wait.
bool HasQueued();

// UI thread. Runs the tick of a timer the back-end saw expire, unless it was stopped meanwhile or
// the loops are unwinding after a quit.
void DeliverTimer(TimerId id);

// True while a quit reached a running loop and the loops unwind.
bool Quitting();

// The code of a quit reached while no loop ran, without taking it; false when there is none.
bool PendingQuit(int* exitCode);

// UI thread. Runs sends from other threads until done() is true; done is checked after every send
// and whenever WakeSendWaiters is called. Returns false at once off the UI thread, or when no
// back-end runs (a send then can't be made either).
bool HandleSendsUntil(const std::function<bool()>& done);

// Any thread. Makes HandleSendsUntil look at its condition again.
void WakeSendWaiters();

// UI thread. True while a send made by that thread is being run on the UI thread (the sender then
// waits for the UI thread, so the UI thread must not wait for it).
bool IsHandlingSendFrom(std::thread::id sender);

// Any thread. Waits at most timeout for queued sends or posted calls (only sends with sendsOnly);
// true when some wait.
bool WaitForQueued(std::chrono::milliseconds timeout, bool sendsOnly);

// After ShutdownMainLoop: lets the next call start a back-end again, as at the process's start
// (a test's fresh loop). Any thread. False when the loop has not been shut down.
bool AllowRestart();

}  // namespace mainloop

}  // namespace platform
