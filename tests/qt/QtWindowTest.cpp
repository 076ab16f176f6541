// What only the Qt back-end does: windows as widgets, the real loop and real timers, sends from
// another thread delivered in the main loop and in nested loops (a modal dialog, a QEventLoop),
// a join that handles a pending send, the close button, geometry, WM_SIZE and WM_PAINT.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/Paint.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/qt/QtWindowBackend.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WindowHandle;
using platform::WParam;

// Messages above WM_USER are the application's own. The first starts a test's work from inside the
// loop, the second stands for data sent by another thread.
constexpr Message kStart = platform::WM_USER + 1;
constexpr Message kFeedData = platform::WM_USER + 2;

// Creates a visible window whose messages are recorded and can be handled by a hook. Tests install
// the hook after the set-up, so it never sees the messages of the window's own creation.
class QtWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::RegisterWindowClass(
            u"LIRNATO", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                messages.push_back(m);
                // A hook replaces the default procedure altogether; one that still needs the
                // default handling calls it itself.
                if (hook) {
                    return hook(w, m, wp, lp);
                }
                return platform::DefaultWindowProcedure(w, m, wp, lp);
            }));
        platform::WindowSpec spec;
        spec.className = u"LIRNATO";
        spec.text = u"Lirnato";
        spec.style = platform::WindowStyle::Visible;
        window = platform::CreateWindow(spec);
        ASSERT_TRUE(window);
        // A loop that never ends would hang the suite: end it after a generous while.
        watchdog.setSingleShot(true);
        // The timer fires only while some event loop runs. It records the failure and ends the
        // loop, so the test goes on to its remaining checks and to TearDown.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the loop did not end";
            QCoreApplication::exit(-99);
        });
        watchdog.start(10'000);
    }
    void TearDown() override {
        watchdog.stop();
        EXPECT_TRUE(platform::ShutdownWindowSystem());
    }

    WindowHandle window;
    std::vector<Message> messages;
    std::function<LResult(WindowHandle, Message, WParam, LParam)> hook;
    QTimer watchdog;
};

TEST_F(QtWindowTest, WindowsAreWidgets) {
    QWidget* widget = platform::qt::WidgetOf(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isWindow());
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->windowTitle(), QString("Lirnato"));
    platform::SetWindowText(window, u"Citt\u00E0");
    // C3 A0 is the UTF-8 form of U+00E0, so both sides hold the same title.
    EXPECT_EQ(widget->windowTitle(), QString::fromUtf8("Citt\xC3\xA0"));
    platform::ShowWindow(window, false);
    EXPECT_FALSE(widget->isVisible());

    platform::WindowSpec spec;
    spec.className = u"LIRNATO";
    spec.parent = window;
    spec.style = platform::WindowStyle::Child | platform::WindowStyle::Visible;
    spec.x = 16;
    spec.y = 40;
    spec.width = 200;
    spec.height = 30;
    WindowHandle label = platform::CreateWindow(spec);
    QWidget* labelWidget = platform::qt::WidgetOf(label);
    ASSERT_NE(labelWidget, nullptr);
    EXPECT_EQ(labelWidget->parentWidget(), widget);
    EXPECT_EQ(labelWidget->geometry(), QRect(16, 40, 200, 30));

    // Destroying the parent takes the child with it, and both handles then lead to no widget.
    platform::DestroyWindow(window);
    EXPECT_EQ(platform::qt::WidgetOf(window), nullptr);
    EXPECT_EQ(platform::qt::WidgetOf(label), nullptr);
}

TEST_F(QtWindowTest, TheCloseButtonHidesTheWindowAndMinimisingTellsNothing) {
    std::vector<std::uint32_t> flags;
    hook = [&](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
        if (m == platform::WM_WINDOWPOSCHANGED) {
            flags.push_back(reinterpret_cast<const platform::WindowPos*>(lp)->flags);
        }
        return platform::DefaultWindowProcedure(w, m, wp, lp);
    };
    QWidget* widget = platform::qt::WidgetOf(window);
    widget->showMinimized();
    // The state change may reach the widget as events, so these are handled before checking that
    // no position message was sent.
    QCoreApplication::processEvents();
    EXPECT_TRUE(flags.empty());

    widget->showNormal();
    // The close event is refused, so close() returns false and the window lives on hidden. The
    // procedure hears of it through one position message with the hide flag, not through WM_CLOSE.
    EXPECT_FALSE(widget->close());  // refused: the procedure decides what follows the hide
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_NE(flags[0] & platform::SWP_HIDEWINDOW, 0u);
    EXPECT_TRUE(platform::IsWindow(window));
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(platform::IsWindowVisible(window));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), platform::WM_CLOSE), 0);
}

