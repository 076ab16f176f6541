// The session's commands without a window: the feed's notices, the login with what it shows, the
// reconnection after a loss and its wait counted down on the driven clock, the busy flag that
// keeps a second sequence out, and an exit asked for while a login runs.
#include "session/SessionCommands.h"

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "net/HttpTunnel.h"
#include "platform/MainLoop.h"
#include "session/NetworkBringUp.h"
#include "session/ReconnectSchedule.h"
#include "session/ReconnectWake.h"
#include "tests/support/NullLoopPump.h"
#include "tests/support/SessionFixture.h"

namespace {

using SessionCommandsTest = SessionFixture;

// An address on which nothing listens: a peer's port after the peer has gone.
std::string ClosedAddress() {
    LoopbackPeer gone;
    return gone.Address();
}

// A network that is there, whatever the login asks of it.
class NetworkUp {
public:
    NetworkUp() {
        script.active.push_back({});
        script.active.back().connection = 1;
        script.active.back().entryName = u"GPRS";
        script.active.back().state = platform::kConnectionStateConnected;
        platform::SetConnectionManagerForTesting(&script);
    }
    ~NetworkUp() { platform::SetConnectionManagerForTesting(nullptr); }
    NetworkUp(const NetworkUp&) = delete;
    NetworkUp& operator=(const NetworkUp&) = delete;

