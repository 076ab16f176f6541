// The window-system front end: classes, windows, the posted queue, sends from other threads,
// timers and the loop levels, all under one mutex. Procedures are always called without the
// mutex held, so that they may post, send, create and destroy freely. The back-end (WindowBackend)
// is created on first use on the UI thread.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Window.h"
#include "platform/WindowBackend.h"

namespace platform {

namespace {

// SetTimer raises shorter periods to this, so 0 and 3 both become 10 while 250 stays 250.
constexpr std::uint32_t kMinimumTimerPeriodMs = 10;

// Held by shared_ptr so that a running call keeps its record after Remove has dropped it from the
// window table. handle and procedure are read with the mutex released, so they must not change
// once CreateWindow has filled them in; the other fields belong to the mutex.
struct WindowRecord {
    WindowHandle handle;
    std::u16string className;
    WindowProcedure procedure;
    WindowHandle parent;
    std::vector<WindowHandle> children;
    std::u16string text;
    int id = 0;
    Size clientSize;  // the last one the window heard of
    bool visible = false;
    // Set when DestroyTree starts and not cleared again. From then on the window takes no new
    // children and refuses a second DestroyWindow, but Find still returns it, so messages reach it
    // until Remove.
    bool destroying = false;
};

struct ClassRecord {
    std::u16string name;  // as registered
    WindowProcedure procedure;
    // Live windows of this class; UnregisterWindowClass refuses while it is above 0.
    int windows = 0;
};

struct PostedMessage {
    WindowHandle window;
    Message message;
    WParam wParam;
    LParam lParam;
    bool quit;  // the quit message; exitCode in wParam
};

// A send from another thread; it lives on the sender's stack until done.
struct PendingSend {
    WindowHandle window;
    Message message;
    WParam wParam;
    LParam lParam;
    // Lets IsHandlingSendFrom tell a thread that its own send is what the UI thread is busy with.
    std::thread::id sender;
    LResult result = 0;
    bool done = false;
};

// Process-wide state of the window system; everything below the mutex is read and written with it
// held. Since std::mutex is not recursive, a front-end function that locks must not be called
// while it is held.
struct State {
    std::mutex mutex;
    // Signalled when a send is done, work is queued, or a thread waiting in HandleSendsUntil
    // should look at its condition again.
    std::condition_variable changed;
    std::unique_ptr<WindowBackend> backend;
    std::map<std::u16string, ClassRecord> classes;  // by folded name
    std::unordered_map<std::uint64_t, std::shared_ptr<WindowRecord>> windows;
    // Starts at 1, so 0 never names a window, and keeps counting across ShutdownWindowSystem, so a
    // handle from before a shutdown can't match a window created later.
    std::uint64_t nextHandle = 1;
    // Not cleared when that window is destroyed; SetFocus and GetFocus check it with Find and
    // report 0 for a window that is gone.
    std::uint64_t focus = 0;  // the window SetFocus gave the keyboard to last
    std::deque<PostedMessage> posted;
    // Pointers into the stacks of blocked senders, each valid only until FinishSend has marked it
    // done and the mutex is released.
    std::deque<PendingSend*> sends;
    std::vector<PendingSend*> handling;  // sends whose procedure runs now, innermost last
    // Ordered by window first, so that Remove can walk one window's timers as a single range.
    std::set<std::pair<std::uint64_t, TimerId>> timers;
    int loopDepth = 0;
    int callDepth = 0;  // procedure calls in progress
    // True from the quit message until the outermost loop returns, so that each nested loop ends
    // with the same quitCode.
    bool quitting = false;
    int quitCode = 0;
    // A quit message dispatched while no loop was running; the next RunMessageLoop takes it and
    // returns at once.
    std::optional<int> pendingQuit;
};

State& TheState() {
    static State state;
    return state;
}

using Guard = std::unique_lock<std::mutex>;

// Lowercases A to Z only, so "Edit" and "EDIT" share the key "edit" while an accented capital
// stays distinct.
std::u16string Fold(std::u16string_view name) {
    std::u16string folded(name);
    for (auto& c : folded) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return folded;
}

// The back-end when the caller is on the UI thread, else nullptr. With start set, the back-end
// is created first when there is none.
WindowBackend* UiBackend(State& s, bool start) {
    // Created under the mutex, so building the back-end must not call a front-end function that
    // locks.
    if (!s.backend && start) {
        s.backend = CreateWindowBackend();
    }
    if (!s.backend || !s.backend->IsUiThread()) {
        return nullptr;
    }
    return s.backend.get();
}

// Returns nullptr for 0 and for a window already removed. The caller's shared_ptr keeps the record
// alive but not the window: after any unlock, look the handle up again.
std::shared_ptr<WindowRecord> Find(State& s, WindowHandle window) {
    auto it = s.windows.find(window.value);
    return it == s.windows.end() ? nullptr : it->second;
}

// Where the window's client area lies in its parent's (on the screen for a top-level window).
Point PlaceOf(State& s, const WindowBackend& backend, const WindowRecord& record) {
    Point place = backend.NativeClientOrigin(record.handle);
    // A child at screen (130, 90) in a parent at (100, 50) lies at (30, 40). For a top-level
    // window Find returns nothing and the screen position stands.
    if (Find(s, record.parent)) {
        const Point parent = backend.NativeClientOrigin(record.parent);
        place = Point{place.x - parent.x, place.y - parent.y};
    }
    return place;
}

// Calls a window's procedure with the mutex released; the record stays alive for the call even
// when the window is destroyed inside it.
LResult Call(State& s, Guard& lock, const std::shared_ptr<WindowRecord>& record, Message message,
             WParam wParam, LParam lParam) {
    // Counted so that ShutdownWindowSystem refuses while a procedure is on the stack. When Call
    // returns, the queues, the window and its relatives may all have changed, so callers must
    // check again before relying on them.
    ++s.callDepth;
    lock.unlock();
    LResult result = record->procedure(record->handle, message, wParam, lParam);
    lock.lock();
    --s.callDepth;
    return result;
}

// Needs the mutex held: the sender can't leave its wait before it is released, and afterwards send
// points into a stack frame that may be gone. All waiters are notified because senders and
// HandleSendsUntil share one condition variable.
void FinishSend(State& s, PendingSend* send, LResult result) {
    send->result = result;
    send->done = true;
    s.changed.notify_all();
}

// Expects a non-empty queue. The send is taken off before the call, so a loop run inside the
// procedure can't handle it twice. A window that no longer exists answers 0.
void HandleOneSend(State& s, Guard& lock) {
    PendingSend* send = s.sends.front();
    s.sends.pop_front();
    auto record = Find(s, send->window);
    if (!record) {
        FinishSend(s, send, 0);
        return;
    }
    s.handling.push_back(send);
    LResult result = Call(s, lock, record, send->message, send->wParam, send->lParam);
    // The entry is still there: only ShutdownWindowSystem clears this list, and it refuses while a
    // call is in progress.
    s.handling.erase(std::find(s.handling.begin(), s.handling.end(), send));
    FinishSend(s, send, result);
}

// With two loops nested, both return quitCode, as quitting holds until the outer one ends. With
// none running the code is kept for the next loop, and a later quit replaces it. ExitLoops is
// called with the mutex held.
void ReachQuit(State& s, int exitCode) {
    if (s.loopDepth > 0) {
        s.quitting = true;
        s.quitCode = exitCode;
        s.backend->ExitLoops();
    } else {
        s.pendingQuit = exitCode;
    }
}

// Removes what is left of a window once its WM_DESTROY (and its children's) has been delivered.
void Remove(State& s, const std::shared_ptr<WindowRecord>& record) {
    const std::uint64_t key = record->handle.value;
    // Pairs sort by window, so for window 5 the walk covers {5, 1} and {5, 7} and stops at {6, 1}.
    // The back-end timer is stopped before the erase, which also yields the next position.
    for (auto it = s.timers.lower_bound({key, 0}); it != s.timers.end() && it->first == key;) {
        s.backend->StopTimer(record->handle, it->second);
        it = s.timers.erase(it);
    }
    // Quit messages belong to no window and stay queued.
    std::erase_if(s.posted,
                  [&](const PostedMessage& m) { return !m.quit && m.window.value == key; });
    // Threads still waiting for this window to handle their send get 0. A send being handled right
    // now is no longer in this queue and still gets its procedure's result.
    for (auto it = s.sends.begin(); it != s.sends.end();) {
        if ((*it)->window.value == key) {
            FinishSend(s, *it, 0);
            it = s.sends.erase(it);
        } else {
            ++it;
        }
    }
    if (auto parent = Find(s, record->parent)) {
        std::erase(parent->children, record->handle);
    }
    auto cls = s.classes.find(Fold(record->className));
    if (cls != s.classes.end()) {
        --cls->second.windows;
    }
    // From here on Find fails for the handle, so later posts, sends and timer ticks for it are
    // turned away.
    s.windows.erase(key);
}

// WM_DESTROY to the window, then its children (those it has after its own WM_DESTROY), then
// the removal, children before their parent.
void DestroyTree(State& s, Guard& lock, const std::shared_ptr<WindowRecord>& record) {
    // Set before WM_DESTROY goes out, so that a procedure calling DestroyWindow on its own window
    // again gets false instead of a second teardown.
    record->destroying = true;
    Call(s, lock, record, WM_DESTROY, 0, 0);
    // Copied out first, because each child's Remove erases it from record->children while this
    // walk is under way.
    std::vector<std::shared_ptr<WindowRecord>> children;
    for (WindowHandle child : record->children) {
        if (auto r = Find(s, child); r && !r->destroying) {
            children.push_back(r);
        }
    }
    for (const auto& child : children) {
        // Checked again because the procedure of an earlier sibling may have destroyed this child
        // in the meantime.
        if (!child->destroying) {
            DestroyTree(s, lock, child);
        }
    }
    if (!s.backend || !Find(s, record->handle)) {
        return;  // the window system was shut down meanwhile
    }
    Remove(s, record);
    // The native window goes after the record and without the mutex, so the back-end may call
    // Deliver or ClientSizeChanged from inside this; they find no window and do nothing.
    WindowBackend* backend = s.backend.get();
    lock.unlock();
    backend->DestroyNativeWindow(record->handle);
    lock.lock();
}

}  // namespace

// The first successful call to this or CreateWindow settles the back-end. A name differing only in
// A to Z case counts as taken: after "Panel", registering "PANEL" returns false and leaves the
// first procedure in place.
bool RegisterWindowClass(std::u16string_view name, WindowProcedure procedure) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!UiBackend(s, true) || name.empty() || !procedure) {
        return false;
    }
    auto [it, inserted] = s.classes.try_emplace(Fold(name));
    if (!inserted) {
        return false;
    }
    it->second.name = std::u16string(name);
    it->second.procedure = std::move(procedure);
    return true;
}

