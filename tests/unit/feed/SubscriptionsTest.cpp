// Handshake, subscriptions and watchdog in the data session without a window, its connection to a
// loopback peer; the tick count is driven.
#include <chrono>
#include <string>
#include <vector>

#include "feed/Subscriptions.h"
#include "platform/MainLoop.h"
#include "session/DataSession.h"
#include "tests/support/NullLoopPump.h"
#include "tests/support/SessionFixture.h"

namespace {

// The handshake of a session with an empty profile and no version text.
const std::string kHandshake =
    "INFO\r\nUSERFLAGS 3 1\r\nLANG ITA\r\nEXLIST\r\nLATEST-VERSION  (LRN)\r\n"
    "ECHO START-MARKER\r\n";

TEST(SubscribeCommandsTest, ChangesBecomeOneCommandWhenTheyFit) {
    struct Case {
        std::vector<std::string> removed;
        std::vector<std::string> added;  // with their suffixes
        bool full;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {{"X4"}, {"X2?", "X3?"}, false, {"AS-X4,+X2?,X3?\r\n"}},
        {{}, {"X1?", "X2?", "X3?"}, true, {"AS-*,+X1?,X2?,X3?\r\n"}},
        {{}, {"D!"}, true, {"AS-*,+D!\r\n"}},
        {{"X1", "X2", "X3"}, {"D!"}, false, {"AS-X1,X2,X3,+D!\r\n"}},
        {{}, {"D!", "X1?"}, false, {"AS+D!,X1?\r\n"}},
        {{"X1"}, {}, false, {"AS-X1\r\n"}},
        {{}, {}, true, {"AS-*\r\n"}},
        {{}, {}, false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildSubscribeCommands(c.removed, c.added, c.full), c.commands);
    }
}

TEST(SubscribeCommandsTest, ALongChangeIsSplitIntoCommandsThatSayTheSame) {
    std::vector<std::string> removed;
    std::vector<std::string> added;
    for (int i = 0; i < 40; ++i) {
        removed.push_back("R" + std::to_string(1000000000 + i));
        added.push_back("A" + std::to_string(1000000000 + i) + "?");
    }
    for (bool full : {false, true}) {
        const auto commands =
            BuildSubscribeCommands(full ? std::vector<std::string>{} : removed, added, full);
        ASSERT_GT(commands.size(), 1u);
        EXPECT_EQ(commands[0].rfind(full ? "AS-*,+A" : "AS-R", 0), 0u);
        // Read back: every code once, in order, whole, each with its sign.
        std::vector<std::string> gotRemoved;
        std::vector<std::string> gotAdded;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const std::string& command = commands[i];
            EXPECT_LE(command.size(), static_cast<std::size_t>(kMaxSubscribeCommand));
            ASSERT_EQ(command.substr(command.size() - 2), "\r\n");
            std::string body = command.substr(2, command.size() - 4);
            if (full && i == 0) {
                ASSERT_EQ(body.rfind("-*,", 0), 0u);
                body = body.substr(3);
            }
            bool adding = false;
            std::size_t position = 0;
            while (position <= body.size()) {
                std::size_t end = std::min(body.find(',', position), body.size());
                std::string item = body.substr(position, end - position);
                if (item[0] == '-') {
                    item = item.substr(1);
                } else if (item[0] == '+') {
                    adding = true;
                    item = item.substr(1);
                }
                if (adding) {
                    ASSERT_EQ(item.back(), '?');
                    gotAdded.push_back(item);
                } else {
                    gotRemoved.push_back(item);
                }
                position = end + 1;
            }
        }
        EXPECT_EQ(gotRemoved, full ? std::vector<std::string>{} : removed);
        EXPECT_EQ(gotAdded, added);
    }
}

class SubscriptionsTest : public SessionFixture {
protected:
    void SetUp() override {
        SessionFixture::SetUp();
        ConnectPeer();
    }

    // Rows 11A..11F on screen, three of them visible; a session up.
    void ShowSixRows() {
        rows = MakeInstruments({"11A=A", "11B=B", "11C=C", "11D=D", "11E=E", "11F=F"});
        feedView.ShowRows(rows);
        feedView.visible = {0, 3};
        IsConnected = true;
    }

    std::vector<Instrument*> rows;
};

