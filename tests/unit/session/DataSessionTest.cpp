// The data session on a running shell (null window system) with a loopback peer as the data
// server: a session made directly reaches the same connected state as a login, and a session
// whose receive thread can't start is not left looking up.
#include <cstring>
#include <string>
#include <thread>

#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "tests/unit/ui/ShellTestSupport.h"

namespace {

using DataSessionTest = RunningShell;

TEST_F(DataSessionTest, ADirectSessionIsUpAsALoginLeavesIt) {
    TableList.Append("Vecchia", new KeyedList);  // a table of an earlier session
    platform::ShowWindow(MainWindow, true);      // the shell runs hidden in these tests
    std::string greeted;
    std::thread server([this, &greeted] {
        if (peer_.Accept()) {
            greeted = peer_.Receive(7);
            peer_.Send("Welcome u\r\n");
        }
    });
    const std::string address = peer_.Address();
    const bool up = StartDataSession(address.c_str(), "TK-1");
    server.join();
    ASSERT_TRUE(up);
    EXPECT_EQ(greeted, "BTK-1\r\n");
    EXPECT_TRUE(IsConnected);
    EXPECT_STREQ(DataServerAddress, address.c_str());
    EXPECT_STREQ(Ticket, "TK-1");
    EXPECT_EQ(LastFeedTick, 1'000'000u);
    EXPECT_EQ(SubscribeTickCount, 0);
    // A new session: the old tables go, the session's commands come, the list replaces the label.
    EXPECT_EQ(TableList.Count(), 0);
    EXPECT_TRUE(Enabled(TablesMenu, kCommandAddSecurity));
    EXPECT_TRUE(Enabled(ToolsMenu, kCommandNews));
    EXPECT_TRUE(Enabled(ToolsMenu, kCommandAlertList));
    EXPECT_TRUE(platform::IsWindowVisible(QuoteListView));
    EXPECT_FALSE(platform::IsWindowVisible(StatusLabel));
    // The receive thread opens the conversation: the first connection asks for the exchanges.
    EXPECT_EQ(peer_.Receive(70),
              "INFO\r\nUSERFLAGS 3 1\r\nLANG ITA\r\nEXLIST\r\nLATEST-VERSION  (LRN)\r\n"
              "ECHO START-MARKER\r\n");
}

TEST_F(DataSessionTest, AReceiveThreadThatCannotStartLeavesNoSessionUp) {
    ConnectPeer();
    // A loop already runs on the connection: a second can't be started on it.
    ASSERT_TRUE(StartReceiveThreadMain(MainWindow));
    EXPECT_FALSE(EnterConnectedState(false));
    EXPECT_FALSE(IsConnected);
    // The connection was closed (its loop stopped first): after the first loop's handshake the
    // peer reads the end of it.
    EXPECT_NE(peer_.ReceiveUntil("ECHO START-MARKER\r\n").find("INFO\r\n"), std::string::npos);
    EXPECT_TRUE(peer_.SeesClose());
}

TEST_F(DataSessionTest, ThroughTheTunnelTheFirstRequestCarriesTheTunnelsOwnHandshake) {
    std::strcpy(VersionNumberText, "1.2.3");
    UseTunnel = true;
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first connection" : "reconnection");
        ViewMode = first ? -1 : 0;
        LoopbackPeer server;
        DataTunnel->SetHost(server.Address().c_str());
        ASSERT_TRUE(StartReceiveThreadMain(MainWindow));
        ASSERT_TRUE(server.Accept());
        const std::string head = server.ReceiveUntil("\r\n\r\n");
        const std::string text = std::string("INFO\r\nLANG ITA\r\nASL \r\n") +
                                 "LATEST-VERSION 1.2.3 (LRN)\r\n" + (first ? "EXLIST\r\n" : "") +
                                 "ECHO START-MARKER\r\n";
        char escaped[512];
        ASSERT_GT(EscapeQueryText(escaped, text.c_str(), sizeof escaped), 0);
        EXPECT_EQ(head.substr(0, head.find(" HTTP/1.0")),
                  "GET http://" + server.Address() + "/LRN?t=" + escaped);
        EXPECT_TRUE(DataTunnel->Stop());
    }
}

}  // namespace