bool UnregisterWindowClass(std::u16string_view name) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!UiBackend(s, false)) {
        return false;
    }
    auto it = s.classes.find(Fold(name));
    // Live windows hold their class's count above 0, so all of them must be destroyed first.
    if (it == s.classes.end() || it->second.windows > 0) {
        return false;
    }
    s.classes.erase(it);
    return true;
}

WindowHandle CreateWindow(const WindowSpec& spec) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, true);
    if (!backend) {
        return kNoWindow;
    }
    auto cls = s.classes.find(Fold(spec.className));
    if (cls == s.classes.end()) {
        return kNoWindow;
    }
    std::shared_ptr<WindowRecord> parent;
    if (spec.parent) {
        parent = Find(s, spec.parent);
        // A parent that is being destroyed takes no more children, so DestroyTree's list of them
        // can't grow behind its back.
        if (!parent || parent->destroying) {
            return kNoWindow;
        }
    }
    auto record = std::make_shared<WindowRecord>();
    // The number is used up even if creation fails below.
    record->handle = WindowHandle{s.nextHandle++};
    record->className = cls->second.name;
    record->procedure = cls->second.procedure;
    record->parent = spec.parent;
    record->text = std::u16string(spec.text);
    record->id = spec.id;

    NativeWindowSpec native{record->handle, record->className, record->text, spec.style, spec.x,
                            spec.y,         spec.width,        spec.height,  spec.parent};
    lock.unlock();
    bool created = backend->CreateNativeWindow(native);
    lock.lock();
    // The mutex was released for the native creation, so the back-end it belonged to may have been
    // shut down since.
    if (!created || s.backend.get() != backend) {
        return kNoWindow;
    }
    // Entered only now, so anything the back-end delivered while creating the native window found
    // no record, and WM_CREATE is the first message the procedure sees.
    s.windows.emplace(record->handle.value, record);
    // Noted before WM_CREATE, so that a report of this same size later sends no WM_SIZE.
    record->clientSize = backend->NativeClientSize(record->handle);
    ++cls->second.windows;
    if (parent) {
        parent->children.push_back(record->handle);
    }

    // A result of -1 refuses the window. It is then torn down with WM_DESTROY like any other,
    // unless the procedure has already destroyed it.
    if (Call(s, lock, record, WM_CREATE, 0, spec.createParam) == -1) {
        if (Find(s, record->handle) && !record->destroying) {
            DestroyTree(s, lock, record);
        }
        return kNoWindow;
    }
    if (!Find(s, record->handle) || record->destroying) {
        return kNoWindow;  // the procedure destroyed its window while it was being created
    }
    // ShowWindow takes the mutex itself, so it must be released first.
    lock.unlock();
    if (HasStyle(spec.style, WindowStyle::Visible)) {
        ShowWindow(record->handle, true);
    }
    return record->handle;
}

