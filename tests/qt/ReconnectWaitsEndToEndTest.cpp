// The waits against servers that misbehave, end to end: the real program offscreen against
// lirnato-sim as a separate process. Sessions dropped half a second after their handshake (the
// simulator's DROPAFTER), over TCP and through the tunnel, on the program's clock driven through
// the waits; and the carrier's gateway answering every tunnel request with its page (CARRIER on),
// on the real clock, which the tunnel's waits follow. The simulator's command log counts the
// logins and the requests; the status bar shows the wait.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "feed/FeedDispatcher.h"
#include "net/RetrySchedule.h"
#include "platform/TickCount.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "session/ReconnectSchedule.h"
#include "session/SessionCommands.h"
#include "session/SettingsStore.h"
#include "tests/qt/ProgramTest.h"
#include "ui/ElidedLabel.h"
#include "ui/MainWindow.h"
#include "ui/QuoteTableModel.h"

namespace {

using simtest::PumpFor;
using simtest::PumpUntil;
using simtest::Window;
using namespace std::chrono_literals;

// The shortest wait of the schedule after the n-th failure in a row (the jitter at its lowest).
std::uint32_t ShortestWaitMs(int failures) {
    return RetryWaitMs(failures, -kRetryJitter);
}

class ReconnectWaitsEndToEndTest : public simtest::ProgramTest {
protected:
    ReconnectWaitsEndToEndTest() : ProgramTest("lirnato-waits-e2e") {}

    void SetUp() override {
        ProgramTest::SetUp();
        StartSimulator(100);
        if (HasFatalFailure()) {
            return;
        }
        StartProgram(simulator_.Ports().access);
    }

