// The data session without a window, a loopback peer as the data server: a session made directly
// reaches the same connected state as a login, a session whose receive thread can't start is not
// left looking up, the tunnel's handshake, and the version texts of the program's version record.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "feed/Subscriptions.h"
#include "net/HttpTunnel.h"
#include "net/TcpConnection.h"
#include "platform/ProgramVersion.h"
#include "session/DataSession.h"
#include "session/LoginSequence.h"
#include "tests/support/SessionFixture.h"

namespace {

using DataSessionTest = SessionFixture;

TEST_F(DataSessionTest, ADirectSessionIsUpAsALoginLeavesIt) {
    TableList.Append("Vecchia", new KeyedList);  // a table of an earlier session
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
    // A new session: the old tables go and the window shows it.
    EXPECT_EQ(TableList.Count(), 0);
    EXPECT_EQ(sessionView.events, std::vector<std::string>{"new session up"});
    // The receive thread opens the conversation: the first connection asks for the exchanges.
    EXPECT_EQ(peer_.Receive(70),
              "INFO\r\nUSERFLAGS 3 1\r\nLANG ITA\r\nEXLIST\r\nLATEST-VERSION  (LRN)\r\n"
              "ECHO START-MARKER\r\n");
}

TEST_F(DataSessionTest, AReceiveThreadThatCannotStartLeavesNoSessionUp) {
    ConnectPeer();
    // A loop already runs on the connection: a second can't be started on it.
    ASSERT_TRUE(StartReceiveThread());
    EXPECT_FALSE(EnterConnectedState(false));
    EXPECT_FALSE(IsConnected);
    // The window, told of the session first, hears that it is not up after all.
    EXPECT_EQ(sessionView.events, std::vector<std::string>{"session resumed"});
    EXPECT_EQ(sessionView.lines, std::vector<std::u16string>{u"Disconnesso"});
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
        sessionView.firstTableShown = !first;
        LoopbackPeer server;
        DataTunnel->SetHost(server.Address().c_str());
        ASSERT_TRUE(StartReceiveThread());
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

// The version record makes the splash's text and the handshake's version; without one both keep
// their start values.
TEST_F(DataSessionTest, TheVersionRecordMakesTheVersionTexts) {
    FormatVersionTexts();
    EXPECT_EQ(VersionText, u"Vers. 1.2.3 Build 44");
    EXPECT_STREQ(VersionNumberText, "");

    platform::SetProgramVersion(platform::FileVersion{2, 10, 3, 65535});
    FormatVersionTexts();
    EXPECT_EQ(VersionText, u"Ver. 2.10.3 Build 65535");
    EXPECT_STREQ(VersionNumberText, "2.10.3.65535");
    const std::vector<std::string> handshake = HandshakeCommands();
    EXPECT_NE(
        std::find(handshake.begin(), handshake.end(), "LATEST-VERSION 2.10.3.65535 (LRN)\r\n"),
        handshake.end());
}

}  // namespace