bool DestroyWindow(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!UiBackend(s, false)) {
        return false;
    }
    auto record = Find(s, window);
    if (!record || record->destroying) {
        return false;
    }
    DestroyTree(s, lock, record);
    return true;
}

// Still true while the window handles WM_DESTROY; false once it has been removed. Works from any
// thread.
bool IsWindow(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    return Find(s, window) != nullptr;
}

// Returns whether the window was visible before, not whether the call worked: the first show of a
// hidden window returns false, as does an unknown handle. Asking for the state it already has
// reaches neither the back-end nor the procedure.
bool ShowWindow(WindowHandle window, bool visible) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    auto record = backend ? Find(s, window) : nullptr;
    if (!record) {
        return false;
    }
    bool was = record->visible;
    record->visible = visible;
    lock.unlock();
    if (was != visible) {
        backend->ShowNativeWindow(window, visible);
        if (!visible) {
            lock.lock();
            // The procedure learns of the hide; the device's shell hides a window to close it.
            if (Find(s, window) && !record->destroying && s.backend.get() == backend) {
                const Point place = PlaceOf(s, *backend, *record);
                const Size size = backend->NativeClientSize(window);
                // Lives on this stack, so the procedure may use the pointer in lParam only during
                // the call.
                WindowPos pos{
                    window.value,
                    place.x,
                    place.y,
                    size.width,
                    size.height,
                    SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE};
                Call(s, lock, record, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
            }
        }
    }
    return was;
}

