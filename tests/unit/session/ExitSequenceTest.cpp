// The exit sequence without a window: the logout over the plain connection and through the
// tunnel, the release of a held Connection Manager connection before the quit, and the session's
// teardown when the window goes, which logs nothing out.
#include "session/ExitSequence.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "net/HttpTunnel.h"
#include "platform/ConnectionManager.h"
#include "platform/MainLoop.h"
#include "platform/null/NullConnectionManager.h"
#include "session/DataSession.h"
#include "session/NetworkBringUp.h"
#include "session/SessionCommands.h"
#include "tests/support/NullLoopPump.h"
#include "tests/support/SessionFixture.h"

namespace {

using namespace std::chrono_literals;

class ExitSequenceTest : public SessionFixture {
protected:
    void TearDown() override {
        platform::SetConnectionManagerForTesting(nullptr);
        SessionFixture::TearDown();
    }
};

// A data server behind the tunnel: answers every request with an empty 200 response and keeps
// each request line, until stopped. Every wait is bounded.
class TunnelPeer {
public:
    TunnelPeer() : thread_([this] { Serve(); }) {}
    ~TunnelPeer() {
        // The flag is raised before the join. Serve tests it after each accept wait of at most 50
        // ms, and the request read is handed it too, so the join doesn't hold up the test for
        // long.
        stop_ = true;
        thread_.join();
    }
    std::string Address() const { return listener_.Address(); }
    std::vector<std::string> Lines() {
        // A copy is handed out under the lock, so a test can walk through the lines while the
        // serving thread adds more.
        std::lock_guard guard(mutex_);
        return lines_;
    }

private:
    void Serve() {
        while (!stop_) {
            if (!listener_.Accept(50ms)) {
                continue;
            }
            const std::string request = listener_.ReceiveUntil("\r\n\r\n", 2s, &stop_);
            {
                std::lock_guard guard(mutex_);
                // The line is stored before the response goes out: once a client has its answer,
                // its request is already in Lines(). If the text holds no line end, find returns
                // npos and the whole of it is kept.
                lines_.push_back(request.substr(0, request.find("\r\n")));
            }
            listener_.Send("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
            listener_.CloseAccepted();
        }
    }

    LoopbackPeer listener_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> lines_;
    // Declared last because members are built in this order: Serve runs as soon as the thread
    // exists and uses the listener, the flag, the mutex and the list.
    std::thread thread_;
};

TEST_F(ExitSequenceTest, ExitWithoutASessionHidesClosesTheWebPageAndQuitsAtOnce) {
    ExitSequence();
    EXPECT_TRUE(IsLeaving);
    EXPECT_EQ(sessionView.events, (std::vector<std::string>{"hidden", "web view closed"}));
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
    EXPECT_NE(DataConnection, nullptr);  // the window's teardown deletes it
}

TEST_F(ExitSequenceTest, ExitInPlainModeSendsTheUnsubscribeThenTheLogoutOnce) {
    ConnectPeer();
    IsConnected = true;
    ExitSequence();
    EXPECT_EQ(Sent(), "YS-*\r\nLOGOUT\r\n");
    // A second exit while leaving (the hidden window's, a termination signal) does nothing more.
    ExitSequence();
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(sessionView.events, (std::vector<std::string>{"hidden", "web view closed"}));
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
    // The connection stays open until the window goes: the marker of Sent() still went out.
}

TEST_F(ExitSequenceTest, ExitInTunnelModeStopsThePollsThenMakesOneLogoutRequest) {
    TunnelPeer server;
    UseTunnel = true;
    IsConnected = true;
    ASSERT_NE(DataTunnel, nullptr);
    DataTunnel->SetHost(server.Address().c_str());
    HttpTunnel* tunnel = DataTunnel;
    ASSERT_TRUE(tunnel->StartReceiveThread([tunnel](std::stop_token) {
        tunnel->ReceiveLoop(HandleFeedNotice, nullptr);
        return 0;
    }));
    ASSERT_TRUE(PumpNullUntil([&] { return !server.Lines().empty(); }))
        << "the poll loop made no request";

    ExitSequence();
    EXPECT_FALSE(tunnel->IsReceiving());
    const std::vector<std::string> lines = server.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.back().find("/LRN?t=LOGOUT "), std::string::npos) << lines.back();
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].find("LOGOUT"), std::string::npos) << lines[i];
    }
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
    EXPECT_EQ(server.Lines().size(), lines.size());  // no poll after the logout
}

