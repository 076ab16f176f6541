// Waits that keep the window alive: the scope, the interruption, and the plain poll that stands
// in where nothing can be pumped.
#include "platform/PumpedWait.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/PumpedWaitBackend.h"

namespace platform {

namespace {

// Counts the scopes open on this thread. On a thread where it is 0, waits look at neither the
// interruption flag nor the back-end and go straight to Poll.
thread_local int scopeDepth = 0;
std::atomic<bool> interrupted{false};

PumpedWaitBackend* Backend() {
    // Made once, at the first call; a null result is kept too, so creation is not tried again.
    static std::unique_ptr<PumpedWaitBackend> backend = CreatePumpedWaitBackend();
    return backend.get();
}

// A poll restarted after a signal with the time that is left; -1 waits for the time alone.
PumpedWaitResult Poll(int descriptor, WaitFor what, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (descriptor < 0) {
        std::this_thread::sleep_until(end);
        return PumpedWaitResult::TimedOut;
    }
    pollfd fd{descriptor, static_cast<short>(what == WaitFor::Readable ? POLLIN : POLLOUT), 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // After a signal the deadline may already be past. The clamp to 0 matters because poll
        // takes a negative time as "wait for ever".
        const int ready = poll(&fd, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready > 0) {
            // An error or hang-up on the descriptor also counts as Ready; only a descriptor that
            // is not open gives Failed.
            return (fd.revents & POLLNVAL) != 0 ? PumpedWaitResult::Failed
                                                : PumpedWaitResult::Ready;
        }
        if (ready == 0) {
            return PumpedWaitResult::TimedOut;
        }
        if (errno != EINTR) {
            return PumpedWaitResult::Failed;
        }
    }
}

}  // namespace

KeepWindowAlive::KeepWindowAlive() {
    ++scopeDepth;
}

KeepWindowAlive::~KeepWindowAlive() {
    // An inner scope leaves the flag set, so the outer waits keep unwinding.
    if (--scopeDepth == 0) {
        interrupted.store(false);
    }
}

bool KeepsWindowAlive() {
    return scopeDepth > 0;
}

PumpedWaitResult WaitForDescriptor(int descriptor, WaitFor what, int timeoutMs) {
    if (timeoutMs < 0) {
        return PumpedWaitResult::Failed;
    }
    if (scopeDepth > 0) {
        if (interrupted.load()) {
            return PumpedWaitResult::Interrupted;
        }
        PumpedWaitBackend* backend = Backend();
        // Pump requires a time above 0, so a mere look (0) goes to Poll even inside a scope.
        if (backend != nullptr && backend->CanPump() && timeoutMs > 0) {
            return backend->Pump(descriptor, what, timeoutMs);
        }
    }
    return Poll(descriptor, what, timeoutMs);
}

bool PauseKeepingWindowAlive(int milliseconds) {
    // Without the clamp a negative pause would give Failed before the interruption is looked at,
    // and so return true.
    return WaitForDescriptor(-1, WaitFor::Readable, std::max(milliseconds, 0)) !=
           PumpedWaitResult::Interrupted;
}

void InterruptPumpedWaits() {
    if (scopeDepth == 0) {
        return;
    }
    // The flag is set before the running pumps are ended, so a wait started while they unwind
    // returns at once.
    interrupted.store(true);
    if (PumpedWaitBackend* backend = Backend()) {
        backend->Interrupt();
    }
}

bool PumpedWaitsInterrupted() {
    return interrupted.load();
}

}  // namespace platform