bool IsWindowVisible(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    auto record = Find(s, window);
    if (!record) {
        return false;
    }
    // A window counts as visible only if its whole chain of parents is: a shown child in a hidden
    // parent gives false. The walk ends when a top-level window's parent isn't found.
    for (; record; record = Find(s, record->parent)) {
        if (!record->visible) {
            return false;
        }
    }
    return true;
}

bool SetWindowText(WindowHandle window, std::u16string_view text) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    auto record = backend ? Find(s, window) : nullptr;
    if (!record) {
        return false;
    }
    // Kept in the record too, so that GetWindowText can answer from any thread without asking the
    // back-end.
    record->text = std::u16string(text);
    lock.unlock();
    backend->SetNativeWindowText(window, text);
    return true;
}

// Takes top-level windows only. The inner block releases the mutex before ShowWindow, which locks
// it again.
bool SetForegroundWindow(WindowHandle window) {
    State& s = TheState();
    WindowBackend* backend = nullptr;
    {
        Guard lock(s.mutex);
        backend = UiBackend(s, false);
        auto record = backend ? Find(s, window) : nullptr;
        if (!record || record->parent || record->destroying) {
            return false;
        }
    }
    ShowWindow(window, true);
    backend->ForegroundNativeWindow(window);
    return true;
}

WindowHandle SetFocus(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    if (!backend || !Find(s, window)) {
        return kNoWindow;
    }
    // If window 5 had the focus and was destroyed, SetFocus on window 7 returns 0 rather than the
    // dead handle.
    const WindowHandle before{Find(s, WindowHandle{s.focus}) ? s.focus : 0};
    // Recorded before the back-end acts, so a procedure it calls during the change already gets
    // the new window from GetFocus.
    s.focus = window.value;
    lock.unlock();
    backend->FocusNativeWindow(window);
    return before;
}

WindowHandle GetFocus() {
    State& s = TheState();
    Guard lock(s.mutex);
    return WindowHandle{Find(s, WindowHandle{s.focus}) ? s.focus : 0};
}

