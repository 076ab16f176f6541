// The thread object. Its join on the UI thread waits through the main loop, which runs the
// cross-thread sends while waiting (platform/MainLoop.cpp).
#include "platform/Thread.h"

#include <system_error>

#include "platform/MainLoopBackend.h"

namespace platform {

std::unique_ptr<Thread> Thread::Start(Routine routine) {
    if (!routine) {
        return nullptr;
    }
    std::unique_ptr<Thread> thread(new Thread());
    try {
        thread->thread_ = std::thread([shared = thread->shared_, routine = std::move(routine)] {
            int code = routine(shared->stop.get_token());
            shared->exitCode.store(code);
            shared->finished.store(true);
            mainloop::WakeSendWaiters();
        });
    } catch (const std::system_error&) {
        return nullptr;  // no resources for another thread
    }
    return thread;
}

Thread::~Thread() {
    RequestStop();
    Join();
    if (thread_.joinable()) {
        // Destroyed on its own thread or under a send it made: let it end on its own.
        thread_.detach();
    }
}

void Thread::RequestStop() {
    shared_->stop.request_stop();
}

bool Thread::StopRequested() const {
    return shared_->stop.stop_requested();
}

bool Thread::Finished() const {
    return shared_->finished.load();
}

bool Thread::Join() {
    if (!thread_.joinable()) {
        return true;
    }
    if (thread_.get_id() == std::this_thread::get_id()) {
        return false;
    }
    if (mainloop::IsHandlingSendFrom(thread_.get_id())) {
        return false;
    }
    // Off the UI thread, or without a main loop, this only waits.
    mainloop::HandleSendsUntil([shared = shared_] { return shared->finished.load(); });
    thread_.join();
    return true;
}

int Thread::ExitCode() const {
    return shared_->exitCode.load();
}

}  // namespace platform
