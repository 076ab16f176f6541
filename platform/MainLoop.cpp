// The main loop's front end: the posted calls, the sends from other threads, the timer table and
// the loop levels, all under one mutex. Calls and ticks always run without the mutex held, so that
// they may post, send, start and stop timers freely. The back-end (MainLoopBackend) is created on
// first use, from any thread.
#include "platform/MainLoop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/MainLoopBackend.h"

namespace platform {

namespace {

struct PostedCall {
    UiCall call;
    bool quit = false;  // the quit marker; code is its exit code
    int code = 0;
};

// A send from another thread; it lives on the sender's stack until done.
struct PendingSend {
    const UiCall* call;
    std::thread::id sender;
    bool ran = false;
    bool done = false;
};

struct State {
    std::mutex mutex;
    // Signalled when a send is done, work is queued, or a thread waiting in HandleSendsUntil should
    // look at its condition again.
    std::condition_variable changed;
    std::unique_ptr<MainLoopBackend> backend;
    bool shutDown = false;  // ShutdownMainLoop ran: nothing starts a back-end again
    std::deque<PostedCall> posted;
    std::deque<PendingSend*> sends;
    std::vector<PendingSend*> handling;  // sends whose call runs now, innermost last
    // Shared, so that a tick that stops or restarts its own timer keeps running to its end.
    std::map<TimerId, std::shared_ptr<const UiCall>> timers;
    int loopDepth = 0;
    int callDepth = 0;  // calls and ticks running now
    bool quitting = false;
    int quitCode = 0;
    std::optional<int> pendingQuit;
};

State& TheState() {
    static State state;
    return state;
}

using Guard = std::unique_lock<std::mutex>;

// The back-end, created first when there is none (unless the loop was shut down); nullptr when
// none can run.
MainLoopBackend* Backend(State& s) {
    if (!s.backend && !s.shutDown) {
        s.backend = CreateMainLoopBackend();
    }
    return s.backend.get();
}

// The back-end when the caller is on the UI thread, else nullptr.
MainLoopBackend* UiBackend(State& s) {
    MainLoopBackend* backend = Backend(s);
    return backend != nullptr && backend->IsUiThread() ? backend : nullptr;
}

// Runs a call with the mutex released.
void Call(State& s, Guard& lock, const UiCall& call) {
    ++s.callDepth;
    lock.unlock();
    call();
    lock.lock();
    --s.callDepth;
}

void FinishSend(State& s, PendingSend* send, bool ran) {
    send->ran = ran;
    send->done = true;
    s.changed.notify_all();
}

void HandleOneSend(State& s, Guard& lock) {
    PendingSend* send = s.sends.front();
    s.sends.pop_front();
    s.handling.push_back(send);
    Call(s, lock, *send->call);
    s.handling.erase(std::find(s.handling.begin(), s.handling.end(), send));
    FinishSend(s, send, true);
}

void ReachQuit(State& s, int exitCode) {
    if (s.loopDepth > 0) {
        s.quitting = true;
        s.quitCode = exitCode;
        s.backend->ExitLoops();
    } else {
        s.pendingQuit = exitCode;
    }
}

}  // namespace

bool PostToUiThread(UiCall call) {
    if (!call) {
        return false;
    }
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = Backend(s);
    if (backend == nullptr) {
        return false;
    }
    s.posted.push_back({std::move(call), false, 0});
    backend->WakeUiThread();
    s.changed.notify_all();
    return true;
}

bool SendToUiThread(const UiCall& call) {
    if (!call) {
        return false;
    }
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = Backend(s);
    if (backend == nullptr) {
        return false;
    }
    if (backend->IsUiThread()) {
        Call(s, lock, call);
        return true;
    }
    PendingSend send{&call, std::this_thread::get_id()};
    s.sends.push_back(&send);
    backend->WakeUiThread();
    s.changed.notify_all();
    s.changed.wait(lock, [&] { return send.done; });
    return send.ran;
}

bool IsUiThread() {
    State& s = TheState();
    Guard lock(s.mutex);
    return UiBackend(s) != nullptr;
}

bool StartTimer(TimerId id, std::uint32_t periodMs, UiCall tick) {
    if (!tick) {
        return false;
    }
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = UiBackend(s);
    if (backend == nullptr || !backend->StartTimer(id, std::max(periodMs, kMinimumTimerPeriodMs))) {
        return false;
    }
    // The tick it replaces is let go outside the mutex: its captures may call in here.
    std::shared_ptr<const UiCall> replaced =
        std::exchange(s.timers[id], std::make_shared<const UiCall>(std::move(tick)));
    lock.unlock();
    return true;
}

bool StopTimer(TimerId id) {
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = UiBackend(s);
    auto it = backend != nullptr ? s.timers.find(id) : s.timers.end();
    if (it == s.timers.end()) {
        return false;
    }
    std::shared_ptr<const UiCall> stopped = std::move(it->second);
    s.timers.erase(it);
    backend->StopTimer(id);
    lock.unlock();
    return true;
}

bool IsTimerRunning(TimerId id) {
    State& s = TheState();
    Guard lock(s.mutex);
    return s.timers.count(id) != 0;
}

void QuitMainLoop(int exitCode) {
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = UiBackend(s);
    if (backend == nullptr) {
        return;
    }
    s.posted.push_back({{}, true, exitCode});
    backend->WakeUiThread();
    s.changed.notify_all();
}

int RunMainLoop() {
    State& s = TheState();
    Guard lock(s.mutex);
    MainLoopBackend* backend = UiBackend(s);
    if (backend == nullptr) {
        return -1;
    }
    if (s.pendingQuit) {
        const int code = *s.pendingQuit;
        s.pendingQuit.reset();
        return code;
    }
    if (s.quitting) {
        return s.quitCode;  // a level started while the loops unwind ends at once
    }
    ++s.loopDepth;
    if (!s.posted.empty() || !s.sends.empty()) {
        backend->WakeUiThread();
    }
    lock.unlock();
    backend->RunLoop();
    lock.lock();
    --s.loopDepth;
    const int code = s.quitting ? s.quitCode : 0;
    if (s.loopDepth == 0) {
        s.quitting = false;
    }
    return code;
}

bool ShutdownMainLoop() {
    State& s = TheState();
    std::unique_ptr<MainLoopBackend> backend;
    std::deque<PostedCall> posted;
    std::map<TimerId, std::shared_ptr<const UiCall>> timers;
    {
        Guard lock(s.mutex);
        if (s.backend && (!s.backend->IsUiThread() || s.loopDepth > 0 || s.callDepth > 0)) {
            return false;
        }
        s.shutDown = true;
        backend = std::move(s.backend);
        for (PendingSend* send : s.sends) {
            FinishSend(s, send, false);
        }
        s.sends.clear();
        s.handling.clear();
        posted.swap(s.posted);
        timers.swap(s.timers);
        s.quitting = false;
        s.pendingQuit.reset();
    }
    // Outside the mutex: the calls' captures and the back-end's timers go.
    posted.clear();
    timers.clear();
    backend.reset();
    return true;
}

namespace mainloop {

int DispatchQueued() {
    State& s = TheState();
    Guard lock(s.mutex);
    if (UiBackend(s) == nullptr) {
        return 0;
    }
    int handled = 0;
    // Only what was posted before this pass, so that a call that keeps posting lets the
    // back-end's own events (painting, input) run in between.
    std::size_t budget = s.posted.size();
    while (true) {
        while (!s.sends.empty()) {
            HandleOneSend(s, lock);
            ++handled;
        }
        if (budget == 0 || s.posted.empty() || s.quitting || !s.backend) {
            break;
        }
        PostedCall next = std::move(s.posted.front());
        s.posted.pop_front();
        --budget;
        if (next.quit) {
            ReachQuit(s, next.code);
            return handled;
        }
        Call(s, lock, next.call);
        ++handled;
        // The call's captures go outside the mutex, here at the end of the pass or the next one.
        lock.unlock();
        next.call = nullptr;
        lock.lock();
    }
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

void DeliverTimer(TimerId id) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (UiBackend(s) == nullptr || s.quitting) {
        return;
    }
    auto it = s.timers.find(id);
    if (it == s.timers.end()) {
        return;
    }
    std::shared_ptr<const UiCall> tick = it->second;
    Call(s, lock, *tick);
    lock.unlock();
    tick.reset();  // the last owner when the tick stopped its timer
}

bool Quitting() {
    State& s = TheState();
    Guard lock(s.mutex);
    return s.quitting;
}

bool PendingQuit(int* exitCode) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!s.pendingQuit) {
        return false;
    }
    if (exitCode != nullptr) {
        *exitCode = *s.pendingQuit;
    }
    return true;
}