TEST_F(QtWindowTest, GeometryIsTheWidgetsOwnAreaAndSizeChangesReachTheProcedure) {
    std::vector<QSize> sizes;
    hook = [&](WindowHandle, Message m, WParam, LParam lp) -> LResult {
        if (m == platform::WM_SIZE) {
            sizes.emplace_back(platform::SizeWidthOf(lp), platform::SizeHeightOf(lp));
        }
        return 0;
    };
    QWidget* widget = platform::qt::WidgetOf(window);
    // Left to the system: room for the desktop font's columns, more than the pocket screen.
    const QFontMetrics metrics(QApplication::font());
    // Each side takes the larger of the two bounds: at an average character width of 7 the width
    // must be at least 350, while at 4 the product is 200 and 240 holds.
    EXPECT_GE(widget->width(), std::max(240, 50 * metrics.averageCharWidth()));
    EXPECT_GE(widget->height(), std::max(320, 30 * metrics.height()));
    platform::Rect rect;
    ASSERT_TRUE(platform::MoveWindow(window, 30, 40, 200, 294, false));
    ASSERT_TRUE(platform::GetClientRect(window, &rect));
    EXPECT_EQ(rect, (platform::Rect{0, 0, 240, 320}));  // never smaller than the pocket screen
    ASSERT_TRUE(platform::MoveWindow(window, 30, 40, 260, 340, false));
    ASSERT_TRUE(platform::GetClientRect(window, &rect));
    EXPECT_EQ(rect, (platform::Rect{0, 0, 260, 340}));
    ASSERT_TRUE(platform::GetWindowRect(window, &rect));
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    // The window rectangle is the client area in screen coordinates, with no title bar or frame
    // counted.
    EXPECT_EQ(rect, (platform::Rect{origin.x(), origin.y(), origin.x() + 260, origin.y() + 340}));

    platform::WindowSpec spec;
    spec.className = u"LIRNATO";
    spec.parent = window;
    spec.x = 16;
    spec.y = 40;
    spec.width = 100;
    spec.height = 20;
    WindowHandle child = platform::CreateWindow(spec);  // hidden: Qt defers its resize events
    platform::Point point{1, 2};
    ASSERT_TRUE(platform::ClientToScreen(child, &point));
    // The child sits at (16, 40) in its parent, so its point (1, 2) is 17 and 42 from the parent's
    // origin. Converting back through the parent, not the child, leaves (17, 42).
    EXPECT_EQ(point, (platform::Point{origin.x() + 17, origin.y() + 42}));
    ASSERT_TRUE(platform::ScreenToClient(window, &point));
    EXPECT_EQ(point, (platform::Point{17, 42}));
    // Qt holds back the resize event of a hidden widget, yet the procedure must hear of this size
    // now.
    ASSERT_TRUE(platform::MoveWindow(child, 0, 0, 120, 20, true));

    widget->resize(300, 400);  // as the user would
    QCoreApplication::processEvents();
    platform::ShowWindow(child, true);  // its deferred resize event tells nothing new
    QCoreApplication::processEvents();
    // Each change is told once, in order. The first entry is the raised minimum, not the 200 × 294
    // asked for, and creating the child at 100 × 20 adds none.
    EXPECT_EQ(sizes, (std::vector<QSize>{{240, 320}, {260, 340}, {120, 20}, {300, 400}}));
}

TEST_F(QtWindowTest, PaintEventDeliversWmPaintOverTheWhiteBackground) {
    bool painted = false;
    hook = [&](WindowHandle w, Message m, WParam, LParam) -> LResult {
        if (m == platform::WM_PAINT) {
            // The context is owned by the handler until it is moved into EndPaint, also when it is
            // null.
            auto dc = platform::BeginPaint(w);
            painted = dc != nullptr;
            if (dc) {
                dc->FillRect({0, 0, 10, 10}, platform::MakeColour(255, 0, 0));
            }
            platform::EndPaint(w, std::move(dc));
        }
        return 0;
    };
    // grab() triggers the paint event directly, so no loop is needed before the checks.
    const QImage image = platform::qt::WidgetOf(window)->grab().toImage();
    EXPECT_TRUE(painted);
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 0, 0));
    // This point is outside the red square; the white is there although the hook never calls the
    // default procedure.
    EXPECT_EQ(image.pixel(100, 100), qRgb(255, 255, 255));
}

