// The Qt 6 Widgets back-end of the window system.
//
// Implements:
//  [x] each window a QWidget: top-level without a parent, a child of its parent's widget with one
//      (whatever its style bits); the title from the window text; a top-level window left to the
//      system gets a size from the desktop font (room for the quote list's columns, never less
//      than the pocket screen, never more than the screen), placed by the window manager; a
//      top-level window is never smaller than the pocket screen, and one placed where no screen
//      shows it is left to the window manager to place
//  [x] the window manager's close button hides a top-level window (the device's shell closes a
//      program's window by hiding it); the procedure hears WM_WINDOWPOSCHANGED, not WM_CLOSE
//  [x] WM_PAINT from the widget's paint event, over the class's white background; WM_SIZE when
//      the widget's size changes. The white goes with dark texts: the windows' palette is a light
//      one whatever the desktop's, so that the controls on them (the menu bar's button, labels)
//      stay readable under a dark or high-contrast theme; dialogs take the desktop's palette
//  [x] geometry: the widget's own area (the window manager's frame lies outside it); a context
//      that measures with the widget's font outside painting
//  [x] the UI thread: the QApplication's thread
//  [x] wake-ups: one queued event to a dispatcher object, so queued messages and sends from other
//      threads are handled by whatever loop runs (QApplication::exec, QDialog::exec, a QEventLoop)
//  [x] timers: one QTimer per window and id
//  [x] the loop: QApplication::exec at the outermost level, a QEventLoop when nested; a quit ends
//      every level (QCoreApplication::exit), as on the device a quit also ends modal loops
//  [ ] keyboard and mouse input to windows: the controls built on windows take their own
#include "platform/qt/QtWindowBackend.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPalette>
#include <QPointer>
#include <QScreen>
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

// The classes' white brush with the texts that go with it: black on white, as the device's
// contexts paint; a button's face a light grey, the selection the desktop's own pair.
QPalette ClassPalette() {
    QPalette palette(QColor(0xEF, 0xEF, 0xEF), Qt::white);
    const QPalette desktop = QApplication::palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Highlight, desktop.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::HighlightedText,
                         desktop.color(group, QPalette::HighlightedText));
    }
    return palette;
}

// The size a top-level window left to the system gets: about sixty average characters by
// thirty-six lines of the desktop font, what the quote list's columns need to show their texts
// uncut; never less than the pocket screen, never more than the screen's free area.
QSize DefaultTopLevelSize() {
    const QFontMetrics metrics(QApplication::font());
    QSize size(std::max(kDefaultWindowWidth, 60 * metrics.averageCharWidth()),
               std::max(kDefaultWindowHeight, 36 * metrics.height()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Room for the window manager's frame.
        const QSize room = screen->availableGeometry().size() - QSize(16, 48);
        size = size.boundedTo(room).expandedTo(QSize(kDefaultWindowWidth, kDefaultWindowHeight));
    }
    return size;
}

// True when some screen shows at least a corner of the rectangle to grab the window by.
bool OnSomeScreen(const QRect& area) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(area);
        if (shown.width() >= 48 && shown.height() >= 24) {
            return true;
        }
    }
    return false;
}

class QtWindow final : public QWidget {
public:
    QtWindow(WindowHandle handle, QWidget* parent) : QWidget(parent), handle_(handle) {
        // Laid down before each WM_PAINT.
        setPalette(ClassPalette());
        setAutoFillBackground(true);
    }

protected:
    // The close button of a top-level window hides it, as the device's shell does; the
    // procedure learns of it from WM_WINDOWPOSCHANGED and decides whether the program ends.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (isWindow()) {
            ShowWindow(handle_, false);
        }
    }

    void paintEvent(QPaintEvent*) override { windowsystem::Deliver(handle_, WM_PAINT, 0, 0); }

    void resizeEvent(QResizeEvent*) override { windowsystem::ClientSizeChanged(handle_); }

private:
    WindowHandle handle_;
};

// Measures with a widget's font; draws nothing, since a widget can be drawn on only while it
// paints.
class MetricsSurface final : public PaintSurface {
public:
    explicit MetricsSurface(const QFont& font) : metrics_(font) {}

    void DrawText(Point, std::u16string_view, Colour, const Colour*, const Rect*) override {}
    Size MeasureText(std::u16string_view text) const override {
        const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
        return {metrics_.horizontalAdvance(s), metrics_.height()};
    }
    void Fill(const Rect&, Colour) override {}
    void Blit(Point, const ImageView&) override {}

private:
    QFontMetrics metrics_;
};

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
            windowsystem::DispatchQueued();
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
        const bool topLevel = parent == nullptr;
        const QSize chosen = topLevel ? DefaultTopLevelSize() : QSize(0, 0);
        auto pick = [](int value, int fallback) { return value == kUseDefault ? fallback : value; };
        const QSize size(std::max(0, pick(spec.width, chosen.width())),
                         std::max(0, pick(spec.height, chosen.height())));
        if (topLevel) {
            widget->setMinimumSize(kDefaultWindowWidth, kDefaultWindowHeight);
        }
        if (topLevel && (spec.x == kUseDefault || spec.y == kUseDefault ||
                         !OnSomeScreen(QRect(spec.x, spec.y, size.width(), size.height())))) {
            widget->resize(size);  // the window manager places it
        } else {
            // setGeometry places a top-level window's own area, without the frame.
            widget->setGeometry(pick(spec.x, 0), pick(spec.y, 0), size.width(), size.height());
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

    // A window that shows a control (a list, a page) passes the focus on to it by its proxy.
    void FocusNativeWindow(WindowHandle window) override {
        if (QWidget* widget = Widget(window)) {
            widget->setFocus(Qt::OtherFocusReason);
        }
    }

    // Only the minimised bit goes: a maximised or full-screen window comes back as it was. The
    // window manager is asked to activate it (under X11 a _NET_ACTIVE_WINDOW request).
    void ForegroundNativeWindow(WindowHandle window) override {
        if (QWidget* widget = Widget(window)) {
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
            widget->show();
            widget->raise();
            widget->activateWindow();
        }
    }

    void SetNativeWindowText(WindowHandle window, std::u16string_view text) override {
        if (QWidget* widget = Widget(window)) {
            widget->setWindowTitle(ToQString(text));
        }
    }

    void MoveNativeWindow(WindowHandle window, int x, int y, int width, int height, bool) override {
        // Qt repaints what a move uncovers in any case; "no repaint" changes nothing here.
        if (QWidget* widget = Widget(window)) {
            widget->setGeometry(x, y, width, height);
        }
    }

    Size NativeClientSize(WindowHandle window) const override {
        QWidget* widget = Widget(window);
        return widget != nullptr ? Size{widget->width(), widget->height()} : Size{};
    }

    Point NativeClientOrigin(WindowHandle window) const override {
        QWidget* widget = Widget(window);
        if (widget == nullptr) {
            return {};
        }
        const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
        return {origin.x(), origin.y()};
    }

    std::unique_ptr<PaintSurface> MeasuringSurface(WindowHandle window) override {
        QWidget* widget = Widget(window);
        return widget != nullptr ? std::make_unique<MetricsSurface>(widget->font()) : nullptr;
    }

    void WakeUiThread() override { dispatcher_->Wake(); }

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