    platform::null::ScriptedConnectionManager script;
};

TEST_F(SessionCommandsTest, ADataNoticeFramesTheLinesOfTheActiveConnectionsBuffer) {
    for (const bool tunnel : {false, true}) {
        SCOPED_TRACE(tunnel ? "tunnel" : "plain");
        UseTunnel = tunnel;
        TcpConnection* source = tunnel ? DataTunnel->innerConnection.get() : DataConnection;
        TcpConnection* other = tunnel ? DataConnection : DataTunnel->innerConnection.get();
        ReceiveBuffer* buffer = source->Buffer();
        const std::string lines = "INFO:Server X\rREFRESH-END\rINFO:incompl";
        std::memcpy(buffer->data, lines.data(), lines.size());
        buffer->fill = static_cast<int>(lines.size());
        std::memcpy(other->Buffer()->data, "INFO:other\r", 11);
        other->Buffer()->fill = 11;
        feedView.effects.clear();

        HandleFeedNotice(kFeedDataNotice);
        EXPECT_EQ(feedView.effects, std::vector<std::string>{"info Server X"});
        EXPECT_EQ(std::string(buffer->data, static_cast<std::size_t>(buffer->fill)),
                  "INFO:incompl");  // the rest waits for its CR
        EXPECT_EQ(other->Buffer()->fill, 11);
        buffer->Clear();
        other->Buffer()->Clear();
    }
    // Without the connection objects a notice does nothing.
    TearDownSession();
    HandleFeedNotice(kFeedDataNotice);
    UseTunnel = false;
    HandleFeedNotice(kFeedDataNotice);
}

TEST_F(SessionCommandsTest, TheAnswersToOneHandOverLeaveTogetherWhenItsLinesAreDone) {
    ConnectPeer();
    const std::string lines = "?\rECHO one\rSTART-MARKER\rECHO two\r";
    ReceiveBuffer* buffer = DataConnection->Buffer();
    std::memcpy(buffer->data, lines.data(), lines.size());
    buffer->fill = static_cast<int>(lines.size());
    bool answeredMeanwhile = true;
    feedView.onStartMarker = [&] {
        pollfd readable{peer_.Accepted(), POLLIN, 0};
        answeredMeanwhile = ::poll(&readable, 1, 50) != 0;
    };
    HandleFeedNotice(kFeedDataNotice);
    EXPECT_FALSE(answeredMeanwhile);
    EXPECT_EQ(Sent(), "!\r\none\r\ntwo\r\n");
    // Outside a hand-over a command goes at once.
    SendCommand("TIME\r\n");
    EXPECT_EQ(peer_.Receive(6), "TIME\r\n");
}

TEST_F(SessionCommandsTest, ALossNoticeReconnectsOnlyALiveSessionThatIsNotLeaving) {
    ConnectPeer();
    struct Case {
        bool connected;
        bool leaving;
        bool reconnects;
    };
    // One login is served; a reconnection in a case that must not have one would take it.
    ServeOneLogin();
    int logins = 0;
    for (const Case c :
         {Case{true, true, false}, Case{false, false, false}, Case{true, false, true}}) {
        std::strcpy(ConnectionInfoText, "Server A");
        IsConnected = c.connected;
        IsLeaving = c.leaving;
        HandleFeedNotice(kFeedLossNotice);
        platform::null::RunUntilIdle();
        logins += c.reconnects ? 1 : 0;
        EXPECT_EQ(BringUps(), logins);
        // The login's first step shows "..." in the status line until the server says who it is.
        EXPECT_EQ(std::string(ConnectionInfoText), c.reconnects ? "..." : "Server A");
        EXPECT_EQ(IsConnected, c.connected);
    }
    IsLeaving = false;
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_EQ(peer_.Receive(6).rfind("INFO\r\n", 0), 0u);  // the new session's handshake
    // The lost session's server was marked unknown before the login ran; the session resumed.
    ASSERT_FALSE(sessionView.lines.empty());
    EXPECT_EQ(sessionView.lines.front(), u"Disconnesso");
    EXPECT_EQ(sessionView.events,
              (std::vector<std::string>{"busy", "not busy", "session resumed"}));
    EXPECT_TRUE(sessionView.boxes.empty());

    // A reconnection or a login that starts while one runs is ignored.
    SessionBusy = true;
    IsConnected = true;
    sessionView.events.clear();
    Reconnect();
    DoLogin();
    EXPECT_TRUE(IsConnected);
    EXPECT_TRUE(sessionView.events.empty());
    SessionBusy = false;
}

TEST_F(SessionCommandsTest, ALoginShowsItsProgressAndOpensANewSession) {
    TableList.Append("Vecchia", new KeyedList);  // a table of the session before
    ServeOneLogin();
    ASSERT_TRUE(PostLogin());
    EXPECT_TRUE(sessionView.events.empty());  // posted: it runs in the loop
    platform::null::RunUntilIdle();
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_TRUE(IsConnected);
    EXPECT_FALSE(SessionBusy);
    EXPECT_EQ(TableList.Count(), 0);
    EXPECT_EQ(sessionView.events, (std::vector<std::string>{"login started", "busy", "not busy",
                                                            "new session up", "login ended"}));
    ASSERT_FALSE(sessionView.statuses.empty());
    EXPECT_EQ(sessionView.statuses.front(), u"Login in corso...");
    EXPECT_EQ(sessionView.statuses.back(), u"Lirnato pronto.");
    EXPECT_TRUE(sessionView.boxes.empty());
    // The first connection of the run asks for the exchanges.
    EXPECT_NE(peer_.ReceiveUntil("ECHO START-MARKER\r\n").find("EXLIST\r\n"), std::string::npos);
}

TEST_F(SessionCommandsTest, AFailedLoginSaysSoInABoxAndLeavesNoSession) {
    NetworkUp network;
    ServerList.Clear();
    ServerList.Append(ClosedAddress());
    DoLogin();
    EXPECT_FALSE(IsConnected);
    EXPECT_FALSE(SessionBusy);
    ASSERT_EQ(sessionView.boxes.size(), 1u);
    // Under "Login fallito", why: here no access server could be reached.
    EXPECT_EQ(sessionView.boxes[0].text,
              u"Login fallito\n\nNessun server di accesso raggiungibile: controllare la "
              u"connessione di rete e riprovare.");
    EXPECT_EQ(sessionView.boxes[0].caption, u"Errore");
    EXPECT_EQ(sessionView.boxes[0].kind, MessageKind::kError);
    EXPECT_EQ(sessionView.events,
              (std::vector<std::string>{"login started", "busy", "not busy", "login ended"}));
    EXPECT_FALSE(ReconnectWaiting);  // a login is not retried
}

TEST_F(SessionCommandsTest, AFailedReconnectionWaitsItsTurnCountedDownInTheStatusLine) {
    // The network is there, the access server refuses every connection.
    NetworkUp network;
    ServerList.Clear();
    ServerList.Append(ClosedAddress());
    ConnectPeer();
    IsConnected = true;
    SeedReconnectJitter(7);
    // The seconds left, rounded up, as the status line shows them.
    auto waitText = [](std::uint32_t ms) {
        const std::string seconds = std::to_string((ms + 999) / 1000);
        return u"Riconnessione tra " + std::u16string(seconds.begin(), seconds.end()) + u" s...";
    };
    auto line = [this] {
        return sessionView.lines.empty() ? std::u16string() : sessionView.lines.back();
    };

    // The loss: the first attempt goes at once, fails, and the next waits 1 s (+-20 %).
    HandleFeedNotice(kFeedLossNotice);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 1);
    ASSERT_TRUE(ReconnectWaiting);
    EXPECT_TRUE(platform::IsTimerRunning(kReconnectTimer));
    std::uint32_t wait = ReconnectRemainingMs(platform::GetTickCount());
    EXPECT_GE(wait, 800u);
    EXPECT_LE(wait, 1200u);
    EXPECT_EQ(line(), waitText(wait));
    EXPECT_EQ(ReconnectWaitText(), waitText(wait));

