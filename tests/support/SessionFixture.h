// The system without a window, for the feed and session tests: the null main loop, a fresh
// documents folder, a driven tick count, the recording views installed, the program's connection
// objects made, and a loopback peer that plays the data server. Everything the system keeps
// between tests is put back in TearDown through its own reset.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/Instrument.h"
#include "feed/FeedDispatcher.h"
#include "net/TcpConnection.h"
#include "platform/ConnectionManagerBackend.h"
#include "platform/Documents.h"
#include "platform/SystemTime.h"
#include "platform/TickCount.h"
#include "platform/null/NullConnectionManager.h"
#include "platform/null/NullMainLoop.h"
#include "session/DataSession.h"
#include "session/ExitSequence.h"
#include "session/LoginSequence.h"
#include "session/NetworkBringUp.h"
#include "session/SettingsStore.h"
#include "session/SystemReset.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingViews.h"

// A scripted Connection Manager with a network up that lets one bring-up through: every later
// one finds no route, so a second login ends at once with its message box instead of retrying.
class OneBringUpConnectionManager final : public platform::ConnectionManagerBackend {
public:
    OneBringUpConnectionManager() {
        script.active.push_back({});
        script.active.back().connection = 1;
        script.active.back().entryName = u"GPRS";
        script.active.back().state = platform::kConnectionStateConnected;
    }
    std::unique_ptr<platform::ConnectionManagerReadyEvent> ReadyEvent() override {
        return script.ReadyEvent();
    }
    platform::HResult MapUrl(std::u16string_view url, platform::NetworkId* network) override {
        return ++bringUps > 1 ? platform::E_FAIL : script.MapUrl(url, network);
    }
    platform::HResult RouteToNetwork(const platform::NetworkId& network,
                                     platform::NetworkId* current) override {
        return script.RouteToNetwork(network, current);
    }
    platform::HResult Establish(const platform::ConnectionInfoRecord& info, std::uint32_t timeoutMs,
                                platform::ConnectionHandle* connection,
                                std::uint32_t* status) override {
        return script.Establish(info, timeoutMs, connection, status);
    }
    platform::HResult Release(platform::ConnectionHandle connection,
                              std::int32_t cacheTimeSeconds) override {
        return script.Release(connection, cacheTimeSeconds);
    }
    std::uint32_t ActiveConnections(std::vector<platform::ActiveConnection>* connections) override {
        return script.ActiveConnections(connections);
    }
    bool Status(std::uint32_t connection, platform::ActiveConnection* found) override {
        return script.Status(connection, found);
    }

    platform::null::ScriptedConnectionManager script;
    int bringUps = 0;
};

class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        documents_ = std::filesystem::temp_directory_path() /
                     ("lirnato-session-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(documents_);
        std::filesystem::create_directories(documents_);
        platform::SetDocumentsFolder(documents_);
        platform::SetTickCountForTesting(1'000'000);
        platform::ResetSystemTimeForTesting();
        ASSERT_TRUE(platform::null::ResetMainLoop());
        ResetSystemState();
        SetFeedView(&feedView);
        SetSessionView(&sessionView);
        CreateDataConnections();
        ASSERT_NE(DataConnection, nullptr);
    }

    void TearDown() override {
        if (loginServer_.joinable()) {
            loginServer_.join();
        }
        TearDownSession();  // joins the receive threads, deletes the connections
        platform::null::RunUntilIdle();
        EXPECT_TRUE(platform::null::ResetMainLoop());
        platform::UseRealTickCount();
        platform::ResetSystemTimeForTesting();
        if (servedLogin_) {
            platform::SetConnectionManagerForTesting(nullptr);
        }
        SetFeedView(nullptr);
        SetSessionView(nullptr);
        // What the test set for the whole process goes back to how a process begins, so that
        // tests run after these in the same process see no trace of them.
        ResetSystemState();
        platform::SetDocumentsFolder({});
        std::error_code ignored;
        std::filesystem::remove_all(documents_, ignored);
    }

    // The DataConnection to the peer, as a session would have it.
    void ConnectPeer() {
        ASSERT_TRUE(DataConnection->Connect(peer_.Address().c_str()));
        ASSERT_TRUE(peer_.Accept());
    }

    // Plays the servers of the next login on a thread of its own, while the UI thread logs in:
    // the access server (the only ServerList entry) welcomes "u" to the peer's address in plain
    // mode, then the peer takes the new data connection and greets it. Only one bring-up is let
    // through (BringUps counts them). LoginServed() joins the thread.
    void ServeOneLogin() {
        servedLogin_ = true;
        platform::SetConnectionManagerForTesting(&connectionManager_);
        ResetNetworkBringUp();
        ServerList.Clear();
        ServerList.Append(access_.Address());
        std::strcpy(UserName, "u");
        std::strcpy(Password, "p");
        loginServer_ = std::thread([this] {
            if (!access_.Accept()) {
                return;
            }
            served_ = access_.Receive(6);
            access_.Send("welcome " + peer_.Address() + " [_UseHTTPTunneling=0|] TK-9\r\n");
            if (!peer_.Accept()) {
                return;
            }
            served_ += peer_.Receive(7);
            peer_.Send("welcome u\r\n");
        });
    }

    // What the access server and then the data server were sent in the login ServeOneLogin
    // played: "Bu:p\r\nBTK-9\r\n" when it ran to its end.
    std::string LoginServed() {
        if (loginServer_.joinable()) {
            loginServer_.join();
        }
        return served_;
    }

    int BringUps() const { return connectionManager_.bringUps; }

    // Hands a line to the dispatcher as the framing would: in a writable buffer, zero-ended.
    static void Dispatch(const std::string& line) {
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        FeedDispatcher(buffer.data(), static_cast<int>(line.size()));
    }

    // Everything the program sent to the peer since the last call: a marker is sent after it
    // and the peer reads up to the marker (at most 5 s).
    std::string Sent() {
        static const std::string kMarker = "MARK-7f3e\r\n";
        SendCommand(kMarker.c_str());
        std::string got;
        char chunk[4096];
        while (got.size() < kMarker.size() ||
               got.compare(got.size() - kMarker.size(), kMarker.size(), kMarker) != 0) {
            pollfd fd{peer_.Accepted(), POLLIN, 0};
            if (::poll(&fd, 1, 5000) != 1) {
                ADD_FAILURE() << "no marker from the program";
                return got;
            }
            const ssize_t n = ::recv(peer_.Accepted(), chunk, sizeof chunk, 0);
            if (n <= 0) {
                ADD_FAILURE() << "the connection closed";
                return got;
            }
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got.substr(0, got.size() - kMarker.size());
    }

    // Instruments of code=name items for the feed view's rows, kept until the test ends.
    std::vector<Instrument*> MakeInstruments(std::initializer_list<const char*> items) {
        std::vector<Instrument*> made;
        for (const char* item : items) {
            instruments_.push_back(std::make_unique<Instrument>(item));
            made.push_back(instruments_.back().get());
        }
        return made;
    }

    RecordingFeedView feedView;
    RecordingSessionView sessionView;
    std::filesystem::path documents_;
    LoopbackPeer peer_;
    LoopbackPeer access_;
    OneBringUpConnectionManager connectionManager_;
    std::thread loginServer_;
    std::string served_;
    bool servedLogin_ = false;
    std::vector<std::unique_ptr<Instrument>> instruments_;
};