TEST_F(SubscriptionsTest, VisibleRowsAreSubscribedAndOnlyChangesFollow) {
    ShowSixRows();
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?,11C?\r\n");
    Subscribe(false);
    EXPECT_EQ(Sent(), "");
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?,11C?\r\n");

    feedView.visible = {1, 4};  // scrolled by a row
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS-11A,+11D?\r\n");

    // A code that differs only in case is the same code.
    SubscribedCodes->Clear();
    for (const char* code : {"11b", "11C", "11d"}) {
        SubscribedCodes->Append(code);
    }
    Subscribe(false);
    EXPECT_EQ(Sent(), "");

    IsConnected = false;
    Subscribe(true);
    Subscribe(false);
    EXPECT_EQ(Sent(), "");
}

TEST_F(SubscriptionsTest, TheDetailsWantTheirInstrumentAloneOrWithTheRowsBesideThem) {
    ShowSixRows();
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?,11C?\r\n");
    feedView.details = rows[4];
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS-11A,11B,11C,+11E!\r\n");
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11E!\r\n");
    feedView.details = nullptr;
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS-11E,+11A?,11B?,11C?\r\n");

    // A wide window shows the list beside the details of one of its rows: that code goes once,
    // with the book, and back to a row's values when the details close.
    feedView.rowsWithDetails = true;
    feedView.details = rows[1];
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS+11B!\r\n");
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11B!,11A?,11C?\r\n");
    feedView.details = nullptr;
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS+11B?\r\n");
}

TEST_F(SubscriptionsTest, TheAlertsCodesStaySubscribedWhateverIsShown) {
    ShowSixRows();
    feedView.watched = {"11B", "22X"};  // one is a visible row, one in no table shown
    Subscribe(true);
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?,11C?,22X?\r\n");
    feedView.details = rows[4];
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS-11A,11C,+11E!\r\n");
    // A web page drops the quotes but the alerts' ones, and the watchdog's passes send nothing.
    UnsubscribeAll();
    EXPECT_EQ(Sent(), "YS-*\r\nAS+11B?,22X?\r\n");
    Subscribe(false);
    EXPECT_EQ(Sent(), "");
    feedView.watched = {};
    feedView.details = nullptr;
    Subscribe(false);
    EXPECT_EQ(Sent(), "AS-11E,22X,+11A?,11C?\r\n");
    IsConnected = false;
    feedView.watched = {"22X"};
    UnsubscribeAll();
    EXPECT_EQ(Sent(), "YS-*\r\n");
}

