// The scripted window-system back-end for unit tests: no display, nothing happens until the test
// pumps. Link lirnato_platform_null instead of the Qt back-end to get it.
#pragma once

#include <chrono>
#include <optional>

namespace platform::null {

// Handles, on the UI thread, every send waiting from other threads, the messages posted before
// the call (stopping at a quit), and then one WM_TIMER for each timer whose period has passed on
// the tick count (platform/TickCount.h, which the test may drive). Returns the number of messages
// handled; 0 off the UI thread or before the window system has started.
int PumpMessages();

// Pumps until a pass handles nothing. Returns false when maxPasses passes still found work (a
// procedure that keeps posting to itself, for instance).
bool RunUntilIdle(int maxPasses = 1000);

// Waits at most timeout until a send or a posted message waits (from another thread). Returns
// whether one does.
bool WaitForMessages(std::chrono::milliseconds timeout);

// Waits at most timeout until another thread waits in SendMessage. Returns whether one does.
bool WaitForSend(std::chrono::milliseconds timeout);

// The code of a quit that a pump reached (no loop was running), or nothing. The next
// RunMessageLoop returns it at once and takes it.
std::optional<int> PendingQuitCode();

}  // namespace platform::null