TEST_F(QtWindowTest, ContextOutsidePaintingMeasuresWithTheWindowsFont) {
    auto dc = platform::GetDC(window);
    ASSERT_NE(dc, nullptr);
    const QFontMetrics metrics(platform::qt::WidgetOf(window)->font());
    // Layout code may measure text before any painting, so the size has to agree with the metrics
    // of the widget's own font.
    EXPECT_EQ(dc->TextExtent(u"Hqt"),
              (platform::Size{metrics.horizontalAdvance(QStringLiteral("Hqt")), metrics.height()}));
    EXPECT_TRUE(dc->FillRect({0, 0, 5, 5}, 0));  // accepted, drawn nowhere
    platform::ReleaseDC(window, std::move(dc));
}

TEST_F(QtWindowTest, RealTimersTickUntilKilled) {
    int ticks = 0;
    hook = [&](WindowHandle w, Message m, WParam wp, LParam) -> LResult {
        if (m == platform::WM_TIMER) {
            EXPECT_EQ(wp, 2u);
            // The timer repeats until killed. It is killed on the third tick, before the quit is
            // posted, so the count stays at 3.
            if (++ticks == 3) {
                platform::KillTimer(w, 2);
                platform::PostQuitMessage(3);
            }
        }
        return 0;
    };
    ASSERT_TRUE(platform::SetTimer(window, 2, 10));
    EXPECT_EQ(platform::RunMessageLoop(), 3);
    EXPECT_EQ(ticks, 3);
}

TEST_F(QtWindowTest, SelfRepostingMessageLetsQtEventsRun) {
    // A reconnection retried without pause must not starve the application's own events.
    bool qtEventRan = false;
    hook = [&](WindowHandle w, Message m, WParam, LParam) -> LResult {
        if (m == kStart) {
            // The message is posted again before the flag is looked at, so the queue is never
            // empty. The loop can end only if it lets the zero timer below run in between.
            platform::PostMessage(w, kStart, 0, 0);
            if (qtEventRan) {
                platform::PostQuitMessage(0);
            }
        }
        return 0;
    };
    platform::PostMessage(window, kStart, 0, 0);
    QTimer::singleShot(0, [&] { qtEventRan = true; });
    EXPECT_EQ(platform::RunMessageLoop(), 0);
    EXPECT_TRUE(qtEventRan);
}

