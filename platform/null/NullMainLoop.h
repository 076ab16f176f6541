// The main loop without a display, for unit tests and fuzz targets: the UI thread is the process's
// main thread, and nothing runs until the test runs what is queued (or runs the loop). Timers fire
// from platform::GetTickCount, which the test may drive (platform/TickCount.h). Link
// lirnato_platform_null instead of the Qt back-end to get it.
#pragma once

#include <chrono>
#include <optional>

namespace platform::null {

// Runs, on the UI thread, every send waiting from other threads, the calls posted before this call
// (stopping at a quit), and then one tick for each timer whose period has passed on the tick
// count, the most overdue first. Returns the number of calls and ticks run; 0 off the UI thread.
int RunQueued();

// Runs what is queued until a pass runs nothing. Returns false when maxPasses passes still found
// work (a call that keeps posting itself, for instance).
bool RunUntilIdle(int maxPasses = 1000);

// Waits at most timeout until a send or a posted call waits (from another thread). Returns
// whether one does.
bool WaitForQueued(std::chrono::milliseconds timeout);

// Waits at most timeout until another thread waits in SendToUiThread. Returns whether one does.
bool WaitForSend(std::chrono::milliseconds timeout);

// The code of a quit that RunQueued reached while no loop ran, or nothing. The next RunMainLoop
// returns it at once and takes it.
std::optional<int> PendingQuitCode();

// A fresh loop for the next test: ShutdownMainLoop (queued calls, timers and a pending quit
// dropped, pending sends refused), after which the next call starts the back-end again. False,
// changing nothing, where ShutdownMainLoop refuses (inside a loop or a call, off the UI thread).
bool ResetMainLoop();

}  // namespace platform::null
