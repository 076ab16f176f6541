// The null window-system back-end.
//
// Implements:
//  [x] windows without a native side (the front end keeps text and visibility)
//  [x] the UI thread: the thread that starts the window system
//  [x] wake-ups from other threads (a condition the loop waits on)
//  [x] timers that fire from platform::GetTickCount, when pumped or while the loop runs
//  [x] the loop: dispatch, timers, wait; nested levels end together at a quit
//  [x] geometry kept per window; user resizes and the close button driven by the test
//  [x] bringing a window to the front: remembered for the test (nothing is minimised here)
//  [x] the test controls of NullWindowBackend.h
// Painting and the report list have null back-ends of their own.
#include "platform/null/NullWindowBackend.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "platform/TickCount.h"
#include "platform/WindowBackend.h"
#include "platform/null/NullPaint.h"

namespace platform {

namespace {

class NullWindowBackend;

// The running back-end, for the test controls; set and cleared by the back-end itself.
std::mutex instanceMutex;
NullWindowBackend* instance = nullptr;

struct NullTimer {
    WindowHandle window;
    TimerId id;
    std::uint32_t periodMs;
    std::uint32_t startTick;  // when it was set or last fired
    std::uint64_t order;      // setting order, to break ties
};

class NullWindowBackend final : public WindowBackend {
public:
    NullWindowBackend() : uiThread_(std::this_thread::get_id()) {
        std::lock_guard<std::mutex> guard(instanceMutex);
        instance = this;
    }
    ~NullWindowBackend() override {
        std::lock_guard<std::mutex> guard(instanceMutex);
        if (instance == this) {
            instance = nullptr;
        }
    }

    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }

    bool CreateNativeWindow(const NativeWindowSpec& spec) override {
        const bool topLevel = !spec.parent;
        auto pick = [](int value, int fallback) { return value == kUseDefault ? fallback : value; };
        Place place;
        place.parent = spec.parent;
        place.x = pick(spec.x, 0);
        place.y = pick(spec.y, 0);
        place.size = Size{std::max(0, pick(spec.width, topLevel ? kDefaultWindowWidth : 0)),
                          std::max(0, pick(spec.height, topLevel ? kDefaultWindowHeight : 0))};
        std::lock_guard<std::mutex> guard(placeMutex_);
        places_[spec.handle.value] = place;
        return true;
    }
    void DestroyNativeWindow(WindowHandle window) override {
        std::lock_guard<std::mutex> guard(placeMutex_);
        places_.erase(window.value);
    }
    void ShowNativeWindow(WindowHandle, bool) override {}
    void FocusNativeWindow(WindowHandle) override {}
    void ForegroundNativeWindow(WindowHandle window) override { foreground_ = window.value; }
    void SetNativeWindowText(WindowHandle, std::u16string_view) override {}

    void MoveNativeWindow(WindowHandle window, int x, int y, int width, int height, bool) override {
        std::lock_guard<std::mutex> guard(placeMutex_);
        if (auto it = places_.find(window.value); it != places_.end()) {
            it->second.x = x;
            it->second.y = y;
            it->second.size = Size{width, height};
        }
    }
    Size NativeClientSize(WindowHandle window) const override {
        std::lock_guard<std::mutex> guard(placeMutex_);
        auto it = places_.find(window.value);
        return it == places_.end() ? Size{} : it->second.size;
    }
    Point NativeClientOrigin(WindowHandle window) const override {
        std::lock_guard<std::mutex> guard(placeMutex_);
        Point origin;
        for (auto it = places_.find(window.value); it != places_.end();
             it = places_.find(it->second.parent.value)) {
            origin.x += it->second.x;
            origin.y += it->second.y;
        }
        return origin;
    }
    std::unique_ptr<PaintSurface> MeasuringSurface(WindowHandle window) override {
        return null::MakeRecordingSurface(window);
    }

    // For the test controls: the window brought to the front last (0 for none).
    std::uint64_t Foreground() const { return foreground_; }

    // For the test controls: whether the window exists and has no parent.
    bool IsTopLevel(WindowHandle window) const {
        std::lock_guard<std::mutex> guard(placeMutex_);
        auto it = places_.find(window.value);
        return it != places_.end() && !it->second.parent;
    }
    bool Resize(WindowHandle window, Size size) {
        std::lock_guard<std::mutex> guard(placeMutex_);
        auto it = places_.find(window.value);
        if (it == places_.end()) {
            return false;
        }
        it->second.size = size;
        return true;
    }

    void WakeUiThread() override {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        woken_ = true;
        wake_.notify_all();
    }

