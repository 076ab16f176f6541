// The exit sequence on a running shell: the logout over the plain connection and through the
// tunnel, the release of a held Connection Manager connection before the quit, and the close
// command that ends the program without a logout.
#include "session/ExitSequence.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "net/HttpTunnel.h"
#include "platform/ConnectionManager.h"
#include "platform/ConnectionManagerBackend.h"
#include "platform/null/NullConnectionManager.h"
#include "session/DataSession.h"
#include "session/NetworkBringUp.h"
#include "tests/unit/ui/ShellTestSupport.h"

namespace {

using namespace std::chrono_literals;

class ExitSequenceTest : public RunningShell {
protected:
    void TearDown() override {
        // Some tests leave a manager installed that lived on their own stack and is gone by now,
        // so the pointer is cleared before the base class takes the shell down. In the other order
        // the shell's teardown could still reach the dead object.
        platform::SetConnectionManagerForTesting(nullptr);
        RunningShell::TearDown();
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

TEST_F(ExitSequenceTest, ExitWithoutASessionQuitsAtOnceAndDestroysTheWebView) {
    platform::ShowWindow(MainWindow, true);
    // The handle is kept in a local so that the check after the exit asks about this very window,
    // whatever the exit does to WebView.
    const platform::WindowHandle web = WebView;
    ASSERT_TRUE(platform::IsWindow(web));
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandExit, 0);
    EXPECT_TRUE(IsLeaving);
    EXPECT_FALSE(platform::IsWindowVisible(MainWindow));
    EXPECT_FALSE(platform::IsWindow(web));
    EXPECT_TRUE(platform::IsWindow(MainWindow));  // hidden, not destroyed
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
}

TEST_F(ExitSequenceTest, ExitInPlainModeSendsTheUnsubscribeThenTheLogoutOnce) {
    ConnectPeer();
    IsConnected = true;
    platform::ShowWindow(MainWindow, true);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandExit, 0);
    // The order matters here: the subscriptions are cancelled first, and the logout is the last
    // command of the session.
    EXPECT_EQ(Sent(), "YS-*\r\nLOGOUT\r\n");
    // The hide, WM_EXIT_APP and a second "Esci" while leaving do nothing more.
    platform::SendMessage(MainWindow, WM_EXIT_APP, 0, 0);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandExit, 0);
    EXPECT_EQ(Sent(), "");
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
        tunnel->ReceiveLoop(MainWindow, WM_FEED_DATA, nullptr);
        return 0;
    }));
    // The exit must find a poll loop that has really made a request, or there would be nothing to
    // stop. Messages are pumped meanwhile because the loop reports to MainWindow, which belongs to
    // this thread; after 5 s the wait gives up.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (server.Lines().empty() && std::chrono::steady_clock::now() < end) {
        platform::null::WaitForMessages(20ms);
        platform::null::RunUntilIdle();
    }
    ASSERT_FALSE(server.Lines().empty()) << "the poll loop made no request";

    ExitSequence();
    EXPECT_FALSE(tunnel->IsReceiving());
    const std::vector<std::string> lines = server.Lines();
    // At least two lines: one poll from before the exit and the logout itself.
    ASSERT_GE(lines.size(), 2u);
    // The space after LOGOUT is the one that ends the request's address, so the query holds the
    // logout command and nothing behind it.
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
    // A release that succeeds clears CmConnection, while a failed one leaves 0x51 in it. The quit
    // is posted in both cases, so a failing release can't keep the program running.
    for (const Case c : {Case{platform::S_OK, 0}, Case{platform::E_FAIL, 0x51}}) {
        SCOPED_TRACE(c.releaseResult);
        platform::null::ScriptedConnectionManager manager;
        manager.releaseResult = c.releaseResult;
        platform::SetConnectionManagerForTesting(&manager);
        CmConnection = 0x51;
        // An exit marks the program as leaving, and a repeated exit does nothing more, so each
        // round starts with the mark cleared.
        IsLeaving = false;
        ExitSequence();
        EXPECT_TRUE(manager.releases.empty());  // WM_RELEASE_AND_QUIT is only queued
        platform::null::RunUntilIdle();
        ASSERT_EQ(manager.releases.size(), 1u);
        EXPECT_EQ(manager.releases[0].connection, 0x51u);
        EXPECT_EQ(manager.releases[0].cacheTimeSeconds, 0);
        EXPECT_EQ(CmConnection, c.heldAfter);
        EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
        // The manager ends with this round, so it is taken out before its address goes stale.
        platform::SetConnectionManagerForTesting(nullptr);
    }
}

TEST_F(ExitSequenceTest, CtrlQClosesWithoutALogoutAndDeletesBothConnections) {
    ConnectPeer();
    IsConnected = true;
    CmConnection = 0x51;  // WM_DESTROY does not release it
    // Installed as a witness: a release made while the window is destroyed, or by a message still
    // queued then, would appear in its list.
    platform::null::ScriptedConnectionManager manager;
    platform::SetConnectionManagerForTesting(&manager);
    platform::SendMessage(MainWindow, platform::WM_COMMAND, kCommandClose, 0);
    EXPECT_FALSE(platform::IsWindow(MainWindow));
    EXPECT_EQ(DataConnection, nullptr);
    EXPECT_EQ(DataTunnel, nullptr);
    EXPECT_EQ(peer_.Receive(1), "");  // closed with nothing sent
    platform::null::RunUntilIdle();
    EXPECT_EQ(platform::null::PendingQuitCode(), std::optional<int>(0));
    EXPECT_TRUE(manager.releases.empty());
    EXPECT_EQ(CmConnection, 0x51u);
}

}  // namespace
