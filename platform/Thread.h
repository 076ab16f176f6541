// platform::Thread, the system's second thread: started with an entry routine, asked to stop,
// joined. Joining on the UI thread keeps running the calls that threads send to the UI thread
// meanwhile (platform/MainLoop.h), so a thread that is blocked in SendToUiThread can finish and
// be joined.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace platform {

class Thread {
public:
    // The entry routine; its result is the thread's exit code. The token reports RequestStop.
    using Routine = std::function<int(std::stop_token)>;

    // Starts routine on a new thread. Returns nullptr when routine is empty or the thread can't be
    // started.
    static std::unique_ptr<Thread> Start(Routine routine);

    // Asks the thread to stop (if it still runs) and joins it.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Sets the stop request that the routine's token reports. Never fails; the routine decides
    // when to return.
    void RequestStop();

    // Whether RequestStop has been called.
    bool StopRequested() const;

    // Whether the routine has returned.
    bool Finished() const;

    // Waits until the routine has returned. On the UI thread, calls sent from other threads are
    // run while it waits (posted calls and timers are not). Returns true
    // once joined (also when joined before). Returns false at once, without waiting, when called on
    // the thread itself, or on the UI thread inside the running of a call that this thread
    // sent: that thread waits for the handling to end, which would wait for it.
    bool Join();

    // The routine's result, valid after a successful Join; 0 before.
    int ExitCode() const;

private:
    // Shared with the running routine, so that a thread left to end on its own never reaches
    // a destroyed object.
    struct Shared {
        std::stop_source stop;
        std::atomic<bool> finished{false};
        std::atomic<int> exitCode{0};
    };

    Thread() = default;

    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::thread thread_;
};

}  // namespace platform
