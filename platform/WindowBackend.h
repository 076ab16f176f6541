// The private interface between the window-system front end (platform/Window.cpp) and its
// back-ends (platform/qt/, platform/null/). Only back-ends and platform/ include this header.
//
// The front end keeps every window, class, queue and timer table and checks all arguments; a
// back-end does only what the platform must: a native side for each window, waking the UI
// thread, running timers and running the loop. The back-end is chosen by what the build links:
// each back-end library defines CreateWindowBackend.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/PaintBackend.h"
#include "platform/Window.h"

namespace platform {

// What the back-end learns about a window that is being created.
struct NativeWindowSpec {
    WindowHandle handle;
    std::u16string_view className;
    std::u16string_view text;
    WindowStyle style;
    // kUseDefault where the system chooses; a top-level window then gets a size of the
    // back-end's choosing (at least kDefaultWindowWidth × kDefaultWindowHeight), a child window 0.
    int x, y, width, height;
    WindowHandle parent;  // kNoWindow for a top-level window
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // True on the thread that owns the windows. Any thread.
    virtual bool IsUiThread() const = 0;

    // Makes the native side of a new window; false when it can't (creation then fails).
    virtual bool CreateNativeWindow(const NativeWindowSpec& spec) = 0;
    // Drops the native side; the window's timers have been stopped already.
    virtual void DestroyNativeWindow(WindowHandle window) = 0;
    virtual void ShowNativeWindow(WindowHandle window, bool visible) = 0;
    virtual void FocusNativeWindow(WindowHandle window) = 0;
    // A shown top-level window restored when minimised, raised and activated.
    virtual void ForegroundNativeWindow(WindowHandle window) = 0;
    virtual void SetNativeWindowText(WindowHandle window, std::u16string_view text) = 0;

    // Places the client area (the front end has checked the size). A change of its size, now or
    // later by the user, is reported through windowsystem::ClientSizeChanged.
    virtual void MoveNativeWindow(WindowHandle window, int x, int y, int width, int height,
                                  bool repaint) = 0;
    // The client area's size, and where its top-left corner is on the screen.
    virtual Size NativeClientSize(WindowHandle window) const = 0;
    virtual Point NativeClientOrigin(WindowHandle window) const = 0;
    // A surface that measures text with the window's font; drawing on it may do nothing.
    virtual std::unique_ptr<PaintSurface> MeasuringSurface(WindowHandle window) = 0;

    // Any thread: the front end has queued work. The UI thread must call
    // windowsystem::DispatchQueued soon, from whatever loop it runs (also nested ones).
    virtual void WakeUiThread() = 0;

    // Starts or restarts a timer; when it expires the back-end calls windowsystem::DeliverTimer.
    virtual bool StartTimer(WindowHandle window, TimerId id, std::uint32_t periodMs) = 0;
    virtual void StopTimer(WindowHandle window, TimerId id) = 0;

    // Runs one level of the loop until ExitLoops is called, dispatching queued work and timers.
    virtual void RunLoop() = 0;
    // Ends every level of RunLoop that runs now.
    virtual void ExitLoops() = 0;
};

// Defined by the back-end library that the program links. Returns nullptr when the back-end can't
// run (Qt: no QApplication yet); the window system then fails every call.
std::unique_ptr<WindowBackend> CreateWindowBackend();

// The front end's side of the interface, called by back-ends and by platform::Thread.
namespace windowsystem {

// UI thread. Handles every pending send from other threads, then the messages that were posted
// before the call, stopping at a quit. Returns the number of messages handled.
int DispatchQueued();

// Any thread. True when sends or posted messages wait.
bool HasQueued();

// UI thread. Delivers WM_TIMER for a timer the back-end saw expire, unless it was killed.
void DeliverTimer(WindowHandle window, TimerId id);

// UI thread. Calls the window's procedure now (as a send from the UI thread does).
LResult Deliver(WindowHandle window, Message message, WParam wParam, LParam lParam);

// UI thread. The back-end saw the window's client area change size (or may have): WM_SIZE
// reaches the window when the size differs from the last one it heard of.
void ClientSizeChanged(WindowHandle window);

// True while a quit reached a running loop and the loops are unwinding.
bool Quitting();

// The code of a quit reached while no loop ran, without taking it.
bool PendingQuit(int* exitCode);

// UI thread. Handles sends from other threads until done() is true; done is checked after every
// send and whenever WakeSendWaiters is called. Returns false at once off the UI thread or when the
// window system has not started.
bool HandleSendsUntil(const std::function<bool()>& done);

// Any thread. Makes HandleSendsUntil look at its condition again.
void WakeSendWaiters();

// UI thread. True while a send made by that thread is being handled on the UI thread (the
// sender then waits for the UI thread, so the UI thread must not wait for it).
bool IsHandlingSendFrom(std::thread::id sender);

// Any thread. Waits at most timeout for queued sends or posted messages (only sends with
// sendsOnly); true when some wait.
bool WaitForQueued(std::chrono::milliseconds timeout, bool sendsOnly);

}  // namespace windowsystem

}  // namespace platform
