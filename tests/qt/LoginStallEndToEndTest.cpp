// The window during a login against servers that are slow, silent or unreachable: the real
// program offscreen against lirnato-sim as a separate process, its servers stalled through the
// control port. What the user gets is observed on the UI thread itself: a timer of ours that must
// keep firing while the login runs, and the paint events of the splash's progress text with the
// text they painted. The longest gap between the timer's ticks is printed for the record; its
// figures are measured in bench/feed/LoginBench.cpp, never asserted here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "tests/qt/ProgramTest.h"
#include "ui/CommandActions.h"
#include "ui/MainWindow.h"

namespace {

using simtest::PumpUntil;

// The text under the splash's picture: the login's progress.
QLabel* ProgressLabel() {
    return qobject_cast<QLabel*>(simtest::FindInWindow(QStringLiteral("progressText")));
}

std::string StatusText() {
    QLabel* label = ProgressLabel();
    return label != nullptr ? label->text().toStdString() : std::string();
}

// What the UI thread did while a login ran: the timer's ticks and longest gap, the status texts
// that reached the screen, and the message boxes (each answered with OK) with the progress text
// behind them.
class UiThreadWatch : public QObject {
public:
    UiThreadWatch() {
        QObject::connect(&ticker_, &QTimer::timeout, [this] { Tick(); });
        ticker_.start(10);
        if (QLabel* label = ProgressLabel()) {
            label->installEventFilter(this);
        }
    }

    // Run once from the timer, inside the login, when the text has reached the screen.
    void WhenPainted(std::string text, std::function<void()> action) {
        trigger_ = std::move(text);
        action_ = std::move(action);
    }

    int ticksDuringLogin = 0;
    qint64 longestGapMs = 0;
    std::vector<std::string> paintedDuringLogin;
    std::vector<std::string> boxes;

    bool Painted(const std::string& text) const {
        return std::find(paintedDuringLogin.begin(), paintedDuringLogin.end(), text) !=
               paintedDuringLogin.end();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && SessionBusy) {
            const std::string text = StatusText();
            if (paintedDuringLogin.empty() || paintedDuringLogin.back() != text) {
                paintedDuringLogin.push_back(text);
            }
        }
        return false;
    }

private:
    void Tick() {
        if (QMessageBox* box = simtest::ActiveBox()) {
            boxes.push_back(box->text().toStdString() + " / " + StatusText());
            simtest::BoxButton(box, QMessageBox::Ok)->click();
        }
        if (!SessionBusy) {
            clock_.invalidate();
            return;
        }
        if (clock_.isValid()) {
            longestGapMs = std::max(longestGapMs, clock_.restart());
        } else {
            clock_.start();
        }
        ++ticksDuringLogin;
        if (action_ && Painted(trigger_)) {
            std::function<void()> action = std::move(action_);
            action_ = nullptr;
            action();
        }
    }

    std::string trigger_;
    std::function<void()> action_;

    QTimer ticker_;
    QElapsedTimer clock_;
};

class LoginStallEndToEndTest : public simtest::ProgramTest {
protected:
    LoginStallEndToEndTest() : ProgramTest("lirnato-loginstall-e2e") {}

