// The window system's behaviour, on the null back-end: classes, creation and destruction,
// posted and sent messages, timers from the driven tick count, the loop and its quit, geometry
// with WM_SIZE, hiding (the close button) with WM_WINDOWPOSCHANGED, and bringing a window to the
// front.
#include "platform/Window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/Paint.h"
#include "platform/TickCount.h"
#include "platform/null/NullPaint.h"
#include "platform/null/NullWindowBackend.h"

namespace {

using namespace std::chrono_literals;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::WindowHandle;
using platform::WParam;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// One call of the window procedure. The defaulted comparison lets a test match whole deliveries,
// handle and parameters included, with ElementsAre.
struct Delivered {
    WindowHandle window;
    Message message;
    WParam wParam;
    LParam lParam;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

constexpr Message kPing = platform::WM_USER + 1;
constexpr Message kPong = platform::WM_USER + 2;

// A class "TEST" whose procedure logs every message and hands it to an optional hook; the hook's
// answer (or the default processing) is the result.
class WindowTest : public ::testing::Test {
protected:
    // The registered procedure captures this fixture, so the class must be gone before the fixture
    // is; TearDown sees to that by shutting the window system down.
    void SetUp() override {
        ASSERT_TRUE(platform::RegisterWindowClass(
            u"TEST", [this](WindowHandle w, Message m, WParam wp, LParam lp) -> LResult {
                // Logged on entry, before the hook runs, so a message sent from inside a handler
                // appears after the one that caused it.
                log.push_back({w, m, wp, lp});
                if (hook) {
                    return hook(w, m, wp, lp);
                }
                return platform::DefaultWindowProcedure(w, m, wp, lp);
            }));
    }
    // Shutdown succeeds only on the UI thread and outside a window procedure, so this also checks
    // that a test left no handler running.
    void TearDown() override {
        EXPECT_TRUE(platform::ShutdownWindowSystem());
        platform::UseRealTickCount();
    }

    // No Visible style is set, so these windows start hidden, and position and size are left to
    // the system, which gives a top-level window 240 by 320.
    WindowHandle Create(WindowHandle parent = platform::kNoWindow) {
        platform::WindowSpec spec;
        spec.className = u"TEST";
        spec.parent = parent;
        return platform::CreateWindow(spec);
    }

    // The messages delivered, without WM_CREATE and WM_DESTROY.
    std::vector<Message> Messages() const {
        std::vector<Message> result;
        for (const auto& d : log) {
            if (d.message != platform::WM_CREATE && d.message != platform::WM_DESTROY) {
                result.push_back(d.message);
            }
        }
        return result;
    }

