// The session's commands without a window: the feed's notices, the login with what it shows, the
// reconnection after a loss and its wait counted down on the driven clock, the busy flag that
// keeps a second sequence out, and an exit asked for while a login runs.
#include "session/SessionCommands.h"

#include <cstring>
#include <optional>
#include <string>

#include "net/HttpTunnel.h"
#include "platform/MainLoop.h"
#include "session/ReconnectSchedule.h"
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

    // A session that reaches its start marker starts the schedule again.
    Dispatch("START-MARKER");
    EXPECT_EQ(ReconnectFailures, 0);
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