    void StartStalled(const std::string& stall) {
        StartSimulator(200, {"--compress", "0"});
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Control("STALL " + stall)) << stall;
        StartProgram(simulator_.Ports().access);
    }

    // Posts the login as "demo" (what the confirmed dialog posts) and waits until it has run.
    bool LogIn(UiThreadWatch& watch, int timeoutMs) {
        std::strcpy(UserName, "demo");
        std::strcpy(Password, "demo");
        if (!PostLogin()) {
            return false;
        }
        // The login runs inside one of the pump's passes, which the watch sees from within.
        const bool ended =
            PumpUntil([&] { return watch.ticksDuringLogin > 0 && !SessionBusy; }, timeoutMs, 5);
        std::printf("longest UI-thread stall during the login: %lld ms over %d ticks\n",
                    static_cast<long long>(watch.longestGapMs), watch.ticksDuringLogin);
        return ended;
    }

    struct Case {
        const char* stall;
        const char* paintedWhileWaiting;
        bool loggedIn;
        const char* lastStatus;
    };

    // The status texts of a login that waits for its server reach the screen while it waits, and
    // the UI thread's loop keeps running; the login ends as it would with a prompt server.
    void ExpectWindowAliveDuringLogin(const Case& c) {
        StartStalled(c.stall);
        ASSERT_FALSE(HasFatalFailure());
        UiThreadWatch watch;
        ASSERT_TRUE(LogIn(watch, 30'000));
        EXPECT_TRUE(watch.Painted(c.paintedWhileWaiting));
        // Ticks every 10 ms all through a wait of seconds.
        EXPECT_GT(watch.ticksDuringLogin, 100);
        EXPECT_EQ(IsConnected, c.loggedIn);
        if (c.loggedIn) {
            EXPECT_TRUE(watch.Painted("Lirnato pronto."));
            EXPECT_TRUE(watch.boxes.empty());
        } else {
            ASSERT_EQ(watch.boxes.size(), 1u);
            // "Login fallito", why below it, and the last status behind the box.
            EXPECT_EQ(watch.boxes[0].rfind("Login fallito\n\n", 0), 0u) << watch.boxes[0];
            const std::string tail = std::string(" / ") + c.lastStatus;
            EXPECT_TRUE(
                watch.boxes[0].size() > tail.size() &&
                watch.boxes[0].compare(watch.boxes[0].size() - tail.size(), tail.size(), tail) == 0)
                << watch.boxes[0];
        }
    }
};

TEST_F(LoginStallEndToEndTest, SlowAccessServerIsWaitedForWithTheWindowAlive) {
    ExpectWindowAliveDuringLogin({"access after 5", "Presentazione credenziali...", true, ""});
}

// Its backlog full, the access server never completes the connect: the connect's time limit ends
// the attempt.
TEST_F(LoginStallEndToEndTest, UnreachableAccessServerIsGivenUpOnWithTheWindowAlive) {
    ExpectWindowAliveDuringLogin(
        {"access backlog", "Login in corso...", false, "Connessione fallita"});
}

// "Esci" while the access server keeps silent ends the wait at once; the exit runs when the login
// has returned, with no "Login fallito" in between.
TEST_F(LoginStallEndToEndTest, ExitDuringASilentServersWaitEndsTheLoginAndThenTheProgram) {
    StartStalled("access never");
    ASSERT_FALSE(HasFatalFailure());
    UiThreadWatch watch;
    bool leavingInsideTheWait = true;
    watch.WhenPainted("Presentazione credenziali...", [&] {
        simtest::Window()->Commands().exit->trigger();
        // Not inside the login's wait: the program is still whole there.
        leavingInsideTheWait = IsLeaving;
    });
    // The reply's own time limit (30 s) is not waited for.
    ASSERT_TRUE(LogIn(watch, 10'000));
    EXPECT_FALSE(leavingInsideTheWait);
    EXPECT_TRUE(IsLeaving);
    EXPECT_FALSE(IsConnected);
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_FALSE(simtest::Window()->isVisible());
}

// "Login..." while a session is up and the access server keeps silent: the window says what the
// login does, with a busy bar and "Annulla"; Esc ends the wait at once, leaving the program as a
// failed login does but without its box, and the next login goes through.
TEST_F(LoginStallEndToEndTest, EscDuringASilentServersWaitCancelsTheLoginWithoutABox) {
    // A login without a session up (one beside a live session shows no splash: the session's
    // list stays on screen).
    StartStalled("access never");
    ASSERT_FALSE(HasFatalFailure());
    auto shown = [](const char* name) {
        QWidget* widget = simtest::FindInWindow(QString::fromLatin1(name));
        return widget != nullptr && widget->isVisible();
    };
    UiThreadWatch watch;
    bool busyShown = false;
    bool cancelShown = false;
    watch.WhenPainted("Presentazione credenziali...", [&] {
        busyShown = shown("loginBusy");
        cancelShown = shown("loginCancel");
        QApplication::setActiveWindow(simtest::Window());
        QTest::keyClick(simtest::Window(), Qt::Key_Escape);
    });
    // The reply's own time limit (30 s) is not waited for.
    ASSERT_TRUE(LogIn(watch, 10'000));
    EXPECT_TRUE(busyShown);
    EXPECT_TRUE(cancelShown);
    EXPECT_FALSE(IsConnected);
    EXPECT_FALSE(IsLeaving);
    EXPECT_TRUE(watch.boxes.empty()) << watch.boxes[0];
    EXPECT_FALSE(shown("loginBusy"));
    EXPECT_FALSE(shown("loginCancel"));
    EXPECT_FALSE(shown("progressText"));

    ASSERT_TRUE(Control("STALL access off"));
    UiThreadWatch again;
    ASSERT_TRUE(LogIn(again, 20'000));
    EXPECT_TRUE(IsConnected);
    EXPECT_TRUE(again.boxes.empty());
}

}  // namespace