    std::vector<Delivered> log;
    // Empty means default processing. A hook set before Create also answers WM_CREATE, where -1
    // refuses the window, so hooks return 0 for messages they do not care about.
    std::function<LResult(WindowHandle, Message, WParam, LParam)> hook;
};

TEST_F(WindowTest, CreateDeliversWmCreateThenShowsAVisibleWindow) {
    // Starts as true so that the check below fails if WM_CREATE never reaches the hook.
    bool visibleDuringCreate = true;
    hook = [&](WindowHandle w, Message m, WParam, LParam) -> LResult {
        if (m == platform::WM_CREATE) {
            visibleDuringCreate = platform::IsWindowVisible(w);
        }
        return 0;
    };
    platform::WindowSpec spec;
    spec.className = u"test";  // class names ignore case
    spec.text = u"Lirnato";
    spec.style = platform::WindowStyle::Visible;
    // Comes back as the lParam of WM_CREATE.
    spec.createParam = 77;
    WindowHandle w = platform::CreateWindow(spec);

    ASSERT_TRUE(w);
    EXPECT_THAT(log, ElementsAre(Delivered{w, platform::WM_CREATE, 0, 77}));
    EXPECT_FALSE(visibleDuringCreate);
    EXPECT_TRUE(platform::IsWindowVisible(w));
    EXPECT_EQ(platform::GetWindowText(w), u"Lirnato");
    EXPECT_TRUE(platform::SetWindowText(w, u"Disconnesso"));
    EXPECT_EQ(platform::GetWindowText(w), u"Disconnesso");

    // The spec still carries the Visible style, so the child is shown from the start as well.
    spec.parent = w;
    WindowHandle child = platform::CreateWindow(spec);
    EXPECT_TRUE(platform::IsWindowVisible(child));
    EXPECT_TRUE(platform::ShowWindow(w, false));  // was visible
    EXPECT_FALSE(platform::IsWindowVisible(w));
    EXPECT_FALSE(platform::IsWindowVisible(child));  // hidden with its parent
    // ShowWindow returns the window's own earlier flag, while IsWindowVisible also needs the
    // parent to be visible. The child's flag stayed set while its parent was hidden, so the two
    // answers differ here.
    EXPECT_TRUE(platform::ShowWindow(child, true));  // its own flag: it was shown all along
}

TEST_F(WindowTest, TheFocusGoesToTheWindowLastGivenItWhileItExists) {
    const WindowHandle first = Create();
    const WindowHandle second = Create();
    EXPECT_EQ(platform::GetFocus(), platform::kNoWindow);
    // SetFocus returns the window that had the focus before, here none.
    EXPECT_EQ(platform::SetFocus(first), platform::kNoWindow);
    EXPECT_EQ(platform::SetFocus(second), first);
    // A failed call also returns kNoWindow, so only the GetFocus after it shows that the second
    // window kept the focus.
    EXPECT_EQ(platform::SetFocus(WindowHandle{9999}), platform::kNoWindow);  // no such window
    EXPECT_EQ(platform::GetFocus(), second);
    platform::DestroyWindow(second);
    // Destroying the holder leaves the focus with nobody; it does not fall back to the first
    // window.
    EXPECT_EQ(platform::GetFocus(), platform::kNoWindow);
    EXPECT_EQ(platform::SetFocus(first), platform::kNoWindow);
}

TEST_F(WindowTest, OnlyATopLevelWindowIsBroughtToTheFrontAndItIsShown) {
    const WindowHandle top = Create();
    const WindowHandle child = Create(top);
    EXPECT_FALSE(platform::IsWindowVisible(top));
    EXPECT_TRUE(platform::SetForegroundWindow(top));
    EXPECT_TRUE(platform::IsWindowVisible(top));
    EXPECT_EQ(platform::null::ForegroundWindow(), top);

    EXPECT_FALSE(platform::SetForegroundWindow(child));
    EXPECT_FALSE(platform::SetForegroundWindow(WindowHandle{9999}));
    // The same window that was accepted above is refused here, purely because the call comes from
    // another thread.
    std::thread other([&] { EXPECT_FALSE(platform::SetForegroundWindow(top)); });
    other.join();
    EXPECT_EQ(platform::null::ForegroundWindow(), top);  // none of them reached the back-end
}

TEST_F(WindowTest, CreationRefusedByWmCreateDestroysTheWindow) {
    // An answer of -1 to WM_CREATE refuses the window. Its WM_DESTROY is still delivered, so a
    // procedure can release there what it set up during creation.
    hook = [](WindowHandle, Message m, WParam, LParam) -> LResult {
        return m == platform::WM_CREATE ? -1 : 0;
    };
    EXPECT_FALSE(Create());
    // Create returned no handle, so the log is the only place to learn which window was made and
    // destroyed.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].message, platform::WM_DESTROY);
    EXPECT_FALSE(platform::IsWindow(log[0].window));
}

TEST_F(WindowTest, ClassRegistrationRules) {
    auto proc = [](WindowHandle, Message, WParam, LParam) -> LResult { return 0; };
    EXPECT_TRUE(platform::RegisterWindowClass(u"LIRNATO", proc));
    EXPECT_TRUE(platform::RegisterWindowClass(u"LABELBIANCA", proc));
    // Differs from LIRNATO only in case and so counts as a duplicate.
    EXPECT_FALSE(platform::RegisterWindowClass(u"lirnato", proc));
    EXPECT_FALSE(platform::RegisterWindowClass(u"", proc));
    EXPECT_FALSE(platform::RegisterWindowClass(u"EMPTY", nullptr));

    platform::WindowSpec unknown;
    unknown.className = u"DISPLAYCLASS";
    EXPECT_FALSE(platform::CreateWindow(unknown));

    WindowHandle w = Create();
    // A class can be removed only when its last window is gone, and only once: the same call is
    // refused now, succeeds after DestroyWindow, and is refused again when the name is no longer
    // registered.
    EXPECT_FALSE(platform::UnregisterWindowClass(u"TEST"));  // a window of it exists
    platform::DestroyWindow(w);
    EXPECT_TRUE(platform::UnregisterWindowClass(u"test"));
    EXPECT_FALSE(platform::UnregisterWindowClass(u"TEST"));
}

TEST_F(WindowTest, PostedMessagesArriveInOrderWhenPumped) {
    WindowHandle a = Create();
    WindowHandle b = Create();
    // Drops the two WM_CREATE entries, so the log holds only what the posts bring.
    log.clear();
    EXPECT_TRUE(platform::PostMessage(a, kPing, 1, 10));
    EXPECT_TRUE(platform::PostMessage(b, kPong, 2, 20));
    EXPECT_TRUE(platform::PostMessage(a, kPong, 3, 30));
    EXPECT_TRUE(log.empty());  // posting never delivers at once

    // The pump returns how many messages it handled. Both windows share one queue, so the order of
    // posting holds across them and not just within each.
    EXPECT_EQ(platform::null::PumpMessages(), 3);
    EXPECT_THAT(log, ElementsAre(Delivered{a, kPing, 1, 10}, Delivered{b, kPong, 2, 20},
                                 Delivered{a, kPong, 3, 30}));
    EXPECT_FALSE(platform::PostMessage(platform::kNoWindow, kPing, 0, 0));
}

TEST_F(WindowTest, APumpHandlesOnlyWhatWasPostedBeforeIt) {
    // A handler that posts again (a reconnection retried without pause) must not hold the loop.
    WindowHandle w = Create();
    hook = [](WindowHandle self, Message m, WParam wp, LParam) -> LResult {
        if (m == kPing) {
            platform::PostMessage(self, kPing, wp + 1, 0);
        }
        return 0;
    };
    platform::PostMessage(w, kPing, 0, 0);
    EXPECT_EQ(platform::null::PumpMessages(), 1);
    EXPECT_EQ(platform::null::PumpMessages(), 1);
    // The two pumps above handled the messages numbered 0 and 1. Five more passes handle 2 to 6,
    // each leaving a new one behind, so the queue never runs dry, the call gives up with false,
    // and the last number logged is 6.
    EXPECT_FALSE(platform::null::RunUntilIdle(5));
    EXPECT_EQ(log.back().wParam, 6u);
}

TEST_F(WindowTest, SendOnTheUiThreadCallsTheProcedureAtOnce) {
    WindowHandle w = Create();
    hook = [](WindowHandle self, Message m, WParam wp, LParam) -> LResult {
        if (m == kPing) {
            // A send from inside a procedure nests.
            return 100 + platform::SendMessage(self, kPong, wp, 0);
        }
        return m == kPong ? static_cast<LResult>(wp) * 2 : 0;
    };
    // The nested kPong returns 21 * 2 = 42 and the outer handler adds 100, giving 142. No pump
    // runs here: on the UI thread the send is a direct call.
    EXPECT_EQ(platform::SendMessage(w, kPing, 21, 0), 142);
    EXPECT_EQ(Messages(), (std::vector<Message>{kPing, kPong}));
    // A send without a window has nobody to answer it and yields 0.
    EXPECT_EQ(platform::SendMessage(platform::kNoWindow, kPing, 0, 0), 0);
}

TEST_F(WindowTest, DestroyReachesParentThenChildrenAndLeavesNothingBehind) {
    WindowHandle parent = Create();
    WindowHandle child = Create(parent);
    WindowHandle grandchild = Create(child);
    bool parentAliveInDestroy = false;
    bool destroyAgain = true;
    hook = [&](WindowHandle self, Message m, WParam, LParam) -> LResult {
        if (m == platform::WM_DESTROY && self == parent) {
            // WM_DESTROY arrives while the handle is still valid, so a procedure can use its
            // window for the last time. A second DestroyWindow from there is refused, which keeps
            // the destruction from starting over inside itself.
            parentAliveInDestroy = platform::IsWindow(self);
            destroyAgain = platform::DestroyWindow(self);
        }
        return 0;
    };
    platform::SetTickCountForTesting(0);
    // The timer and one of the posts belong to the child, so the cleanup has to cover the whole
    // tree and not only the window named in the call.
    ASSERT_TRUE(platform::SetTimer(child, 1, 100));
    platform::PostMessage(parent, kPing, 0, 0);
    platform::PostMessage(child, kPing, 0, 0);
    log.clear();

    EXPECT_TRUE(platform::DestroyWindow(parent));
    // Parents hear of it before their children, level by level down to the grandchild.
    EXPECT_THAT(log, ElementsAre(Delivered{parent, platform::WM_DESTROY, 0, 0},
                                 Delivered{child, platform::WM_DESTROY, 0, 0},
                                 Delivered{grandchild, platform::WM_DESTROY, 0, 0}));
    EXPECT_TRUE(parentAliveInDestroy);
    EXPECT_FALSE(destroyAgain);
    // A dead handle is harmless to use: calls with it fail or return 0 and deliver nothing, as the
    // unchanged log size of 3 confirms below.
    for (WindowHandle w : {parent, child, grandchild}) {
        EXPECT_FALSE(platform::IsWindow(w));
        EXPECT_FALSE(platform::DestroyWindow(w));
        EXPECT_EQ(platform::SendMessage(w, kPing, 0, 0), 0);
        EXPECT_FALSE(platform::PostMessage(w, kPing, 0, 0));
    }
    // Far past the child's 100 ms period, so a surviving timer would be due.
    platform::AdvanceTickCountForTesting(1000);
    EXPECT_EQ(platform::null::PumpMessages(), 0);  // neither the posted messages nor the timer
    EXPECT_EQ(log.size(), 3u);

    // Handles are not reused: the old one stays dead next to a new window.
    WindowHandle fresh = Create();
    EXPECT_NE(fresh, parent);
    EXPECT_FALSE(platform::IsWindow(parent));
}

TEST_F(WindowTest, CloseByDefaultProcessingDestroys) {
    WindowHandle w = Create();
    // No hook is set, so the message goes to DefaultWindowProcedure, which destroys the window
    // before the send returns.
    EXPECT_EQ(platform::SendMessage(w, platform::WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(platform::IsWindow(w));
    EXPECT_EQ(log.back().message, platform::WM_DESTROY);
}

TEST_F(WindowTest, TimersFireFromTheDrivenTickCount) {
    // The count is set before the timers are, since their periods run from the count at the time
    // of SetTimer: timer 2 is first due at 5100, timer 1 at 7000.
    platform::SetTickCountForTesting(5000);
    WindowHandle w = Create();
    ASSERT_TRUE(platform::SetTimer(w, 1, 2000));  // the watchdog
    ASSERT_TRUE(platform::SetTimer(w, 2, 100));   // the fading
    log.clear();
    // Moves the count on, runs one pump and returns the ids of the timers that fired. The log is
    // cleared each time, so an answer never includes an earlier step.
    auto pumpAfter = [&](std::uint32_t ms) {
        log.clear();
        platform::AdvanceTickCountForTesting(ms);
        platform::null::PumpMessages();
        std::vector<WParam> ids;
        for (const auto& d : log) {
            EXPECT_EQ(d.message, platform::WM_TIMER);
            ids.push_back(d.wParam);
        }
        return ids;
    };
    EXPECT_THAT(pumpAfter(99), ElementsAre());
    EXPECT_THAT(pumpAfter(1), ElementsAre(2u));
    EXPECT_THAT(pumpAfter(1000), ElementsAre(2u));  // ten periods late still give one WM_TIMER
    // The count goes 5099, 5100, 6100, 7000. At 7000 timer 1 completes its 2000 ms and timer 2 is
    // due again; the order of two timers due together is left open.
    EXPECT_THAT(pumpAfter(900), UnorderedElementsAre(1u, 2u));

    ASSERT_TRUE(platform::SetTimer(w, 1, 2000));  // setting again starts the period anew
    // The count is 8999, one short of the 9000 at which timer 1 is due after being set again at
    // 7000. Timer 2 still fires, which is why it is killed before the last step.
    EXPECT_THAT(pumpAfter(1999), ElementsAre(2u));
    EXPECT_TRUE(platform::KillTimer(w, 2));
    EXPECT_FALSE(platform::KillTimer(w, 2));
    EXPECT_THAT(pumpAfter(1), ElementsAre(1u));
    EXPECT_FALSE(platform::SetTimer(platform::kNoWindow, 3, 100));
}

TEST_F(WindowTest, TimersSurviveTheWrapOfTheTickCount) {
    platform::SetTickCountForTesting(0xFFFFFF00u);
    WindowHandle w = Create();
    ASSERT_TRUE(platform::SetTimer(w, 9, 0x200));
    log.clear();
    // The count is now 0xFF, already wrapped, and the timer is due at 0x100. Comparing plain
    // values would go wrong here: the start, 0xFFFFFF00, is larger than the due value, so the
    // timer would seem due at once. Only the elapsed difference, 0x1FF against 0x200, gives the
    // right answer.
    platform::AdvanceTickCountForTesting(0x1FF);
    EXPECT_EQ(platform::null::PumpMessages(), 0);
    platform::AdvanceTickCountForTesting(1);
    EXPECT_EQ(platform::GetTickCount(), 0x100u);
    EXPECT_EQ(platform::null::PumpMessages(), 1);
}

TEST_F(WindowTest, TimerKilledByAnEarlierTimerOfThePassDoesNotFire) {
    platform::SetTickCountForTesting(0);
    WindowHandle w = Create();
    platform::SetTimer(w, 1, 100);
    platform::SetTimer(w, 2, 100);
    // Both timers are due in the same pass. The first one's handler kills the second, so the pass
    // must look again whether a timer still exists before delivering it, instead of working
    // through a list fixed at its start.
    hook = [](WindowHandle self, Message m, WParam wp, LParam) -> LResult {
        if (m == platform::WM_TIMER && wp == 1) {
            platform::KillTimer(self, 2);
        }
        return 0;
    };
    log.clear();
    platform::AdvanceTickCountForTesting(100);
    EXPECT_EQ(platform::null::PumpMessages(), 1);
    EXPECT_EQ(log.front().wParam, 1u);
}

TEST_F(WindowTest, LoopHandlesWhatWasPostedBeforeTheQuitAndReturnsItsCode) {
    WindowHandle w = Create();
    hook = [](WindowHandle self, Message m, WParam, LParam) -> LResult {
        if (m == kPing) {
            // The quit takes its place in the queue behind what was posted earlier. The kPong
            // posted next stands behind it, so the loop returns 3 without handling that message.
            platform::PostQuitMessage(3);
            platform::PostMessage(self, kPong, 0, 0);  // behind the quit
        }
        return 0;
    };
    platform::PostMessage(w, kPing, 0, 0);
    EXPECT_EQ(platform::RunMessageLoop(), 3);
    EXPECT_EQ(Messages(), (std::vector<Message>{kPing}));
    EXPECT_EQ(platform::null::PumpMessages(), 1);  // still queued for whoever pumps next
    EXPECT_EQ(Messages(), (std::vector<Message>{kPing, kPong}));
}

TEST_F(WindowTest, QuitEndsNestedLoopsAtEveryLevel) {
    WindowHandle w = Create();
    // A value no loop here returns, so the check below shows that the nested loop really ended
    // with the quit's code.
    int nestedResult = -100;
    bool afterNested = false;
    hook = [&](WindowHandle self, Message m, WParam, LParam) -> LResult {
        if (m == kPing) {
            platform::PostMessage(self, kPong, 0, 0);
            // This loop runs inside the handling of kPing. It takes the kPong posted just before,
            // whose handler posts the quit, and so returns 8 here while the outer loop is still
            // waiting for this handler.
            nestedResult = platform::RunMessageLoop();  // a modal box's loop
            afterNested = true;
            platform::PostMessage(self, kPing, 0, 0);  // not handled: the outer loop ends too
        } else if (m == kPong) {
            platform::PostQuitMessage(8);
        }
        return 0;
    };
    platform::PostMessage(w, kPing, 0, 0);
    // One quit ends both loops with the same code. If the nested loop used it up, the outer one
    // would go on, handle the kPing posted after it and start another nested loop.
    EXPECT_EQ(platform::RunMessageLoop(), 8);
    EXPECT_EQ(nestedResult, 8);
    EXPECT_TRUE(afterNested);
    EXPECT_EQ(Messages(), (std::vector<Message>{kPing, kPong}));
}

TEST_F(WindowTest, QuitReachedByAPumpIsKeptForTheNextLoop) {
    Create();
    platform::PostQuitMessage(0);
    // Posting the quit only queues it; it becomes pending when a pump reaches it.
    EXPECT_FALSE(platform::null::PendingQuitCode());
    platform::null::PumpMessages();
    EXPECT_EQ(platform::null::PendingQuitCode(), 0);
    // The loop returns at once with the kept code and uses it up. If the pump had dropped the
    // quit, this call would have nothing left to end it.
    EXPECT_EQ(platform::RunMessageLoop(), 0);
    EXPECT_FALSE(platform::null::PendingQuitCode());
}

TEST_F(WindowTest, OtherThreadsPostAndSendButOnlyTheUiThreadHandles) {
    WindowHandle w = Create();
    // Written by the hook and read below on the same thread, so it needs no lock. The sender's
    // result is written on the other thread and may be read only after the join.
    std::thread::id handledOn;
    hook = [&](WindowHandle, Message m, WParam wp, LParam) -> LResult {
        handledOn = std::this_thread::get_id();
        return m == kPong ? static_cast<LResult>(wp) + 1 : 0;
    };
    log.clear();
    LResult sent = 0;
    std::thread other([&] {
        platform::PostMessage(w, kPing, 1, 0);
        platform::PostMessage(w, kPing, 2, 0);
        sent = platform::SendMessage(w, kPong, 41, 0);  // waits for the pump below
    });
    ASSERT_TRUE(platform::null::WaitForSend(5s));  // the posts were made before it
    // Must come before the join: the other thread stays blocked in SendMessage until this thread
    // handles the message, so joining first would wait forever. The handler's 41 + 1 goes back to
    // the sender as 42.
    platform::null::PumpMessages();
    other.join();
    EXPECT_EQ(sent, 42);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    // The send was made last but handled first: sends come before posted messages.
    EXPECT_THAT(log, ElementsAre(Delivered{w, kPong, 41, 0}, Delivered{w, kPing, 1, 0},
                                 Delivered{w, kPing, 2, 0}));
}

TEST_F(WindowTest, SendToAWindowDestroyedWhileItWaitsReturnsZero) {
    WindowHandle w = Create();
    // Any handled message would answer 5, so a result of 0 proves that the procedure was never
    // called for the waiting send.
    hook = [](WindowHandle, Message, WParam, LParam) -> LResult { return 5; };
    log.clear();
    LResult sent = -1;
    std::thread other([&] { sent = platform::SendMessage(w, kPing, 0, 0); });
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    // Destroying the window has to release the sender as well, otherwise the join below would
    // never return. The send is dropped, not delivered late to a window that is gone.
    platform::DestroyWindow(w);
    other.join();
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(Messages(), std::vector<Message>{});
}

TEST_F(WindowTest, ShutdownReleasesAWaitingSender) {
    WindowHandle w = Create();
    LResult sent = -1;
    std::thread other([&] { sent = platform::SendMessage(w, kPing, 0, 0); });
    ASSERT_TRUE(platform::null::WaitForSend(5s));
    // Nobody pumps in this test, so shutdown itself must answer the waiting send with 0 for the
    // join to return.
    EXPECT_TRUE(platform::ShutdownWindowSystem());
    other.join();
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(platform::IsWindow(w));
    SetUp();  // for TearDown
}

TEST_F(WindowTest, OnlyTheUiThreadChangesWindows) {
    WindowHandle w = Create();
    // Each call fails with its own refusal value, and RunMessageLoop returns -1 at once instead of
    // waiting for messages. IsWindow is the one call here that another thread may make and get a
    // true answer from.
    std::thread other([&] {
        platform::WindowSpec spec;
        spec.className = u"TEST";
        EXPECT_FALSE(platform::CreateWindow(spec));
        EXPECT_FALSE(platform::DestroyWindow(w));
        EXPECT_FALSE(platform::SetTimer(w, 1, 100));
        EXPECT_FALSE(platform::SetWindowText(w, u"x"));
        EXPECT_EQ(platform::RunMessageLoop(), -1);
        EXPECT_FALSE(platform::ShutdownWindowSystem());
        EXPECT_TRUE(platform::IsWindow(w));
    });
    other.join();
    EXPECT_TRUE(platform::IsWindow(w));
}

TEST_F(WindowTest, ShutdownIsRefusedInsideAProcedure) {
    WindowHandle w = Create();
    // Starts as true so that the check fails if the handler never runs.
    bool shutdown = true;
    hook = [&](WindowHandle, Message, WParam, LParam) -> LResult {
        // Shutdown here would remove the window and the class whose procedure is still on the
        // stack, so it is refused and the window lives on.
        shutdown = platform::ShutdownWindowSystem();
        return 0;
    };
    platform::SendMessage(w, kPing, 0, 0);
    EXPECT_FALSE(shutdown);
    EXPECT_TRUE(platform::IsWindow(w));
}

TEST_F(WindowTest, GeometryOfTopLevelAndChildWindows) {
    using platform::Point;
    using platform::Rect;
    WindowHandle top = Create();  // everything left to the system: the pocket screen
    Rect rect;
    ASSERT_TRUE(platform::GetClientRect(top, &rect));
    EXPECT_EQ(rect, (Rect{0, 0, 240, 320}));
    // Puts the parent's origin at 10, 20, which the screen coordinates below are built on.
    ASSERT_TRUE(platform::MoveWindow(top, 10, 20, 240, 294, false));

    platform::WindowSpec spec;
    spec.className = u"TEST";
    spec.parent = top;
    spec.x = 16;
    spec.y = 40;
    spec.width = 200;
    spec.height = 30;
    WindowHandle child = platform::CreateWindow(spec);
    ASSERT_TRUE(platform::GetWindowRect(child, &rect));
    // Left is 10 + 16 = 26 and top 20 + 40 = 60; adding the size of 200 by 30 gives 226 and 90.
    EXPECT_EQ(rect, (Rect{26, 60, 226, 90}));  // on the screen, through its parent
    ASSERT_TRUE(platform::GetClientRect(child, &rect));
    EXPECT_EQ(rect, (Rect{0, 0, 200, 30}));
    Point point{5, 6};
    // The point is changed in place: 26 + 5 = 31 and 60 + 6 = 66.
    ASSERT_TRUE(platform::ClientToScreen(child, &point));
    EXPECT_EQ(point, (Point{31, 66}));
    // Back through the parent and not the child, so only 10 and 20 are taken off, giving 21 and
    // 46.
    ASSERT_TRUE(platform::ScreenToClient(top, &point));
    EXPECT_EQ(point, (Point{21, 46}));

    // The spec keeps its other values, so the height stays 30 while the width becomes 0; the 240
    // by 320 default is for top-level windows.
    spec.width = platform::kUseDefault;  // a child's size left to the system is none
    ASSERT_TRUE(platform::GetClientRect(platform::CreateWindow(spec), &rect));
    EXPECT_EQ(rect, (Rect{0, 0, 0, 30}));

    platform::DestroyWindow(child);
    EXPECT_FALSE(platform::GetWindowRect(child, &rect));
    EXPECT_FALSE(platform::ClientToScreen(child, &point));
    EXPECT_FALSE(platform::MoveWindow(child, 0, 0, 1, 1, true));
    // The window is alive here; it is the negative width that is refused.
    EXPECT_FALSE(platform::MoveWindow(top, 0, 0, -1, 1, true));
}

TEST_F(WindowTest, WmSizeOnlyWhenTheClientSizeChanges) {
    WindowHandle w = Create();
    EXPECT_THAT(Messages(), ElementsAre());  // not for the size it was made with
    // The window was made 240 by 320, so this changes the height and gives the first WM_SIZE.
    platform::MoveWindow(w, 0, 0, 240, 294, true);
    platform::MoveWindow(w, 5, 5, 240, 294, true);  // moved, same size
    ASSERT_TRUE(platform::null::ResizeByUser(w, 300, 400));
    // The same size again: accepted or not, it must not add a third message.
    platform::null::ResizeByUser(w, 300, 400);
    EXPECT_FALSE(platform::null::ResizeByUser(w, -1, 400));
    std::vector<std::pair<int, int>> sizes;
    for (const auto& d : log) {
        if (d.message == platform::WM_SIZE) {
            EXPECT_EQ(d.wParam, platform::SIZE_RESTORED);
            // Width and height travel packed together in lParam and are taken apart by these two
            // functions.
            sizes.emplace_back(platform::SizeWidthOf(d.lParam), platform::SizeHeightOf(d.lParam));
        }
    }
    EXPECT_THAT(sizes, ElementsAre(std::pair{240, 294}, std::pair{300, 400}));
    EXPECT_THAT(Messages(), ElementsAre(platform::WM_SIZE, platform::WM_SIZE));
}

// The device's shell closes a program by hiding its window; the program ends on hearing of it.
TEST_F(WindowTest, HidingAndTheCloseButtonDeliverWindowPosChangedWithTheHideFlag) {
    WindowHandle w = Create();
    // The move happens before the hook is set; its y of 26 and height of 294 are what the notice
    // of hiding must report later.
    platform::MoveWindow(w, 0, 26, 240, 294, false);
    std::vector<platform::WindowPos> hides;
    hook = [&](WindowHandle, Message m, WParam, LParam lp) -> LResult {
        if (m == platform::WM_WINDOWPOSCHANGED) {
            // Copied, because lParam is only a pointer and what it points to need not outlive this
            // call.
            hides.push_back(*reinterpret_cast<const platform::WindowPos*>(lp));
            EXPECT_FALSE(platform::IsWindowVisible(w));  // already hidden
        }
        return 0;
    };
    EXPECT_FALSE(platform::ShowWindow(w, false));  // hidden already: nothing to tell
    EXPECT_TRUE(hides.empty());
    platform::ShowWindow(w, true);
    EXPECT_TRUE(hides.empty());  // showing tells nothing
    // Pressing the button hides the window just as ShowWindow with false would, so the notice goes
    // out with the window already invisible.
    ASSERT_TRUE(platform::null::PressCloseButton(w));
    ASSERT_EQ(hides.size(), 1u);
    EXPECT_EQ(hides[0].window, w.value);
    // Tested as a bit, since other flags may be set beside it.
    EXPECT_NE(hides[0].flags & platform::SWP_HIDEWINDOW, 0u);
    EXPECT_EQ(hides[0].y, 26);
    EXPECT_EQ(hides[0].cy, 294);
    EXPECT_TRUE(platform::IsWindow(w));  // hidden, not closed
    EXPECT_THAT(Messages(), ::testing::Not(::testing::Contains(platform::WM_CLOSE)));

    platform::WindowSpec spec;
    spec.className = u"TEST";
    spec.parent = w;
    // A child window has no close button to press.
    EXPECT_FALSE(platform::null::PressCloseButton(platform::CreateWindow(spec)));
}

TEST_F(WindowTest, ContextOutsidePaintingMeasuresText) {
    WindowHandle w = Create();
    std::unique_ptr<platform::PaintContext> dc = platform::GetDC(w);
    ASSERT_NE(dc, nullptr);
    // The null back-end gives every character the same width, so three letters measure three
    // widths by one height, whatever the letters are.
    EXPECT_EQ(dc->TextExtent(u"Hqt"),
              (platform::Size{3 * platform::null::kCharWidth, platform::null::kCharHeight}));
    EXPECT_EQ(dc->ClientArea(), (platform::Rect{0, 0, 240, 320}));
    // The context is handed over by move, so it cannot be used after this line.
    platform::ReleaseDC(w, std::move(dc));
    platform::DestroyWindow(w);
    // A destroyed window yields no context, so callers have to check for null.
    EXPECT_EQ(platform::GetDC(w), nullptr);
}

}  // namespace