std::u16string GetWindowText(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    auto record = Find(s, window);
    return record ? record->text : std::u16string();
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    auto record = backend ? Find(s, window) : nullptr;
    // Zero width or height is accepted; only negative sizes are refused.
    if (!record || width < 0 || height < 0) {
        return false;
    }
    lock.unlock();
    backend->MoveNativeWindow(window, x, y, width, height, repaint);
    // A back-end may tell of the new size while it moves, or not at all (a hidden window).
    windowsystem::ClientSizeChanged(window);
    return true;
}

namespace {

// Runs a geometry query on the back-end under the state's lock. False, without running it, when
// the result has nowhere to go, the call is off the UI thread or the handle names no window.
template <typename Query>
bool QueryGeometry(WindowHandle window, const void* result, Query query) {
    // The query runs with the mutex held, so it may use only the back-end it is given; calling a
    // front-end function that locks would deadlock.
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    if (result == nullptr || !backend || !Find(s, window)) {
        return false;
    }
    query(*backend);
    return true;
}

}  // namespace

bool GetClientRect(WindowHandle window, Rect* rect) {
    return QueryGeometry(window, rect, [&](WindowBackend& backend) {
        const Size size = backend.NativeClientSize(window);
        *rect = Rect{0, 0, size.width, size.height};
    });
}

// Measures the client area in screen coordinates, without any frame: origin (100, 50) and size 300
// by 200 give (100, 50, 400, 250).
bool GetWindowRect(WindowHandle window, Rect* rect) {
    return QueryGeometry(window, rect, [&](WindowBackend& backend) {
        const Size size = backend.NativeClientSize(window);
        const Point origin = backend.NativeClientOrigin(window);
        *rect = Rect{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
    });
}

// With the client area at (100, 50), the point (10, 20) becomes (110, 70); ScreenToClient takes it
// back.
bool ClientToScreen(WindowHandle window, Point* point) {
    return QueryGeometry(window, point, [&](WindowBackend& backend) {
        const Point origin = backend.NativeClientOrigin(window);
        *point = Point{point->x + origin.x, point->y + origin.y};
    });
}

bool ScreenToClient(WindowHandle window, Point* point) {
    return QueryGeometry(window, point, [&](WindowBackend& backend) {
        const Point origin = backend.NativeClientOrigin(window);
        *point = Point{point->x - origin.x, point->y - origin.y};
    });
}

// The context draws on the back-end's measuring surface and is given the whole client area.
// Returns nullptr off the UI thread, for an unknown window, or when the back-end has no surface to
// give.
std::unique_ptr<PaintContext> GetDC(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    if (!backend || !Find(s, window)) {
        return nullptr;
    }
    const Size size = backend->NativeClientSize(window);
    std::unique_ptr<PaintSurface> surface = backend->MeasuringSurface(window);
    lock.unlock();
    if (!surface) {
        return nullptr;
    }
    return std::make_unique<PaintContext>(std::move(surface), Rect{0, 0, size.width, size.height});
}

// Takes over the context, and destroying it is the whole release; the window handle is not used.
void ReleaseDC(WindowHandle, std::unique_ptr<PaintContext> context) {
    context.reset();
}

// Destroys the window on WM_CLOSE and answers 0 to everything else, which for WM_CREATE lets the
// creation go on, as only -1 refuses it.
LResult DefaultWindowProcedure(WindowHandle window, Message message, WParam, LParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
    }
    return 0;
}

bool PostMessage(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!s.backend || !Find(s, window)) {
        return false;
    }
    s.posted.push_back({window, message, wParam, lParam, false});
    // Two wake-ups for two kinds of sleep: this one for the back-end's loop, the notify for a
    // thread in WaitForQueued.
    s.backend->WakeUiThread();
    s.changed.notify_all();
    return true;
}

// On the UI thread this is a direct call that overtakes everything queued. From another thread it
// blocks, without a time-out, until the UI thread handles the send, the window is removed or the
// system shuts down; the last two give 0, as does an unknown window.
LResult SendMessage(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    State& s = TheState();
    Guard lock(s.mutex);
    auto record = s.backend ? Find(s, window) : nullptr;
    if (!record) {
        return 0;
    }
    if (s.backend->IsUiThread()) {
        return Call(s, lock, record, message, wParam, lParam);
    }
    PendingSend send{window, message, wParam, lParam, std::this_thread::get_id()};
    s.sends.push_back(&send);
    s.backend->WakeUiThread();
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return send.done; });
    return send.result;
}

