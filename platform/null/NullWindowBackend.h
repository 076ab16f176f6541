// The scripted window-system back-end for unit tests: no display, nothing happens until the test
// pumps. Windows are placed where they are asked to be (a top-level window left to the system at
// 0, 0 with the pocket screen's size), without decoration; text is measured as platform/null/
// NullPaint.h does. Link lirnato_platform_null instead of the Qt back-end to get it.
#pragma once

#include <chrono>
#include <optional>

#include "platform/Window.h"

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

// The user resizes the window's client area to width × height (WM_SIZE follows when it changed).
// Returns false for a bad handle or a negative size.
bool ResizeByUser(WindowHandle window, int width, int height);

// The user presses the close button of a top-level window: it is hidden, which its procedure hears
// as WM_WINDOWPOSCHANGED with SWP_HIDEWINDOW. Returns false for a bad handle or a child window.
bool PressCloseButton(WindowHandle window);

// The window that SetForegroundWindow brought to the front last, while this back-end runs;
// kNoWindow when none was.
WindowHandle ForegroundWindow();

// The code of a quit that a pump reached (no loop was running), or nothing. The next
// RunMessageLoop returns it at once and takes it.
std::optional<int> PendingQuitCode();

}  // namespace platform::null