    bool StartTimer(WindowHandle window, TimerId id, std::uint32_t periodMs) override {
        std::lock_guard<std::mutex> guard(timerMutex_);
        auto it = FindTimer(window, id);
        NullTimer timer{window, id, periodMs, GetTickCount(), nextOrder_++};
        if (it != timers_.end()) {
            *it = timer;
        } else {
            timers_.push_back(timer);
        }
        return true;
    }

    void StopTimer(WindowHandle window, TimerId id) override {
        std::lock_guard<std::mutex> guard(timerMutex_);
        auto it = FindTimer(window, id);
        if (it != timers_.end()) {
            timers_.erase(it);
        }
    }

    void RunLoop() override {
        while (!windowsystem::Quitting()) {
            int handled = windowsystem::DispatchQueued();
            if (windowsystem::Quitting()) {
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

    // One WM_TIMER per timer that is due now, earliest due first.
    int FireDueTimers() {
        std::vector<NullTimer> due;
        std::uint32_t now = GetTickCount();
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
            std::uint32_t lateA = now - a.startTick - a.periodMs;
            std::uint32_t lateB = now - b.startTick - b.periodMs;
            return lateA != lateB ? lateA > lateB : a.order < b.order;
        });
        int fired = 0;
        for (const NullTimer& timer : due) {
            {
                std::lock_guard<std::mutex> guard(timerMutex_);
                auto it = FindTimer(timer.window, timer.id);
                // Killed or set again by an earlier WM_TIMER of this pass.
                if (it == timers_.end() || it->order != timer.order) {
                    continue;
                }
                it->startTick = now;
            }
            windowsystem::DeliverTimer(timer.window, timer.id);
            ++fired;
        }
        return fired;
    }

private:
    std::atomic<std::uint64_t> foreground_{0};
    struct Place {
        WindowHandle parent;
        int x = 0;
        int y = 0;
        Size size;
    };

    std::vector<NullTimer>::iterator FindTimer(WindowHandle window, TimerId id) {
        return std::find_if(timers_.begin(), timers_.end(),
                            [&](const NullTimer& t) { return t.window == window && t.id == id; });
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

    const std::thread::id uiThread_;
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    std::mutex timerMutex_;
    std::vector<NullTimer> timers_;
    std::uint64_t nextOrder_ = 0;
    mutable std::mutex placeMutex_;
    std::map<std::uint64_t, Place> places_;
};

NullWindowBackend* UiInstance() {
    NullWindowBackend* backend;
    {
        std::lock_guard<std::mutex> guard(instanceMutex);
        backend = instance;
    }
    return backend != nullptr && backend->IsUiThread() ? backend : nullptr;
}

}  // namespace

std::unique_ptr<WindowBackend> CreateWindowBackend() {
    return std::make_unique<NullWindowBackend>();
}

namespace null {

int PumpMessages() {
    NullWindowBackend* backend = UiInstance();
    if (backend == nullptr) {
        return 0;
    }
    const bool quitBefore = windowsystem::PendingQuit(nullptr);
    int handled = windowsystem::DispatchQueued();
    if ((windowsystem::PendingQuit(nullptr) && !quitBefore) || windowsystem::Quitting()) {
        return handled;  // timers come after the quit, as in the loop
    }
    return handled + backend->FireDueTimers();
}

bool RunUntilIdle(int maxPasses) {
    for (int pass = 0; pass < maxPasses; ++pass) {
        if (PumpMessages() == 0) {
            return true;
        }
    }
    return false;
}

bool WaitForMessages(std::chrono::milliseconds timeout) {
    return windowsystem::WaitForQueued(timeout, false);
}

bool WaitForSend(std::chrono::milliseconds timeout) {
    return windowsystem::WaitForQueued(timeout, true);
}

bool ResizeByUser(WindowHandle window, int width, int height) {
    NullWindowBackend* backend = UiInstance();
    if (backend == nullptr || width < 0 || height < 0 || !IsWindow(window) ||
        !backend->Resize(window, Size{width, height})) {
        return false;
    }
    windowsystem::ClientSizeChanged(window);
    return true;
}

bool PressCloseButton(WindowHandle window) {
    NullWindowBackend* backend = UiInstance();
    if (backend == nullptr || !IsWindow(window) || !backend->IsTopLevel(window)) {
        return false;
    }
    ShowWindow(window, false);
    return true;
}

WindowHandle ForegroundWindow() {
    NullWindowBackend* backend = UiInstance();
    return WindowHandle{backend != nullptr ? backend->Foreground() : 0};
}

std::optional<int> PendingQuitCode() {
    int code;
    if (windowsystem::PendingQuit(&code)) {
        return code;
    }
    return std::nullopt;
}

}  // namespace null

}  // namespace platform