TEST_F(ExitSequenceTest, AHeldConnectionIsReleasedBeforeTheQuit) {
    struct Case {
        platform::HResult releaseResult;
        platform::ConnectionHandle heldAfter;
    };
    for (const Case c : {Case{platform::S_OK, 0}, Case{platform::E_FAIL, 0x51}}) {
        SCOPED_TRACE(c.releaseResult);
        platform::null::ScriptedConnectionManager manager;
        manager.releaseResult = c.releaseResult;
        platform::SetConnectionManagerForTesting(&manager);
        CmConnection = 0x51;
        IsLeaving = false;
        ExitSequence();
        EXPECT_TRUE(manager.releases.empty());  // ReleaseAndQuit is only posted
        EXPECT_EQ(platform::null::RunQueued(), 1);
        ASSERT_EQ(manager.releases.size(), 1u);
        EXPECT_EQ(manager.releases[0].connection, 0x51u);
        EXPECT_EQ(manager.releases[0].cacheTimeSeconds, 0);
        EXPECT_EQ(CmConnection, c.heldAfter);
        EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);  // the quit comes after it
        platform::null::RunUntilIdle();
        EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
        EXPECT_EQ(platform::RunMainLoop(), 0);  // takes the quit
        platform::SetConnectionManagerForTesting(nullptr);
    }
}

TEST_F(ExitSequenceTest, TheWindowsTeardownDeletesBothConnectionsWithoutALogoutOrAQuit) {
    ConnectPeer();
    IsConnected = true;
    CmConnection = 0x51;  // not released by the teardown
    platform::null::ScriptedConnectionManager manager;
    platform::SetConnectionManagerForTesting(&manager);
    ASSERT_TRUE(RestartWatchdogTimer());
    ASSERT_TRUE(platform::StartTimer(kReconnectTimer, kReconnectTickMs, ReconnectTick));
    TearDownSession();
    EXPECT_EQ(DataConnection, nullptr);
    EXPECT_EQ(DataTunnel, nullptr);
    EXPECT_FALSE(platform::IsTimerRunning(kWatchdogTimer));
    EXPECT_FALSE(platform::IsTimerRunning(kReconnectTimer));
    EXPECT_EQ(peer_.Receive(1), "");  // closed with nothing sent
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::nullopt);  // the window quits
    EXPECT_TRUE(manager.releases.empty());
    EXPECT_EQ(CmConnection, 0x51u);
}

// The join of the teardown runs the notice the receive loop is blocked in; a start marker in it
// restarts the watchdog, which must not outlive the session all the same.
TEST_F(ExitSequenceTest, TheTeardownLeavesNoTimerThatItsJoinStarted) {
    ConnectPeer();
    IsConnected = true;
    ASSERT_TRUE(StartReceiveThread());
    ASSERT_TRUE(peer_.Send("START-MARKER\r"));
    ASSERT_TRUE(platform::null::WaitForSend(5s));  // nobody runs the loop: the notice waits
    ASSERT_FALSE(platform::IsTimerRunning(kWatchdogTimer));
    TearDownSession();
    EXPECT_EQ(DataConnection, nullptr);
    EXPECT_EQ(feedView.effects, std::vector<std::string>{"start marker"});  // handled in the join
    EXPECT_FALSE(platform::IsTimerRunning(kWatchdogTimer));
}

}  // namespace