    // Nothing goes out before the wait is over; then the next attempt, and a wait twice as long.
    platform::AdvanceTickCountForTesting(wait - 1);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 1);
    platform::AdvanceTickCountForTesting(kReconnectTickMs);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 2);
    wait = ReconnectRemainingMs(platform::GetTickCount());
    EXPECT_GE(wait, 1600u);
    EXPECT_LE(wait, 2400u);
    EXPECT_EQ(line(), waitText(wait));
    platform::AdvanceTickCountForTesting(1000);  // the count goes down as the wait runs
    platform::null::RunUntilIdle();
    EXPECT_EQ(line(), waitText(wait - 1000));
    EXPECT_TRUE(sessionView.boxes.empty());  // reconnections fail without a box

    // "Login..." tries at once: the waiting attempt is called off.
    DoLogin();
    EXPECT_FALSE(ReconnectWaiting);
    EXPECT_FALSE(platform::IsTimerRunning(kReconnectTimer));
    EXPECT_EQ(line(), u"Disconnesso");
    EXPECT_EQ(sessionView.boxes.size(), 1u);  // "Login fallito"
    platform::AdvanceTickCountForTesting(3000);
    platform::null::RunUntilIdle();
    EXPECT_EQ(ReconnectFailures, 2);  // nothing more was tried
}