TEST_F(SubscriptionsTest, TheWatchdogProbesASilentFeedAndDeclaresItLost) {
    ShowSixRows();
    Subscribe(true);
    Sent();
    ASSERT_TRUE(RestartWatchdogTimer());
    platform::SetTickCountForTesting(100'000);
    LastFeedTick = 100'000;
    WatchdogTick();
    platform::AdvanceTickCountForTesting(16'000);
    WatchdogTick();
    WatchdogTick();
    EXPECT_EQ(Sent(), "?\r\n?\r\n");

    // With the exit begun the feed is never declared lost; it is only probed.
    IsLeaving = true;
    platform::AdvanceTickCountForTesting(30'000);
    WatchdogTick();
    EXPECT_TRUE(IsConnected);
    EXPECT_EQ(Sent(), "?\r\n");
    IsLeaving = false;

    WatchdogTick();
    EXPECT_FALSE(IsConnected);
    EXPECT_EQ(sessionView.lines, std::vector<std::u16string>{u"Disconnesso"});
    EXPECT_EQ(SubscribeTickCount, 1);                        // reset, then counted by the same tick
    EXPECT_FALSE(platform::IsTimerRunning(kWatchdogTimer));  // stopped
    WatchdogTick();                                          // not connected: nothing more
    EXPECT_EQ(Sent(), "");
    // The reconnection is waiting: it logs in again, once, and the new session sends its
    // handshake; My Securities is shown, so it asks for no exchange list.
    sessionView.firstTableShown = true;
    ServeOneLogin();
    platform::null::RunUntilIdle();
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_EQ(BringUps(), 1);
    EXPECT_TRUE(IsConnected);
    const std::string handshake =
        "INFO\r\nUSERFLAGS 3 1\r\nLANG ITA\r\nLATEST-VERSION  (LRN)\r\nECHO START-MARKER\r\n";
    EXPECT_EQ(peer_.Receive(handshake.size()), handshake);
    EXPECT_TRUE(sessionView.boxes.empty());
}

TEST_F(SubscriptionsTest, EveryHundredFiftiethTickSubscribesInFull) {
    ShowSixRows();
    Subscribe(true);
    Sent();
    LastFeedTick = platform::GetTickCount();
    SubscribeTickCount = 0;
    for (int tick = 1; tick < kFullSubscribeTicks; ++tick) {
        WatchdogTick();
    }
    EXPECT_EQ(Sent(), "");
    WatchdogTick();
    EXPECT_EQ(Sent(), "AS-*,+11A?,11B?,11C?\r\n");
}

TEST_F(SubscriptionsTest, TheHandshakeDependsOnTheConnectionAndTheProfile) {
    std::strcpy(VersionNumberText, "1.2.3.44");
    EXPECT_EQ(
        HandshakeCommands(),
        (std::vector<std::string>{"INFO\r\n", "USERFLAGS 3 1\r\n", "LANG ITA\r\n", "EXLIST\r\n",
                                  "LATEST-VERSION 1.2.3.44 (LRN)\r\n", "ECHO START-MARKER\r\n"}));
    std::strcpy(AslValue, "X");
    sessionView.firstTableShown = true;
    EXPECT_EQ(
        HandshakeCommands(),
        (std::vector<std::string>{"INFO\r\n", "USERFLAGS 3 1\r\n", "LANG ITA\r\n", "ASL X\r\n",
                                  "LATEST-VERSION 1.2.3.44 (LRN)\r\n", "ECHO START-MARKER\r\n"}));
    // The tunnel's one text: ASL even when empty, EXLIST before the echo, no USERFLAGS.
    UseTunnel = true;
    EXPECT_EQ(HandshakeCommands(),
              (std::vector<std::string>{"INFO\r\nLANG ITA\r\nASL X\r\nLATEST-VERSION 1.2.3.44 "
                                        "(LRN)\r\nECHO START-MARKER\r\n"}));
    AslValue[0] = '\0';
    sessionView.firstTableShown = false;
    EXPECT_EQ(HandshakeCommands(),
              (std::vector<std::string>{"INFO\r\nLANG ITA\r\nASL \r\nLATEST-VERSION 1.2.3.44 "
                                        "(LRN)\r\nEXLIST\r\nECHO START-MARKER\r\n"}));
}

TEST_F(SubscriptionsTest, TheReceiveThreadSendsTheHandshakeAndADroppedFeedReconnects) {
    IsConnected = true;
    std::strcpy(ConnectionInfoText, "Server A");
    ASSERT_TRUE(StartReceiveThread());
    EXPECT_EQ(peer_.Receive(kHandshake.size()), kHandshake);

    // Lines reach the dispatcher through the UI thread.
    const auto pumpUntil = [](const std::function<bool()>& done) {
        PumpNullUntil(done, std::chrono::seconds(10));
    };
    ASSERT_TRUE(peer_.Send("INFO:Server B\r"));
    pumpUntil([] { return std::string_view(ConnectionInfoText) == "Server B"; });
    EXPECT_STREQ(ConnectionInfoText, "Server B");

    // The connection breaks (the socket reports an exceptional condition): the loss notice asks
    // for a reconnection, which logs in again once; the new session sends the handshake and its
    // lines arrive.
    ServeOneLogin();
    ASSERT_TRUE(peer_.Send("!", MSG_OOB));
    pumpUntil([this] { return BringUps() > 0 && IsConnected; });
    EXPECT_EQ(LoginServed(), "Bu:p\r\nBTK-9\r\n");
    EXPECT_EQ(peer_.Receive(kHandshake.size()), kHandshake);
    ASSERT_TRUE(peer_.Send("INFO:Server C\r"));
    pumpUntil([] { return std::string_view(ConnectionInfoText) == "Server C"; });
    EXPECT_STREQ(ConnectionInfoText, "Server C");
    EXPECT_TRUE(IsConnected);
    EXPECT_EQ(BringUps(), 1);
}

}  // namespace