bool HandleSendsUntil(const std::function<bool()>& done) {
    State& s = TheState();
    Guard lock(s.mutex);
    if (UiBackend(s) == nullptr) {
        return false;
    }
    while (true) {
        while (!s.sends.empty()) {
            HandleOneSend(s, lock);
        }
        if (done()) {
            return true;
        }
        s.changed.wait(lock);
    }
}

void WakeSendWaiters() {
    State& s = TheState();
    Guard lock(s.mutex);
    s.changed.notify_all();
}

bool IsHandlingSendFrom(std::thread::id sender) {
    State& s = TheState();
    Guard lock(s.mutex);
    return std::any_of(s.handling.begin(), s.handling.end(),
                       [&](const PendingSend* send) { return send->sender == sender; });
}

bool WaitForQueued(std::chrono::milliseconds timeout, bool sendsOnly) {
    State& s = TheState();
    Guard lock(s.mutex);
    return s.changed.wait_for(
        lock, timeout, [&] { return !s.sends.empty() || (!sendsOnly && !s.posted.empty()); });
}

bool AllowRestart() {
    State& s = TheState();
    Guard lock(s.mutex);
    if (!s.shutDown) {
        return false;
    }
    s.shutDown = false;
    return true;
}

}  // namespace mainloop

}  // namespace platform