TEST_F(SessionCommandsTest, OnlyASessionWhoseFeedRanThirtySecondsIsLostWithoutAWait) {
    // A session of the program's own on the peer, as a login leaves it; the feed's lines arrive
    // feedFor after it came up, and it is lost lostAfter after it came up.
    auto startSession = [this](std::uint32_t feedFor) {
        ConnectPeer();
        ASSERT_TRUE(EnterConnectedState(true));
        ASSERT_TRUE(SessionOnTrial);
        ASSERT_NE(peer_.ReceiveUntil("ECHO START-MARKER\r\n").size(), 0u);
        if (feedFor > 0) {
            platform::AdvanceTickCountForTesting(feedFor);
            const std::uint32_t now = platform::GetTickCount();
            ASSERT_TRUE(peer_.Send("INFO:live\r"));
            ASSERT_TRUE(PumpNullUntil([now] { return LastFeedTick.load() == now; }));
        }
    };
    {
        // Any attempt made now would be seen and fail at once.
        NetworkUp network;
        ServerList.Clear();
        ServerList.Append(ClosedAddress());
        struct Case {
            const char* name;
            std::uint32_t feedFor;
            std::uint32_t lostAfter;
            bool byWatchdog;  // else the server ends the stream
        } cases[] = {
            {"dropped after 5 s of feed", 5000, 5000, false},
            {"up 35 s, but no feed after 10 s", 10000, 35000, false},
            {"feed 29 s, then silent: the watchdog's loss", 29000, 29000 + kSilenceLostMs + 1,
             true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ReconnectFailures = 2;
            startSession(c.feedFor);
            platform::AdvanceTickCountForTesting(c.lostAfter - c.feedFor);
            if (c.byWatchdog) {
                WatchdogTick();
            } else {
                peer_.CloseAccepted();
            }
            ASSERT_TRUE(PumpNullUntil([] { return ReconnectWaiting; }));
            // A failed attempt: the third; nothing was tried, the next waits 4 s (+-20 %).
            EXPECT_EQ(ReconnectFailures, 3);
            EXPECT_TRUE(network.script.mappedUrls.empty());
            EXPECT_GE(ReconnectRemainingMs(platform::GetTickCount()), 3200u);
            EXPECT_FALSE(IsConnected);
            EXPECT_FALSE(SessionOnTrial);
            EXPECT_EQ(DataConnection->socket.load(), kNoSocket);  // nothing of it runs on
            EXPECT_EQ(sessionView.lines.back().rfind(u"Riconnessione tra ", 0), 0u);
            CancelReconnectWait();
            platform::StopTimer(kReconnectTimer);
        }
    }

    // Feed 30 s after it came up: the session has held. The watchdog's tick starts the waits
    // afresh, and its loss reconnects at once.
    ReconnectFailures = 2;
    startSession(kSessionProvenMs);
    WatchdogTick();
    EXPECT_EQ(ReconnectFailures, 0);
    EXPECT_FALSE(SessionOnTrial);
    peer_.CloseAccepted();
    ServeOneLogin();
    ASSERT_TRUE(PumpNullUntil([this] { return IsConnected && BringUps() == 1; }));
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_FALSE(ReconnectWaiting);
    EXPECT_TRUE(SessionOnTrial);  // the new session is on trial in its turn
}

TEST_F(SessionCommandsTest, AWaitEndsAtOnceWhenTheNetworkComesBackOrTheMachineResumes) {
    NetworkUp network;
    // The bring-up's mapping finds the first access server's network; the wait watches it.
    network.script.mappedNetwork.bytes = {127, 0, 0, 1, 0x26, 0xAD, 0, 0, 'e', 't', 'h', '0'};
    ServerList.Clear();
    ServerList.Append(ClosedAddress());
    auto look = [] {
        platform::AdvanceTickCountForTesting(kRouteLookMs);
        platform::null::RunUntilIdle();
    };
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool early;
    } cases[] = {
        {"the route goes and comes back",
         [&] {
             network.script.routeResult = platform::E_FAIL;
             look();
             network.script.routeResult = platform::S_OK;
         },
         true},
        {"the route leaves by another interface",
         [&] {
             network.script.routeNetwork = network.script.mappedNetwork;
             network.script.routeNetwork.bytes[8] = 'w';
         },
         true},
        {"the machine resumes", [] { platform::AdvanceWallClockForTesting(60'000); }, true},
        {"the route stays", [] {}, false},
        {"the route can't be told, then is there",
         [&] {
             network.script.routeResult = platform::E_UNEXPECTED;
             look();
             network.script.routeResult = platform::S_OK;
         },
         false},
        {"a sleep shorter than 5 s", [] { platform::AdvanceWallClockForTesting(4000); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.script.routeResult = platform::S_OK;
        network.script.routeNetwork = {};
        // A lost session (one that held) and an attempt that fails: the next waits 30 s.
        ReconnectFailures = 5;
        IsConnected = true;
        HandleFeedNotice(kFeedLossNotice);
        platform::null::RunUntilIdle();
        ASSERT_TRUE(ReconnectWaiting);
        const std::size_t attempts = network.script.mappedUrls.size();
        EXPECT_EQ(KnownDestinationNetwork, network.script.mappedNetwork);
        look();
        EXPECT_EQ(network.script.mappedUrls.size(), attempts);
        c.meanwhile();
        look();
        EXPECT_EQ(network.script.mappedUrls.size(), attempts + (c.early ? 1 : 0));
        EXPECT_TRUE(ReconnectWaiting);  // failed again, or still waiting
        CancelReconnectWait();
        platform::StopTimer(kReconnectTimer);
    }
}

TEST_F(SessionCommandsTest, TheWaitIsCalledOffWhenTheProgramIsLeaving) {
    ReconnectWaiting = true;
    ReconnectDueTick = platform::GetTickCount() + 5000;
    ASSERT_TRUE(platform::StartTimer(kReconnectTimer, kReconnectTickMs, ReconnectTick));
    IsLeaving = true;
    platform::AdvanceTickCountForTesting(kReconnectTickMs);
    platform::null::RunUntilIdle();
    EXPECT_FALSE(ReconnectWaiting);
    EXPECT_FALSE(platform::IsTimerRunning(kReconnectTimer));
    // And a reconnection asked for while leaving does nothing.
    Reconnect();
    EXPECT_TRUE(sessionView.events.empty());
}

TEST_F(SessionCommandsTest, AnExitAskedForDuringALoginRunsWhenTheLoginHasReturned) {
    NetworkUp network;
    ServerList.Clear();
    ServerList.Append(ClosedAddress());
    // "Esci" while the login shows its first step, as the window's loop runs inside its waits.
    sessionView.onStatus = [](std::u16string_view) {
        if (LoginRunning && !ExitPending) {
            ExitSequence();
        }
    };
    DoLogin();
    // The login was abandoned without its box, and then the exit ran.
    EXPECT_TRUE(sessionView.boxes.empty());
    EXPECT_TRUE(IsLeaving);
    EXPECT_FALSE(ExitPending);
    EXPECT_EQ(sessionView.events,
              (std::vector<std::string>{"login started", "busy", "not busy", "login ended",
                                        "hidden", "web view closed"}));
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
}

}  // namespace