    // A login as "Login..." and its OK run it, up to live quotes in the first table.
    void LogIn(const char* account) {
        std::strcpy(UserName, account);
        std::strcpy(Password, account);
        ASSERT_TRUE(PostLogin());
        ASSERT_TRUE(PumpUntil(
            [] { return IsConnected && !SessionBusy && simtest::FirstTableShown() && Live(); },
            20'000));
    }

    // Quotes arrive: the list's prices are not stale.
    static bool Live() { return IsConnected && !Window()->QuoteModel().IsStale(); }

    // What the status bar shows.
    static QString StatusShown() {
        return Window()->findChild<ElidedLabel*>(QStringLiteral("statusText"))->FullText();
    }

    // Pumps the program's loop for 50 ms; a reconnection that waits meanwhile sees its clock run
    // on by a second (never beyond the wait's end, so that its attempt goes on the tick it is
    // due), while a session up sees it stand still. Returns the seconds the status bar showed
    // left of the wait, or -1 when it showed no wait or one shorter than what is left (its
    // countdown runs on the real clock, so it may show more).
    static int PumpDrivingTheWait() {
        PumpFor(50);
        if (!ReconnectWaiting || IsConnected) {
            return -1;
        }
        const std::uint32_t left = ReconnectRemainingMs(platform::GetTickCount());
        const QRegularExpressionMatch shown =
            QRegularExpression(QStringLiteral("^Riconnessione tra (\\d+) s\\.\\.\\.$"))
                .match(StatusShown());
        platform::AdvanceTickCountForTesting(std::min<std::uint32_t>(left, 1000));
        const int seconds = shown.hasMatch() ? shown.captured(1).toInt() : -1;
        return seconds >= static_cast<int>((left + 999) / 1000) ? seconds : -1;
    }

    // Logged in with account, then every session dropped half a second after its handshake for
    // 30 s on the program's clock. The clock is driven (PumpDrivingTheWait): every session is
    // dropped long before it could hold, and the test takes seconds, not the 30 s.
    void ExpectDropsSpacedOut(const char* account) {
        LogIn(account);
        ASSERT_EQ(UseTunnel, std::string(account) == "tunnel");
        platform::SetTickCountForTesting(platform::GetTickCount());
        const std::uint32_t start = platform::GetTickCount();
        const std::size_t before = Commands("access").size();
        // The session up now goes at once, every later one half a second after its marker.
        ASSERT_TRUE(Control("DROPAFTER 500"));
        std::vector<std::uint32_t> loginTicks;  // after start, on the program's clock
        std::set<int> secondsShown;             // of the waits, as the status bar counted them down
        const auto realEnd = std::chrono::steady_clock::now() + 60s;
        // Eleven logins end it early: more than the schedule lets through in the 30 s.
        while (platform::GetTickCount() - start < 30'000 && loginTicks.size() <= 10 &&
               std::chrono::steady_clock::now() < realEnd) {
            const int seconds = PumpDrivingTheWait();
            if (seconds >= 0) {
                secondsShown.insert(seconds);
            }
            while (Commands("access").size() - before > loginTicks.size()) {
                loginTicks.push_back(platform::GetTickCount() - start);
            }
        }
        ASSERT_TRUE(Control("DROPAFTER off"));
        // Each lost session counts as a failed attempt: 1, 2, 4, 8, 16 s (+-20 %) before the
        // logins, not one at once after every drop (60 in these 30 s before).
        EXPECT_LE(loginTicks.size(), 10u);
        ASSERT_GE(loginTicks.size(), 3u) << "the reconnection goes on all the same";
        std::uint32_t previous = 0;  // the first session's drop: the clock stood still
        for (std::size_t i = 0; i < loginTicks.size(); ++i) {
            SCOPED_TRACE("login " + std::to_string(i + 1));
            const int failures = static_cast<int>(i) + 1;
            EXPECT_GE(loginTicks[i] - previous, ShortestWaitMs(failures));
            EXPECT_LE(loginTicks[i] - previous, RetryWaitMs(failures, kRetryJitter) + 1);
            previous = loginTicks[i];
        }
        // "Riconnessione tra N s..." counted the waits down, up to the longest of them.
        ASSERT_GE(secondsShown.size(), 3u);
        const int longest = static_cast<int>(loginTicks.size()) + 1;
        EXPECT_LE(*secondsShown.rbegin(),
                  1 + static_cast<int>(RetryWaitMs(longest, kRetryJitter)) / 1000);

        // Sessions that last again: the next login after the wait under way stays up.
        const auto liveEnd = std::chrono::steady_clock::now() + 20s;
        while (!Live() && std::chrono::steady_clock::now() < liveEnd) {
            PumpDrivingTheWait();
        }
        EXPECT_TRUE(Live());
    }
};

TEST_F(ReconnectWaitsEndToEndTest, SessionsDroppedRightAfterTheHandshakeAreRetriedEverLater) {
    ExpectDropsSpacedOut("demo");
}

TEST_F(ReconnectWaitsEndToEndTest, TunnelSessionsDroppedRightAfterTheHandshakeLikewise) {
    // Through the tunnel the dropped session's next poll is answered 410.
    ExpectDropsSpacedOut("tunnel");
}

TEST_F(ReconnectWaitsEndToEndTest, TheCarriersPageIsAskedForEverLessOftenAndIsNoFeed) {
    LogIn("tunnel");
    ASSERT_TRUE(UseTunnel);
    const std::size_t before = Commands("carrier").size();
    ASSERT_TRUE(Control("CARRIER on"));
    // Every request meets the gateway's page (127 661 of them in 20 s without a wait): the real
    // clock, on which the tunnel waits, sees the first three and the waits between them.
    std::vector<std::chrono::steady_clock::time_point> requests;
    std::uint32_t feedAtFirstPage = 0;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (requests.size() < 3 && std::chrono::steady_clock::now() < end) {
        PumpFor(20);
        while (Commands("carrier").size() - before > requests.size()) {
            requests.push_back(std::chrono::steady_clock::now());
            if (requests.size() == 1) {
                feedAtFirstPage = LastFeedTick.load();
            }
        }
    }
    ASSERT_EQ(requests.size(), 3u);
    // About 1 s, then 2 s, apart (less the log's reading, 20 ms at a time); nothing else went.
    EXPECT_GE(requests[1] - requests[0], std::chrono::milliseconds(ShortestWaitMs(1) - 50));
    EXPECT_GE(requests[2] - requests[1], std::chrono::milliseconds(ShortestWaitMs(2) - 50));
    EXPECT_LT(requests[2] - requests[1], 2 * std::chrono::milliseconds(ShortestWaitMs(2)) + 1s);
    // The page kept nothing alive: no feed since it first answered.
    EXPECT_EQ(LastFeedTick.load(), feedAtFirstPage);
    EXPECT_TRUE(IsConnected);

    // The gateway lets the requests through again: the feed comes back at the tunnel's next
    // request, after the wait under way (about 4 s).
    ASSERT_TRUE(Control("CARRIER off"));
    EXPECT_TRUE(
        PumpUntil([&] { return LastFeedTick.load() != feedAtFirstPage && Live(); }, 10'000));
    EXPECT_EQ(Commands("carrier").size() - before, 3u);
}

}  // namespace