bool SetTimer(WindowHandle window, TimerId id, std::uint32_t periodMs) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    if (!backend || !Find(s, window)) {
        return false;
    }
    if (!backend->StartTimer(window, id, std::max(periodMs, kMinimumTimerPeriodMs))) {
        return false;
    }
    // Added only once the back-end has started it. DeliverTimer passes on only timers listed here,
    // and setting the same id again adds no second entry.
    s.timers.insert({window.value, id});
    return true;
}

bool KillTimer(WindowHandle window, TimerId id) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    // Dropped from the set before the back-end stops it, so a tick already on its way is ignored
    // by DeliverTimer.
    if (!backend || s.timers.erase({window.value, id}) == 0) {
        return false;
    }
    backend->StopTimer(window, id);
    return true;
}

int RunMessageLoop() {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, true);
    if (!backend) {
        return -1;
    }
    // Taken once: this call returns the stored code without running a loop, and the next one runs
    // normally.
    if (s.pendingQuit) {
        int code = *s.pendingQuit;
        s.pendingQuit.reset();
        return code;
    }
    if (s.quitting) {
        return s.quitCode;  // a nested loop started while the loops unwind ends at once
    }
    ++s.loopDepth;
    // Announces work queued before the loop began, so that the loop doesn't sleep on it.
    if (!s.posted.empty() || !s.sends.empty()) {
        backend->WakeUiThread();
    }
    lock.unlock();
    backend->RunLoop();
    lock.lock();
    --s.loopDepth;
    // A loop that the back-end ended without a quit message returns 0.
    int code = s.quitting ? s.quitCode : 0;
    if (s.loopDepth == 0) {
        s.quitting = false;
    }
    return code;
}

void PostQuitMessage(int exitCode) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    if (!backend) {
        return;
    }
    // Queued behind earlier posts, so those are dispatched first. The code goes through unsigned
    // to survive the trip in wParam: -1 travels as 4294967295 and DispatchQueued turns it back
    // into -1.
    s.posted.push_back(
        {kNoWindow, WM_QUIT, static_cast<WParam>(static_cast<unsigned>(exitCode)), 0, true});
    backend->WakeUiThread();
    s.changed.notify_all();
}

// Refused off the UI thread, inside a loop or inside a procedure, since those still use the
// back-end. Without a back-end it just clears the state and returns true. No WM_DESTROY is
// delivered to windows that are still open.
bool ShutdownWindowSystem() {
    State& s = TheState();
    std::unique_ptr<WindowBackend> backend;
    {
        Guard lock(s.mutex);
        if (s.backend && (!s.backend->IsUiThread() || s.loopDepth > 0 || s.callDepth > 0)) {
            return false;
        }
        // Moved out here and destroyed after the mutex is released, so that its teardown can call
        // back into the front end, which by then has no windows.
        backend = std::move(s.backend);
        // Wakes every thread still blocked in SendMessage; with the queue cleared, nothing else
        // would.
        for (PendingSend* send : s.sends) {
            FinishSend(s, send, 0);
        }
        s.sends.clear();
        s.handling.clear();
        s.classes.clear();
        s.windows.clear();
        s.posted.clear();
        s.timers.clear();
        s.quitting = false;
        s.pendingQuit.reset();
    }
    backend.reset();  // drops every native window and timer
    return true;
}

namespace windowsystem {

int DispatchQueued() {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!UiBackend(s, false)) {
        return 0;
    }
    int handled = 0;
    // Only what was posted before this pass, so that a procedure that keeps posting to itself
    // lets the back-end's own events (painting, input) run in between.
    std::size_t budget = s.posted.size();
    // Sends are drained before each posted message, so a blocked thread waits for at most the
    // procedure now running and the sends ahead of it. With three posts that each post another,
    // one pass handles three and leaves three for the next.
    while (true) {
        while (!s.sends.empty()) {
            HandleOneSend(s, lock);
            ++handled;
        }
        // Checked after every procedure, as any of them may have emptied the queue by destroying
        // windows or started a quit from a nested loop.
        if (budget == 0 || s.posted.empty() || s.quitting || !s.backend) {
            break;
        }
        PostedMessage m = s.posted.front();
        s.posted.pop_front();
        --budget;
        // Ends the pass at once; messages posted after the quit stay in the queue.
        if (m.quit) {
            ReachQuit(s, static_cast<int>(static_cast<unsigned>(m.wParam)));
            return handled;
        }
        if (auto record = Find(s, m.window)) {
            Call(s, lock, record, m.message, m.wParam, m.lParam);
            ++handled;
        }
    }
    // Asks for another pass to handle what the budget left over.
    if (s.backend && !s.quitting && (!s.posted.empty() || !s.sends.empty())) {
        s.backend->WakeUiThread();
    }
    return handled;
}

