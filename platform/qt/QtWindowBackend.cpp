// The Qt 6 Widgets back-end of the window system.
//
// Implements:
//  [x] each window a QWidget: top-level without a parent, a child of its parent's widget with one
//      (whatever its style bits); the title from the window text; a close by the window manager
//      delivers WM_CLOSE
//  [x] the UI thread: the QApplication's thread
//  [x] wake-ups: one queued event to a dispatcher object, so queued messages and sends from other
//      threads are handled by whatever loop runs (QApplication::exec, QDialog::exec, a QEventLoop)
//  [x] timers: one QTimer per window and id
//  [x] the loop: QApplication::exec at the outermost level, a QEventLoop when nested; a quit ends
//      every level (QCoreApplication::exit), as on the device a quit also ends modal loops
//  [ ] painting, input, native controls: later
#include "platform/qt/QtWindowBackend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/WindowBackend.h"

namespace platform {

namespace {

QString ToQString(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

class QtWindow final : public QWidget {
public:
    QtWindow(WindowHandle handle, QWidget* parent) : QWidget(parent), handle_(handle) {}

protected:
    // The window manager asks; the procedure decides (its default processing destroys).
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        windowsystem::Deliver(handle_, WM_CLOSE, 0, 0);
    }

private:
    WindowHandle handle_;
};

// Receives the wake-up events on the UI thread.
class Dispatcher final : public QObject {
public:
    static QEvent::Type WakeType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    bool event(QEvent* event) override {
        if (event->type() == WakeType()) {
            wakePending.store(false);
            windowsystem::DispatchQueued();
            return true;
        }
        return QObject::event(event);
    }

    std::atomic<bool> wakePending{false};
};

class QtWindowBackend;
QtWindowBackend* instance = nullptr;

class QtWindowBackend final : public WindowBackend {
public:
    QtWindowBackend() : dispatcher_(new Dispatcher) {
        // Created off the UI thread, the dispatcher must still receive its events there.
        dispatcher_->moveToThread(QCoreApplication::instance()->thread());
        // Only a quit message ends the program, as on the device.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        instance = this;
    }

    ~QtWindowBackend() override {
        instance = nullptr;
        for (auto& [handle, widget] : windows_) {
            delete widget.data();  // a parent takes its children along; their pointers clear
        }
        for (auto& widget : dying_) {
            delete widget.data();
        }
        delete dispatcher_;  // and with it every timer and pending wake-up
    }

    QtWindowBackend(const QtWindowBackend&) = delete;
    QtWindowBackend& operator=(const QtWindowBackend&) = delete;

    bool IsUiThread() const override {
        QCoreApplication* app = QCoreApplication::instance();
        return app != nullptr && QThread::currentThread() == app->thread();
    }

    bool CreateNativeWindow(const NativeWindowSpec& spec) override {
        QWidget* parent = nullptr;
        if (spec.parent) {
            parent = Widget(spec.parent);
            if (parent == nullptr) {
                return false;
            }
        }
        auto* widget = new QtWindow(spec.handle, parent);
        widget->setWindowTitle(ToQString(spec.text));
        QPoint position = widget->pos();
        if (spec.x != kUseDefault) {
            position.setX(spec.x);
        }
        if (spec.y != kUseDefault) {
            position.setY(spec.y);
        }
        if (spec.x != kUseDefault || spec.y != kUseDefault) {
            widget->move(position);
        }
        if (spec.width != kUseDefault && spec.height != kUseDefault) {
            widget->resize(spec.width, spec.height);
        }
        windows_[spec.handle.value] = widget;
        return true;
    }

    void DestroyNativeWindow(WindowHandle window) override {
        auto it = windows_.find(window.value);
        if (it == windows_.end()) {
            return;
        }
        QPointer<QWidget> widget = it->second;
        windows_.erase(it);
        if (widget) {
            // The widget may be in one of its own event handlers (a close); it goes once
            // control is back in the loop, or with the back-end.
            widget->hide();
            widget->deleteLater();
            std::erase_if(dying_, [](const QPointer<QWidget>& w) { return w.isNull(); });
            dying_.push_back(widget);
        }
    }

    void ShowNativeWindow(WindowHandle window, bool visible) override {
        if (QWidget* widget = Widget(window)) {
            widget->setVisible(visible);
        }
    }

    void SetNativeWindowText(WindowHandle window, std::u16string_view text) override {
        if (QWidget* widget = Widget(window)) {
            widget->setWindowTitle(ToQString(text));
        }
    }

    void WakeUiThread() override {
        if (!dispatcher_->wakePending.exchange(true)) {
            QCoreApplication::postEvent(dispatcher_, new QEvent(Dispatcher::WakeType()));
        }
    }

    bool StartTimer(WindowHandle window, TimerId id, std::uint32_t periodMs) override {
        auto key = std::make_pair(window.value, id);
        QTimer*& timer = timers_[key];
        if (timer == nullptr) {
            timer = new QTimer(dispatcher_);
            QObject::connect(timer, &QTimer::timeout, dispatcher_,
                             [window, id] { windowsystem::DeliverTimer(window, id); });
        }
        timer->start(static_cast<int>(std::min<std::uint32_t>(periodMs, INT32_MAX)));
        return true;
    }

    void StopTimer(WindowHandle window, TimerId id) override {
        auto it = timers_.find(std::make_pair(window.value, id));
        if (it == timers_.end()) {
            return;
        }
        // May run inside the timer's own timeout (a procedure killing its timer in WM_TIMER).
        it->second->stop();
        it->second->deleteLater();
        timers_.erase(it);
    }

    void RunLoop() override {
        if (QThread::currentThread()->loopLevel() == 0) {
            appExec_ = true;
            QApplication::exec();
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

    QWidget* Widget(WindowHandle window) const {
        auto it = windows_.find(window.value);
        return it == windows_.end() ? nullptr : it->second.data();
    }

private:
    Dispatcher* dispatcher_;
    std::map<std::uint64_t, QPointer<QWidget>> windows_;
    std::vector<QPointer<QWidget>> dying_;
    std::map<std::pair<std::uint64_t, TimerId>, QTimer*> timers_;
    std::vector<QEventLoop*> loops_;
    bool appExec_ = false;
};

}  // namespace

std::unique_ptr<WindowBackend> CreateWindowBackend() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return nullptr;
    }
    return std::make_unique<QtWindowBackend>();
}

namespace qt {

QWidget* WidgetOf(WindowHandle window) {
    return instance != nullptr ? instance->Widget(window) : nullptr;
}

}  // namespace qt

}  // namespace platform
