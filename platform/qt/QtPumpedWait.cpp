// The pumped waits on Qt: a nested QEventLoop that a QSocketNotifier on the descriptor or a
// single-shot QTimer ends, so that paint events, input and the main loop's queued calls
// are handled while the UI thread waits for the network.
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <memory>
#include <vector>

#include "platform/MainLoopBackend.h"
#include "platform/PumpedWaitBackend.h"

namespace platform {

namespace {

class QtPumpedWaitBackend final : public PumpedWaitBackend {
public:
    bool CanPump() const override {
        const QCoreApplication* application = QCoreApplication::instance();
        return application != nullptr && application->thread() == QThread::currentThread() &&
               !QCoreApplication::closingDown();
    }

    PumpedWaitResult Pump(int descriptor, WaitFor what, int timeoutMs) override {
        if (mainloop::Quitting()) {
            return PumpedWaitResult::Interrupted;  // the loops unwind; a new one would not end
        }
        QEventLoop loop;
        PumpedWaitResult result = PumpedWaitResult::Interrupted;
        std::unique_ptr<QSocketNotifier> notifier;
        if (descriptor >= 0) {
            notifier = std::make_unique<QSocketNotifier>(
                static_cast<qintptr>(descriptor),
                what == WaitFor::Readable ? QSocketNotifier::Read : QSocketNotifier::Write);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &loop, [&] {
                result = PumpedWaitResult::Ready;
                notifier->setEnabled(false);
                loop.quit();
            });
        }
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            if (result == PumpedWaitResult::Interrupted) {
                result = PumpedWaitResult::TimedOut;
            }
            loop.quit();
        });
        timer.start(timeoutMs);
        loops_.push_back(&loop);
        loop.exec();
        loops_.pop_back();
        return result;
    }

    void Interrupt() override {
        for (QEventLoop* loop : loops_) {
            loop->quit();
        }
    }

private:
    std::vector<QEventLoop*> loops_;
};

}  // namespace

std::unique_ptr<PumpedWaitBackend> CreatePumpedWaitBackend() {
    return std::make_unique<QtPumpedWaitBackend>();
}

}  // namespace platform