bool HasQueued() {
    State& s = TheState();
    Guard lock(s.mutex);
    return !s.posted.empty() || !s.sends.empty();
}

void DeliverTimer(WindowHandle window, TimerId id) {
    State& s = TheState();
    Guard lock(s.mutex);
    // Drops ticks that arrive after KillTimer, after the window's removal or while the loops
    // unwind.
    if (!UiBackend(s, false) || s.quitting || s.timers.count({window.value, id}) == 0) {
        return;
    }
    if (auto record = Find(s, window)) {
        Call(s, lock, record, WM_TIMER, id, 0);
    }
}

// Hands the back-end's own events straight to the procedure, past the queue. The 0 for an unknown
// window or a call off the UI thread looks the same as a procedure's 0.
LResult Deliver(WindowHandle window, Message message, WParam wParam, LParam lParam) {
    State& s = TheState();
    Guard lock(s.mutex);
    auto record = UiBackend(s, false) ? Find(s, window) : nullptr;
    return record ? Call(s, lock, record, message, wParam, lParam) : 0;
}

void ClientSizeChanged(WindowHandle window) {
    State& s = TheState();
    Guard lock(s.mutex);
    WindowBackend* backend = UiBackend(s, false);
    auto record = backend ? Find(s, window) : nullptr;
    if (!record || record->destroying) {
        return;
    }
    const Size size = backend->NativeClientSize(window);
    // The back-end and MoveWindow may both report one change; the second finds the size already
    // noted and sends nothing.
    if (size == record->clientSize) {
        return;
    }
    // Stored before WM_SIZE goes out, so that a procedure that triggers another report of the same
    // size doesn't receive the message again.
    record->clientSize = size;
    Call(s, lock, record, WM_SIZE, SIZE_RESTORED, MakeSizeLParam(size.width, size.height));
}

bool Quitting() {
    State& s = TheState();
    Guard lock(s.mutex);
    return s.quitting;
}

// Only looks: the code stays for RunMessageLoop to take. exitCode may be null.
bool PendingQuit(int* exitCode) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!s.pendingQuit) {
        return false;
    }
    if (exitCode) {
        *exitCode = *s.pendingQuit;
    }
    return true;
}

// Returns false at once, without calling done, off the UI thread or before there is a back-end.
// done runs with the mutex held, so it must not call a front-end function that locks;
// Thread::Join's only reads an atomic.
bool HandleSendsUntil(const std::function<bool()>& done) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!UiBackend(s, false)) {
        return false;
    }
    while (true) {
        while (!s.sends.empty()) {
            HandleOneSend(s, lock);
        }
        if (done()) {
            return true;
        }
        // Any notification, even a spurious one, just leads to another round of sends and done.
        // Posted messages wake it too but stay queued.
        s.changed.wait(lock);
    }
}

void WakeSendWaiters() {
    State& s = TheState();
    // The lock closes a gap: without it, the notification could fall between done() returning
    // false and the wait starting, and the waiter would sleep through it.
    Guard lock(s.mutex);
    s.changed.notify_all();
}

bool IsHandlingSendFrom(std::thread::id sender) {
    State& s = TheState();
    Guard lock(s.mutex);
    // Searches the whole list, because sends nest: the asking thread's message may lie beneath a
    // later one from another thread.
    return std::any_of(s.handling.begin(), s.handling.end(),
                       [&](const PendingSend* send) { return send->sender == sender; });
}

bool WaitForQueued(std::chrono::milliseconds timeout, bool sendsOnly) {
    State& s = TheState();
    Guard lock(s.mutex);
    // Handles nothing itself; returns true when there is work and false when the time ran out.
    // With sendsOnly set, a post wakes the wait, but the condition stays false and it goes on for
    // the time that remains.
    return s.changed.wait_for(
        lock, timeout, [&] { return !s.sends.empty() || (!sendsOnly && !s.posted.empty()); });
}

}  // namespace windowsystem

}  // namespace platform