TEST_F(QtWindowTest, SendFromAnotherThreadIsHandledInTheMainLoop) {
    std::thread::id handledOn;
    hook = [&](WindowHandle, Message m, WParam wp, LParam) -> LResult {
        if (m == kFeedData) {
            handledOn = std::this_thread::get_id();
            platform::PostQuitMessage(0);
            // The return value travels back to the blocked sender: 21 × 2 = 42.
            return static_cast<LResult>(wp) * 2;
        }
        return 0;
    };
    std::atomic<LResult> result{0};
    // SendMessage blocks this thread until the window's thread has handled the message, so the
    // loop must run before the join. std::thread::join handles no messages, and joining first
    // would leave both threads waiting.
    std::thread receiver([&] { result = platform::SendMessage(window, kFeedData, 21, 0); });
    EXPECT_EQ(platform::RunMessageLoop(), 0);
    receiver.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

// The send arrives while the UI thread runs a nested loop that the window system did not start.
struct NestedLoopCase {
    // Becomes the last part of the test's name, so it must be a valid identifier and unique.
    const char* name;
    // Sets endLoop, then blocks in the nested loop. endLoop refers to an object local to run, so
    // it may be called only while run has not returned.
    std::function<void(std::function<void()>& endLoop)> run;
};

class NestedLoops : public QtWindowTest, public ::testing::WithParamInterface<NestedLoopCase> {};

TEST_P(NestedLoops, DeliverSendsFromAnotherThread) {
    std::function<void()> endLoop;
    std::unique_ptr<platform::Thread> receiver;
    std::atomic<LResult> result{0};
    bool handledInsideLoop = false;
    bool inLoop = false;
    hook = [&](WindowHandle w, Message m, WParam, LParam) -> LResult {
        if (m == kStart) {
            // Starting the thread before endLoop is set is no race: its send is handled on the UI
            // thread, which gets to it only once the nested loop runs. For the same reason inLoop
            // can be a plain bool. The handle is copied because it is a parameter of this call;
            // the other captures live until the join.
            receiver = platform::Thread::Start([&, w](std::stop_token) {
                result = platform::SendMessage(w, kFeedData, 1, 0);
                return 0;
            });
            inLoop = true;
            GetParam().run(endLoop);  // a modal box while the feed keeps coming
            inLoop = false;
            platform::PostQuitMessage(0);
        } else if (m == kFeedData) {
            // The procedure is re-entered here while the kStart call is still on the stack. Ending
            // the loop only marks it as finished, so the handler still returns 5 to the sender
            // first.
            handledInsideLoop = inLoop;
            endLoop();
            return 5;
        }
        return 0;
    };
    platform::PostMessage(window, kStart, 0, 0);
    EXPECT_EQ(platform::RunMessageLoop(), 0);
    ASSERT_TRUE(receiver);
    EXPECT_TRUE(receiver->Join());
    EXPECT_TRUE(handledInsideLoop);
    EXPECT_EQ(result.load(), 5);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NestedLoops,
                         ::testing::Values(NestedLoopCase{"Dialog",
                                                          [](std::function<void()>& endLoop) {
                                                              QDialog dialog;
                                                              // Set before exec(), which does not return until
                                                              // something calls it.
                                                              endLoop = [&] { dialog.accept(); };
                                                              dialog.exec();
                                                          }},
                                           NestedLoopCase{"EventLoop",
                                                          [](std::function<void()>& endLoop) {
                                                              QEventLoop loop;
                                                              endLoop = [&] { loop.quit(); };
                                                              loop.exec();
                                                          }}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(QtWindowTest, QuitEndsAModalDialogAndTheLoop) {
    bool dialogEnded = false;
    hook = [&](WindowHandle w, Message m, WParam, LParam) -> LResult {
        if (m == kStart) {
            // The timer must be set before exec() blocks; its message then arrives inside the
            // dialog's loop.
            platform::SetTimer(w, 1, 10);
            QDialog dialog;
            dialog.exec();
            dialogEnded = true;
        } else if (m == platform::WM_TIMER) {
            platform::KillTimer(w, 1);
            // A single quit has to end the dialog's loop as well as the outer one, and its code 4
            // must come out of RunMessageLoop.
            platform::PostQuitMessage(4);
        }
        return 0;
    };
    platform::PostMessage(window, kStart, 0, 0);
    EXPECT_EQ(platform::RunMessageLoop(), 4);
    EXPECT_TRUE(dialogEnded);
    // The loop can run again afterwards.
    platform::PostQuitMessage(6);
    // A quit posted while no loop runs is kept, and the next loop returns its code.
    EXPECT_EQ(platform::RunMessageLoop(), 6);
}

TEST_F(QtWindowTest, JoinOutsideAnyLoopHandlesThePendingSend) {
    // WM_DESTROY's shape: the receive thread is blocked in a send, the UI thread asks it to stop
    // and joins it without returning to the loop.
    std::atomic<bool> sending{false};
    auto receiver = platform::Thread::Start([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            // The flag goes up just before the send, so the UI thread knows that a send is under
            // way or about to begin.
            sending = true;
            platform::SendMessage(window, kFeedData, 1, 0);
        }
        // One more send follows the stop request, so the join has a send to handle however the
        // threads interleave. Its reply becomes the thread's exit code.
        return static_cast<int>(platform::SendMessage(window, kFeedData, 1001, 0));
    });
    ASSERT_TRUE(receiver);
    // The hook can be installed after the thread has started because it runs on this thread, which
    // handles no sends before the join. Only the final send, marked 1001, gets 9; the repeated
    // ones get 0.
    hook = [](WindowHandle, Message m, WParam wp, LParam) -> LResult {
        return m == kFeedData && wp == 1001 ? 9 : 0;
    };
    while (!sending) {
        std::this_thread::yield();
    }
    // The stop must be requested before the join, or the thread would go on sending and the join
    // would never end.
    receiver->RequestStop();
    EXPECT_TRUE(receiver->Join());
    EXPECT_EQ(receiver->ExitCode(), 9);
}

}  // namespace
