// The main loop on Qt's event loop. The program links it with lirnato_platform_qt; the
// QCoreApplication (the program's QApplication) must exist before the first call and outlive
// ShutdownMainLoop.
//
// Implements:
//  [x] the UI thread: the QCoreApplication's thread
//  [x] wake-ups: one queued event to a dispatcher object on the UI thread, so that queued calls and
//      sends from other threads are run by whatever loop runs there (QCoreApplication::exec, a
//      modal dialog's exec, a pumped wait's QEventLoop)
//  [x] timers: one QTimer per id, parented to the dispatcher
//  [x] the loop: QCoreApplication::exec at the outermost level, a QEventLoop when nested; a quit
//      ends every level (QCoreApplication::exit ends the thread's nested loops too, a modal
//      dialog's among them)
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <climits>
#include <map>
#include <memory>
#include <vector>

#include "platform/MainLoopBackend.h"

namespace platform {

namespace {

// Receives the wake-up events on the UI thread; at most one is on its way.
class Dispatcher final : public QObject {
public:
    // Posts a wake-up unless one is on its way. Any thread.
    void Wake() {
        if (wakePending_.exchange(true)) {
            return;
        }
        auto* wake = new QEvent(WakeType());
        // Made here, recognised on the UI thread. Qt's queue orders the two under its own lock,
        // which ThreadSanitizer does not see in a Qt built without it; the release and acquire on
        // posted_ give the same order in a form it sees.
        posted_.store(wake, std::memory_order_release);
        QCoreApplication::postEvent(this, wake);
    }

    bool event(QEvent* event) override {
        if (event == posted_.load(std::memory_order_acquire)) {
            // Cleared before another wake-up can be posted: a later event that Qt puts at the
            // same address is not one.
            posted_.store(nullptr, std::memory_order_relaxed);
            wakePending_.store(false);
            mainloop::DispatchQueued();
            return true;
        }
        return QObject::event(event);
    }

private:
    static QEvent::Type WakeType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    std::atomic<bool> wakePending_{false};
    std::atomic<QEvent*> posted_{nullptr};
};

class QtMainLoopBackend final : public MainLoopBackend {
public:
    QtMainLoopBackend() : dispatcher_(new Dispatcher) {
        // Made on whichever thread asked first, the dispatcher must receive its events on the UI
        // thread.
        dispatcher_->moveToThread(QCoreApplication::instance()->thread());
    }

    ~QtMainLoopBackend() override {
        delete dispatcher_;  // and with it every timer and pending wake-up
    }

    QtMainLoopBackend(const QtMainLoopBackend&) = delete;
    QtMainLoopBackend& operator=(const QtMainLoopBackend&) = delete;

    bool IsUiThread() const override {
        const QCoreApplication* application = QCoreApplication::instance();
        return application != nullptr && QThread::currentThread() == application->thread();
    }

    void WakeUiThread() override { dispatcher_->Wake(); }

    bool StartTimer(TimerId id, std::uint32_t periodMs) override {
        QTimer*& timer = timers_[id];
        if (timer == nullptr) {
            timer = new QTimer(dispatcher_);
            QObject::connect(timer, &QTimer::timeout, dispatcher_,
                             [id] { mainloop::DeliverTimer(id); });
        }
        timer->start(static_cast<int>(std::min<std::uint32_t>(periodMs, INT_MAX)));
        return true;
    }

    void StopTimer(TimerId id) override {
        auto it = timers_.find(id);
        if (it == timers_.end()) {
            return;
        }
        // May run inside the timer's own timeout (a tick that stops its timer).
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

    void RunLoop() override {
        if (QThread::currentThread()->loopLevel() == 0) {
            appExec_ = true;
            QCoreApplication::exec();
            appExec_ = false;
            return;
        }
        QEventLoop loop;
        loops_.push_back(&loop);
        loop.exec();
        loops_.pop_back();
    }

    void ExitLoops() override {
        if (appExec_) {
            QCoreApplication::exit(0);  // every event loop of the thread, modal ones too
            return;
        }
        for (QEventLoop* loop : loops_) {
            loop->exit(0);
        }
    }

private:
    Dispatcher* dispatcher_;
    std::map<TimerId, QTimer*> timers_;
    std::vector<QEventLoop*> loops_;
    bool appExec_ = false;
};

}  // namespace

std::unique_ptr<MainLoopBackend> CreateMainLoopBackend() {
    if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) {
        return nullptr;
    }
    return std::make_unique<QtMainLoopBackend>();
}

}  // namespace platform
