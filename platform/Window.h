// The window system as the system sees it: window classes registered by name, windows with a
// message procedure, numbered messages posted (queued) and sent (synchronous), timers by id, and
// the message loop. The front end in platform/Window.cpp keeps all of this state and checks the
// arguments; the back-end linked into the program (platform/qt/ or, for unit tests, platform/null/)
// gives windows their native side, wakes the UI thread and runs the loop.
//
// Threads: the UI thread is the thread of the back-end (Qt: the QApplication's; null: the first
// thread that registers a class or creates a window). It owns every window. PostMessage,
// SendMessage and IsWindow may be called from any thread; everything else only on the UI thread
// and fails elsewhere.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WindowMessages.h"

namespace platform {

// platform/Paint.h defines these; callers of the geometry and GetDC include it.
struct Point;
struct Rect;
class PaintContext;

// A window as the system holds it. Handles are never reused, so a stale handle stays invalid
// even after other windows have been created.
struct WindowHandle {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(WindowHandle, WindowHandle) = default;
};

inline constexpr WindowHandle kNoWindow{};

using TimerId = WParam;

// The message procedure of a window class, called on the UI thread for every message that
// reaches one of its windows; its result is what SendMessage returns.
using WindowProcedure = std::function<LResult(WindowHandle, Message, WParam, LParam)>;

enum class WindowStyle : std::uint32_t {
    None = 0,
    Visible = 1u << 0,  // shown once WM_CREATE has returned
    // Belongs inside its parent. On this platform every window with a parent is drawn inside
    // it (an owned top-level window would float apart on a desktop); the bit keeps what the
    // device's callers pass.
    Child = 1u << 1,
};

constexpr WindowStyle operator|(WindowStyle a, WindowStyle b) {
    return static_cast<WindowStyle>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool HasStyle(WindowStyle styles, WindowStyle style) {
    return (static_cast<std::uint32_t>(styles) & static_cast<std::uint32_t>(style)) != 0;
}

// Position or size left to the window system.
inline constexpr int kUseDefault = INT32_MIN;

// The pocket screen's size, in device-independent pixels (the back-end scales them on dense
// screens): the least client area of a top-level window on the desktop back-end, and what one
// gets when its width or height is left to the system where the back-end knows no better (the
// desktop back-end gives it room for the desktop font).
inline constexpr int kDefaultWindowWidth = 240;
inline constexpr int kDefaultWindowHeight = 320;

// What CreateWindow makes.
struct WindowSpec {
    std::u16string_view className;
    std::u16string_view text;  // the title of a top-level window, the text of a label
    WindowStyle style = WindowStyle::None;
    int x = kUseDefault;
    int y = kUseDefault;
    int width = kUseDefault;
    int height = kUseDefault;
    WindowHandle parent = kNoWindow;
    int id = 0;              // the child id by which the parent knows the window
    LParam createParam = 0;  // handed to WM_CREATE as lParam
};

// Registers a window class under name (compared without regard to ASCII case) with the
// procedure of its windows. Returns false when the name is empty, already registered, the
// procedure is empty, or the call is not made on the UI thread (or no back-end can start).
bool RegisterWindowClass(std::u16string_view name, WindowProcedure procedure);

// Forgets a class. Returns false when it is not registered or windows of it still exist.
bool UnregisterWindowClass(std::u16string_view name);

// Creates a window of a registered class and delivers WM_CREATE to its procedure before
// returning; when that answers -1 the window is destroyed again (WM_DESTROY is delivered) and
// creation fails. Returns kNoWindow when the class is unknown, the parent is not a window, the
// native window can't be made, WM_CREATE refused, or the call is not made on the UI thread.
WindowHandle CreateWindow(const WindowSpec& spec);

// Destroys a window and its children: WM_DESTROY reaches the window first and then each child;
// afterwards their timers are gone, their pending posted messages are dropped and pending sends
// to them return 0. A window that is already being destroyed is left alone. Returns false when
// the handle is not a window or the call is not made on the UI thread.
bool DestroyWindow(WindowHandle window);

// True while the handle names a window (also during its WM_DESTROY). Any thread.
bool IsWindow(WindowHandle window);

// Shows or hides a window. Hiding a shown window delivers WM_WINDOWPOSCHANGED with
// SWP_HIDEWINDOW to it afterwards, as the device does; the window manager's close button of a
// top-level window hides it the same way (minimising does not). Returns whether it was visible
// before (false also for a bad handle).
bool ShowWindow(WindowHandle window, bool visible);

// Brings a top-level window to the front, as the shell does for a program started again: shown
// (as ShowWindow), restored when it was minimised (a maximised window stays maximised), raised
// above the others and activated, so that the keyboard goes to it. Returns false, changing
// nothing, for a bad handle, a child window or off the UI thread.
bool SetForegroundWindow(WindowHandle window);

// Whether the window and every parent above it are shown; false for a bad handle.
bool IsWindowVisible(WindowHandle window);

// Gives the window the keyboard focus (keys then go to it, or to the control it shows). Returns
// the window that had it through an earlier SetFocus (kNoWindow when none, or when that window is
// gone); kNoWindow, changing nothing, for a bad handle or off the UI thread.
WindowHandle SetFocus(WindowHandle window);

// The window the last SetFocus gave the focus to, while it exists; kNoWindow otherwise.
WindowHandle GetFocus();

// Sets the window's text. Returns false for a bad handle or off the UI thread.
bool SetWindowText(WindowHandle window, std::u16string_view text);

// The window's text; empty for a bad handle.
std::u16string GetWindowText(WindowHandle window);

// --- Geometry. A window's place is that of its client area: x and y in its parent's client
// area, or on the screen for a top-level window (whose decoration the window manager adds
// outside it). A change of the client area's size, by a move or by the user, delivers WM_SIZE
// (SIZE_RESTORED, MakeSizeLParam) to the window; its size at creation does not.

// Places the window with a client area of width × height; repaint false leaves repainting to
// later. Returns false, changing nothing, for a bad handle, a negative size, or off the UI
// thread.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);

// The client area in its own coordinates: left and top 0. False (rect untouched) for a bad
// handle or off the UI thread.
bool GetClientRect(WindowHandle window, Rect* rect);

// The client area in screen coordinates. False (rect untouched) for a bad handle or off the UI
// thread.
bool GetWindowRect(WindowHandle window, Rect* rect);

// Converts a point between the window's client coordinates and the screen's. False (point
// untouched) for a bad handle or off the UI thread.
bool ClientToScreen(WindowHandle window, Point* point);
bool ScreenToClient(WindowHandle window, Point* point);

// A context on the window outside WM_PAINT, for measuring text with the window's font; what is
// drawn through it may not reach the screen. Returns nullptr for a bad handle or off the UI
// thread. Give it back with ReleaseDC.
std::unique_ptr<PaintContext> GetDC(WindowHandle window);
void ReleaseDC(WindowHandle window, std::unique_ptr<PaintContext> context);

// The default processing of a message: WM_CLOSE destroys the window; every other message gets 0.
LResult DefaultWindowProcedure(WindowHandle window, Message message, WParam wParam, LParam lParam);

// Queues a message for the window; the UI thread's loop delivers it after the messages posted
// before it. Any thread. Returns false when the handle is not a window (nothing is queued).
bool PostMessage(WindowHandle window, Message message, WParam wParam, LParam lParam);

// Delivers a message and returns the procedure's result. On the UI thread the procedure is
// called at once. From another thread the call waits until the UI thread has handled it (in its
// loop, in any nested loop such as a modal box, or while it joins a platform::Thread); sends
// from other threads are handled in the order they were made, before posted messages. Returns 0
// when the handle is not a window or the window is destroyed before the message is handled.
LResult SendMessage(WindowHandle window, Message message, WParam wParam, LParam lParam);

// Starts, or restarts with the new period, the window's timer id: WM_TIMER with wParam id
// reaches the window every periodMs milliseconds (at least 10) while the loop runs; periods that
// pass while the UI thread is busy give one WM_TIMER, not several. Returns false for a bad handle
// or off the UI thread.
bool SetTimer(WindowHandle window, TimerId id, std::uint32_t periodMs);

// Stops the window's timer id; a WM_TIMER it had due is not delivered. Returns false when there
// is no such timer.
bool KillTimer(WindowHandle window, TimerId id);

// Runs the message loop until a quit message reaches it and returns the quit code. Loops may be
// nested (a modal box runs one); a quit ends every level, each returning the code. Returns at once
// with the code of a quit that was reached while no loop ran; returns -1 off the UI thread.
int RunMessageLoop();

// Queues the quit message behind the messages posted so far. UI thread only; elsewhere nothing
// happens.
void PostQuitMessage(int exitCode);

// Ends the window system: every window is dropped without messages, pending sends return 0, and
// the classes, posted messages, timers and a pending quit are forgotten; the back-end is released
// (the Qt one before the QApplication goes). The next call of this interface starts afresh.
// Returns false, changing nothing, while a loop runs or off the UI thread.
bool ShutdownWindowSystem();

}  // namespace platform
