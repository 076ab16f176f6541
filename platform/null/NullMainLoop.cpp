// The null main-loop back-end.
//
// Implements:
//  [x] the UI thread: the process's main thread
//  [x] wake-ups from other threads (a condition the loop waits on)
//  [x] timers that fire from platform::GetTickCount, when the test runs what is queued or while the
//      loop runs; one tick per timer and pass however many periods passed
//  [x] the loop: dispatch, timers, wait; nested levels end together at a quit
//  [x] the test controls of NullMainLoop.h
#include "platform/null/NullMainLoop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/MainLoop.h"
#include "platform/MainLoopBackend.h"
#include "platform/TickCount.h"

namespace platform {

namespace {

class NullMainLoopBackend;

// The running back-end, for the test controls; set and cleared by the back-end itself.
std::mutex instanceMutex;
NullMainLoopBackend* instance = nullptr;

struct NullTimer {
    TimerId id;
    std::uint32_t periodMs;
    std::uint32_t startTick;  // when it was started or last fired
    std::uint64_t order;      // starting order, to break ties
};

class NullMainLoopBackend final : public MainLoopBackend {
public:
    NullMainLoopBackend() {
        std::lock_guard<std::mutex> guard(instanceMutex);
        instance = this;
    }
    ~NullMainLoopBackend() override {
        std::lock_guard<std::mutex> guard(instanceMutex);
        if (instance == this) {
            instance = nullptr;
        }
    }
    NullMainLoopBackend(const NullMainLoopBackend&) = delete;
    NullMainLoopBackend& operator=(const NullMainLoopBackend&) = delete;

    // The process's main thread, whichever thread made the back-end: a receive thread that sends
    // first must not become the UI thread.
    bool IsUiThread() const override { return ::syscall(SYS_gettid) == ::getpid(); }

    void WakeUiThread() override {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        woken_ = true;
        wake_.notify_all();
    }

    bool StartTimer(TimerId id, std::uint32_t periodMs) override {
        std::lock_guard<std::mutex> guard(timerMutex_);
        const NullTimer timer{id, periodMs, GetTickCount(), nextOrder_++};
        if (auto it = FindTimer(id); it != timers_.end()) {
            *it = timer;
        } else {
            timers_.push_back(timer);
        }
        return true;
    }

    void StopTimer(TimerId id) override {
        std::lock_guard<std::mutex> guard(timerMutex_);
        if (auto it = FindTimer(id); it != timers_.end()) {
            timers_.erase(it);
        }
    }

    void RunLoop() override {
        while (!mainloop::Quitting()) {
            int handled = mainloop::DispatchQueued();
            if (mainloop::Quitting()) {
                break;
            }
            handled += FireDueTimers();
            if (handled == 0) {
                WaitForWork();
            }
        }
    }

    // Every level of RunLoop watches the front end's quit state.
    void ExitLoops() override { WakeUiThread(); }

    // One tick per timer that is due now, the most overdue first.
    int FireDueTimers() {
        std::vector<NullTimer> due;
        const std::uint32_t now = GetTickCount();
        {
            std::lock_guard<std::mutex> guard(timerMutex_);
            for (const NullTimer& timer : timers_) {
                if (static_cast<std::uint32_t>(now - timer.startTick) >= timer.periodMs) {
                    due.push_back(timer);
                }
            }
        }
        std::sort(due.begin(), due.end(), [now](const NullTimer& a, const NullTimer& b) {
            // Overdue by more is due earlier; the tick count may have wrapped in between.
            const std::uint32_t lateA = now - a.startTick - a.periodMs;
            const std::uint32_t lateB = now - b.startTick - b.periodMs;
            return lateA != lateB ? lateA > lateB : a.order < b.order;
        });
        int fired = 0;
        for (const NullTimer& timer : due) {
            {
                std::lock_guard<std::mutex> guard(timerMutex_);
                auto it = FindTimer(timer.id);
                // Stopped or started again by an earlier tick of this pass.
                if (it == timers_.end() || it->order != timer.order) {
                    continue;
                }
                it->startTick = now;
            }
            mainloop::DeliverTimer(timer.id);
            ++fired;
        }
        return fired;
    }

private:
    std::vector<NullTimer>::iterator FindTimer(TimerId id) {
        return std::find_if(timers_.begin(), timers_.end(),
                            [id](const NullTimer& t) { return t.id == id; });
    }

    // Until another thread wakes the loop; with timers it looks again every few milliseconds,
    // since the tick count may be driven by the test.
    void WaitForWork() {
        bool haveTimers;
        {
            std::lock_guard<std::mutex> guard(timerMutex_);
            haveTimers = !timers_.empty();
        }
        std::unique_lock<std::mutex> lock(wakeMutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(haveTimers ? 5 : 100),
                       [this] { return woken_; });
        woken_ = false;
    }

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::mutex timerMutex_;
    std::vector<NullTimer> timers_;
    std::uint64_t nextOrder_ = 0;
};

// The back-end on the UI thread, started when there is none; nullptr elsewhere.
NullMainLoopBackend* UiInstance() {
    if (!IsUiThread()) {  // starts the back-end when none runs yet
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(instanceMutex);
    return instance;
}

}  // namespace

std::unique_ptr<MainLoopBackend> CreateMainLoopBackend() {
    return std::make_unique<NullMainLoopBackend>();
}

namespace null {

int RunQueued() {
    NullMainLoopBackend* backend = UiInstance();
    if (backend == nullptr) {
        return 0;
    }
    const bool quitBefore = mainloop::PendingQuit(nullptr);
    const int handled = mainloop::DispatchQueued();
    if ((mainloop::PendingQuit(nullptr) && !quitBefore) || mainloop::Quitting()) {
        return handled;  // timers come after the quit, as in the loop
    }
    return handled + backend->FireDueTimers();
}

bool RunUntilIdle(int maxPasses) {
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (RunQueued() == 0) {
            return true;
        }
    }
    return false;
}

bool WaitForQueued(std::chrono::milliseconds timeout) {
    return mainloop::WaitForQueued(timeout, false);
}

bool WaitForSend(std::chrono::milliseconds timeout) {
    return mainloop::WaitForQueued(timeout, true);
}

std::optional<int> PendingQuitCode() {
    int code = 0;
    if (mainloop::PendingQuit(&code)) {
        return code;
    }
    return std::nullopt;
}

bool ResetMainLoop() {
    if (!ShutdownMainLoop()) {
        return false;
    }
    mainloop::AllowRestart();
    return true;
}

}  // namespace null

}  // namespace platform
